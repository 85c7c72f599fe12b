// The deletion dialog of one registered viewpoint or one recorded walk, modal. While an entry is
// chosen it is previewed: a viewpoint on the camera, a walk as a curve over the plan views.
#pragma once

#include "vendra.h"

#include <QDialog>
#include <cstdint>
#include <vector>

class QComboBox;
class QPainter;
class QPushButton;

class Viw_RemoveForm : public QDialog {
    Q_OBJECT
public:
    explicit Viw_RemoveForm(QWidget* parent = nullptr);
    ~Viw_RemoveForm() override;

    void drawRoute(int view, QPainter& painter);
    // Show the dialog modally for viewpoints or for walks.
    void RemoveView();
    void RemoveWalk();

    void WalkNameCombo_Click(int index);
    void RemoveCmd_Click();
    void CloseCmd_Click();
    QComboBox* walkNameCombo() const { return walkNameCombo_; }

    int16_t removeMode = 0;
    int32_t targetIndex = 0;
    int32_t pointCount = 0;
    std::vector<Vector3> leadPoints;
    std::vector<double> leadPointTimes;

protected:
    void reject() override;

private:
    void load();
    QComboBox* walkNameCombo_ = nullptr;
    QPushButton* removeCmd_ = nullptr;
    QPushButton* closeCmd_ = nullptr;
};

// The dialog while it is open, null otherwise (the route overlay draws its walk).
Viw_RemoveForm* Viw_RemoveFormOpen();
