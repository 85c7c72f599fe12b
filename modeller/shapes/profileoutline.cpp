/*
 * Draws the shared profile as a small outline on a kept image and gives the dialogs around it
 * their backup, editor button and engine transfer. A repaint has a fixed order: the half extent is
 * measured, the image is whitened and given its axes, then the outline goes on top. The picture,
 * the backup and the two transfer functions work on the same global ProfilePoints, ProfileFlags
 * and ProfileCount, so what one changes the others see.
 */
#include "profileoutline.h"

#include "editform.h"

#include "common/commonhost.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPictureSide = 80; // 1200 twips

// Runs the action on Enter and on leaving the box for another control, and lets the event go
// on to the box's other handlers.
class AfterEnterOrLeave : public QObject {
public:
    AfterEnterOrLeave(QObject* box, std::function<void()> action, bool onLeave)
        : QObject(box), action_(std::move(action)), onLeave_(onLeave) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                action_();
        } else if (event->type() == QEvent::FocusOut && onLeave_) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost to another window or to a popup such as a context menu does not count as
            // leaving, since the user is still working in this box.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                action_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
    bool onLeave_;
};

} // namespace

// Only points that exist are measured, even when count is negative or exceeds the vector. Points
// (3, -5) and (2, 4) give 1.2 × 5 = 6; an infinite coordinate falls back to 1.2.
float profileHalfExtent(const std::vector<ProfilePoint>& points, int32_t count) {
    const std::size_t n = std::min<std::size_t>(std::max<int32_t>(count, 0), points.size());
    float mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx = std::max(mx, std::fabs(points[i].x));
        my = std::max(my, std::fabs(points[i].y));
    }
    const float largest = std::max(mx, my);
    return largest > 0 && std::isfinite(largest) ? 1.2f * largest : 1.2f;
}

// The negative sy turns y upwards. A half extent of 6 on 80 × 80 pixels gives a scale of 80 / 12 ≈
// 6.67, so x = -6 lands on 0, x = 6 on 80 and y = 6 on 0. The half extent is a divisor and must
// not be 0.
QTransform profilePictureTransform(float halfExtent, QSize pixels) {
    const double sx = pixels.width() / (2.0 * halfExtent);
    const double sy = -pixels.height() / (2.0 * halfExtent);
    return QTransform(sx, 0, 0, sy, halfExtent * sx, -halfExtent * sy);
}

// ---- The picture ----------------------------------------------------------------------------

ProfileOutlinePicture::ProfileOutlinePicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormPicture"));
    setFixedSize(kPictureSide, kPictureSide);
    image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void ProfileOutlinePicture::Mdl_SetProfileScale() {
    s_ = profileHalfExtent(ProfilePoints, ProfileCount);
}

void ProfileOutlinePicture::Mdl_SetAxis() {
    if (image_.size() != size())
        image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(Qt::white);
    drawNotXor(kAxisColour, 2, {QLineF(0, s_, 0, -s_), QLineF(-s_, 0, s_, 0)});
}

// Testing i + 1 < n, not i < n - 1, keeps an empty profile from wrapping the unsigned count. Five
// points give four lines.
void ProfileOutlinePicture::Mdl_WriteForm() {
    const std::size_t n =
        std::min<std::size_t>(std::max<int32_t>(ProfileCount, 0), ProfilePoints.size());
    std::vector<QLineF> lines;
    // Open: nothing joins the last point to the first (a closed profile repeats its first).
    for (std::size_t i = 0; i + 1 < n; ++i)
        lines.emplace_back(ProfilePoints[i].x, ProfilePoints[i].y, ProfilePoints[i + 1].x,
                           ProfilePoints[i + 1].y);
    drawNotXor(kOutlineColour, 1, lines);
}

void ProfileOutlinePicture::repaintProfile() {
    Mdl_SetProfileScale();
    Mdl_SetAxis();
    Mdl_WriteForm();
    update();
}

// Not-xor over white leaves the pen's own colour, but the same black line drawn again would turn
// back to white, which is why each repaint starts from a white image. The cosmetic pen keeps its
// width in pixels at any scale.
void ProfileOutlinePicture::drawNotXor(QRgb colour, int width, const std::vector<QLineF>& lines) {
    if (lines.empty())
        return;
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setTransform(transform());
    QPen pen{QColor::fromRgb(colour)};
    pen.setWidth(width);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLines(lines.data(), int(lines.size()));
}

