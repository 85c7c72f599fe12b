// The modeller's main window. At this stage it starts and ends the engine, carries the title of
// the edition and receives the files that later starts hand over.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <cstdint>

class HandOverServer;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The server's requests (also those that came while the modeller was loading) are taken
    // as soon as the window's event loop runs.
    explicit MainWindow(HandOverServer* handOver = nullptr);
    ~MainWindow() override;

    // Opens a scene file by its path; autosave 1 for an autosave file (no thumbnail in front,
    // and the scene keeps no path). A file that cannot be read gives the missing-file message.
    void Mai_OpenNamedFile(const QString& path, int16_t autosave);

    // A file handed over by a later start (empty: only come to the front).
    void Mai_ReceiveHandOver(const QString& path);

    // Builds the window title from the edition, ScenePath, SceneModified and RunOption.
    void updateTitle();

    bool engineStarted() const { return engineStarted_; }
    int pendingHandOvers() const { return int(pendingHandOvers_.size()); }

private:
    void takeHandOvers();
    void processHandOvers();

    HandOverServer* handOver_;
    QStringList pendingHandOvers_;
    QTimer handOverRetry_;
    bool receiving_ = false;
    bool engineStarted_ = false;
};

// The title for a product name and the scene state: the name, " －［", the file ("新規" for a
// new scene; a long path shortened to its start and its last folders), "（変更）" while modified
// in the normal run option, "］", and the run option's text.
QString mainWindowTitle(const QString& productName, const QString& scenePath, int16_t sceneModified,
                        int16_t runOption);
