// The lustrel-render driver as a real process: a render file in, a BMP out.
#include "lefields.h"
#include "qvtest.h"
#include "scenewriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

using qvtest::le32At;

std::string tool() {
    return qvtest::stageDir() + "/bin/lustrel-render";
}

int run(const std::string& args) {
    const int status = std::system((tool() + " --quiet " + args + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

TEST(raytraceTool, RendersARenderFileIntoABmp) {
    if (qvtest::stageDir().empty())
        GTEST_SKIP() << "QV_STAGE_DIR is not set";
    qvtest::TempDir dir;
    lustrelscene::Scene scene;
    scene.background = {0, 0, 1};
    lustrelscene::Material m;
    m.diffuse = {0, 0, 0};
    m.ambient = {0, 0, 0};
    m.emission = {1, 0, 0};
    scene.materials = {m};
    scene.quad({-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, 1);
    const std::string input = dir.file("scene with blank.qza");
    qvtest::writeText(input, scene.text());
    const std::string output = dir.file("out.bmp");

    ASSERT_EQ(run("--size 40x30 --anti 1 2 " + quoted(input) + " " + quoted(output)), 0);
    const std::vector<uint8_t> bmp = qvtest::readFile(output);
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32At(bmp, 18), 40u);
    EXPECT_EQ(le32At(bmp, 22), 30u);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(bmp.size(), 54u + 120 * 30);
    // The centre shows the red quad, a corner the blue background (bytes blue, green, red).
    const size_t centre = 54 + 15 * 120 + 20 * 3, corner = 54;
    EXPECT_EQ(bmp[centre + 2], 255);
    EXPECT_EQ(bmp[centre], 0);
    EXPECT_EQ(bmp[corner], 255);
    EXPECT_EQ(bmp[corner + 2], 0);
    // Nothing but the picture is left beside it.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.path().filename() != "scene with blank.qza";
    EXPECT_EQ(files, 1u);
}

TEST(raytraceTool, ReportsBadInput) {
    if (qvtest::stageDir().empty())
        GTEST_SKIP() << "QV_STAGE_DIR is not set";
    qvtest::TempDir dir;
    EXPECT_EQ(run(quoted(dir.file("missing.qza")) + " " + quoted(dir.file("o.bmp"))), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.bmp")));
    EXPECT_EQ(run("--size 0x5 a.qza b.bmp"), 1);
    EXPECT_EQ(run("only-one-file.qza"), 1);
    EXPECT_EQ(run("--bogus a.qza b.bmp"), 1);
    lustrelscene::Scene scene;
    qvtest::writeText(dir.file("ok.qza"), scene.text());
    EXPECT_EQ(run(quoted(dir.file("ok.qza")) + " " + quoted(dir.file("no/such/folder/o.bmp"))), 3);
}

namespace {

// Exit code and everything the tool printed.
std::pair<int, std::string> runWithOutput(const std::string& args) {
    FILE* p = ::popen((tool() + " --quiet " + args + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[256];
    while (p && std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    const int status = p ? ::pclose(p) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

} // namespace

// Files the library refuses, or a render the library reports as failed after InitTwo: an exit
// code, a message saying what, and no picture (never a picture of the background alone).
TEST(raytraceTool, RefusesDamagedViewsAndFailedPreparation) {
    if (qvtest::stageDir().empty())
        GTEST_SKIP() << "QV_STAGE_DIR is not set";
    qvtest::TempDir dir;
    lustrelscene::Scene scene;
    scene.quad({-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, 1);
    std::string fieldX = scene.text();
    fieldX.replace(fieldX.find("0 -10 0"), 7, "0 x 0");
    lustrelscene::Scene withPicture = scene;
    withPicture.backImage = dir.file("missing.bmp");
    struct Case {
        const char* what;
        std::string name, content, options, message;
    };
    const std::vector<uint8_t> binary = scene.binary({});
    const Case cases[] = {
        {"view of three numbers", "a.qza", "#VIEW \"v\"\r\n0 0 0\r\n", "", "InitOne: error word -2"},
        {"view field x", "b.qza", fieldX, "", "InitOne: error word -2"},
        {"binary view cut short", "c.qzb", std::string(binary.begin(), binary.begin() + 60), "",
         "InitOne: error word -2"},
        {"depth past the bound", "d.qza", scene.text(), "--depth 65 ",
         "error word -8 after InitTwo (GetErrorWord)"},
        {"grid past the bound", "e.qza", scene.text(), "--voxel 512 512 512 ",
         "error word -8 after InitTwo (GetErrorWord)"},
        {"missing background picture", "f.qza", withPicture.text(), "",
         "error word -3 after InitTwo (GetErrorWord)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = dir.file(c.name), output = dir.file("out.bmp");
        qvtest::writeText(input, c.content);
        const auto [code, out] = runWithOutput(c.options + quoted(input) + " " + quoted(output));
        EXPECT_EQ(code, 2);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}
