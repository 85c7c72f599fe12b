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

// An anti-aliasing level that the ray tracer refuses ends the command with the usage status,
// and no picture is written, neither a new one nor over one that was there.
TEST(raytraceTool, ARefusedAntiAliasingLevelWritesNothing) {
    if (qvtest::stageDir().empty())
        GTEST_SKIP() << "QV_STAGE_DIR is not set";
    qvtest::TempDir dir;
    lustrelscene::Scene scene;
    scene.materials = {lustrelscene::Material{}};
    scene.quad({-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, 1);
    const std::string input = dir.file("in.qza");
    qvtest::writeText(input, scene.text());
    const std::string output = dir.file("out.bmp"), kept = dir.file("kept.bmp");
    qvtest::writeText(kept, "an earlier picture");
    const struct {
        const char* anti;
        bool refused;
    } cases[] = {{"--anti 3 7", true},  {"--anti 3 0", true},  {"--anti 1 9", true},
                 {"--anti 2 0", true},  {"--anti 3 6", false}, {"--anti 3 16", false},
                 {"--anti 1 8", false}, {"--anti 2 1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anti);
        const std::string options = "--size 8x6 " + std::string(c.anti) + " " + quoted(input);
        EXPECT_EQ(run(options + " " + quoted(output)), c.refused ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(output), !c.refused);
        std::filesystem::remove(output);
        if (c.refused) {
            EXPECT_EQ(run(options + " " + quoted(kept)), 1);
            EXPECT_EQ(qvtest::readText(kept), "an earlier picture");
        }
    }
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
        {"view of three numbers", "a.qza", "#VIEW \"v\"\r\n0 0 0\r\n", "",
         "InitOne: error word -2"},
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

// The row pool gives the one-thread picture byte for byte: a mirror, a glass ball and a
// see-through screen over a textured floor, seen against a background picture (which each
// thread places by its own screen position), with and without anti-aliasing.
TEST(raytraceTool, ThreadsGiveTheOneThreadPicture) {
    if (qvtest::stageDir().empty())
        GTEST_SKIP() << "QV_STAGE_DIR is not set";
    qvtest::TempDir dir;
    std::vector<uint8_t> rgb(128 * 96 * 3); // larger than the picture, which it fills
    for (size_t k = 0; k < rgb.size(); ++k)
        rgb[k] = uint8_t((k * 37) ^ (k >> 5));
    qvtest::writeFile(dir.file("picture.bmp"), lustrelscene::bmp24(128, 96, rgb));
    using lustrelscene::F3;
    lustrelscene::Scene s;
    s.views[0].eye = {0, -9, 3};
    s.views[0].dir = lustrelscene::unit(F3{0, 9, -2});
    s.views[0].up = {0, 0, 1};
    s.backImage = dir.file("picture.bmp");
    lustrelscene::Material plain, mirror, glass;
    mirror.kind = "MIRROR";
    mirror.reflectance = 0.8f;
    glass.kind = "TRANS";
    glass.opacity = 0.2f;
    glass.refraction = 1.4f;
    s.materials = {plain, mirror, glass};
    s.textures = {lustrelscene::Texture{dir.file("picture.bmp"), 'M', 'D'},
                  lustrelscene::Texture{dir.file("picture.bmp"), 'M', 'B', true, {0, 0, 128, 255}}};
    lustrelscene::Light sun;
    sun.kind = "SUN";
    sun.a = lustrelscene::unit(F3{-0.3f, -0.5f, 1});
    s.lights = {sun};
    s.quad({-6, -6, 0}, {6, -6, 0}, {6, 3, 0}, {-6, 3, 0}, 1, 1, 3, 3);
    s.quad({2, -2, 0}, {2, 1, 0}, {2, 1, 2.5f}, {2, -2, 2.5f}, 1, 2);
    s.sphere({-1.2f, 0, 1}, 1, 2, 24, 12);
    s.sphere({0.8f, -1.5f, 0.7f}, 0.7f, 3, 24, 12);
    const std::string input = dir.file("scene.qza");
    qvtest::writeText(input, s.text());
    for (const std::string anti : {"--anti 1 1", "--anti 3 4"}) {
        SCOPED_TRACE(anti);
        std::vector<std::vector<uint8_t>> pictures;
        for (const std::string threads : {"--threads 1", "--threads 4", "--threads 3", ""}) {
            const std::string out = dir.file("out.bmp");
            ASSERT_EQ(run("--size 97x61 " + anti + " " + threads + " " + quoted(input) + " " +
                          quoted(out)),
                      0);
            pictures.push_back(qvtest::readFile(out));
        }
        ASSERT_EQ(pictures[0].size(), 54u + 292 * 61);
        for (size_t k = 1; k < pictures.size(); ++k)
            EXPECT_TRUE(pictures[k] == pictures[0]) << "run " << k;
        // The background picture shows: the top rows are not one colour.
        const std::vector<uint8_t>& p = pictures[0];
        const size_t top = 54 + size_t(60) * 292;
        EXPECT_FALSE(std::equal(p.begin() + top, p.begin() + top + 3 * 40, p.begin() + top + 3));
    }
    EXPECT_EQ(run("--threads 0 " + quoted(input) + " " + quoted(dir.file("o.bmp"))), 1);
}

// A picture that cannot be allocated under the process's address-space limit (3 GB, prlimit in
// the child), or that is larger than the machine holds: exit code 2 with a message, never an
// abort, and no picture.
TEST(raytraceTool, APictureTooLargeForMemoryEndsWithAMessage) {
    if (qvtest::stageDir().empty())
        GTEST_SKIP() << "QV_STAGE_DIR is not set";
    qvtest::TempDir dir;
    lustrelscene::Scene scene;
    scene.quad({-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, 1);
    const std::string input = dir.file("room.qza"), output = dir.file("out.bmp");
    qvtest::writeText(input, scene.text());
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow needs more address space than the limit leaves: its allocator
    // refuses what passes 3 GB instead.
    const std::string limit =
        "ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=3072\" ";
#else
    const std::string limit = "prlimit --as=3221225472 ";
#endif
    const std::string command = limit + tool() + " --quiet --threads 2 --size 32768x32768 " +
                                quoted(input) + " " + quoted(output) + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << out;
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    EXPECT_EQ(out.rfind("lustrel-render: ", 0), 0u) << out;
    EXPECT_TRUE(out.find("out of memory") != std::string::npos ||
                out.find("error word -8") != std::string::npos)
        << out;
    EXPECT_FALSE(std::filesystem::exists(output));
}
