/*
 * Runs the window that edits the shared sweep path while the plan views show it drawn by XOR.
 * Opening it hides the sweep dialog, takes the handles off the views and keeps a copy of the path;
 * OK writes the edited path to the engine, Cancel writes the copy back, and both bring the dialog
 * back and redraw. A change shown by XOR stands between two calls of drawPath, the first erasing
 * the old figure and the second drawing the new one. unloading_ tells a close that OK or Cancel
 * began from one made by the user.
 */
#include "sweeppathform.h"

#include "selection.h"
#include "sweepform.h"

#include "common/commonhost.h"
#include "common/geometry.h"
#include "common/gothicfont.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "common/tooltipform.h"

#include "vendra.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The guarded pointer turns null by itself when the window is deleted, which WA_DeleteOnClose does
// after closing.
QPointer<Mdl_RouteForm>& openRoute() {
    static QPointer<Mdl_RouteForm> form;
    return form;
}

} // namespace

Mdl_RouteForm::Mdl_RouteForm(Mdl_SweepForm* sweep)
    : QDialog(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sweep_(sweep) {
    setObjectName(QStringLiteral("Mdl_RouteForm"));
    setWindowTitle(QStringLiteral("経路編集"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(gothicFont(9));
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const QString captions[5] = {QStringLiteral("点"), QStringLiteral("Ｘ"), QStringLiteral("Ｙ"),
                                 QStringLiteral("Ｚ"), QStringLiteral("分割")};
    for (int i = 0; i < 5; ++i) {
        CaptionLabel[i] = new QLabel(captions[i], this);
        CaptionLabel[i]->setObjectName(QStringLiteral("CaptionLabel(%1)").arg(i));
        PointText[i] = new QLineEdit(this);
        PointText[i]->setObjectName(QStringLiteral("PointText(%1)").arg(i));
        PointText[i]->setAlignment(Qt::AlignRight);
        PointText[i]->setFixedWidth(80);
        grid->addWidget(CaptionLabel[i], i, 0);
        grid->addWidget(PointText[i], i, 1);
        onEnterOrLeave(PointText[i], [this, i] { leaveBox(i); });
    }
    // The division stays at its start-up value: its box is not offered.
    CaptionLabel[4]->hide();
    PointText[4]->hide();
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Neither Enter nor Escape presses a button of this window.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    SmoothCmd = button("SmoothCmd", QStringLiteral("ｽﾑｰｽﾞ"));
    DeleteCmd = button("DeleteCmd", QStringLiteral("削除"));
    OKCmd = button("OKCmd", QStringLiteral("ＯＫ"));
    PreviewCmd = button("PreviewCmd", QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    RestoreCmd = button("RestoreCmd", QStringLiteral("元に戻す"));
    CancelCmd = button("CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"));
    grid->addWidget(SmoothCmd, 0, 2);
    grid->addWidget(DeleteCmd, 1, 2);
    grid->addWidget(OKCmd, 2, 2);
    grid->addWidget(PreviewCmd, 3, 2);
    grid->addWidget(RestoreCmd, 4, 2);
    grid->addWidget(CancelCmd, 5, 2);
    connect(SmoothCmd, &QPushButton::clicked, this, &Mdl_RouteForm::smooth);
    connect(DeleteCmd, &QPushButton::clicked, this, &Mdl_RouteForm::deletePoint);
    connect(OKCmd, &QPushButton::clicked, this, &Mdl_RouteForm::ok);
    connect(PreviewCmd, &QPushButton::clicked, this, &Mdl_RouteForm::preview);
    connect(RestoreCmd, &QPushButton::clicked, this, &Mdl_RouteForm::restore);
    connect(CancelCmd, &QPushButton::clicked, this, &Mdl_RouteForm::cancel);
}

Mdl_RouteForm::~Mdl_RouteForm() {
    // However the editor goes, the views take their handles back and stop drawing the path.
    if (!unloading_) {
        RouteOverlay = 0;
        Qvi_SetHandleSW(1);
    }
}

Mdl_RouteForm* Mdl_RouteForm::open(Mdl_SweepForm* sweep) {
    // The former editor goes first: its destructor can switch the handles on again, which would
    // undo what load() does for the new one.
    delete openRoute();
    auto* form = new Mdl_RouteForm(sweep);
    openRoute() = form;
    form->load();
    form->move(5, 75); // 75 and 1125 twips
    form->show();
    form->raise();
    if (CommonHost* window = commonHost())
        window->addToolWindow(form, [] { return RouteOverlay == 1; });
    return form;
}

// A closed window is deleted a little later, so the pointer can still be set; unloading_ hides it
// from callers in the meantime.
Mdl_RouteForm* Mdl_RouteForm::current() {
    Mdl_RouteForm* form = openRoute();
    return form && !form->unloading_ ? form : nullptr;
}

void Mdl_RouteForm::load() {
    Qvi_SetHandleSW(0);
    if (sweep_)
        sweep_->hide();
    Qvb_RedrawViewsMarked();
    Qvb_SetTopMost(this, true);
    // This copy is what restore() and cancel() return to, so it is taken before the user can
    // change a point.
    opening_ = currentRoute();
    setData();
}

// The number box counts from 1, so no selection shows as 0, and the coordinate boxes then keep
// their former text.
void Mdl_RouteForm::setData() {
    const int p = SelectedRoutePoint;
    PointText[0]->setText(QString::number(p + 1));
    if (p >= 0 && p < RouteCount && p < int(RoutePoints.size())) {
        const Vector3& point = RoutePoints[std::size_t(p)];
        PointText[1]->setText(formatNumber(point.x, LengthFormat));
        PointText[2]->setText(formatNumber(point.y, LengthFormat));
        PointText[3]->setText(formatNumber(point.z, LengthFormat));
    }
    PointText[4]->setText(formatNumber(RouteDivision, QStringLiteral("####0")));
}

// Drawing the same figure twice erases it, so nothing that shapes the figure may change before the
// erasing call.
void Mdl_RouteForm::drawPath() {
    if (sweep_)
        for (int view = 0; view < 3; ++view)
            sweep_->drawRoute(view);
}

void Mdl_RouteForm::leaveBox(int index) {
    // Focus that leaves a box while the window closes must not change the path any more.
    if (unloading_)
        return;
    if (index == 0) {
        drawPath();
        // The box counts from 1 and the selection from 0: typing 3 selects index 2. The change
        // stands between the two drawings, so the erasing one still sees the old selection.
        SelectedRoutePoint =
            int16_t(Qvb_CheckLongText(PointText[0], SelectedRoutePoint + 1, 1, RouteCount) - 1);
        drawPath();
        setData();
    } else if (index <= 3) {
        const int p = SelectedRoutePoint;
        if (p < 0 || p >= RouteCount)
            return;
        drawPath();
        // Boxes 1 to 3 map to components 0 to 2; the reference writes straight into the shared
        // path, and the old value is the fallback for the check.
        float& value = component(RoutePoints[std::size_t(p)], index - 1);
        value = Qvb_CheckSingleText(PointText[index], value, -1e10f, 1000000.0f, LengthFormat);
        drawPath();
    } else {
        RouteDivision = Qvb_CheckLongText(PointText[4], RouteDivision, 1, 20);
    }
}

void Mdl_RouteForm::smooth() {
    const int p = SelectedRoutePoint;
    if (p < 0 || p >= RouteCount)
        return;
    drawPath();
    // Switches between 0 (corner) and 1 (smooth); the curve's form depends on the flag, hence the
    // drawing before and after.
    RouteFlags[std::size_t(p)] ^= 1;
    drawPath();
}

void Mdl_RouteForm::deletePoint() {
    const int p = SelectedRoutePoint;
    if (RouteCount < 3 || p < 0)
        return;
    if (!deleteRoutePoint(p))
        return;
    // The selection goes to the point before the deleted one: deleting index 2 selects 1. Deleting
    // index 0 leaves 0 selected, which is then the former second point.
    if (SelectedRoutePoint > 0)
        --SelectedRoutePoint;
    setData();
    // The views are redrawn as a whole here, so no XOR erasing of the old path is needed.
    Qvb_RedrawViewGroup(4);
}

// Puts the path into the engine but keeps the window and its opening copy, so Cancel can still
// take the preview back.
void Mdl_RouteForm::preview() {
    writeRouteToEngine(SelectionState.model, SelectionState.shape);
    Mdl_WriteSelection();
    Qvb_RedrawViewGroup(5);
}

void Mdl_RouteForm::restore() {
    // Erases the edited path before setRoute replaces it; afterwards its figure could no longer be
    // reproduced.
    drawPath();
    setRoute(opening_);
    // Unlike the shape dialogs' Restore this one writes at once.
    writeRouteToEngine(SelectionState.model, SelectionState.shape);
    SelectedRoutePoint = 0;
    setData();
    drawPath();
}

void Mdl_RouteForm::ok() {
    writeRouteToEngine(SelectionState.model, SelectionState.shape);
    Mdl_WriteSelection();
    Qvi_SetHandleSW(1);
    if (sweep_)
        sweep_->showCallerOnTop();
    // From here on just globals are touched, as the window is already on its way to deletion.
    unload();
    RouteOverlay = 0;
    Qvb_RedrawViews();
}

void Mdl_RouteForm::cancel() {
    // The overlay is off before the final redraw, which clears the path that restore() has drawn.
    RouteOverlay = 0;
    Qvi_SetHandleSW(1);
    restore();
    if (sweep_)
        sweep_->showCallerOnTop();
    unload();
    Qvb_RedrawViews();
}

void Mdl_RouteForm::unload() {
    // Set before close(), whose closeEvent would otherwise run cancel() and put the opening path
    // back after an OK.
    unloading_ = true;
    Qvb_SetTopMost(this, false);
    hide();
    close();
}

void Mdl_RouteForm::reject() {
    // Escape does not cancel path editing; the close box does (closeEvent).
}

void Mdl_RouteForm::closeEvent(QCloseEvent* event) {
    // The close box arrives with unloading_ unset and counts as Cancel; a close from unload()
    // finds it set and passes straight through.
    if (!unloading_)
        cancel();
    event->accept();
}
