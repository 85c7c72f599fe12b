// The staged wizard programs run as the modeller runs them: a child process on a real X display
// with the script and parameter paths (holding blanks) as its two arguments, driven by keys.
#include "stagedprogram.h"

#include <cstring>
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

// The sizes of a written house script: "THCK" wall thickness, storey height and floor
// thickness, "GINT" the grid, each a little-endian single.
std::vector<float> houseSizes(const std::string& script) {
    std::vector<float> sizes;
    for (const auto& [tag, count] : {std::pair{"THCK", 3}, std::pair{"GINT", 1}}) {
        const std::size_t at = script.find(tag);
        for (int k = 0; k < count; ++k) {
            float value = -1;
            if (at != std::string::npos && at + 8 + 4 * k <= script.size())
                std::memcpy(&value, script.data() + at + 4 + 4 * k, 4);
            sizes.push_back(value);
        }
    }
    return sizes;
}

// Started by the first edition, the house wizard offers the sizes that edition keeps, and the
// modeller's own defaults where it keeps none; Return takes it through its steps to 完了.
TEST_F(WizardPrograms, TheHouseWizardOffersTheSizesOfTheEditionThatStartsIt) {
    const std::string firstEdition =
        "[HKEY_CURRENT_USER\\SoftWare\\Pellinor\\Tolvane PRO\\Environment]\n"
        "\"GridInterval\"=\"91\"\n\"Unit\"=dword:00000001\n\"WallDefaultThickness\"=\"0.15\"\n"
        "\"FloorDefaultHeight\"=\"0.2\"\n\"WallDefaultHeight\"=\"2.6\"\n";
    const struct {
        const char* what;
        std::string stored;
        std::vector<float> sizes; // wall, storey, floor, grid (mm)
    } cases[] = {{"sizes of the first edition", firstEdition, {150, 2600, 200, 910}},
                 {"no modeller ran", "", {100, 2700, 100, 1000}}};
    const qvtest::ScopedEnv host("QV_HOST_PRODUCT", "7019");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::writeText(qvtest::registryDir() + "/user.reg", "REGEDIT4\n\n" + c.stored);
        fs::remove(script());
        Program wizard("harthwick", {script(), parameters()});
        ASSERT_TRUE(wizard.shown());
        wizard.keys("Return Return Return Return"); // Next three times, then 完了
        EXPECT_EQ(wizard.waitForEnd(), 0);
        EXPECT_EQ(houseSizes(qvtest::readText(script())), c.sizes);
    }
}

// Started by hand, without the two paths, a finished wizard says in a box that its result goes
// nowhere, and ends once the box is answered; nothing is written.
TEST_F(WizardPrograms, AWizardFinishedWithoutPathsSaysSoAndEnds) {
    const struct {
        const char* name;
        const char* toFinish;
    } wizards[] = {{"glenmarrow", "Return Return"}, {"harthwick", "Return Return Return Return"}};
    for (const auto& w : wizards) {
        SCOPED_TRACE(w.name);
        Program wizard(w.name, {});
        ASSERT_TRUE(wizard.shown());
        wizard.keys(w.toFinish);
        EXPECT_EQ(wizard.waitForEnd(1), -1); // the box waits for its answer
        wizard.keys("Return");
        EXPECT_EQ(wizard.waitForEnd(), 0);
    }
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
