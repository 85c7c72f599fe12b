/*
 * Edits a swept shape: its section choice, its profile and the path it follows, which can be
 * dragged in the three plan views. Only the section choice lives in p_; path and profile are kept
 * in the Route and Profile arrays with their counts, so loading, backup and writing are spelled
 * out here. Path editing starts in startRouteEditing, which sets RouteOverlay to 1, and the mouse
 * functions at the end pass press, move and release to the current dialog. Marks and curves are
 * drawn by exclusive or, so each must be drawn again exactly as before to vanish.
 */
#include "sweepform.h"

#include "editform.h"
#include "selection.h"
#include "sweeppathform.h"

#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/redraw.h"
#include "common/tooltipform.h"

#include "vendra.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

namespace {

// Xoring kToggle over a mark switches it between the two colours: red 160^160 is 0, green 160^80
// and blue 80^160 are 240. If either colour changes, kToggle must be worked out again, or
// highlights leave marks that no later drawing takes off.
const QColor kUnselected(160, 160, 80);
const QColor kSelected(160, 80, 160);
const QColor kToggle(0, 240, 240); // the exclusive or of the two

QPointer<Mdl_SweepForm>& openSweep() {
    // The guarded pointer turns null by itself when the dialog is destroyed.
    static QPointer<Mdl_SweepForm> form;
    return form;
}

// Describes a vector's storage without copying it. The vector must not be resized between this
// call and the engine call that uses the result.
QvSafeArray arrayOf(void* data, std::size_t size, std::size_t count) {
    return {uint32_t(size), 0, uint32_t(count), data};
}

// ---- The route overlay's dispatcher ----

std::function<void(int, int, QPainter&)>& previousRouteHook() {
    // The handler that was installed before this one, empty if there was none.
    static std::function<void(int, int, QPainter&)> previous;
    return previous;
}

void drawRouteOverlay(int route, int view, QPainter& painter) {
    // Route 1 ends here even without a live dialog; other routes go on to the earlier handler.
    if (route == 1) {
        if (Mdl_SweepForm* sweep = Mdl_SweepForm::current())
            sweep->paintRoute(view, painter);
        return;
    }
    if (previousRouteHook())
        previousRouteHook()(route, view, painter);
}

} // namespace

void installSweepRouteOverlay() {
    auto& hook = overlayHooks().drawRoute;
    using Dispatch = void (*)(int, int, QPainter&);
    // Each new dialog calls this, so a second installation must do nothing. Otherwise
    // drawRouteOverlay would be stored as its own predecessor and call itself without end for any
    // route but 1.
    if (hook && hook.target<Dispatch>() && *hook.target<Dispatch>() == &drawRouteOverlay)
        return;
    previousRouteHook() = hook;
    hook = &drawRouteOverlay;
}

// ---- The dialog -----------------------------------------------------------------------------

