// The registration program run as the installer runs it (a child process on a private machine
// root), and its dialog driven in this process.
#include "baseform.h"
#include "registration.h"

#include "registry/registry.h"
#include "text/cp932.h"

#include "dialogtest.h"
#include "qvtest.h"

#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using namespace qvreg;

// Puts a backslash before each backslash and quote, as the .reg text format needs inside quoted
// values: C:\a is written as C:\\a.
std::string regEscaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// Gives each test a private registry folder and a private install folder. A test writes
// machine.reg with machineRoot, runs the program or the classes on it, and reads the outcome back
// with dword and text.
class Pinnowal : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog tests create widgets in this process, and Qt needs an application object
        // before the first one.
        dialogtest::app();
        fs::create_directories(install.file("WIZARD/HARTHWICK"));
        // registerHost only asks whether the icon exists, so any content will do. With it,
        // install.path() counts as a complete install folder.
        qvtest::writeText(install.file("WIZARD/HARTHWICK/harthwick.png"), "png");
    }

    // A product key with Directories\InstallDir and, when asked, a WIZARD key.
    std::string host(const std::string& company, const std::string& product, bool wizard,
                     const std::string& folder, const std::string& wizardValues = "") const {
        // The bracket is left open on purpose, so that each section can append its own subkey and
        // close it.
        const std::string key = "[HKEY_LOCAL_MACHINE\\SoftWare\\" + company + "\\" + product;
        std::string text =
            key + "\\Directories]\n\"InstallDir\"=\"" + regEscaped(folder) + "\"\n\n";
        // wizardValues goes in as it stands. It can therefore carry several lines and even open a
        // further section, which is how a registered entry is written by hand.
        if (wizard)
            text += key + "\\WIZARD]\n" + wizardValues + "\n";
        return text;
    }
    void machineRoot(const std::string& sections) const {
        qvtest::writeText(dir.file("machine.reg"), "REGEDIT4\n\n" + sections);
    }

    struct Run {
        int exitCode;
        std::string errors;
    };
    // Only the child's environment is changed here, so the child works on the private folder even
    // when this process has no QV_REGISTRY_DIR set.
    Run run(const QStringList& arguments) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_REGISTRY_DIR", QString::fromStdString(dir.path()));
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(qvtest::stageDir() + "/bin/pinnowal"), arguments);
        // An ASSERT cannot be used here, since it returns without a value and this function has to
        // return a Run.
        EXPECT_TRUE(p.waitForFinished(20000));
        // A crash gives -1, which cannot be mistaken for one of the program's own exit codes 0, 1
        // and 2.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                p.readAllStandardError().toStdString()};
    }

    // Reads the machine root of the private folder.
    std::optional<uint32_t> dword(const std::string& key, const char* name) const {
        // Points this process at the private folder for the length of the call. An absent key and
        // an unreadable value both come back as nullopt, so a check against nullopt accepts
        // either.
        const qvtest::ScopedEnv env("QV_REGISTRY_DIR", dir.path().c_str());
        Key k = 0;
        uint32_t v = 0;
        if (openKey(HKEY_LOCAL_MACHINE, key, KEY_READ, &k) != SUCCESS)
            return std::nullopt;
        const bool ok = getDword(k, name, &v) == SUCCESS;
        closeKey(k);
        return ok ? std::optional<uint32_t>(v) : std::nullopt;
    }
    std::optional<std::string> text(const std::string& key, const char* name) const {
        const qvtest::ScopedEnv env("QV_REGISTRY_DIR", dir.path().c_str());
        Key k = 0;
        std::string v;
        if (openKey(HKEY_LOCAL_MACHINE, key, KEY_READ, &k) != SUCCESS)
            return std::nullopt;
        const bool ok = getString(k, name, &v) == SUCCESS;
        closeKey(k);
        return ok ? std::optional<std::string>(v) : std::nullopt;
    }

    qvtest::TempDir dir;
    qvtest::TempDir install;
    // Full paths of the two WIZARD keys, spelled as ScanCompany builds them, since one test
    // compares wizardKey with them literally.
    const std::string marlowen = "SoftWare\\Ostrada\\Marlowen PRO\\WIZARD";
    const std::string tolvane = "SoftWare\\Pellinor\\Tolvane PRO\\WIZARD";
};

