// pinnowal: enters the house-preparation wizard into the wizard list of every host application
// in the machine root, or removes it. "-a" registers and "-u" unregisters without a window (an
// installer runs them); "-ad" and no switch show the dialog. Exit codes: 0 done, 1 no host
// application, 2 a registry write failed.
#include "baseform.h"

#include "dialogs/notice.h"
#include "loader/loader.h"
#include "programicon.h"
#include "qtlanguage.h"
#include "registry/registry.h"
#include "text/cp932.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <string>

namespace {

int reportFailure(const WizardRegistration& registration, int32_t result) {
    std::fprintf(stderr, "pinnowal: the registry could not be written (%d): %s\n", int(result),
                 qvtext::toUtf8(registration.failure()).c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string option = argc > 1 ? qvtext::toLowerAscii(argv[1]) : std::string();
    qvreg::setMachineRootWritable(true);
    WizardRegistration registration(qvloader::ownLibraryFolder());
    registration.ScanApplications();

    if (option == "-a" || option == "-u") {
        if (registration.hosts().empty()) {
            std::fprintf(stderr, "%s\n", noHostText().toUtf8().constData());
            return 1;
        }
        const int32_t r = registration.SetRegistration(option == "-a" ? 1 : 0);
        return r == 0 ? 0 : reportFailure(registration, r);
    }

    QApplication app(argc, argv);

    qvInstallQtTranslation(app);
    qvInstallProgramIcon(QPixmap(QStringLiteral(":/pictures/pinnowal.png")));
    if (registration.hosts().empty()) {
        qvdialog::showNotice(nullptr, QString::fromUtf8("確認メッセージ"), noHostText());
        return 1;
    }
    TBaseForm form(registration, option == "-ad");
    form.show();
    form.exec();
    return 0;
}