Mdl_SweepForm::Mdl_SweepForm()
    : ShapeParameterDialog(SHAPE_SWEEP, "Mdl_SweepForm", QStringLiteral("掃引体パラメータ設定"),
                           {QStringLiteral("幅"), QStringLiteral("奥行"), QStringLiteral("高さ")}) {
    openSweep() = this;
    installSweepRouteOverlay();
    auto* label = new QLabel(QStringLiteral("断面形状"), this);
    label->setObjectName(QStringLiteral("Label2"));
    FormPicture = new ProfileOutlinePicture(this);
    EditCmd = new QPushButton(QStringLiteral("断面編集"), this);
    EditCmd->setObjectName(QStringLiteral("EditCmd"));
    RouteCmd = new QPushButton(QStringLiteral("経路編集"), this);
    RouteCmd->setObjectName(QStringLiteral("RouteCmd"));
    for (QPushButton* button : {EditCmd, RouteCmd}) {
        // Without this Qt could make either button the one that Enter presses. Tab focus alone
        // means that a click does not take the focus from the box being typed in.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    sectType = makeSectionOption(this);
    kindArea()->addWidget(label, 0, 0);
    kindArea()->addWidget(FormPicture, 1, 0, 2, 1);
    kindArea()->addWidget(EditCmd, 1, 1);
    kindArea()->addWidget(RouteCmd, 2, 1);
    kindArea()->addWidget(sectType.group, 1, 2, 2, 1);
    connect(EditCmd, &QPushButton::clicked, this, [this] { editProfile(); });
    connect(RouteCmd, &QPushButton::clicked, this, [this] { startRouteEditing(); });
}

Mdl_SweepForm::~Mdl_SweepForm() {
    // The path editor lives only while this dialog edits the path.
    delete Mdl_RouteForm::current();
    // Another value belongs to another overlay and is left standing.
    if (RouteOverlay == 1)
        RouteOverlay = 0;
}

Mdl_SweepForm* Mdl_SweepForm::current() {
    Mdl_SweepForm* form = openSweep();
    // A closed dialog still exists until it is deleted; treating it as absent keeps the overlay
    // and the mouse from working on it.
    return form && !form->unloading() ? form : nullptr;
}

void Mdl_SweepForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    int32_t pathCount = 0, profileCount = 0;
    // The counts come first because the arrays must have their full size before the engine fills
    // them. A negative count is taken as zero, which gives empty arrays.
    Qvi_GetSweepPointNum(s.model, s.shape, &pathCount, &profileCount);
    pathCount = std::max(pathCount, 0);
    profileCount = std::max(profileCount, 0);
    RoutePoints.assign(std::size_t(pathCount), Vector3{});
    RouteFlags.assign(std::size_t(pathCount), 0);
    ProfilePoints.assign(std::size_t(profileCount), ProfilePoint{});
    ProfileFlags.assign(std::size_t(profileCount), 0);
    QvSafeArray path = arrayOf(RoutePoints.data(), sizeof(Vector3), RoutePoints.size());
    QvSafeArray pathFlags = arrayOf(RouteFlags.data(), sizeof(int32_t), RouteFlags.size());
    QvSafeArray profile = arrayOf(ProfilePoints.data(), sizeof(ProfilePoint), ProfilePoints.size());
    QvSafeArray profileFlags = arrayOf(ProfileFlags.data(), sizeof(int32_t), ProfileFlags.size());
    Qvi_GetSweepParameter(s.model, s.shape, &p_.section, pathCount, &path, &pathFlags, profileCount,
                          &profile, &profileFlags);
    RouteCount = pathCount;
    ProfileCount = profileCount;
    // -1 stands for no selected point.
    SelectedRoutePoint = -1;
    backupParameter();
}

void Mdl_SweepForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    // Array lengths are matched to the counts before the descriptors are made, since a resize
    // could move the storage they point to. Surplus entries are cut off and added ones are zero.
    RoutePoints.resize(std::size_t(std::max(RouteCount, 0)));
    RouteFlags.resize(std::size_t(std::max(RouteCount, 0)));
    ProfilePoints.resize(std::size_t(std::max(ProfileCount, 0)));
    ProfileFlags.resize(std::size_t(std::max(ProfileCount, 0)));
    QvSafeArray path = arrayOf(RoutePoints.data(), sizeof(Vector3), RoutePoints.size());
    QvSafeArray pathFlags = arrayOf(RouteFlags.data(), sizeof(int32_t), RouteFlags.size());
    QvSafeArray profile = arrayOf(ProfilePoints.data(), sizeof(ProfilePoint), ProfilePoints.size());
    QvSafeArray profileFlags = arrayOf(ProfileFlags.data(), sizeof(int32_t), ProfileFlags.size());
    Qvi_SetSweepParameter(s.model, s.shape, p_.section, RouteCount, &path, &pathFlags, ProfileCount,
                          &profile, &profileFlags);
}

// Replaces the template's plain copy of p_, which would miss the arrays kept outside it. At most
// the counted entries are saved: a count of 4 with 6 stored points saves 4, a count of 6 with 4
// stored points also saves 4. The count must not be negative.
void Mdl_SweepForm::backupParameter() {
    backup_.section = p_.section;
    backup_.profileCount = ProfileCount;
    backup_.profilePoints.assign(ProfilePoints.begin(),
                                 ProfilePoints.begin() +
                                     std::min<std::ptrdiff_t>(ProfileCount, ProfilePoints.size()));
    backup_.profileFlags.assign(ProfileFlags.begin(),
                                ProfileFlags.begin() +
                                    std::min<std::ptrdiff_t>(ProfileCount, ProfileFlags.size()));
    backup_.route = currentRoute();
}

