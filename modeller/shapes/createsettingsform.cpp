// The two modal dialogs of the creation settings: "新規形状作成方法の設定" (heights and
// thicknesses of dragged shapes, walls and floors) and "配置基準位置の設定" (the reference
// planes and their sides). Both change the held settings while they are open, keep a copy that
// Cancel and the close box put back, and write the registry only on OK.
#include "common/dialogbuttons.h"
#include "common/messagebox.h"
#include "createsettings.h"
#include "shapeforms.h"

#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Controls that share an object name are told apart by the Index property; -1 marks a box that has
// its name to itself.
QLineEdit* lengthBox(QWidget* parent, const char* name, int index, float value) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setProperty("Index", index);
    box->setText(formatNumber(value, LengthFormat));
    return box;
}

// The caller still has to add the button to a group; each one is added under an id equal to its
// index.
QRadioButton* option(QWidget* parent, const char* name, int index, const char* caption) {
    auto* button = new QRadioButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("Index", index);
    return button;
}

QString currentUnitLabel() {
    int32_t unit = 0;
    Qvi_GetUnit(&unit);
    return QString::fromLatin1(unitLabel(unit));
}

// ---- 新規形状作成方法の設定 -------------------------------------------------------------------

class CreateDefaultsDialog : public QDialog {
public:
    // Copies the held settings for reject, fills the controls and wires them. Length edits go into
    // CreateSettings as soon as a box is left, whereas the height mode and the two check boxes
    // stay in their controls until confirm reads them.
    CreateDefaultsDialog() {
        setObjectName(QStringLiteral("ModelCreateDefaultForm"));
        setWindowTitle(QStringLiteral("新規形状作成方法の設定"));
        setModal(true);
        kept_ = CreateSettings;
        const CreateSettingsRecord& s = CreateSettings;
        const double f = currentUnitFactor();
        const QString unit = currentUnitLabel();
        auto* layout = new QVBoxLayout(this);

        auto* heightFrame = new QGroupBox(QStringLiteral("３面図ドラッグ時の高さ"), this);
        heightFrame->setObjectName(QStringLiteral("ModelDefaultFrame"));
        auto* heightLayout = new QGridLayout(heightFrame);
        static const char* const captions[5] = {"高さ固定", "壁のデフォルト高さと同じ",
                                                "底面の長い辺と同じ", "底面の短い辺と同じ",
                                                "底面の辺の長さの平均値"};
        // The ids equal the values of defaultHeightMode, so checkedId can be stored as it is. Id 0
        // is the fixed height, the one mode that leaves the text box beside it enabled.
        heights_ = new QButtonGroup(this);
        for (int i = 0; i < 5; ++i) {
            QRadioButton* b = option(heightFrame, "DefaultHeightOption", i, captions[i]);
            heights_->addButton(b, i);
            heightLayout->addWidget(b, i, 0);
        }
        heightBox_ = lengthBox(heightFrame, "DefaultHeightText", -1, s.modelDefaultHeight);
        heightLayout->addWidget(heightBox_, 0, 1);
        heightLayout->addWidget(unitLabel(heightFrame, 0, unit), 0, 2);
        layout->addWidget(heightFrame);

        auto* wallFrame = new QGroupBox(QStringLiteral("壁の高さ／厚さ"), this);
        wallFrame->setObjectName(QStringLiteral("WallDefaultFrame"));
        auto* wallLayout = new QGridLayout(wallFrame);
        wallBoxes_[0] = lengthBox(wallFrame, "WallDefaultText", 0, s.wallDefaultHeight);
        wallBoxes_[1] = lengthBox(wallFrame, "WallDefaultText", 1, s.wallDefaultThickness);
        wallLayout->addWidget(new QLabel(QStringLiteral("高さ"), wallFrame), 0, 0);
        wallLayout->addWidget(wallBoxes_[0], 0, 1);
        wallLayout->addWidget(unitLabel(wallFrame, 1, unit), 0, 2);
        wallLayout->addWidget(new QLabel(QStringLiteral("厚さ"), wallFrame), 1, 0);
        wallLayout->addWidget(wallBoxes_[1], 1, 1);
        wallLayout->addWidget(unitLabel(wallFrame, 2, unit), 1, 2);
        perse_[0] = perseCheck(wallFrame, 0, s.useDefaultOnPerse[0]);
        wallLayout->addWidget(perse_[0], 2, 0, 1, 3);
        layout->addWidget(wallFrame);

        auto* floorFrame = new QGroupBox(QStringLiteral("床／天井の厚さ"), this);
        floorFrame->setObjectName(QStringLiteral("FloorDefaultFrame"));
        auto* floorLayout = new QGridLayout(floorFrame);
        floorBox_ = lengthBox(floorFrame, "FloorDefaultText", -1, s.floorDefaultHeight);
        floorLayout->addWidget(new QLabel(QStringLiteral("厚さ"), floorFrame), 0, 0);
        floorLayout->addWidget(floorBox_, 0, 1);
        floorLayout->addWidget(unitLabel(floorFrame, 3, unit), 0, 2);
        perse_[1] = perseCheck(floorFrame, 1, s.useDefaultOnPerse[1]);
        floorLayout->addWidget(perse_[1], 1, 0, 1, 3);
        layout->addWidget(floorFrame);

        auto* buttons = new QHBoxLayout;
        QPushButton* ok = commandButton(this, "OKCommand", "ＯＫ");
        QPushButton* cancel = commandButton(this, "CancelCommand", "ｷｬﾝｾﾙ");
        QPushButton* base = commandButton(this, "AllocBaseCommand", "配置基準位置の設定...");
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        buttons->addWidget(base);
        layout->addLayout(buttons);

        // Upper limits that follow the unit factor: a factor of 1 gives 100 and 1, a factor of 0.5
        // gives 200 and 2. Heights are checked against tall, the wall and floor thicknesses
        // against thick.
        const float tall = float(100 / f), thick = float(1 / f);
        // The held value goes in along with the text and the result replaces it; LengthStep is the
        // lower limit.
        auto check = [](QLineEdit* box, float& value, float maximum) {
            value = Qvb_CheckSingleText(box, value, LengthStep, maximum, LengthFormat);
        };
        connect(heightBox_, &QLineEdit::editingFinished, this,
                [=, this] { check(heightBox_, CreateSettings.modelDefaultHeight, tall); });
        for (QLineEdit* box : wallBoxes_)
            connect(box, &QLineEdit::editingFinished, this, [=, this] {
                check(wallBoxes_[0], CreateSettings.wallDefaultHeight, tall);
                check(wallBoxes_[1], CreateSettings.wallDefaultThickness, thick);
            });
        connect(floorBox_, &QLineEdit::editingFinished, this,
                [=, this] { check(floorBox_, CreateSettings.floorDefaultHeight, thick); });
        // setChecked does not emit idClicked, so the opening state of the box is set separately at
        // the end of the constructor.
        connect(heights_, &QButtonGroup::idClicked, this,
                [this](int index) { heightBox_->setEnabled(index == 0); });
        connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(base, &QPushButton::clicked, this, [] { AllocateBaseForm(); });

        // button returns null for a mode outside 0 to 4; nothing is chosen then and the height box
        // is disabled.
        if (QAbstractButton* chosen = heights_->button(s.defaultHeightMode))
            chosen->setChecked(true);
        heightBox_->setEnabled(s.defaultHeightMode == 0);
    }

