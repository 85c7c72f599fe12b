// The sensor editor "センサーの設定": the sensor boxes of the current layer part, each with a
// name, a box (centre and full edge lengths), the event it starts and the part it acts on. A
// tool window on top of the main window; while it is open (mode 13) the main window hands the
// presses, drags and keys of its drawing areas to the Sen_ procedures, and the engine draws the
// boxes. Cancel and the close box give back the sensors exactly as they were at opening.
#pragma once

#include "vendra.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// One sensor as the engine holds it.
struct SensorRecord {
    QString name;
    Vector3 centre{}, size{};
    int32_t event = 1;   // SensorEvent: 0 none, 1 action, 2 shown inside, 3 hidden inside
    int32_t target = -1; // -1 the part that owns the sensor
};

class SensorEditor : public QDialog {
    Q_OBJECT
public:
    // The open editor, null when none.
    static SensorEditor* current();
    // Loads the editor on the current layer part (or raises the open one).
    static SensorEditor* openEditor();
    ~SensorEditor() override;

    int32_t SelSensor = -1;

    // ---- Called by the main window in mode 13 ------------------------------------------------
    // -1 nothing hit, 0 a box hit (now selected), 1 a handle of the selected box hit.
    int32_t Sen_SelectSensor(int view, float x, float y, int withKey);
    // SelSensor; with one selected, its box is kept as the state before the drag.
    int32_t Sen_GetSensorOffset();
    // The handle axes and end factors of the selected box, for the drag that follows.
    void Sen_ReadHandleFrame();
    void Sen_MoveSensor(int view, int shift, float x, float y, float mouseX, float mouseY,
                        float xBeforeDrag, float yBeforeDrag);
    void Sen_AdjustSensor(int view, float dx, float dy, float dz, float sx, float sy, float sz);
    void Sen_SelectList(int32_t sel);
    // Space after a pick: the next box of the engine's hit list becomes the selected one.
    void Sen_StepToNextHit();
    bool spaceArmed() const { return spaceArmed_; }

    // ---- The buttons ------------------------------------------------------------------------
    void AddCommand_Click();
    void SwapCommand_Click(int index);
    void DelCommand_Click();
    void PreviewCommand_Click();
    void OKCommand_Click();
    void CancelCommand_Click();
    void PartsCommand_Click();

    const SensorRecord& working() const { return work_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SensorEditor(QWidget* parent);
    void Form_Load();
    void Sen_WriteSensor(int32_t n);
    void Sen_ReadBoxTexts();
    void Sen_PickFromList();
    void showBoxTexts();
    void partsOptionChosen(int index);
    void checkIndexBox();
    void finish(bool keep);
    void restoreSensors();
    int32_t part() const { return part_; }

    int32_t part_ = 0;
    int32_t liveCount_ = 0;
    std::vector<SensorRecord> backup_;
    SensorRecord work_;
    bool finished_ = false;
    bool spaceArmed_ = false;
    // The drag: the box before it, the picked handle and the selected box's handle frame.
    Vector3 dragCentre_{}, dragSize_{};
    int32_t handleKind_ = 0, handleNumber_ = 0;
    Vector3 handleLow_{}, handleHigh_{};
    std::array<Vector3, 3> handleAxes_{};

    QListWidget* sensorList_ = nullptr;
    QPushButton* addCommand_ = nullptr;
    std::array<QPushButton*, 2> swapCommand_{};
    QPushButton* delCommand_ = nullptr;
    QPushButton* okCommand_ = nullptr;
    QPushButton* cancelCommand_ = nullptr;
    QPushButton* previewCommand_ = nullptr;
    std::array<QGroupBox*, 4> frames_{};
    QLineEdit* nameText_ = nullptr;
    std::array<QLineEdit*, 3> posText_{};
    std::array<QLineEdit*, 3> sizeText_{};
    std::array<QRadioButton*, 4> eventOption_{};
    std::array<QRadioButton*, 2> partsOption_{};
    QLineEdit* partsIndexText_ = nullptr;
    QLineEdit* partsNameText_ = nullptr;
    QPushButton* partsCommand_ = nullptr;
};

// The message for a part index that names no part: "インデックス番号 7に該当するパーツは
// ありません" (the number with a blank for its sign).
QString sensorIndexMessage(int32_t index);