// The file names the Pellinor products first, yet Marlowen PRO must lead because ScanApplications
// takes Ostrada first. Within Pellinor the order of the file is expected, not the alphabet. Of the
// four products, Tolvane has no WIZARD key and drops out, which leaves three.
TEST_F(Pinnowal, ListsTheHostsOfOstradaFirstAndOnlyThoseWithAWizardKey) {
    machineRoot(host("Pellinor", "Tolvane PRO", true, install.path()) +
                host("Pellinor", "Corvatel", true, install.path()) +
                host("Pellinor", "Tolvane", false, install.path()) +
                host("Ostrada", "Marlowen PRO", true, "", "[x]"));
    const qvtest::ScopedEnv env("QV_REGISTRY_DIR", dir.path().c_str());
    // Scanning never looks at the program folder, only registerHost does, so a path that does not
    // exist is good enough.
    WizardRegistration r("/nowhere");
    r.ScanApplications();
    ASSERT_EQ(r.hosts().size(), 3u);
    EXPECT_EQ(r.hosts()[0].productName, "Marlowen PRO");
    EXPECT_EQ(r.hosts()[0].wizardKey, marlowen);
    EXPECT_EQ(r.hosts()[0].installFolder, "");
    EXPECT_EQ(r.hosts()[1].productName, "Tolvane PRO");
    EXPECT_EQ(r.hosts()[1].installFolder, install.path());
    EXPECT_EQ(r.hosts()[2].productName, "Corvatel");
    EXPECT_FALSE(r.hosts()[1].registered);
}

TEST_F(Pinnowal, RegistersOnceHowEverOftenItRuns) {
    machineRoot(
        host("Pellinor", "Tolvane PRO", true, install.path(), "\"WizardNum\"=dword:00000001\n") +
        host("Ostrada", "Marlowen PRO", true, dir.file("no such folder")));
    // The first pass raises WizardNum from 1 to 2 and creates the subkey 10000. The second finds
    // that subkey, takes the host as registered and writes nothing, so the count is still 2
    // afterwards.
    for (int i = 0; i < 2; ++i) {
        const Run r = run({"-A"}); // the switch is compared without regard to case
        EXPECT_EQ(r.exitCode, 0) << r.errors;
    }
    EXPECT_EQ(dword(tolvane, "WizardNum"), 2u);
    const std::string entry = tolvane + "\\10000";
    EXPECT_EQ(dword(entry, "WizardID"), 10000u);
    EXPECT_EQ(text(entry, "WizardName"), qvtext::sj("家を作る準備"));
    // The staged bin folder must hold harthwick, because registerHost leaves every host alone when
    // the program is not beside pinnowal.
    EXPECT_EQ(text(entry, "ExePath"), qvtest::stageDir() + "/bin/harthwick");
    EXPECT_EQ(text(entry, "Icon"), install.file("WIZARD/HARTHWICK/harthwick.png"));
    // The host without the wizard's icon is left as it was.
    EXPECT_EQ(dword(marlowen, "WizardNum"), std::nullopt);
    EXPECT_EQ(text(marlowen + "\\10000", "ExePath"), std::nullopt);

    // Takes the count back from 2 to 1 and deletes the entry; the next run finds no subkey and so
    // never reaches the count.
    EXPECT_EQ(run({"-u"}).exitCode, 0);
    EXPECT_EQ(dword(tolvane, "WizardNum"), 1u);
    EXPECT_EQ(dword(entry, "WizardID"), std::nullopt);
    // Unregistering where nothing is registered changes nothing.
    EXPECT_EQ(run({"-u"}).exitCode, 0);
    EXPECT_EQ(dword(tolvane, "WizardNum"), 1u);
}

// A count that is already 0 does not go below it when the entry is removed.
TEST_F(Pinnowal, UnregisteringNeverMakesTheCountNegative) {
    // The handwritten subkey alone makes the scan report the host as registered, so unregisterHost
    // does run with a count of 0. The dword is hexadecimal: 2710 is 10000.
    machineRoot(host("Pellinor", "Tolvane PRO", true, install.path(),
                     "\"WizardNum\"=dword:00000000\n\n[HKEY_LOCAL_MACHINE\\SoftWare\\Pellinor\\"
                     "Tolvane PRO\\WIZARD\\10000]\n\"WizardID\"=dword:00002710\n"));
    EXPECT_EQ(run({"-u"}).exitCode, 0);
    EXPECT_EQ(dword(tolvane, "WizardNum"), 0u);
    EXPECT_EQ(dword(tolvane + "\\10000", "WizardID"), std::nullopt);
}

TEST_F(Pinnowal, WithoutAHostItEndsWithOne) {
    // The only product lacks a WIZARD key, so the host list is empty and main ends before any
    // registry write.
    machineRoot(host("Pellinor", "Tolvane PRO", false, install.path()));
    for (const char* option : {"-a", "-u"}) {
        const Run r = run({option});
        EXPECT_EQ(r.exitCode, 1) << option;
        // Looks for the second line of the message only, as the text has a line break before these
        // words.
        EXPECT_NE(r.errors.find("アプリケーションが見つかりません。"), std::string::npos);
    }
}

