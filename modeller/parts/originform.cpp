/*
 * Shifts the contents of the selected part so that a chosen point of their bounding box becomes
 * the part's origin. Execute backs the part up, runs the dialog and afterwards either applies the
 * choices or undoes an outstanding preview. Preview and the final application both go through
 * Prt_AdjustOrigin, while both ways of undoing restore the engine's backup, round the sizes and
 * write the selection back. The per-axis choices are kept in the registry between runs.
 */
#include "originform.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kValueNames[] = {"OriginAdjustTypeX", "OriginAdjustTypeY", "OriginAdjustTypeZ"};

// Reads the two corners of the part's box, selector 2 giving the low one and 3 the high one. Both
// start at zero, so a corner the engine does not fill in is not left uninitialised.
void partBox(int32_t part, Vector3& low, Vector3& high) {
    low = high = Vector3{};
    Qvi_GetPartsBoundary(part, 2, &low);
    Qvi_GetPartsBoundary(part, 3, &high);
}

} // namespace

std::array<int32_t, 3> Prt_LoadAdjustType() {
    std::array<int32_t, 3> choices{};
    RegKeyHandle environment("Environment");
    for (int i = 0; i < 3; ++i) {
        Qvb_GetRegLong(environment.handle(), kValueNames[i], choices[i], 0);
        // A stored value outside 0 to 2 falls back to 0, the centre; Execute uses the value
        // directly as a combo box index.
        if (choices[i] < 0 || choices[i] > 2)
            choices[i] = 0;
    }
    return choices;
}

void Prt_SaveAdjustType(const std::array<int32_t, 3>& choices) {
    RegKeyHandle environment("Environment");
    for (int i = 0; i < 3; ++i) {
        EngineString name{std::string_view(kValueNames[i])};
        Qvi_RegSetValueLong(environment.handle(), name.ref(), choices[i]);
    }
}

// Rounds the displayed length, not the scale factor itself. With a factor of 0.333 and an extent
// of 10 the length is 3.33; if LengthFormat keeps one decimal it reads 3.3, and the factor becomes
// 0.33. The result lands in SelectionState.size, so callers follow up with Mdl_WriteSelection.
void Prt_RoundPartSize() {
    SelectionStateRecord& s = SelectionState;
    Vector3 low, high;
    partBox(s.parts, low, high);
    for (int i = 0; i < 3; ++i) {
        float extent = component(high, i) - component(low, i);
        // A part that is flat along this axis, or empty, has no extent; 1 stands in so that the
        // division below is defined.
        if (extent == 0)
            extent = 1;
        float& factor = component(s.size, i);
        double shown = 0;
        numericTextValue(formatNumber(factor * extent, LengthFormat), &shown);
        factor = float(shown / extent);
    }
}

void Prt_AdjustOrigin(int32_t x, int32_t y, int32_t z) {
    Mdl_ReadSelection();
    const int32_t part = SelectionState.parts;
    Vector3 low, high;
    partBox(part, low, high);
    const int32_t choices[] = {x, y, z};
    // For a box from 0 to 4 on one axis, choice 1 gives a shift of 4, choice 2 gives 0 and the
    // centre gives 2. A shape at 3 then ends at -1, 3 or 1. The box is measured anew on each call,
    // so after a preview the shift comes from the contents as already moved.
    Vector3 shift{};
    for (int i = 0; i < 3; ++i)
        component(shift, i) = choices[i] == 1   ? component(high, i)
                              : choices[i] == 2 ? component(low, i)
                                                : (component(low, i) + component(high, i)) / 2;
    auto moved = [&shift](Vector3& location) {
        location.x -= shift.x;
        location.y -= shift.y;
        location.z -= shift.z;
    };
    // Shapes and child parts are moved by the same shift, which keeps their arrangement among
    // themselves. A part without a model (-1) has just its child parts moved.
    const int32_t model = Qvi_GetPartsModelIndex(part);
    if (model != -1)
        for (int32_t k = 0; k < Qvi_GetShapeNum(model); ++k) {
            Vector3 location, rotation, size;
            Qvi_GetShapeOffset(model, k, &location, &rotation, &size);
            moved(location);
            Qvi_SetShapeOffset(model, k, &location, &rotation, &size);
        }
    for (int32_t k = 0; k < Qvi_GetChildPartsNum(part); ++k) {
        const int32_t child = Qvi_GetChildPartsIndex(part, k);
        Vector3 location, rotation, size;
        Qvi_GetPartsOffset(child, &location, &rotation, &size);
        moved(location);
        Qvi_SetPartsOffset(child, &location, &rotation, &size);
    }
    Prt_RoundPartSize();
    Mdl_WriteSelection();
    Qvb_RedrawViews();
    SceneModified = 1;
}