    // Cancel calls this directly, and QDialog routes Escape here too. The fields go back one by
    // one rather than as a whole record: the nested reference-plane dialog may have changed and
    // saved allocateType, basePlane and baseDir since kept_ was taken, and assigning all of kept_
    // would undo that in memory but not in the registry.
    void reject() override {
        CreateSettings.defaultHeightMode = kept_.defaultHeightMode;
        CreateSettings.modelDefaultHeight = kept_.modelDefaultHeight;
        CreateSettings.wallDefaultHeight = kept_.wallDefaultHeight;
        CreateSettings.wallDefaultThickness = kept_.wallDefaultThickness;
        CreateSettings.floorDefaultHeight = kept_.floorDefaultHeight;
        CreateSettings.useDefaultOnPerse[0] = kept_.useDefaultOnPerse[0];
        CreateSettings.useDefaultOnPerse[1] = kept_.useDefaultOnPerse[1];
        QDialog::reject();
        Qvb_RedrawViewsMarked();
    }

protected:
    // Enter stays in a box and checks it instead of pressing a button.
    void keyPressEvent(QKeyEvent* event) override {
        // A line edit emits editingFinished for Enter before the key reaches its dialog, so the
        // box has been checked by now. Passing the key on would let QDialog press its default
        // button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            return;
        QDialog::keyPressEvent(event);
    }

private:
    // Inside this class the name hides the free unitLabel that turns a unit number into text, so
    // the unqualified call in currentUnitLabel would not compile if it were moved in here.
    static QLabel* unitLabel(QWidget* parent, int index, const QString& unit) {
        auto* label = new QLabel(unit, parent);
        label->setObjectName(QStringLiteral("UnitLabel"));
        label->setProperty("Index", index);
        return label;
    }
    static QCheckBox* perseCheck(QWidget* parent, int index, int16_t value) {
        auto* box = new QCheckBox(QStringLiteral("パース図でもこの設定を使う"), parent);
        box->setObjectName(QStringLiteral("UseDefaultOnPerseCheck"));
        box->setProperty("Index", index);
        // Only 1 counts as checked. Another stored value shows an empty box and becomes 0 on OK,
        // unless the user ticks it.
        box->setChecked(value == 1);
        return box;
    }

