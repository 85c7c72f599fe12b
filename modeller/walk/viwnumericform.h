// The coordinate viewpoint dialog: the camera by eye and gaze target coordinates, field of view
// and bank; it registers, overwrites and deletes registered viewpoints like its angle twin.
// Modeless and topmost; typing changes nothing in the scene until Preview, OK or Register.
#pragma once

#include "common/savedview.h"

#include <QWidget>
#include <cstdint>

class CommonHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class Viw_NumericForm : public QWidget {
    Q_OBJECT
public:
    explicit Viw_NumericForm(CommonHost* main);
    ~Viw_NumericForm() override;

    void setViewData(float& camerax, float& cameray, float& cameraz, float& dirx, float& diry,
                     float& dirz, float& fovy1, float& bank1, float& dist1);
    void getViewData(float& camerax, float& cameray, float& cameraz, float& dirx, float& diry,
                     float& dirz, float& fovy1, float& bank1, float& dist1) const;

    void OKCmd_Click();
    void PreviewCmd_Click();
    void CancelCmd_Click();
    void RegisterCmd_Click();
    void DeleteCmd_Click();
    void ViewNameCombo_Click(int index);
    // Reads all eight boxes into the working values, as a box commit does.
    void readBoxes();
    void writeBoxes();

    QComboBox* viewNameCombo() const { return viewNameCombo_; }
    QLineEdit* viewDataText(int index) const { return viewDataText_[index]; }
    QPushButton* deleteCmd() const { return deleteCmd_; }
    QPushButton* registerCmd() const { return registerCmd_; }
    QCheckBox* cameraModeCheck() const { return cameraModeCheck_; }

    SavedView savedView;
    Vector3 workEye{}, workTarget{}, workDirection{};
    float workFovy = 45, workBank = 0, workDistance = 0;
    Vector3 savedCentre{};
    float savedZoom = 1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillCombo();
    // Derives the view to set; false (with the message) when the eye lies on the target.
    bool deriveView();
    // The boxes read, the view derived and put on the camera; false when it was refused.
    bool setDerivedView();
    void finish(bool ok);

    CommonHost* main_;
    QComboBox* viewNameCombo_ = nullptr;
    QLineEdit* viewDataText_[8] = {};
    QPushButton* okCmd_ = nullptr;
    QPushButton* previewCmd_ = nullptr;
    QPushButton* cancelCmd_ = nullptr;
    QPushButton* registerCmd_ = nullptr;
    QPushButton* deleteCmd_ = nullptr;
    QCheckBox* cameraModeCheck_ = nullptr;
    bool closing_ = false;
};

Viw_NumericForm* Viw_NumericFormLoaded();
Viw_NumericForm* Viw_ShowNumericForm(CommonHost* main);