Prt_OriginForm::Prt_OriginForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Prt_OriginForm"));
    setWindowTitle(QStringLiteral("パーツ原点調整"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("パーツの原点の位置を調整します"), this);
    label->setObjectName(QStringLiteral("Label4"));
    layout->addWidget(label);
    const char* captions[] = {"左右方向(Ｘ軸)：", "前後方向(Ｙ軸)：", "上下方向(Ｚ軸)："};
    // The order of the entries is the meaning of the choice: index 0 is the centre, 1 the plus end
    // and 2 the minus end, as Prt_AdjustOrigin and the registry values expect. Reordering them
    // would change what a saved choice does.
    const char* entries[3][3] = {{"中心", "右端（Ｘ軸＋）", "左端（Ｘ軸－）"},
                                 {"中心", "奥（Ｙ軸＋）", "手前（Ｙ軸－）"},
                                 {"中心", "上端（Ｚ軸＋）", "下端（Ｚ軸－）"}};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        adjust_[i] = new QComboBox(this);
        adjust_[i]->setObjectName(QStringLiteral("AdjustCombo(%1)").arg(i));
        for (const char* entry : entries[i])
            adjust_[i]->addItem(QString::fromUtf8(entry));
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i, 0);
        grid->addWidget(adjust_[i], i, 1);
    }
    layout->addLayout(grid);
    FormButtonRow buttons(this, layout);
    QPushButton* ok = buttons.add("OKCmd", QStringLiteral("ＯＫ"), true);
    QPushButton* preview = buttons.add("PreviewCmd", QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    restore_ = buttons.add("RestoreCmd", QStringLiteral("元に戻す"));
    QPushButton* cancel = buttons.add("CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"));
    connect(ok, &QPushButton::clicked, this, &Prt_OriginForm::OKCmd_Click);
    connect(preview, &QPushButton::clicked, this, &Prt_OriginForm::PreviewCmd_Click);
    connect(restore_, &QPushButton::clicked, this, &Prt_OriginForm::RestoreCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &Prt_OriginForm::CancelCmd_Click);
}

bool Prt_OriginForm::Execute() {
    Prt_OriginForm form(mainWindowWidget());
    form.confirmed_ = false;
    form.restore_->setEnabled(false);
    const std::array<int32_t, 3> choices = Prt_LoadAdjustType();
    for (int i = 0; i < 3; ++i)
        form.adjust_[i]->setCurrentIndex(choices[i]);
    // The backup must be taken before the dialog runs, since Preview changes the real part and
    // both Restore and cancelling after a preview return to this copy.
    Qvi_BackupParts(SelectionState.parts);
    form.exec();
    if (form.confirmed_) {
        std::array<int32_t, 3> chosen{};
        for (int i = 0; i < 3; ++i)
            chosen[i] = form.adjust_[i]->currentIndex();
        Prt_SaveAdjustType(chosen);
        // The enabled state of the Restore button doubles as the record that a preview is in
        // effect: Preview sets it and Restore clears it. Cancelling with it disabled therefore
        // leaves the part alone.
        Prt_AdjustOrigin(chosen[0], chosen[1], chosen[2]);
    } else if (form.restore_->isEnabled()) {
        Qvi_RestoreParts(1);
        Prt_RoundPartSize();
        Mdl_WriteSelection();
    }
    Qvb_RedrawViewsMarked();
    return form.confirmed_;
}

void Prt_OriginForm::PreviewCmd_Click() {
    restore_->setEnabled(true);
    Prt_AdjustOrigin(adjust_[0]->currentIndex(), adjust_[1]->currentIndex(),
                     adjust_[2]->currentIndex());
}

void Prt_OriginForm::RestoreCmd_Click() {
    restore_->setEnabled(false);
    Qvi_RestoreParts(1);
    Prt_RoundPartSize();
    Mdl_WriteSelection();
    Qvb_RedrawViews();
}

// Records the confirmation and closes; Execute reads the combo boxes and does the adjustment once
// exec has returned.
void Prt_OriginForm::OKCmd_Click() {
    confirmed_ = true;
    accept();
}

// The walls are left alone: this dialog saved no openings, and a backup left by a placement
// or a drag is not its to give back.
void Prt_OriginForm::CancelCmd_Click() {
    confirmed_ = false;
    reject();
}