// Changes only the data held here; writing it to the engine and redrawing are left to the caller.
void Mdl_SweepForm::restoreParameter() {
    p_.section = backup_.section;
    ProfileCount = backup_.profileCount;
    ProfilePoints = backup_.profilePoints;
    ProfileFlags = backup_.profileFlags;
    setRoute(backup_.route);
}

void Mdl_SweepForm::setKindData() {
    sectType.show(p_.section);
    FormPicture->repaintProfile();
}

void Mdl_SweepForm::getKindData() {
    // The section choice is the only value that comes from a control; profile and path are changed
    // by their own editors.
    p_.section = sectType.value();
    FormPicture->repaintProfile();
}

void Mdl_SweepForm::repaintPictures() {
    FormPicture->repaintProfile();
}

void Mdl_SweepForm::preview() {
    Mdl_GetData();
    // The engine must have the new parameters before the views are redrawn from it.
    setParameter();
    Mdl_WriteSelection();
    Qvb_RedrawViewGroup(5);
}

void Mdl_SweepForm::okClicked() {
    Mdl_GetData();
    // The path editor may have written a path of its own: the engine's is the one to keep.
    readRouteFromEngine(SelectionState.model, SelectionState.shape);
    writeAndClose();
}

void Mdl_SweepForm::changeEvent(QEvent* event) {
    ShapeParameterDialog::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only the gain needs
    // a fresh picture.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormPicture->repaintProfile();
}

void Mdl_SweepForm::editProfile() {
    // The dialog is passed twice, as the caller whose data is edited and as the parent window.
    Mdl_EditForm::editProfile(*this, this);
    Mdl_GetData();
    FormPicture->repaintProfile();
}

int32_t Mdl_SweepForm::model() const {
    return SelectionState.model;
}

int32_t Mdl_SweepForm::shape() const {
    return SelectionState.shape;
}

ProfileKindParameters Mdl_SweepForm::kindParameters() const {
    ProfileKindParameters k;
    // Taken from the button rather than p_, so a choice not yet read by Mdl_GetData counts too.
    k.sectType = sectType.option[0]->isChecked() ? 0 : 1;
    const std::size_t n = std::size_t(std::max(RouteCount, 0));
    k.pathPoints.assign(RoutePoints.begin(), RoutePoints.begin() + std::min(n, RoutePoints.size()));
    k.pathFlags.assign(RouteFlags.begin(), RouteFlags.begin() + std::min(n, RouteFlags.size()));
    return k;
}

void Mdl_SweepForm::writeSelection() {
    Mdl_WriteSelection();
}

void Mdl_SweepForm::hideCaller() {
    hide();
}

void Mdl_SweepForm::showCallerOnTop() {
    show();
    raise();
    Qvb_SetTopMost(this, true);
}

// ---- Path editing ---------------------------------------------------------------------------

bool Mdl_SweepForm::startRouteEditing() {
    const SelectionStateRecord& s = SelectionState;
    // When the path cannot be read, nothing has been changed yet: no overlay, no editor.
    if (!readRouteFromEngine(s.model, s.shape))
        return false;
    // From here on the overlay handler draws the path, and the rule given to addToolWindow no
    // longer holds for this dialog, as the path editor stands in for it.
    RouteOverlay = 1;
    for (int view = 0; view < 3; ++view)
        drawRoute(view);
    SelectedRoutePoint = 0;
    Mdl_RouteForm::open(this);
    return true;
}

