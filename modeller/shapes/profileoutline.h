// The profile picture "断面形状" that the revolve, extrusion and sweep dialogs show beside their
// button "断面編集", and what those dialogs share around it: the backup of the shared profile
// taken at opening, and the profile editor's caller interface (the dialog's shape, hidden while
// the editor is open and shown on top again afterwards).
#pragma once

#include "profiledata.h"
#include "selection.h"
#include "shapedialogframe.h"

#include "common/tooltipform.h"

#include <QEvent>
#include <QImage>
#include <QTransform>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The half extent of the picture's square: 1.2 × the largest absolute coordinate of the first
// count points. A profile with every point at the origin would give no square at all; it is
// shown on the square of a unit profile, 1.2.
float profileHalfExtent(const std::vector<ProfilePoint>& points, int32_t count);

// Profile units to the picture's pixels: -s at the left edge, s at the top, y upwards.
QTransform profilePictureTransform(float halfExtent, QSize pixels);

// The picture over the shared profile: light grey axes and the outline in black, both drawn
// with a not-xor pen on a kept image, as the profile editor draws. Every repaint measures the
// profile afresh, so the picture shows what the shared profile holds when it is painted.
class ProfileOutlinePicture : public QWidget {
    Q_OBJECT
public:
    explicit ProfileOutlinePicture(QWidget* parent);

    // The three steps of a repaint, in this order, on the kept image.
    void Mdl_SetProfileScale();
    void Mdl_SetAxis();
    void Mdl_WriteForm();
    // All three at once, then the widget shows the image.
    void repaintProfile();

    float halfExtent() const { return s_; }
    const QImage& image() const { return image_; }
    QTransform transform() const { return profilePictureTransform(s_, image_.size()); }

    static constexpr QRgb kAxisColour = 0xfff0f0f0; // RGB(240, 240, 240)
    static constexpr QRgb kOutlineColour = 0xff000000;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void drawNotXor(QRgb colour, int width, const std::vector<QLineF>& lines);

    QImage image_;
    float s_ = 1.2f;
};

// The profile's part of a dialog: the picture with its label, the editor's button, and the
// backup of the shared profile that Restore and Cancel put back.
struct ProfileControls {
    ProfileOutlinePicture* FormPicture = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* EditCmd = nullptr;

    std::vector<ProfilePoint> backupPoints;
    std::vector<int32_t> backupFlags;
    int32_t backupCount = 0;

    // Sizes the shared arrays to ProfileCount (keeping their contents) and copies them.
    void backup();
    // The shared profile from the backup.
    void restore();
};

// Builds the label, picture and button at the grid's cell (row, column), the label above.
ProfileControls makeProfileControls(QWidget* parent, QGridLayout* grid, int row, int column);

// Reads the profile of the selected shape from the engine into the shared profile, sized by
// the kind's count routine; the rest of the kind's values come from read, which is handed the
// count and the two arrays.
void Mdl_ReadSharedProfile(int32_t count,
                           const std::function<void(QvSafeArray*, QvSafeArray*)>& read);
// The shared profile's first ProfileCount points and flags as the engine takes them, with the
// kind's other values given by write.
void Mdl_WriteSharedProfile(const std::function<void(int32_t, QvSafeArray*, QvSafeArray*)>& write);

// A shape dialog over the shared profile: the frame with a working copy of the kind's other
// parameters, and the caller interface of the profile editor.
template <typename Parameter>
class ProfileShapeDialog : public ShapeParameterDialog<Parameter>, public ProfileEditorCaller {
public:
    using ShapeParameterDialog<Parameter>::ShapeParameterDialog;

    ProfileControls profile;

    int32_t shapeType() const override { return this->typeCode(); }
    int32_t model() const override { return SelectionState.model; }
    int32_t shape() const override { return SelectionState.shape; }
    void writeSelection() override { Mdl_WriteSelection(); }
    void hideCaller() override { this->hide(); }
    void showCallerOnTop() override {
        this->show();
        Qvb_SetTopMost(this, true);
        this->raise();
        this->activateWindow();
    }

protected:
    // Builds the profile's controls at the grid cell and connects "断面編集".
    void addProfileControls(int row, int column);
    void backupParameter() override {
        ShapeParameterDialog<Parameter>::backupParameter();
        profile.backup();
    }
    void restoreParameter() override {
        ShapeParameterDialog<Parameter>::restoreParameter();
        profile.restore();
    }
    // Coming back from the editor, or from behind another window, shows the profile afresh.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && profile.FormPicture)
            profile.FormPicture->repaintProfile();
        return ShapeParameterDialog<Parameter>::event(e);
    }
};

// What the template's two builders do, out of line.
void connectProfileEditor(ShapeDialogFrame* dialog, ProfileEditorCaller* caller,
                          const ProfileControls& controls, std::function<void()> readControls);
// Runs the action on Enter and, unless onLeave is false, on leaving the box for another control
// of its window; the event goes on to the box's other handlers, which run after the action.
void alsoOnEnterOrLeave(QLineEdit* box, std::function<void()> action, bool onLeave = true);
// After leaving or Enter in a size box the picture is repainted (the key goes on to the frame).
void repaintProfileAfterSizeBoxes(ShapeDialogFrame* dialog, ProfileOutlinePicture* picture);

template <typename Parameter>
void ProfileShapeDialog<Parameter>::addProfileControls(int row, int column) {
    profile = makeProfileControls(this, this->kindArea(), row, column);
    connectProfileEditor(this, this, profile, [this] { this->Mdl_GetData(); });
    repaintProfileAfterSizeBoxes(this, profile.FormPicture);
}