    // Takes the controls over into CreateSettings, then saves, closes and redraws. createMethod is
    // set here and nowhere else in the dialog, so cancelling leaves it alone.
    void confirm() {
        CreateSettingsRecord& s = CreateSettings;
        const double f = currentUnitFactor();
        // Same formulas as in the constructor; a change to the limits has to be made in both
        // places.
        const float tall = float(100 / f), thick = float(1 / f);
        s.createMethod = 1;
        // checkedId is -1 when no option is chosen; max turns that into 0, the fixed height.
        s.defaultHeightMode = int16_t(std::max(heights_->checkedId(), 0));
        // The lengths are read once more although leaving a box has already checked it, so text
        // still being edited when OK is triggered counts as well.
        s.modelDefaultHeight =
            Qvb_CheckSingleText(heightBox_, s.modelDefaultHeight, LengthStep, tall, LengthFormat);
        s.wallDefaultHeight =
            Qvb_CheckSingleText(wallBoxes_[0], s.wallDefaultHeight, LengthStep, tall, LengthFormat);
        s.wallDefaultThickness = Qvb_CheckSingleText(wallBoxes_[1], s.wallDefaultThickness,
                                                     LengthStep, thick, LengthFormat);
        s.floorDefaultHeight =
            Qvb_CheckSingleText(floorBox_, s.floorDefaultHeight, LengthStep, thick, LengthFormat);
        s.useDefaultOnPerse[0] = perse_[0]->isChecked() ? 1 : 0;
        s.useDefaultOnPerse[1] = perse_[1]->isChecked() ? 1 : 0;
        // Has to follow the assignments above: the call takes no arguments, so what it saves must
        // already be in the held settings.
        Mdl_SaveCreateDefaults();
        accept();
        Qvb_RedrawViewsMarked();
    }

    CreateSettingsRecord kept_;
    QButtonGroup* heights_ = nullptr;
    QLineEdit* heightBox_ = nullptr;
    QLineEdit* wallBoxes_[2] = {nullptr, nullptr};
    QLineEdit* floorBox_ = nullptr;
    QCheckBox* perse_[2] = {nullptr, nullptr};
};

// ---- 配置基準位置の設定 -----------------------------------------------------------------------