void Mdl_SweepForm::drawPointMark(int view, int index, QPainter& painter, const QColor& colour) {
    // Checked against both the count and the array, since either may be the shorter; this also
    // turns away -1.
    if (index < 0 || index >= RouteCount || index >= int(RoutePoints.size()))
        return;
    QPointF at;
    if (!routePixel(view, RoutePoints[std::size_t(index)], at))
        return;
    // One path per mark, so that no pixel of it is inverted twice.
    QPainterPath mark;
    const bool smooth = index < int(RouteFlags.size()) && RouteFlags[std::size_t(index)] != 0;
    painter.setBrush(Qt::NoBrush);
    // A smooth point is shown as two circles, a corner point as a cross.
    if (smooth) {
        mark.addEllipse(at, 2, 2);
        mark.addEllipse(at, 3, 3);
        painter.setPen(QPen(colour, 1));
    } else {
        mark.moveTo(at + QPointF(-3, -3));
        mark.lineTo(at + QPointF(3, 3));
        mark.moveTo(at + QPointF(-3, 3));
        mark.lineTo(at + QPointF(3, -3));
        painter.setPen(QPen(colour, 2));
    }
    painter.drawPath(mark);
    // Leaves a one-pixel pen behind; paintRoute goes on to the curve with this painter and sets no
    // pen itself.
    painter.setPen(QPen(colour, 1));
}

void Mdl_SweepForm::paintRoute(int view, QPainter& painter) {
    if (view < 0 || view > 2)
        return;
    painter.save();
    // Antialiasing would blend edge pixels, and blended pixels do not cancel when the same shape
    // is drawn a second time.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const int n = std::min<int>(RouteCount, int(RoutePoints.size()));
    for (int i = 0; i < n; ++i)
        drawPointMark(view, i, painter, i == SelectedRoutePoint ? kSelected : kUnselected);
    // Segment s starts at point s, so 4 points have segments 0, 1 and 2, and fewer than two points
    // have none.
    for (int s = 0; s <= n - 2; ++s)
        Qvb_DrawPathSegment(painter, view, RouteDivision, RoutePoints.data(), n, s);
    painter.restore();
}

void Mdl_SweepForm::drawRoute(int view) {
    // A second call with path and selection unchanged takes the drawing off again.
    Qvb_XorOnCanvas(view, [&](QPainter& painter) { paintRoute(view, painter); });
}

void Mdl_SweepForm::xorPointMark(int index, const QColor& colour) {
    // Given a mark's full colour this puts the mark on or takes it off; given kToggle it recolours
    // a mark already there.
    for (int view = 0; view < 3; ++view)
        Qvb_XorOnCanvas(view, [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            drawPointMark(view, index, painter, colour);
        });
}

void Mdl_SweepForm::Mdl_SelectRoutePoint(int p) {
    // Toggling the same point off and on would only cancel out.
    if (p == SelectedRoutePoint)
        return;
    if (SelectedRoutePoint >= 0)
        xorPointMark(SelectedRoutePoint, kToggle);
    SelectedRoutePoint = int16_t(p);
    // While a new point is being inserted no toggle is made, because its mark is not on the canvas
    // as an unselected one.
    if (!inserting_ && p >= 0)
        xorPointMark(p, kToggle);
}

bool Mdl_SweepForm::selectPoint(int view, float x, float y) {
    // A miss, or a view outside 0 to 2, clears the selection and returns false, which lets
    // Mdl_RoutePress try the curve instead.
    const int hit = view >= 0 && view <= 2 ? hitRoutePoint(view, x, y) : -1;
    if (hit < 0) {
        Mdl_SelectRoutePoint(-1);
        return false;
    }
    Mdl_SelectRoutePoint(hit);
    if (Mdl_RouteForm* route = Mdl_RouteForm::current())
        route->setData();
    // Remembered so that releasePoint can redraw the old curve and thereby remove it.
    pickPosition_ = RoutePoints[std::size_t(hit)];
    return true;
}

