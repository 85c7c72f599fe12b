// The angle viewpoint dialog: the camera by elevation and direction around a gaze target, the
// target, distance, field of view and bank, with two dials that can be dragged; it registers,
// overwrites and deletes registered viewpoints and edits the view of a walk point for the
// schedule editor. Modeless and topmost; never open together with the coordinate dialog.
#pragma once

#include "vendra.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class CommonHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The angle form of a view.
struct ViewAngles {
    float elevation = 0, direction = 0;
    Vector3 target{};
    float fieldOfView = 45, bank = 0, distance = 0;
};

class Viw_EasyForm : public QWidget {
    Q_OBJECT
public:
    explicit Viw_EasyForm(CommonHost* main);
    ~Viw_EasyForm() override;

    void setViewData(float& elevation1, float& direction1, float& lookupx, float& lookupy,
                     float& lookupz, float& fovy1, float& bank1, float& dist1);
    void getViewData(float& elevation1, float& direction1, float& lookupx, float& lookupy,
                     float& lookupz, float& fovy1, float& bank1, float& dist1) const;
    // Opened by the schedule editor for point f of the walk in row wi.
    void ShowForm(int32_t wi, int32_t f);
    // Opened on a viewpoint (its index), or on the current view for a negative index.
    void editView(int32_t viewIndex);

    void OKCmd_Click();
    void PreviewCmd_Click();
    void CancelCmd_Click();
    void ResisterCmd_Click();
    void DeleteCmd_Click();
    void ViewNameCombo_Click(int index);
    // The boxes, dials and eye again from the camera (the camera was dragged).
    void refreshFromCamera();
    // The dial mouse at a pixel of the elevation (0) or direction (1) dial.
    void dialAt(int dial, int x, int y);
    // Commits a box as Enter or leaving it does: 0 elevation, 1 direction, 2 to 7 ViewDataText.
    void commitBox(int box);

    QComboBox* viewNameCombo() const { return viewNameCombo_; }
    QLineEdit* elevationText() const { return elevationText_; }
    QLineEdit* directionText() const { return directionText_; }
    QLineEdit* viewDataText(int index) const { return viewDataText_[index]; }
    QPushButton* deleteCmd() const { return deleteCmd_; }
    QPushButton* resisterCmd() const { return resisterCmd_; }
    QPushButton* okCmd() const { return okCmd_; }
    QCheckBox* cameraModeCheck() const { return cameraModeCheck_; }
    QWidget* elevationPicture() const { return dials_[0]; }
    QWidget* directionPicture() const { return dials_[1]; }

    ViewAngles savedAngles, workAngles;
    Vector3 workEye{};
    Vector3 savedCentre{};
    float savedZoom = 1;
    int16_t dialCentreX = 0, dialCentreY = 0;
    int16_t dialDragging = 0;
    int16_t fromSchedule = 0;
    int32_t scheduleRow = -1, schedulePoint = -1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillCombo();
    void writeBoxes();
    void readAnglesFromCamera();
    void finish(bool ok);
    void eyeOnSphere();
    void eyeAroundTarget();

    CommonHost* main_;
    QComboBox* viewNameCombo_ = nullptr;
    QLineEdit* elevationText_ = nullptr;
    QLineEdit* directionText_ = nullptr;
    QLineEdit* viewDataText_[6] = {};
    QWidget* dials_[2] = {};
    QPushButton* okCmd_ = nullptr;
    QPushButton* previewCmd_ = nullptr;
    QPushButton* cancelCmd_ = nullptr;
    QPushButton* resisterCmd_ = nullptr;
    QPushButton* deleteCmd_ = nullptr;
    QCheckBox* cameraModeCheck_ = nullptr;
    bool closing_ = false;
};

// The loaded angle dialog, null when none is.
Viw_EasyForm* Viw_EasyFormLoaded();
// Loads (when needed) and shows the angle dialog.
Viw_EasyForm* Viw_ShowEasyForm(CommonHost* main);
// The angles of a dial pointer at (x, y) for the dial centre (cx, cy): the elevation dial gives
// -90 to 90, the direction dial (-180, 180]. A pointer on the centre keeps held.
float Viw_DialAngle(int dial, int x, int y, int cx, int cy, float held);
// A typed direction brought into (-180, 180].
float Viw_FoldDirection(float degrees);
