// The front-end's main window: menus, tool bar, five status panes, the 100 ms timer, and the
// commands that open render files and intermediate result files, start, pause and resume a
// render, save the picture or the unfinished work, zoom, print and close.
#pragma once

#include "renderdoc.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QTimer>
#include <array>
#include <atomic>
#include <memory>
#include <string>

class QPrinter;
class QScrollArea;

namespace glimmoth {

class CRenderView;

enum RenderState : int32_t {
    kStateNoScene = 103,
    kStateReady = 104,
    kStateRendering = 105,
    kStatePaused = 106
};

// Command ids of menu 128 (also the actions' object names).
enum Command : int {
    kCmdOpen = 57601,
    kCmdSaveIntermediate = 32779,
    kCmdSaveImage = 32778,
    kCmdPrintSetup = 57606,
    kCmdPrintPreview = 32780,
    kCmdPrint = 57607,
    kCmdTextures = 32771,
    kCmdExit = 57665,
    kCmdStart = 32772,
    kCmdPause = 32773,
    kCmdResume = 32774,
    kCmdZoomIn = 32775,
    kCmdZoomActual = 32776,
    kCmdZoomOut = 32777,
    kCmdAbout = 57664
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // commandLinePath: the first argument that is not a flag (empty when none).
    explicit CMainFrame(const QString& commandLinePath = {});
    ~CMainFrame() override;

    CRenderDoc& doc() { return doc_; }
    CRenderView* view() const { return view_; }
    int32_t renderState() const { return renderState_.load(); }
    QAction* action(int command) const { return actions_.value(command); }
    QLabel* pane(int i) const { return panes_[size_t(i)]; }
    int32_t currentStep() const { return doc_.step.load(); }
    // The program's printer: the default one at the start, then what the printer set-up and the
    // print dialog chose; preview, printing and set-up share it.
    QPrinter& printer() { return *printer_; }

    // Commands.
    bool AcceptPath(const QString& path);
    void OpenRenderFile();
    void StartRender();
    void PauseRender();
    void ResumeRender();
    void SaveIntermediate();
    void SaveImage();
    void ZoomIn();
    void ZoomActual();
    void ZoomOut();
    void OpenPrintPreview();
    void OpenTextureSettings();
    void Print();
    void PrintSetup();
    // 0 nothing to save (or saved), QMessageBox::Yes / No, 2 cancel.
    int QuerySave();

    void ShowProgress();
    void restoreTitle();
    void updateCommands();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyZoom(float zoom);
    void buildMenus();
    void buildStatusBar();
    void onTimer101();
    void setPane(int i, const QString& text);
    void ClearStatusPanes();
    QString readyText() const;
    QString doneText() const;
    void BeginProgress();
    void dropScene();
    bool reloadScene();
    void finishZRun();
    void DeleteUnpackFolder();
    bool openIntermediate(const std::vector<uint8_t>& file);
    QString fileTitle() const;
    void setTitle();
    void resetTracking();
    bool imageShown() const;

    CRenderDoc doc_;
    CRenderView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    std::array<QLabel*, 5> panes_{};
    QMap<int, QAction*> actions_;
    QTimer timer101_;
    QTimer timer10_;
    std::atomic<int32_t> renderState_{kStateNoScene};
    std::string pendingPath_; // CP932
    int32_t useFileDialog_ = 1;
    int32_t saveCancelled_ = 0;
    int32_t minimised_ = 0;
    bool zRunning_ = false;
    int32_t cutLine_ = 0; // the line where the loaded text render file was cut short, else 0
    // While a command's prompt stands in pane 0, what the pane shows again when it goes.
    bool prompting_ = false;
    QString keptPane0_;
};

} // namespace glimmoth
