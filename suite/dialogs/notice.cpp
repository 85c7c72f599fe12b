#include "notice.h"

#include "loader/loader.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include <QScreen>
#include <QTimer>
#include <dlfcn.h>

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

QString fromCp932(const std::string& bytes) {
    return QString::fromStdString(qvtext::toUtf8(bytes));
}

std::string toCp932(const QString& text) {
    return qvtext::fromUtf8(text.toStdString());
}

std::string argumentPath(const char* argument) {
    return argument ? qvpath::fromFileSystem(argument) : std::string();
}

void* loadLibrary(const std::string& windowsName) {
    const std::string tree = qvpath::folderOf(qvloader::ownLibraryFolder());
    const std::string beside =
        qvpath::join(qvpath::join(tree, "lib"), qvloader::mappedFileName(windowsName));
    if (qvpath::exists(beside))
        if (void* module = ::dlopen(qvpath::toFileSystem(beside).c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
    return qvloader::load(windowsName);
}

bool writeWhole(const std::string& cp932Path, const std::string& bytes) {
    return qvpath::writeFileAtomically(cp932Path, bytes.data(), bytes.size());
}

} // namespace qvdialog
