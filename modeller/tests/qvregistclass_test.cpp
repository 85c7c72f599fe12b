// The product settings: product rows, folders, user texts, options and the installation stamp.
#include "modellertest.h"

#include "settings/qvregistclass.h"

#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// Runs the product settings against two registry roots kept as text files, one for the machine and
// one for the user, and checks which root answers and what gets written. The fixture starts its
// tests with a machine root holding no values and no user root, and puts both back afterwards.
// Order matters in the tests: setProductCode selects the product row and compares the installation
// stamps, so stamps are laid out before it. Folders are looked up when asked for and kept once
// found. The last test needs no roots and checks how stamps are parsed, formatted and ordered.
const char* const kMachine = "HKEY_LOCAL_MACHINE";

// Builds one value line of a REGEDIT4 file and belongs after the section line that machineKey
// gives. Nothing is escaped here, so a text holding a quote or a backslash must be passed already
// escaped.
std::string value(const char* name, const char* text) {
    return std::string("\"") + name + "\"=\"" + text + "\"\n";
}

// These tests lay out the machine root themselves: the staged one names the installation's
// folders and version, which would answer before the values under test.
void setOwnMachineRoot(const std::string& sections) {
    // The file is written anew with its header, so a second call drops the sections of the first.
    // A test that needs several sections or values must join them into one string.
    qvtest::writeText(machineRootFile(), "REGEDIT4\n\n" + sections);
}

// Saves both root files and the shared product settings before a test and restores them after it.
// Tests use QvRegistClass objects of their own, but the engine's product code and default root are
// shared by the whole process, so SetUp selects them afresh.
class ProductSettings : public ::testing::Test {
protected:
    void SetUp() override {
        found_ = productSettings();
        machineRoot_ = qvtest::readText(machineRootFile());
        // Noted apart from the text, so that TearDown can tell a user root that was absent from
        // one that was empty and does not leave a file where there was none.
        hadUserRoot_ = QFileInfo::exists(QString::fromStdString(userRootFile()));
        userRoot_ = qvtest::readText(userRootFile());
        std::remove(userRootFile().c_str());
        setOwnMachineRoot("");
        Qvi_RegSetProductCode(currentEdition().productCode);
        // Root 1 is the user root, the same number that readString and readLong are given in the
        // tests below.
        Qvi_RegSetDefaultRoot(1);
    }
    // Both roots and the product settings (which keep what they read) go back to what the test
    // found, so that the tests after it see the staged machine root.
    void TearDown() override {
        std::remove(userRootFile().c_str());
        if (hadUserRoot_)
            qvtest::writeText(userRootFile(), userRoot_);
        qvtest::writeText(machineRootFile(), machineRoot_);
        productSettings() = found_;
    }
    const Edition& edition() const { return currentEdition(); }
    std::string machineKey(const char* key) const { return regSection(edition(), kMachine, key); }

private:
    QvRegistClass found_;
    std::string machineRoot_, userRoot_;
    bool hadUserRoot_ = false;
};

// Asks the engine, not a settings object, for the key path in use, so the answer reflects the
// product code that was selected last.
QString subKey() {
    EngineString path;
    Qvi_RegGetSubKey(path.ref());
    return path.text();
}

} // namespace

// Selecting a code must reach both the settings object and the engine, so the code is read from
// the object and the key path through subKey.
TEST_F(ProductSettings, EachEditionSelectsItsProductRow) {
    struct Row {
        int edition;
        int32_t code;
        const char* key;
    };
    for (const Row& row : {Row{1, 7019, "SoftWare\\Pellinor\\Tolvane PRO"},
                           Row{2, 7115, "SoftWare\\Ostrada\\Marlowen PRO"}}) {
        QvRegistClass settings;
        EXPECT_EQ(editionOf(row.edition).productCode, row.code);
        settings.setProductCode(editionOf(row.edition).productCode);
        EXPECT_EQ(settings.ProductCode(), row.code);
        EXPECT_EQ(settings.lastResult(), 0);
        EXPECT_EQ(subKey(), QString::fromUtf8(row.key));
    }
    // 1234 belongs to neither edition above. The key path then falls back to the first edition's
    // path without its " PRO" ending.
    QvRegistClass unknown;
    unknown.setProductCode(1234);
    EXPECT_EQ(subKey(), QStringLiteral("SoftWare\\Pellinor\\Tolvane"));
}

