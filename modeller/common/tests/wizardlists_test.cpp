// The registered wizards and plug-ins read from the registry: the list, the lookup by id and
// the two switches derived from the counts.
#include "modellertest.h"

#include "common/mainstate.h"
#include "common/wizardlists.h"
#include "settings/qvregistclass.h"
#include "shapes/pluginform.h"

#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// Gives each test an empty user root, an empty machine root and newly made product settings. The
// registry files, the lists with their loaded flags and the settings object outlive a single test,
// so SetUp resets them all and TearDown hands the original settings back.
class WizardLists : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings read before (a current version among them) would send the reads elsewhere.
        found_ = productSettings();
        // The result is ignored: on a first run there may be no file to remove.
        std::remove(userRootFile().c_str());
        setMachineRoot("");
        productSettings() = QvRegistClass();
        productSettings().setProductCode(currentEdition().productCode);
        Qvi_RegSetDefaultRoot(1);
        WizardListLoaded = PluginListLoaded = false;
        WizardList.clear();
        PluginList.clear();
    }
    // The product settings keep what they read (the current version of a test's machine root
    // among it): they go back to what the test found.
    void TearDown() override {
        setMachineRoot("");
        std::remove(userRootFile().c_str());
        WizardListLoaded = PluginListLoaded = false;
        Qvi_RegSetDefaultRoot(1);
        // Restored last, after both roots are emptied, so the cleanup itself still runs on the
        // test's own settings.
        productSettings() = found_;
    }
    // Writes one subkey under WIZARD but leaves WizardNum alone, so a test can store a count that
    // disagrees with the number of subkeys.
    void wizard(const char* key, int32_t id, const char* name) {
        const QString sub = QStringLiteral("WIZARD\\") + QLatin1String(key);
        writeUserLong(sub, "WizardID", id);
        writeUserText(sub, "WizardName", QString::fromUtf8(name));
        writeUserText(sub, "ExePath", QStringLiteral("/opt/wizards/") + QLatin1String(key));
    }

private:
    QvRegistClass found_;
};

} // namespace

// Loading writes the missing values as well as reading them: WizardNum is stored as 0. The plug-in
// load also settles the wizard switch, which comes out as 1 even with no wizards.
TEST_F(WizardLists, NoWizardKeyGivesAnEmptyListAndCreatesTheDefaults) {
    ASSERT_TRUE(Qvb_LoadWizardList());
    EXPECT_TRUE(WizardList.empty());
    // Starts at -1 so that the 0 expected below can only come from the registry.
    int32_t stored = -1;
    EXPECT_TRUE(readLong(1, "WIZARD", "WizardNum", &stored));
    EXPECT_EQ(stored, 0);
    // A failed lookup must leave both output texts untouched.
    QString name = QStringLiteral("kept"), path = QStringLiteral("kept");
    for (int32_t id : {0, 1, 10000})
        EXPECT_FALSE(Qvb_FindWizard(id, name, path));
    EXPECT_EQ(name, QStringLiteral("kept"));
    Qvb_LoadPluginList();
    EXPECT_EQ(WizardMenuShow, 1);
    EXPECT_EQ(PluginMenuShow, 0);
    EXPECT_TRUE(readLong(1, "Environment", "WizardMenuShow", &stored));
    EXPECT_EQ(stored, 1);
}

TEST_F(WizardLists, TheFirstEnumeratedWizardOfAnIdWinsAndADamagedCountStaysBounded) {
    // The stored count is an upper limit on the three subkeys written below: 2 gives two entries,
    // and 2000000000 stops at the three that exist.
    const struct {
        int32_t storedCount;
        std::size_t entries;
    } counts[] = {{2, 2}, {1, 1}, {2000000000, 3}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.storedCount);
        std::remove(userRootFile().c_str());
        // The file changes in every round, so the flag is cleared to have the list read again.
        WizardListLoaded = false;
        writeUserLong(QStringLiteral("WIZARD"), "WizardNum", c.storedCount);
        wizard("a", 10000, "家");
        wizard("b", 10000, "別の家");
        wizard("c", 30000, "庭");
        ASSERT_TRUE(Qvb_LoadWizardList());
        EXPECT_EQ(WizardList.size(), c.entries);
        QString name, path;
        ASSERT_TRUE(Qvb_FindWizard(10000, name, path));
        EXPECT_EQ(name, QStringLiteral("家"));
        EXPECT_EQ(path, QStringLiteral("/opt/wizards/a"));
        // Subkey c comes third, so id 30000 is found only when the count lets all three in. Both
        // entries with id 10000 stay in the list; the lookup just answers the first.
        EXPECT_EQ(Qvb_FindWizard(30000, name, path), c.entries == 3);
    }
}

