#include "ossory.h"

#include "text/cp932.h"

#include <QApplication>
#include <QFileDialog>
#include <QString>

#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

// Qt cannot be unloaded: its libraries keep process-wide state (allocations held by statics, exit
// handlers) that a dlclose would leave dangling. The engine loads this library for one call and
// unloads it again; the Qt libraries it brought into the process stay loaded.
__attribute__((constructor)) void keepQtLoaded() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&QApplication::exec), &info) && info.dli_fname)
        ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

int32_t Qci_SelectFolderDialog(const char* first, int32_t /*second*/, char* buffer,
                               int32_t capacity) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !buffer || capacity <= 0)
        return 0;
    const QString start = QString::fromStdString(qvtext::toUtf8(first ? first : ""));
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, QString(), start);
    if (chosen.isEmpty())
        return 0;
    // A folder whose name has characters without a CP932 form cannot be named to the engine.
    const std::string path = qvtext::fromUtf8(chosen.toStdString());
    if (QString::fromStdString(qvtext::toUtf8(path)) != chosen)
        return 0;
    if (path.size() + 1 > std::size_t(capacity))
        return 0;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}