TEST_F(Pinnowal, AMachineRootThatCannotBeWrittenEndsWithAMessageAndNonZero) {
    // The icon and the program both exist for this host. Otherwise registerHost would return early
    // with success and no write would be tried.
    machineRoot(host("Pellinor", "Tolvane PRO", true, install.path()));
    const std::string before = qvtest::readText(dir.file("machine.reg"));
    // Its lock cannot be taken, for any user.
    fs::create_directory(dir.file("machine.reg.lock"));
    const Run r = run({"-a"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.errors.find("could not be written"), std::string::npos);
    // Equal text shows that the failed run left no partial change behind.
    EXPECT_EQ(qvtest::readText(dir.file("machine.reg")), before);
}

TEST_F(Pinnowal, TheDialogAppliesTheMarks) {
    machineRoot(host("Pellinor", "Tolvane PRO", true, install.path()) +
                host("Ostrada", "Marlowen PRO", true, install.path()));
    // Registers both hosts, neither of which has a WizardNum yet, so each count starts at 1.
    ASSERT_EQ(run({"-a"}).exitCode, 0);
    const qvtest::ScopedEnv env("QV_REGISTRY_DIR", dir.path().c_str());
    // main does this for the child process; here the dialog writes from the test's own process, so
    // the test has to do it.
    setMachineRootWritable(true);
    {
        WizardRegistration r(qvtest::stageDir() + "/bin");
        r.ScanApplications();
        TBaseForm cancelled(r, false);
        // The mark is changed before cancelling, so the count of 1 checked below shows that the
        // change was dropped.
        cancelled.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        cancelled.BitBtn2->click();
        EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    }
    EXPECT_EQ(dword(marlowen, "WizardNum"), 1u);
    {
        WizardRegistration r(qvtest::stageDir() + "/bin");
        r.ScanApplications();
        TBaseForm form(r, false);
        ASSERT_EQ(form.CheckListBox1->count(), 2);
        EXPECT_EQ(form.CheckListBox1->item(0)->text(), "Marlowen PRO");
        EXPECT_EQ(form.CheckListBox1->item(0)->checkState(), Qt::Checked);
        // Row 0 is Marlowen PRO, the Ostrada host. Only this row differs from the registry, so
        // Tolvane PRO must keep its entry.
        form.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        form.BitBtn1->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // Unlike env, this setting does not end with the scope and has to be taken back by hand.
    setMachineRootWritable(false);
    EXPECT_EQ(dword(marlowen, "WizardNum"), 0u);
    EXPECT_EQ(dword(marlowen + "\\10000", "WizardID"), std::nullopt);
    EXPECT_EQ(dword(tolvane + "\\10000", "WizardID"), 10000u);
    // "-ad" marks every host, registered or not.
    WizardRegistration r(qvtest::stageDir() + "/bin");
    // After this scan Marlowen PRO is unregistered, so a ticked box can only come from the
    // allMarked argument.
    r.ScanApplications();
    TBaseForm all(r, true);
    EXPECT_EQ(all.CheckListBox1->item(0)->checkState(), Qt::Checked);
}

// The staged machine root lists the terrain wizard and, registered at staging, the house one.
TEST_F(Pinnowal, TheStagedRootListsBothWizards) {
    const std::string staged = qvtest::stageDir() + "/etc/vendra/machine.reg";
    ASSERT_TRUE(fs::exists(staged));
    // dword and text read the private folder, so the staged file is copied there to be examined.
    fs::copy_file(staged, dir.file("machine.reg"));
    for (const std::string& product :
         {std::string("Pellinor\\Tolvane PRO"), std::string("Ostrada\\Marlowen PRO")}) {
        SCOPED_TRACE(product);
        const std::string wizard = "SoftWare\\" + product + "\\WIZARD";
        EXPECT_EQ(dword(wizard, "WizardNum"), 2u);
        EXPECT_EQ(dword(wizard + "\\10001", "WizardID"), 10001u);
        EXPECT_EQ(text(wizard + "\\10001", "WizardName"), qvtext::sj("地形簡易作成ウィザード"));
        EXPECT_EQ(text(wizard + "\\10001", "ExePath"), qvtest::stageDir() + "/bin/glenmarrow");
        EXPECT_EQ(text(wizard + "\\10000", "ExePath"), qvtest::stageDir() + "/bin/harthwick");
        const auto icon = text(wizard + "\\10001", "Icon");
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(icon);
        EXPECT_TRUE(fs::exists(*icon));
        EXPECT_EQ(text("SoftWare\\" + product + "\\VersionInfo", "CurrentVersion"), "1.02");
        EXPECT_EQ(text("SoftWare\\" + product + "\\Directories", "InstallDir"),
                  qvtest::stageDir() + "/share/quorvel");
    }
}

} // namespace

// The dialog is as large as its texts need: none of them is cut.
TEST_F(Pinnowal, TheDialogShowsEveryTextWhole) {
    machineRoot(host("Ostrada", "Marlowen PRO", true, install.path()));
    const qvtest::ScopedEnv env("QV_REGISTRY_DIR", dir.path().c_str());
    WizardRegistration r(qvtest::stageDir() + "/bin");
    r.ScanApplications();
    TBaseForm form(r, false);
    form.show();
    // Handles the pending layout and show events, so that the sizes measured below are final.
    QApplication::processEvents();
    EXPECT_EQ(dialogtest::cutTexts(&form), QStringList());
    // 237 x 176 is the least size the dialog passes to fitToTexts; longer texts may only make it
    // larger.
    EXPECT_GE(form.width(), 237);
    EXPECT_GE(form.height(), 176);
}