// A count of 0 leaves the start panel on, but a refused load does not: the list stays marked as
// not loaded, and the plug-in load then sets the switch to 0 over the stored 1.
TEST_F(WizardLists, ANegativeCountIsRefusedAndSwitchesTheStartPanelOff) {
    writeUserLong(QStringLiteral("WIZARD"), "WizardNum", -1);
    writeUserLong(QStringLiteral("Environment"), "WizardMenuShow", 1);
    EXPECT_FALSE(Qvb_LoadWizardList());
    EXPECT_FALSE(WizardListLoaded);
    Qvb_LoadPluginList();
    EXPECT_EQ(WizardMenuShow, 0);
}

TEST_F(WizardLists, ThePlugInSwitchFollowsTheRegisteredCount) {
    // A positive count keeps a stored switch and creates a missing one as 1. A zero or absent
    // count forces 0 even over a stored 1.
    const struct {
        bool countStored;
        int32_t count;
        bool switchStored;
        int32_t storedSwitch;
        int16_t expected;
    } cases[] = {
        {true, 0, true, 1, 0},  // rewritten as 0
        {true, 2, false, 0, 1}, // created as 1
        {true, 2, true, 0, 0},  // kept as stored
        {false, 0, true, 1, 0}, // no count at all
    };
    for (const auto& c : cases) {
        std::remove(userRootFile().c_str());
        // The value is left out altogether when countStored is false, which is a different case
        // from a stored 0.
        if (c.countStored)
            writeUserLong(QStringLiteral("PLUGIN"), "PluginNum", c.count);
        if (c.switchStored)
            writeUserLong(QStringLiteral("Environment"), "PluginMenuShow", c.storedSwitch);
        Qvb_LoadPluginList();
        EXPECT_EQ(PluginMenuShow, c.expected) << c.count << " " << c.storedSwitch;
        // The registry must agree with the variable after the load, so a corrected switch is
        // written back and not just held in memory.
        int32_t stored = -1;
        ASSERT_TRUE(readLong(1, "Environment", "PluginMenuShow", &stored));
        EXPECT_EQ(stored, c.expected);
    }
}

TEST_F(WizardLists, WithACurrentVersionTheMachineRootIsRead) {
    const Edition& edition = currentEdition();
    // The machine root names a current version and holds one wizard, with its numbers as
    // hexadecimal dwords.
    setMachineRoot(regSection(edition, "HKEY_LOCAL_MACHINE", "VersionInfo") +
                   "\"CurrentVersion\"=\"1.10\"\n\n" +
                   regSection(edition, "HKEY_LOCAL_MACHINE", "WIZARD") +
                   "\"WizardNum\"=dword:00000001\n\n" +
                   regSection(edition, "HKEY_LOCAL_MACHINE", "WIZARD\\m") +
                   "\"WizardID\"=dword:00000005\n\"WizardName\"=\"machine\"\n");
    productSettings().setProductCode(edition.productCode);
    // The user root says there are no wizards, so the single entry found below can only come from
    // the machine root.
    writeUserLong(QStringLiteral("WIZARD"), "WizardNum", 0);
    ASSERT_TRUE(Qvb_LoadWizardList());
    ASSERT_EQ(WizardList.size(), 1u);
    EXPECT_EQ(WizardList[0].id, 5);
    EXPECT_EQ(WizardList[0].name, QStringLiteral("machine"));
    // The user root is selected again: a write lands there.
    writeUserLong(QStringLiteral("Probe"), "Value", 3);
    int32_t stored = 0;
    EXPECT_TRUE(readLong(1, "Probe", "Value", &stored));
    EXPECT_EQ(stored, 3);
}