// A known code leaves 0, as tested above. With no stamp in the machine root there is nothing to
// copy to the user root, so no later write replaces the 1.
TEST_F(ProductSettings, UnknownCodeLeavesResultOneWhenNothingIsWrittenAfterIt) {
    QvRegistClass settings;
    settings.setProductCode(1234);
    EXPECT_EQ(settings.lastResult(), 1);
}

TEST_F(ProductSettings, EditionsDifferOnlyInTheirSettings) {
    const Edition& first = editionOf(1);
    const Edition& second = editionOf(2);
    EXPECT_STREQ(first.programName, "quorvel");
    EXPECT_STREQ(second.programName, "marlowx");
    EXPECT_STREQ(first.productTitle, "Tolvane PRO");
    EXPECT_STREQ(second.productTitle, "Marlowen PRO");
    EXPECT_STREQ(second.productName, "Marlowen PRO");
    EXPECT_STREQ(first.welcomeName, "Tolvane PRO");
    EXPECT_STREQ(second.welcomeName, "MarlowenPRO");
    EXPECT_STREQ(first.dataExtension, ".qzm");
    EXPECT_STREQ(second.dataExtension, ".hsd");
    EXPECT_TRUE(first.picturesBuiltIn && first.userShownOnSplash && !first.baseSizeOnlyWhenUntied);
    EXPECT_TRUE(!second.picturesBuiltIn && !second.userShownOnSplash &&
                second.baseSizeOnlyWhenUntied);
    // Addresses are compared, not contents: currentEdition must return the very entry that
    // editionOf holds, not an equal copy of it.
    EXPECT_EQ(&editionOf(QV_EDITION), &currentEdition());
}

// ProgramDir stands in both roots and the machine's text wins; InstallDir stands only in the user
// root, which is then asked. "/opt/tolvane" gains a final slash, while "/opt/tolvane/help/" must
// not get a second one.
TEST_F(ProductSettings, FoldersEndInASeparatorAndComeFromTheMachineRootFirst) {
    setOwnMachineRoot(machineKey("Directories") + value("ProgramDir", "/opt/tolvane") +
                      value("HelpDir", "/opt/tolvane/help/"));
    writeUserString("Directories", "ProgramDir", QStringLiteral("/home/user/elsewhere"));
    writeUserString("Directories", "InstallDir", QStringLiteral("/home/user/data"));
    QvRegistClass settings;
    settings.setProductCode(edition().productCode);
    EXPECT_EQ(settings.ProgramDir(), QStringLiteral("/opt/tolvane/"));
    EXPECT_EQ(settings.HelpDir(), QStringLiteral("/opt/tolvane/help/"));
    EXPECT_EQ(settings.InstallDir(), QStringLiteral("/home/user/data/"));
}

TEST_F(ProductSettings, MissingFolderIsEmptyAndReadAgainUntilItExists) {
    QvRegistClass settings;
    settings.setProductCode(edition().productCode);
    EXPECT_EQ(settings.InstallDir(), QString());
    // Asked twice, so that the later success shows that an empty answer is not kept, even after
    // repeated reads.
    EXPECT_EQ(settings.InstallDir(), QString());
    writeUserString("Directories", "InstallDir", QStringLiteral("  /srv/scenes  "));
    // The blanks around the stored text are cut off before the separator is added; otherwise the
    // slash would follow the two trailing blanks.
    EXPECT_EQ(settings.InstallDir(), QStringLiteral("/srv/scenes/"));
    // Once read, the folder is kept for the run.
    writeUserString("Directories", "InstallDir", QStringLiteral("/srv/other"));
    EXPECT_EQ(settings.InstallDir(), QStringLiteral("/srv/scenes/"));
    // Callers without an installation folder use the per-user data folder.
    const QString data = settings.userDataDir();
    // The per-user folder must lie below the test process's own root, which keeps the tests away
    // from the real user's data.
    EXPECT_TRUE(data.startsWith(QString::fromStdString(qvtest::processRoot())))
        << data.toStdString();
    EXPECT_TRUE(data.endsWith(u'/'));
    // The folder must already exist by the time its path is returned.
    EXPECT_TRUE(QFileInfo(data).isDir());
}