// The steps are repeated here instead of calling repaintProfile, whose update() would request a
// new paint event from within each paint.
void ProfileOutlinePicture::paintEvent(QPaintEvent*) {
    Mdl_SetProfileScale();
    Mdl_SetAxis();
    Mdl_WriteForm();
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

// ---- The profile's controls and backup ------------------------------------------------------

void ProfileControls::backup() {
    ProfileCount = std::max<int32_t>(ProfileCount, 0);
    ProfilePoints.resize(ProfileCount);
    ProfileFlags.resize(ProfileCount, 0);
    backupPoints = ProfilePoints;
    backupFlags = ProfileFlags;
    backupCount = ProfileCount;
}

void ProfileControls::restore() {
    ProfilePoints = backupPoints;
    ProfileFlags = backupFlags;
    ProfilePoints.resize(backupCount);
    ProfileFlags.resize(backupCount, 0);
    ProfileCount = backupCount;
}

ProfileControls makeProfileControls(QWidget* parent, QGridLayout* grid, int row, int column) {
    ProfileControls c;
    auto* box = new QVBoxLayout;
    c.Label2 = new QLabel(QStringLiteral("断面形状"), parent);
    c.Label2->setObjectName(QStringLiteral("Label2"));
    c.FormPicture = new ProfileOutlinePicture(parent);
    c.EditCmd = new QPushButton(QStringLiteral("断面編集"), parent);
    c.EditCmd->setObjectName(QStringLiteral("EditCmd"));
    c.EditCmd->setAutoDefault(false);
    box->addWidget(c.Label2);
    box->addWidget(c.FormPicture);
    box->addWidget(c.EditCmd);
    box->addStretch();
    grid->addLayout(box, row, column);
    return c;
}

// The connection ends with the dialog, its context object. The caller is held as a bare pointer
// and must live as long, which holds in addProfileControls, where both are the same object.
void connectProfileEditor(ShapeDialogFrame* dialog, ProfileEditorCaller* caller,
                          const ProfileControls& controls, std::function<void()> readControls) {
    QObject::connect(controls.EditCmd, &QPushButton::clicked, dialog,
                     [caller, read = std::move(readControls)] {
                         Mdl_EditForm::editProfile(*caller, mainWindowWidget());
                         read();
                     });
}

// The filter is deleted with its parent, the box. Qt calls the filter installed last first, so
// this action runs before those of filters already on the box.
void alsoOnEnterOrLeave(QLineEdit* box, std::function<void()> action, bool onLeave) {
    box->installEventFilter(new AfterEnterOrLeave(box, std::move(action), onLeave));
}

void repaintProfileAfterSizeBoxes(ShapeDialogFrame* dialog, ProfileOutlinePicture* picture) {
    for (QLineEdit* box : dialog->SizeText)
        alsoOnEnterOrLeave(box, [picture] { picture->update(); });
}

// ---- The shared profile and the engine ------------------------------------------------------

void Mdl_ReadSharedProfile(int32_t count,
                           const std::function<void(QvSafeArray*, QvSafeArray*)>& read) {
    // ProfileCount is set before read runs because a reader may use it, as the revolve dialog
    // does. The descriptors point straight into the vectors, so read must not resize them.
    ProfileCount = std::max<int32_t>(count, 0);
    ProfilePoints.assign(ProfileCount, ProfilePoint{0, 0});
    ProfileFlags.assign(ProfileCount, 0);
    QvSafeArray points{sizeof(ProfilePoint), 0, uint32_t(ProfileCount), ProfilePoints.data()};
    QvSafeArray flags{sizeof(int32_t), 0, uint32_t(ProfileCount), ProfileFlags.data()};
    read(&points, &flags);
}

void Mdl_WriteSharedProfile(const std::function<void(int32_t, QvSafeArray*, QvSafeArray*)>& write) {
    // The shortest of the three decides: a count of 5 with 5 points and 4 flags writes 4. The
    // engine is handed copies that last until write returns.
    const int32_t count =
        std::max<int32_t>(0, std::min<int32_t>({ProfileCount, int32_t(ProfilePoints.size()),
                                                int32_t(ProfileFlags.size())}));
    std::vector<ProfilePoint> p(ProfilePoints.begin(), ProfilePoints.begin() + count);
    std::vector<int32_t> f(ProfileFlags.begin(), ProfileFlags.begin() + count);
    QvSafeArray points{sizeof(ProfilePoint), 0, uint32_t(count), p.data()};
    QvSafeArray flags{sizeof(int32_t), 0, uint32_t(count), f.data()};
    write(count, &points, &flags);
}