void Mdl_SweepForm::selectLine(int view, float x, float y) {
    const int k = findRouteSegment(view, x, y);
    if (k < 0)
        return;
    // The new point takes index k and the points from k on move up by one: with k = 2, a selected
    // point 3 becomes 4, while point 1 keeps its number.
    int previous = SelectedRoutePoint;
    if (previous >= k)
        ++previous;
    const Vector3 m = routeScenePoint(view, x, y);
    insertRoutePoint(view, k, routeH(view, m), routeV(view, m));
    inserting_ = true;
    // The old highlight goes where the insertion put that point; the new point is marked below.
    if (previous >= 0)
        xorPointMark(previous, kToggle);
    // Set directly, not through Mdl_SelectRoutePoint: that toggles a mark already drawn, whereas
    // this point has none and gets a whole one below.
    SelectedRoutePoint = int16_t(k);
    pickPosition_ = RoutePoints[std::size_t(k)];
    if (Mdl_RouteForm* route = Mdl_RouteForm::current())
        route->setData();
    xorPointMark(k, kSelected);
}

bool Mdl_SweepForm::movePoint(int view, float x, float y) {
    const int p = SelectedRoutePoint;
    if (p < 0 || p >= RouteCount)
        return false;
    // The mark must be taken off before the point changes, as its old place is known only from
    // RoutePoints. The curve stays as it was until the button is released.
    xorPointMark(p, kSelected);
    // For any other view the point stays put and its mark is merely taken off and drawn again.
    if (view >= 0 && view <= 2) {
        const Vector3 m = routeScenePoint(view, x, y);
        setRouteHV(view, RoutePoints[std::size_t(p)], routeH(view, m), routeV(view, m));
    }
    xorPointMark(p, kSelected);
    if (Mdl_RouteForm* route = Mdl_RouteForm::current())
        route->setData();
    return true;
}

void Mdl_SweepForm::releasePoint(int view, float x, float y) {
    if (SelectedRoutePoint < 0)
        return;
    // The release position counts as a last move, so the curves below use the final place.
    movePoint(view, x, y);
    const int n = RouteCount, p = SelectedRoutePoint;
    const std::vector<Vector3>& P = RoutePoints;
    if (inserting_) {
        // Where the new point splits a straight piece the old curve cannot be taken back pixel
        // for pixel: the plan views are drawn afresh with the new path.
        inserting_ = false;
        Qvb_RedrawViewGroup(4);
        pickPosition_ = RoutePoints[std::size_t(p)];
        return;
    }
    for (int area = 0; area < 3; ++area)
        Qvb_XorOnCanvas(area, [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            // The curves as they were with the point at its pick position, then as they are.
            std::vector<Vector3> before = P;
            before[std::size_t(p)] = pickPosition_;
            // Moving point p is taken to change the two segments on either side of it. With 6
            // points and p = 3 these are 1 to 4; with p = 5 only 3 and 4 exist. Each is drawn once
            // in its old form, which erases it, and once in its new form.
            for (int s = p - 2; s <= p + 1; ++s)
                if (s >= 0 && s <= n - 2) {
                    Qvb_DrawPathSegment(painter, area, RouteDivision, before.data(), n, s);
                    Qvb_DrawPathSegment(painter, area, RouteDivision, P.data(), n, s);
                }
        });
    inserting_ = false;
    // The curve on the canvas now matches this position, so it is the starting point for the next
    // move.
    pickPosition_ = RoutePoints[std::size_t(p)];
}

// ---- The drawing areas' mouse ----------------------------------------------------------------

void Mdl_RoutePress(int view, float x, float y) {
    Mdl_SweepForm* sweep = Mdl_SweepForm::current();
    if (!sweep)
        return;
    // Points are tried before the curve, so pressing on an existing point never inserts another
    // one on top of it.
    if (!sweep->selectPoint(view, x, y))
        sweep->selectLine(view, x, y);
}

void Mdl_RouteMove(int view, float x, float y) {
    // Does nothing when the press selected no point, since movePoint then returns at once.
    if (Mdl_SweepForm* sweep = Mdl_SweepForm::current())
        sweep->movePoint(view, x, y);
}

void Mdl_RouteRelease(int view, float x, float y) {
    // Finishes both a drag and an insertion; releasePoint tells them apart by inserting_.
    if (Mdl_SweepForm* sweep = Mdl_SweepForm::current())
        sweep->releasePoint(view, x, y);
}
