// What the two viewpoint dialogs share: their name combo, the viewpoint database buttons, the
// commit rules of their boxes and the end of the viewpoint-dialog state.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;
struct Vector3;

// The buttons below the boxes: OK (default), Preview, Cancel in row, the "視点ＤＢ" frame with
// the register button (named storeName) and Delete in the next, the camera-drag check below;
// the check sets mode 7 or 0.
struct ViewDialogButtons {
    QPushButton *ok, *preview, *cancel, *store, *remove;
    QCheckBox* cameraMode;
};
ViewDialogButtons addViewDialogButtons(QWidget* form, QGridLayout* grid, int row,
                                       const char* storeName);

// Entry 0 the current view (its index as item data), then every registered viewpoint by index.
// Nothing is selected; the caller selects entry 0 and runs its click.
void fillViewDialogCombo(QComboBox* combo);

// Deletes the viewpoint of the combo's selected entry (not entry 0). afterSelect runs for the
// entry before it, then the combo is filled again and the main window's lists rebuilt.
void deleteViewDialogEntry(QComboBox* combo, const std::function<void(int)>& click);

// The name dialog for the combo's text, then the combo filled again and the lists rebuilt.
void registerFromViewDialog(QComboBox* combo, const std::function<void(int)>& click);

// The end of the viewpoint-dialog state: camera mode off, the other dialog's menu item back, the
// plan views' centre and zoom back, the mode applied and all views redrawn.
void endViewDialogState(QWidget* dialog, const char* otherMenuItem, const Vector3& centre,
                        float zoom, bool modified, int16_t mode);

// The commit rules of a dialog's boxes: any key takes the default from OK; Enter (swallowed)
// and leaving the box commit it.
class BoxCommitFilter : public QObject {
public:
    BoxCommitFilter(QObject* parent, QPushButton* ok, std::function<void(QLineEdit*)> commit)
        : QObject(parent), ok_(ok), commit_(std::move(commit)) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* ok_;
    std::function<void(QLineEdit*)> commit_;
};

// The text of a view whose eye lies on its target, titled "確認".
void Viw_ReportEyeOnTarget();

// After the camera was dragged in the drawing areas: the open viewpoint dialog's boxes and dials
// show the camera again.
void Viw_RefreshViewDialogs();
// The mode update's part: an open viewpoint dialog's camera-drag check goes off.
void Viw_UncheckCameraModeChecks();
