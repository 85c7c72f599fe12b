/*
 * Builds the dialog for a profile turned about an axis and carries its values between the engine,
 * the working copy p_ and the controls. getParameter fills p_ and the shared profile from the
 * engine and then takes the backup, setKindData shows p_ in the controls, getKindData reads them
 * back, and setParameter sends p_ with the shared profile to the engine. kindParameters goes past
 * p_ and gives the profile editor what the controls say at that moment.
 */
#include "revolveform.h"

#include "common/mainstate.h"
#include "common/numericinput.h"
#include "common/selectionstate.h"

#include "vendra.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Enter on a smoothing option does nothing; the other keys pass.
class SwallowEnter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true ends the key press here, so Enter reaches neither the option nor the dialog
    // behind it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

Mdl_RevolveForm::Mdl_RevolveForm()
    : ProfileShapeDialog(
          SHAPE_REVOLVE, "Mdl_RevolveForm", QStringLiteral("回転体パラメータ設定"),
          {QStringLiteral("X直径"), QStringLiteral("Y直径"), QStringLiteral("高さ")}) {
    addProfileControls(0, 0);
    // The section option is made before the angle group because the group's callback reads
    // sectType.option[1], which must exist by the time it is called.
    sectType = makeSectionOption(this);
    range = makeAngleGroup(this, QString(), QStringLiteral("DivText"), QStringLiteral("分割数"),
                           QStringLiteral("HRotText"), QStringLiteral("HRotPicture"),
                           AngleKind::Horizontal, SectionLines::None, 2, 80, &drag_,
                           [this] { return sectType.option[1]->isChecked(); });

    RevolveSmoothingFrame = new QGroupBox(QStringLiteral("回転方向"), this);
    RevolveSmoothingFrame->setObjectName(QStringLiteral("RevolveSmoothingFrame"));
    auto* smoothing = new QHBoxLayout(RevolveSmoothingFrame);
    smoothing->addWidget(new QLabel(QStringLiteral("ｽﾑｰｼﾞﾝｸﾞﾌﾗｸﾞ"), RevolveSmoothingFrame));
    const QString captions[2] = {QStringLiteral("OFF"), QStringLiteral("ON")};
    for (int i = 0; i < 2; ++i) {
        RevolveSmoothingOption[i] = new QRadioButton(captions[i], RevolveSmoothingFrame);
        RevolveSmoothingOption[i]->setObjectName(
            QStringLiteral("RevolveSmoothingOption(%1)").arg(i));
        RevolveSmoothingOption[i]->installEventFilter(new SwallowEnter(RevolveSmoothingOption[i]));
        smoothing->addWidget(RevolveSmoothingOption[i]);
    }
    RevolveSmoothingOption[0]->setChecked(true);

    auto* right = new QVBoxLayout;
    right->addWidget(range.group);
    right->addWidget(RevolveSmoothingFrame);
    right->addWidget(sectType.group);
    kindArea()->addLayout(right, 0, 1);

    onEnterOrLeave(range.count, [this] {
        Mdl_GetData();
        range.picture->update();
    });
    // Leaving an angle box normalises the pair; Enter reads every control first.
    for (QLineEdit* box : range.rotate) {
        onEnterOrLeave(box, [this] {
            range.picture->normalize();
            range.picture->update();
        });
        // Added after the handler above so that on Enter it runs first and the values are read
        // before the pair is normalised. The false leaves focus changes to the handler above
        // alone.
        alsoOnEnterOrLeave(
            box, [this] { Mdl_GetData(); }, false);
    }
    for (QRadioButton* option : sectType.option)
        connect(option, &QRadioButton::clicked, this, [this] { range.picture->update(); });
}

// Nothing is limited to a range here, so the division count may lie outside the 2 to 80 that
// getKindData asks for. nearbyint rounds halves to even by default: 12.5 gives 12.
ProfileKindParameters Mdl_RevolveForm::kindParameters() const {
    ProfileKindParameters k;
    k.segments = int32_t(std::nearbyint(angleBoxNumber(range.count->text())));
    k.start = float(angleBoxNumber(range.rotate[0]->text()));
    k.end = float(angleBoxNumber(range.rotate[1]->text()));
    k.smoothing = RevolveSmoothingOption[0]->isChecked() ? 0 : 1;
    k.sectType = sectType.option[1]->isChecked() ? 1 : 0;
    return k;
}

void Mdl_RevolveForm::computePictureGeometry() {
    range.picture->computeGeometry();
}

// The point count is asked for first because the arrays must have their size before the engine
// fills them. The backup comes last, as it copies both p_ and the shared profile and would
// otherwise keep the values from before the read.
void Mdl_RevolveForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    int32_t count = 0;
    Qvi_GetRevolvePointNum(s.model, s.shape, &count);
    Mdl_ReadSharedProfile(count, [&](QvSafeArray* points, QvSafeArray* flags) {
        Qvi_GetRevolveParameter(s.model, s.shape, &p_.divisions, &p_.start, &p_.end, &p_.smoothing,
                                &p_.section, ProfileCount, points, flags);
    });
    backupParameter();
}

void Mdl_RevolveForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    Mdl_WriteSharedProfile([&](int32_t count, QvSafeArray* points, QvSafeArray* flags) {
        Qvi_SetRevolveParameter(s.model, s.shape, p_.divisions, &p_.start, &p_.end, p_.smoothing,
                                p_.section, count, points, flags);
    });
}

void Mdl_RevolveForm::setKindData() {
    range.count->setText(QString::number(p_.divisions));
    range.rotate[0]->setText(angleText(p_.start));
    range.rotate[1]->setText(angleText(p_.end));
    {
        ControlEventsOff off;
        // Any non-zero smoothing selects ON, which keeps the index within the two options. A 2
        // from the engine would therefore be read back by getKindData as 1.
        RevolveSmoothingOption[p_.smoothing == 0 ? 0 : 1]->setChecked(true);
    }
    sectType.show(p_.section);
    range.picture->update();
    profile.FormPicture->repaintProfile();
}

void Mdl_RevolveForm::getKindData() {
    p_.divisions = Qvb_CheckLongText(range.count, p_.divisions, 2, 80);
    p_.start = readAngleBox(range.rotate[0], p_.start);
    p_.end = readAngleBox(range.rotate[1], p_.end);
    p_.smoothing = RevolveSmoothingOption[0]->isChecked() ? 0 : 1;
    p_.section = sectType.value();
}

// The profile picture is not needed here: the size box filters, setKindData and the window's
// activation see to its repainting.
void Mdl_RevolveForm::repaintPictures() {
    range.picture->update();
}