// Name is set only for the user and so comes from there, while Company is set in both roots and
// the machine's text is taken, trimmed of its blanks.
TEST_F(ProductSettings, UserTextsPreferTheMachineRoot) {
    writeUserString("UserInfo", "Name", QStringLiteral("山田 太郎"));
    writeUserString("UserInfo", "Company", QStringLiteral("User Company"));
    setOwnMachineRoot(machineKey("UserInfo") + value("Company", " Machine Company "));
    QvRegistClass settings;
    settings.setProductCode(edition().productCode);
    EXPECT_EQ(settings.UserName(), QStringLiteral("山田 太郎"));
    EXPECT_EQ(settings.CompanyName(), QStringLiteral("Machine Company"));
}

TEST_F(ProductSettings, VersionsComeFromTheirOwnRoots) {
    QvRegistClass settings;
    settings.setProductCode(edition().productCode);
    EXPECT_EQ(settings.UserVersion(), QString());
    EXPECT_EQ(settings.CurrentVersion(), QString());
    settings.setUserVersion(QStringLiteral("1.10"));
    EXPECT_EQ(settings.UserVersion(), QStringLiteral("1.10"));
    // The user's version is stored under the name "Version", in the user root, which differs from
    // the method's name.
    EXPECT_EQ(readString(1, "VersionInfo", "Version"), QStringLiteral("1.10"));
    // CurrentVersion is only the machine's; a user value of that name is not taken.
    writeUserString("VersionInfo", "CurrentVersion", QStringLiteral("9.9"));
    EXPECT_EQ(settings.CurrentVersion(), QString());
    setOwnMachineRoot(machineKey("VersionInfo") + value("CurrentVersion", "1.02"));
    // The same object sees the value added since its last call, so the earlier empty answer was
    // not kept.
    EXPECT_EQ(settings.CurrentVersion(), QStringLiteral("1.02"));
}

TEST_F(ProductSettings, GraphicsOptionsHaveDefaultsAndAreNotCreatedByReading) {
    QvRegistClass settings;
    settings.setProductCode(edition().productCode);
    // Nothing is stored yet, so 2 and 0 are the built-in defaults.
    EXPECT_EQ(settings.GraphicLibrary(), 2);
    EXPECT_EQ(settings.ForceRGBColor(), 0);
    int32_t stored = 0;
    // Unlike Qvb_GetRegLong, which writes a missing value with its default, these getters must
    // leave the user root untouched.
    EXPECT_FALSE(readLong(1, "Environment", "GraphicLibrary", &stored));
    settings.setGraphicLibrary(1);
    settings.setForceRGBColor(1);
    EXPECT_EQ(settings.GraphicLibrary(), 1);
    EXPECT_EQ(settings.ForceRGBColor(), 1);
    ASSERT_TRUE(readLong(1, "Environment", "ForceRGBColor", &stored));
    EXPECT_EQ(stored, 1);
}

