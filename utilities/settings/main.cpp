// fennickutil: the settings utility. It reaches the registry only through libfennick.so.
#include "fennickbinding.h"
#include "fennickform.h"

#include "dialogs/cp932text.h"
#include "dialogs/notice.h"
#include "loader/loader.h"
#include "paths/paths.h"
#include "programicon.h"
#include "qtlanguage.h"
#include "settings/qvregistclass.h"
#include "text/cp932.h"

#include <QApplication>
#include <QPixmap>

namespace {

// The library's boxes, shown by this program.
int32_t showLibraryBox(const char* text, const char* title, int32_t, void*) {
    // The library hands over both strings as CP932 bytes, so they are converted before Qt can show
    // them. The third argument is ignored: each box appears as a warning, and QV_IDOK is the
    // answer whatever it asked.
    qvdialog::showNotice(nullptr, qvdialog::fromCp932(title), qvdialog::fromCp932(text),
                         QMessageBox::Warning);
    return QV_IDOK;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qvInstallQtTranslation(app);
    qvInstallProgramIcon(QPixmap(QStringLiteral(":/pictures/fennickutil.png")));
    // Tested before the hook is set and the settings are fetched, as both come through the
    // binding.
    if (!fennickAvailable()) {
        qvdialog::showNotice(nullptr, QString::fromUtf8(kSettingsTitle),
                             QString::fromUtf8("必要なファイルが見つかりません。"),
                             QMessageBox::Critical);
        return 1;
    }
    setFennickMessageBoxHook(showLibraryBox, nullptr);
    const std::string lib = qvpath::join(qvpath::folderOf(qvloader::ownLibraryFolder()), "lib");
    FennickForm form(productSettings(), qvdialog::fromCp932(lib));
    form.show();
    // Blocks until the window is answered; its result is dropped, so cancelling also exits with 0.
    form.exec();
    return 0;
}
