// The staged wizard programs run as the modeller runs them: a child process on a real X display
// with the script and parameter paths (holding blanks) as its two arguments, driven by keys.
#include "stagedprogram.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

using Program = qvtest::StagedProgram;

class WizardPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        fs::create_directories(dir.file("temp folder"));
    }
    std::string script() const { return dir.file("temp folder/wizard script.qzs"); }
    std::string parameters() const { return dir.file("temp folder/wizard param.dat"); }
    qvtest::TempDir dir;
};

TEST_F(WizardPrograms, TheTerrainWizardWritesBothFilesWhenItIsFinished) {
    {
        Program wizard("glenmarrow", {script(), parameters()});
        ASSERT_TRUE(wizard.shown());
        wizard.keys("Return Return"); // Next, then finish
        EXPECT_EQ(wizard.waitForEnd(), 0);
    }
    const std::string text = qvtest::readText(script());
    EXPECT_EQ(text.substr(0, 20), "1\r\nSHAP\r\nPART\r\n24 \x83\x47");
    EXPECT_EQ(text.substr(text.size() - 6), "EXIT\r\n");
    // 36 bytes of fields, the 24-byte name and 441 heights.
    const std::vector<uint8_t> written = qvtest::readFile(parameters());
    EXPECT_EQ(written.size(), 36u + 24 + 4 * 441);
    fs::remove(script());

    // Started again with that parameter file, it opens at step 2: one Return finishes.
    {
        Program wizard("glenmarrow", {script(), parameters()});
        ASSERT_TRUE(wizard.shown());
        wizard.keys("Return");
        EXPECT_EQ(wizard.waitForEnd(), 0);
    }
    EXPECT_EQ(qvtest::readFile(parameters()), written);
    EXPECT_TRUE(fs::exists(script()));
}

TEST_F(WizardPrograms, CancelledWizardsWriteNothing) {
    for (const char* name : {"glenmarrow", "harthwick"}) {
        SCOPED_TRACE(name);
        Program wizard(name, {script(), parameters()});
        ASSERT_TRUE(wizard.shown());
        wizard.keys("Escape");
        EXPECT_EQ(wizard.waitForEnd(), 0);
        EXPECT_FALSE(fs::exists(script()));
        EXPECT_FALSE(fs::exists(parameters()));
    }
    // The house wizard reached the registry through the engine it bound: its defaults are there.
    const std::string user = qvtest::readText(qvtest::registryDir() + "/user.reg");
    EXPECT_NE(user.find("\"LandSizeX\"=\"15\""), std::string::npos);
    EXPECT_NE(user.find("\"1stFloorDefaultHeight\"=\"600\""), std::string::npos);
}

// Without a switch the registration program shows its dialog; without any host, its box.
TEST_F(WizardPrograms, TheRegistrationDialogAndTheNoHostBox) {
    const std::string root = qvtest::registryDir() + "/machine.reg";
    const std::string before = qvtest::readText(root);
    {
        Program dialog("pinnowal", {});
        ASSERT_TRUE(dialog.shown());
        dialog.keys("Escape");
        EXPECT_EQ(dialog.waitForEnd(), 0);
    }
    EXPECT_EQ(qvtest::readText(root), before);
    qvtest::TempDir empty;
    qvtest::writeText(empty.file("machine.reg"), "REGEDIT4\n");
    const qvtest::ScopedEnv env("QV_REGISTRY_DIR", empty.path().c_str());
    Program box("pinnowal", {"-ad"});
    ASSERT_TRUE(box.shown());
    box.keys("Return");
    EXPECT_EQ(box.waitForEnd(), 1);
}

} // namespace