// Several of these calls have to look into the machine root on their way. If one left it selected,
// later writes that rely on the default root would be refused.
TEST_F(ProductSettings, EveryOperationLeavesTheUserRootSelected) {
    // The stamp gives setProductCode something to compare and copy, so that its path through both
    // roots is covered too.
    setOwnMachineRoot(machineKey("VersionInfo") + value("InstallDate", "2024/05/10"));
    QvRegistClass settings;
    settings.setProductCode(edition().productCode);
    settings.ProgramDir();
    settings.CurrentVersion();
    settings.UserName();
    // A write through the selected root lands in the user root (the machine root refuses it).
    EngineString key{std::string_view("Environment")};
    const int32_t handle = Qvi_RegOpenKey(key.ref());
    EngineString name{std::string_view("RootProbe")};
    EXPECT_EQ(Qvi_RegSetValueLong(handle, name.ref(), 1), 0);
    Qvi_RegCloseKey(handle);
}

// The installation stamp of the machine against the user's copy: the user's folders are
// dropped only when the installation is a later moment than the copy.
TEST_F(ProductSettings, InstallationStampDecidesOverTheUsersFolders) {
    // One row gives the stamps of both roots before a start, and what must be left in the user
    // root after it.
    struct Case {
        const char* name;
        const char* machineDate; // null: no value
        const char* machineTime;
        const char* userDate;
        const char* userTime;
        bool directoriesDropped;
        const char* copyDate; // the user's copy afterwards (null: none written)
        const char* copyTime;
    };
    // The date decides before the time: 2024/05/10 23:00:00 is earlier than 2024/06/01 08:00:00,
    // so the folders stay, yet the copy still takes the machine's stamp. A missing machine time
    // counts as 00:00:00. An unreadable machine date leaves the copy alone, while an unreadable
    // copy counts as none and the folders are dropped. "2024-5-9" and "7:05" equal "2024/05/09"
    // and "07:05:00".
    const Case cases[] = {
        {"no machine stamp", nullptr, nullptr, "2024/05/10", "10:00:00", false, "2024/05/10",
         "10:00:00"},
        {"no machine stamp, no copy", nullptr, "10:00:00", nullptr, nullptr, false, nullptr,
         nullptr},
        {"first start", "2024/05/10", "10:00:00", nullptr, nullptr, true, "2024/05/10", "10:00:00"},
        {"same stamp", "2024/05/10", "10:00:00", "2024/05/10", "10:00:00", false, "2024/05/10",
         "10:00:00"},
        {"later time of day, earlier date", "2024/05/10", "23:00:00", "2024/06/01", "08:00:00",
         false, "2024/05/10", "23:00:00"},
        {"later date, earlier time of day", "2024/06/01", "08:00:00", "2024/05/10", "23:00:00",
         true, "2024/06/01", "08:00:00"},
        {"same date, later time", "2024/05/10", "10:00:01", "2024/05/10", "10:00:00", true,
         "2024/05/10", "10:00:01"},
        {"machine date without time", "2024/05/10", nullptr, "2024/05/10", "00:00:00", false,
         "2024/05/10", "00:00:00"},
        {"other separators", "2024-5-9", "7:05", "2024/05/09", "07:05:00", false, "2024/05/09",
         "07:05:00"},
        {"unreadable machine date", "someday", "10:00:00", "2024/05/10", "10:00:00", false,
         "2024/05/10", "10:00:00"},
        {"unreadable copy", "2024/05/10", "10:00:00", "yesterday", "10:00:00", true, "2024/05/10",
         "10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy and folders left by the previous row would otherwise decide this one.
        std::remove(userRootFile().c_str());
        std::string machine = machineKey("VersionInfo");
        if (c.machineDate)
            machine += value("InstallDate", c.machineDate);
        if (c.machineTime)
            machine += value("InstallTime", c.machineTime);
        setOwnMachineRoot(machine);
        // Without a folder of the user's, the key would be missing in each row and a drop could
        // not be seen.
        writeUserString("Directories", "ProgramDir", QStringLiteral("/home/user/own"));
        if (c.userDate)
            writeUserString("VersionInfo", "InstallDate", QString::fromUtf8(c.userDate));
        if (c.userTime)
            writeUserString("VersionInfo", "InstallTime", QString::fromUtf8(c.userTime));

        QvRegistClass settings;
        // The comparison happens in this call, so both roots must be complete before it.
        settings.setProductCode(edition().productCode);

        EXPECT_EQ(userKeyExists("Directories"), !c.directoriesDropped);
        bool present = false;
        const QString date = readString(1, "VersionInfo", "InstallDate", &present);
        // The flag tells a copy that was never written from one holding an empty text.
        EXPECT_EQ(present, c.copyDate != nullptr);
        if (c.copyDate) {
            EXPECT_EQ(date, QString::fromUtf8(c.copyDate));
        }
        const QString time = readString(1, "VersionInfo", "InstallTime", &present);
        if (c.copyTime) {
            EXPECT_EQ(time, QString::fromUtf8(c.copyTime));
        }
    }
}

// Each setProductCode on a new object stands for one start. The first finds no copy, drops the
// folders and stores the stamp; the later ones find equal stamps and keep the new folder.
TEST_F(ProductSettings, AStampedInstallationDropsTheFoldersOnceOnly) {
    setOwnMachineRoot(machineKey("VersionInfo") + value("InstallDate", "2024/05/10") +
                      value("InstallTime", "10:00:00"));
    writeUserString("Directories", "InstallDir", QStringLiteral("/home/user/old"));
    QvRegistClass().setProductCode(edition().productCode);
    EXPECT_FALSE(userKeyExists("Directories"));
    writeUserString("Directories", "InstallDir", QStringLiteral("/home/user/new"));
    // The next starts, on any day, keep what the user chose since.
    QvRegistClass().setProductCode(edition().productCode);
    // A fresh object has no folder kept from before, so its answer must come from the user root.
    QvRegistClass settings;
    settings.setProductCode(edition().productCode);
    EXPECT_EQ(settings.InstallDir(), QStringLiteral("/home/user/new/"));
}

TEST(InstallStampText, ParsesAndFormatsTheStoredForms) {
    // 2024 is a leap year and 2023 is not, so the same day is accepted here and refused two lines
    // on.
    EXPECT_EQ(parseInstallDate(QStringLiteral("2024/02/29")), QDate(2024, 2, 29));
    EXPECT_EQ(parseInstallDate(QStringLiteral(" 2024.2.9 ")), QDate(2024, 2, 9));
    EXPECT_FALSE(parseInstallDate(QStringLiteral("2023/02/29")));
    EXPECT_FALSE(parseInstallDate(QStringLiteral("")));
    // The year must come first; a text that starts with the day is refused, not reordered.
    EXPECT_FALSE(parseInstallDate(QStringLiteral("10/05/2024")));
    EXPECT_EQ(parseInstallTime(QStringLiteral("23:59:59")), QTime(23, 59, 59));
    // Missing seconds count as 0, and an hour of one digit is accepted.
    EXPECT_EQ(parseInstallTime(QStringLiteral("7:05")), QTime(7, 5, 0));
    EXPECT_FALSE(parseInstallTime(QStringLiteral("24:00:00")));
    EXPECT_FALSE(parseInstallTime(QStringLiteral("noon")));
    EXPECT_EQ(formatInstallDate(QDate(2024, 2, 9)), QStringLiteral("2024/02/09"));
    EXPECT_EQ(formatInstallTime(QTime(7, 5, 0)), QStringLiteral("07:05:00"));
    // The second pair of parentheses is needed because the preprocessor would split the macro's
    // argument at the commas inside the braces.
    EXPECT_TRUE((InstallStamp{QDate(2024, 5, 10), QTime(23, 0)} <
                 InstallStamp{QDate(2024, 6, 1), QTime(8, 0)}));
    // The order is strict: equal stamps are not less than each other, in line with the "same
    // stamp" row above, which keeps the folders.
    EXPECT_FALSE((InstallStamp{QDate(2024, 5, 10), QTime(10, 0)} <
                  InstallStamp{QDate(2024, 5, 10), QTime(10, 0)}));
}