class AllocateBaseDialog : public QDialog {
public:
    // Opens on the current reference settings. Unlike the height mode in the other dialog, a click
    // on an option here goes into CreateSettings at once, and reject takes it back.
    AllocateBaseDialog() {
        setObjectName(QStringLiteral("AllocateBaseForm"));
        setWindowTitle(QStringLiteral("配置基準位置の設定"));
        setModal(true);
        kept_ = CreateSettings;
        const CreateSettingsRecord& s = CreateSettings;
        auto* layout = new QVBoxLayout(this);
        auto* allocate = new QButtonGroup(this);
        QRadioButton* onPlane = option(this, "AllocateOption", 0, "配置基準面上に配置");
        QRadioButton* against =
            option(this, "AllocateOption", 1, "他のオブジェクトにくっつけて配置");
        allocate->addButton(onPlane, 0);
        allocate->addButton(against, 1);
        layout->addWidget(onPlane);
        layout->addWidget(
            new QLabel(QStringLiteral("（形状の新規作成時の基準面としても利用）"), this));
        layout->addWidget(against);
        layout->addWidget(new QLabel(QStringLiteral("（他のオブジェクトが無い場合は、 "), this));
        layout->addWidget(new QLabel(QStringLiteral("  配置基準面に配置）"), this));
        if (QAbstractButton* chosen = allocate->button(s.allocateType))
            chosen->setChecked(true);
        connect(allocate, &QButtonGroup::idClicked, this,
                [](int index) { CreateSettings.allocateType = int16_t(index); });

        // One row per reference plane. axis is the coordinate held fixed on the plane (0 x, 1 y, 2
        // z), so the X-Y row has 2; name is the object name both side buttons share, and captions
        // run from the negative side to the positive one.
        struct Plane {
            const char* frame;
            int axis;
            const char* name;
            const char* captions[2];
        };
        static const Plane planes[3] = {
            {"X-Y平面 (上面図での配置)", 2, "DirOptionZ", {"下", "上"}},
            {"X-Z平面 (正面図での配置)", 1, "DirOptionY", {"手前", "奥"}},
            {"Y-Z平面 (側面図での配置)", 0, "DirOptionX", {"左", "右"}},
        };
        const float values[3] = {s.basePlane.x, s.basePlane.y, s.basePlane.z};
        // The rows run z, y, x on screen, but boxes_ is filled by axis, so checkBoxes can pair
        // boxes_[0] with x.
        for (const Plane& p : planes) {
            auto* frame = new QGroupBox(QString::fromUtf8(p.frame), this);
            auto* row = new QHBoxLayout(frame);
            boxes_[p.axis] = lengthBox(frame, "BaseText", p.axis, values[p.axis]);
            row->addWidget(boxes_[p.axis]);
            auto* sides = new QButtonGroup(this);
            for (int i = 0; i < 2; ++i) {
                QRadioButton* b = option(frame, p.name, i, p.captions[i]);
                sides->addButton(b, i);
                row->addWidget(b);
            }
            const int axis = p.axis;
            // Button 1 stands for 1 and button 0 for -1, so "上" in the X-Y row stores 1 in
            // baseDir[2]. A stored value other than 1 shows the first side.
            if (QAbstractButton* chosen = sides->button(s.baseDir[axis] == 1 ? 1 : 0))
                chosen->setChecked(true);
            connect(sides, &QButtonGroup::idClicked, this, [axis](int index) {
                CreateSettings.baseDir[axis] = int16_t(index == 1 ? 1 : -1);
            });
            connect(boxes_[axis], &QLineEdit::editingFinished, this, [this] { checkBoxes(); });
            layout->addWidget(frame);
        }
        auto* buttons = new QHBoxLayout;
        ok_ = commandButton(this, "OKCmd", "ＯＫ");
        // QDialog presses this button for Enter; keyPressEvent keeps the key from it while a text
        // box has the focus.
        ok_->setDefault(true);
        QPushButton* cancel = commandButton(this, "CancelCmd", "ｷｬﾝｾﾙ");
        buttons->addWidget(ok_);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        // The boxes are checked first, so that a number still being typed is in basePlane before
        // the settings are saved.
        connect(ok_, &QPushButton::clicked, this, [this] {
            checkBoxes();
            Mdl_SaveAllocateSettings();
            accept();
            Qvb_RedrawViewsMarked();
        });
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    }

    // Puts back just the fields this dialog edits. When it was opened from the dialog of creation
    // defaults, length edits pending there stay as they are, and that dialog decides about them.
    void reject() override {
        CreateSettings.allocateType = kept_.allocateType;
        CreateSettings.basePlane = kept_.basePlane;
        for (int axis = 0; axis < 3; ++axis)
            CreateSettings.baseDir[axis] = kept_.baseDir[axis];
        QDialog::reject();
        Qvb_RedrawViewsMarked();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // In a reference-plane box, Enter checks the boxes instead of pressing OK.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            qobject_cast<QLineEdit*>(focusWidget())) {
            checkBoxes();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    // Reads all three boxes, whichever one was left. The limits leave room for negative
    // coordinates.
    void checkBoxes() {
        Vector3& b = CreateSettings.basePlane;
        float* values[3] = {&b.x, &b.y, &b.z};
        for (int axis = 0; axis < 3; ++axis)
            *values[axis] =
                Qvb_CheckSingleText(boxes_[axis], *values[axis], -1e10f, 1e10f, LengthFormat);
    }

    CreateSettingsRecord kept_;
    QLineEdit* boxes_[3] = {nullptr, nullptr, nullptr};
    QPushButton* ok_ = nullptr;
};

} // namespace

// The result of exec is not needed, because the dialog saves or restores the settings itself.
// framing is declared first, so it lives through exec and is destroyed after the dialog.
void ModelCreateDefaultForm() {
    const AnsweredOverToolWindows framing;
    CreateDefaultsDialog dialog;
    dialog.exec();
}

void AllocateBaseForm() {
    const AnsweredOverToolWindows framing;
    AllocateBaseDialog dialog;
    dialog.exec();
}
