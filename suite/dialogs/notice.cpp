#include "notice.h"

#include <QScreen>
#include <QTimer>

namespace qvdialog {

namespace {
NoticeHook& hook() {
    static NoticeHook h;
    return h;
}
// Where a box goes: centred over its owner's window, where that window is or is to show, else
// on the screen.
void centreBox(QMessageBox& box, const QWidget* parent) {
    const QWidget* owner = parent ? parent->window() : nullptr;
    QRect over;
    if (owner && (owner->isVisible() || owner->testAttribute(Qt::WA_Moved)))
        over = owner->frameGeometry();
    else if (const QScreen* screen = box.screen())
        over = screen->availableGeometry();
    else
        return;
    const QRect frame = box.frameGeometry();
    box.move(over.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

} // namespace

void setNoticeHook(NoticeHook h) {
    hook() = std::move(h);
}

QMessageBox::StandardButton showNotice(QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons) {
    if (hook())
        return hook()({title, text, icon});
    QMessageBox box(icon, title, text, buttons, parent);
    // A box is placed by the size it has before it fits itself to its text: once shown and
    // sized it is put again.
    QTimer::singleShot(0, &box, [&box, parent] { centreBox(box, parent); });
    return QMessageBox::StandardButton(box.exec());
}

} // namespace qvdialog
