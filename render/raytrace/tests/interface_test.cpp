// The exported interface of liblustrel.so: record layouts, the state after FormatAll and
// InitOne, the settings' round trips, the extension rules and the refusal of bad anti-alias
// levels (which once ended the host process).
#include "lustrel.h"
#include "qvtest.h"
#include "scenewriter.h"

#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using lustrelscene::Scene;

// ---- Record layouts ---------------------------------------------------------------------------

static_assert(sizeof(Vec) == 12 && sizeof(Vecf) == 12);
// The sum of the parts: a 256 byte name, a 4 byte index, three vectors of 12 bytes and five 4 byte
// numbers make 256 + 4 + 36 + 20 = 316. With no padding between or behind them, a host may step
// through the array GetPVP returns in strides of 316 bytes.
static_assert(sizeof(ViewPos) == 316);
static_assert(offsetof(ViewPos, name) == 0);
static_assert(offsetof(ViewPos, index) == 256);
static_assert(offsetof(ViewPos, eye) == 260);
static_assert(offsetof(ViewPos, viewDir) == 272);
static_assert(offsetof(ViewPos, up) == 284);
static_assert(offsetof(ViewPos, near) == 296);
static_assert(offsetof(ViewPos, far) == 300);
static_assert(offsetof(ViewPos, fovy) == 304);
static_assert(offsetof(ViewPos, width) == 308);
static_assert(offsetof(ViewPos, height) == 312);
static_assert(sizeof(TextureFile) == 260);
static_assert(offsetof(TextureFile, path) == 0);
static_assert(offsetof(TextureFile, exists) == 256);
// 64 pairs of two 4 byte floats, 64 x 8 = 512. The same 64 bounds the loop over the tables further
// down.
static_assert(sizeof(AntiStr) == 512);
static_assert(offsetof(AntiStr, pair) == 0 && sizeof(AntiPair) == 8);
static_assert(offsetof(AntiPair, first) == 0 && offsetof(AntiPair, second) == 4);

namespace {

// The exported functions take no handle, so the settings belong to the process and outlive a test.
// TearDown therefore resets them, but FormatAll keeps the eye and the voxel division: a test that
// depends on either has to set it, or load a file that does.
class raytraceInterface : public ::testing::Test {
protected:
    void TearDown() override {
        FreeObjects();
        FormatAll();
    }
    // Returns the full path as a string. Calls of the form InitOne(write(...).c_str()) are sound
    // because the temporary string lives until the whole expression has ended.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        qvtest::writeText(path, text);
        return path;
    }
    qvtest::TempDir dir;
};

} // namespace

TEST_F(raytraceInterface, FormatAllZeroesTheSettings) {
    // Every setting gets a value other than zero first, so that the zeros read later must come
    // from FormatAll and not from a state that was zero already. The type goes before the level
    // because 4 is checked against the type in force.
    SetAntiType(3);
    SetAntiLevel(4);
    SetRayCast(7);
    SetBg(1, 2, 3);
    SetBkImgFile("/x.bmp");
    SetEye(1, 2, 3);
    SetDivVoxel(4, 5, 6);
    FormatAll();
    EXPECT_EQ(GetViewNo(), 0);
    EXPECT_EQ(GetNear(), 0.0f);
    EXPECT_EQ(GetFovy(), 0.0f);
    EXPECT_EQ(GetImgSizeX(), 0);
    EXPECT_EQ(GetImgSizeY(), 0);
    EXPECT_EQ(GetBgType(), 0);
    const Vec bg = GetBg();
    EXPECT_EQ(bg.x + bg.y + bg.z, 0);
    EXPECT_EQ(GetBkImgFile(), nullptr);
    EXPECT_EQ(GetAntiType(), 0);
    EXPECT_EQ(GetAntiLevel(), 0);
    EXPECT_EQ(GetNumAnti(), 0);
    const AntiStr xy = GetAntiXY(), w = GetAntiFact();
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(xy.pair[k].first, 0.0f);
        EXPECT_EQ(xy.pair[k].second, 0.0f);
        EXPECT_EQ(w.pair[k].first, 0.0f);
    }
    EXPECT_EQ(GetRayCast(), 0);
    EXPECT_EQ(GetMinGain(), 0.0f);
    EXPECT_EQ(GetViewCnt(), 0);
    EXPECT_EQ(GetPVP(), nullptr);
    EXPECT_EQ(GetNumTexture(), 0);
    // Kept by FormatAll.
    const Vecf eye = GetEye();
    EXPECT_EQ(eye.x, 1.0f);
    EXPECT_EQ(eye.z, 3.0f);
    const Vec div = GetDivVoxel();
    EXPECT_EQ(div.x, 4);
    EXPECT_EQ(div.z, 6);
}

// FormatAll leaves zeros in the settings, and the values expected here are InitOne's own defaults:
// the file has no section that sets them. The voxel division is the special case, as FormatAll
// does not touch it; the three tens show that InitOne sets it anew with each load.
TEST_F(raytraceInterface, InitOneSetsTheDefaultsAndReadsTheViews) {
    FormatAll();
    Scene scene;
    scene.views[0].name = "front view";
    scene.views[0].width = 320;
    scene.views[0].height = 240;
    lustrelscene::View second;
    second.name = "second";
    second.eye = {1, 2, 3};
    scene.views.push_back(second);
    ASSERT_EQ(InitOne(write("a.qza", scene.text()).c_str()), 0);
    // No view is chosen by loading. A caller picks one with SetViewNo before InitTwo, as the tests
    // below do.
    EXPECT_EQ(GetViewNo(), -1);
    EXPECT_EQ(GetBgType(), 's');
    EXPECT_EQ(GetAntiType(), 1);
    EXPECT_EQ(GetAntiLevel(), 1);
    EXPECT_EQ(GetNumAnti(), 1);
    EXPECT_EQ(GetRayCast(), 3);
    EXPECT_FLOAT_EQ(GetMinGain(), 0.1f);
    const Vec div = GetDivVoxel();
    EXPECT_EQ(div.x, 10);
    EXPECT_EQ(div.y, 10);
    EXPECT_EQ(div.z, 10);
    EXPECT_EQ(GetBkImgFile(), nullptr);
    // An ASSERT, since the lines below index the returned array up to element 1. The index field
    // repeats the position in the file, counted from 0.
    ASSERT_EQ(GetViewCnt(), 2);
    const ViewPos* v = GetPVP();
    EXPECT_STREQ(v[0].name, "front view");
    EXPECT_EQ(v[0].index, 0);
    EXPECT_EQ(v[0].width, 320);
    EXPECT_EQ(v[0].height, 240);
    EXPECT_FLOAT_EQ(v[0].fovy, 60);
    EXPECT_STREQ(v[1].name, "second");
    EXPECT_EQ(v[1].index, 1);
    EXPECT_FLOAT_EQ(v[1].eye.z, 3);
}

// The name alone selects the reader, by its last extension and without regard to case. The refused
// names hold the same valid text as the accepted ones, so their error can come only from the name:
// "scene.qza.txt" ends in ".txt" and fails although ".qza" is in it.
TEST_F(raytraceInterface, ExtensionsChooseTheReader) {
    Scene scene;
    const std::string text = scene.text();
    struct Case {
        const char* name;
        bool asBinary;
        int32_t result;
    } cases[] = {
        {"scene.qza", false, 0},
        {"scene.QZA", false, 0},
        {"scene.QZB", true, 0},
        {"scene.qzb", true, 0},
        {"scene.bmp", false, LUSTREL_ERR_FILE},
        {"scene", false, LUSTREL_ERR_FILE},
        {"scene.qza.txt", false, LUSTREL_ERR_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.asBinary)
            qvtest::writeFile(path, scene.binary({}));
        else
            qvtest::writeText(path, text);
        // Each case starts empty. Otherwise the one view of a good load could still be counted
        // after the refusal that follows it.
        FreeObjects();
        FormatAll();
        EXPECT_EQ(InitOne(path.c_str()), c.result);
        EXPECT_EQ(GetViewCnt(), c.result == 0 ? 1 : 0);
    }
    // A text file read as binary is not one.
    const std::string wrong = write("text.qzb", text);
    FormatAll();
    EXPECT_EQ(InitOne(wrong.c_str()), LUSTREL_ERR_FILE);
}

// Three ways to have nothing to render end in the same error: a readable file without a view, a
// path that does not exist and a null path. FormatAll runs before each, so no result carries over.
TEST_F(raytraceInterface, AFileWithoutViewOrFileIsRefused) {
    Scene scene;
    scene.views.clear();
    FormatAll();
    EXPECT_EQ(InitOne(write("noview.qza", scene.text()).c_str()), LUSTREL_ERR_FILE);
    EXPECT_EQ(GetViewCnt(), 0);
    FormatAll();
    EXPECT_EQ(InitOne(dir.file("missing.qza").c_str()), LUSTREL_ERR_FILE);
    FormatAll();
    EXPECT_EQ(InitOne(nullptr), LUSTREL_ERR_FILE);
}

TEST_F(raytraceInterface, BackgroundColourRoundTripsEveryByte) {
    // Values above 127 are the interesting ones: held in a signed byte, 200 would come back as
    // -56.
    SetBg(200, 100, 0);
    Vec bg = GetBg();
    EXPECT_EQ(bg.x, 200);
    EXPECT_EQ(bg.y, 100);
    EXPECT_EQ(bg.z, 0);
    // x rises while y falls, and since 255 is odd the two never meet (127 goes with 128).
    // Exchanging x and y would thus fail at every step.
    for (int32_t b = 0; b <= 255; ++b) {
        SetBg(b, 255 - b, b);
        bg = GetBg();
        ASSERT_EQ(bg.x, b);
        ASSERT_EQ(bg.y, 255 - b);
    }
}

// Floats are compared exactly here because a setter followed by its getter does no arithmetic.
// Even 0.05f, which has no exact binary form, must come back as the very float passed in.
TEST_F(raytraceInterface, SettersStoreAndGettersReturn) {
    SetViewNo(2);
    EXPECT_EQ(GetViewNo(), 2);
    SetEye(1.5f, -2, 3);
    EXPECT_EQ(GetEye().x, 1.5f);
    SetViewDir(0, 1, 0);
    EXPECT_EQ(GetViewDir().y, 1.0f);
    SetNear(0.25f);
    EXPECT_EQ(GetNear(), 0.25f);
    SetFovy(45);
    EXPECT_EQ(GetFovy(), 45.0f);
    SetImgSize(640, 480);
    EXPECT_EQ(GetImgSizeX(), 640);
    EXPECT_EQ(GetImgSizeY(), 480);
    SetBgType('p');
    EXPECT_EQ(GetBgType(), 'p');
    SetRayCast(5);
    EXPECT_EQ(GetRayCast(), 5);
    SetMinGain(0.05f);
    EXPECT_EQ(GetMinGain(), 0.05f);
    SetDivVoxel(20, 30, 40);
    EXPECT_EQ(GetDivVoxel().y, 30);
}

TEST_F(raytraceInterface, BackgroundPicturePathIsCopied) {
    char path[64];
    std::strcpy(path, "/pictures/sky.bmp");
    SetBkImgFile(path);
    // The caller reuses its buffer after the call. A library that kept the pointer would now
    // report the second text.
    std::strcpy(path, "/overwritten/by/the/caller");
    ASSERT_NE(GetBkImgFile(), nullptr);
    EXPECT_STREQ(GetBkImgFile(), "/pictures/sky.bmp");
    EXPECT_NE(GetBkImgFile(), path);
    // Handing the library its own copy back keeps it.
    SetBkImgFile(GetBkImgFile());
    EXPECT_STREQ(GetBkImgFile(), "/pictures/sky.bmp");
    // The empty string and a null pointer both mean no picture, and the getter answers null for
    // each. A path is set again in between, so that the null pointer has something to clear.
    SetBkImgFile("");
    EXPECT_EQ(GetBkImgFile(), nullptr);
    SetBkImgFile("/a.bmp");
    SetBkImgFile(nullptr);
    EXPECT_EQ(GetBkImgFile(), nullptr);
}

// The allowed levels depend on the type: 1 to 8 for types 1 and 2, and a list with gaps for type
// 3. Level 7 shows the difference, accepted with type 2 and refused with type 3, while 9 is the
// reverse for types 1 and 3.
TEST_F(raytraceInterface, BadAntiAliasLevelsAreRefusedWithTheirMessage) {
    struct Case {
        int32_t type, level;
        bool allowed;
        const char* message;
    } cases[] = {
        {1, 9, false, "Tolvane_Raytracer ERROR : Antiareas level error (1 - 8) !!\n"},
        {1, 0, false, "Tolvane_Raytracer ERROR : Antiareas level error (1 - 8) !!\n"},
        {2, 12, false, "Tolvane_Raytracer ERROR : Antiareas level error (1 - 8) !!\n"},
        {3, 7, false, "Tolvane_Raytracer ERROR : Antiareas level error (1 - 6,8,9,12,16) !!\n"},
        {3, 10, false, "Tolvane_Raytracer ERROR : Antiareas level error (1 - 6,8,9,12,16) !!\n"},
        {1, 8, true, ""},
        {2, 7, true, ""},
        {3, 16, true, ""},
        {3, 9, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.level));
        // The type comes first because the level is judged by it. Level 1 is valid for all three
        // types and gives a known value to fall back on; it is set before the capture begins, so
        // only the tested call can add to the compared text.
        SetAntiType(c.type);
        SetAntiLevel(1);
        ::testing::internal::CaptureStdout();
        SetAntiLevel(c.level);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(GetAntiType(), c.type);
        // A refused level leaves the former one in place: 3/7 still reads 1, while 3/16 reads 16.
        EXPECT_EQ(GetAntiLevel(), c.allowed ? c.level : 1);
    }
}

// A type change that would strand the level puts it back to 1, and one that does not leaves it
// alone. 16 is beyond the 1 to 8 of type 1 and becomes 1; 4 is good for types 1 and 3 and stays.
TEST_F(raytraceInterface, ChangingTheTypeKeepsTheLevelValid) {
    SetAntiType(3);
    SetAntiLevel(16);
    // The type first, then the level: the front-end's order reaches every valid pair.
    SetAntiType(1);
    EXPECT_EQ(GetAntiLevel(), 1);
    SetAntiLevel(4);
    EXPECT_EQ(GetAntiType(), 1);
    EXPECT_EQ(GetAntiLevel(), 4);
    SetAntiType(3);
    EXPECT_EQ(GetAntiLevel(), 4); // allowed for both
    // 7 is valid for type 2 but falls in a gap of type 3's list, so the change to type 3 returns
    // the level to 1.
    SetAntiType(2);
    SetAntiLevel(7);
    SetAntiType(3);
    EXPECT_EQ(GetAntiLevel(), 1);
}

TEST_F(raytraceInterface, AnAntiLevelSectionWithABadLevelFailsTheLoadOnly) {
    Scene scene;
    // Type 3 with level 7 is a pair the setters refuse too. The "#RAY-CAST" section stands behind
    // it to show whether reading continues after the error.
    scene.extraSections = "#ANTI-LEVEL 3 7\r\n#RAY-CAST 5 0.05\r\n";
    const std::string path = write("anti.qza", scene.text());
    FormatAll();
    ::testing::internal::CaptureStdout();
    const int32_t result = InitOne(path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Tolvane_Raytracer ERROR : Antiareas level error (1 - 6,8,9,12,16) !!\n");
    EXPECT_EQ(result, LUSTREL_ERR_ANTI_LEVEL);
    // The process goes on; the level is refused, the rest of the file is read.
    EXPECT_EQ(GetAntiType(), 1);
    EXPECT_EQ(GetAntiLevel(), 1);
    EXPECT_EQ(GetRayCast(), 5);
    EXPECT_EQ(GetViewCnt(), 1);

    scene.extraSections = "#ANTI-LEVEL 2 4\r\n";
    FormatAll();
    EXPECT_EQ(InitOne(write("anti2.qza", scene.text()).c_str()), 0);
    EXPECT_EQ(GetAntiType(), 2);
    EXPECT_EQ(GetAntiLevel(), 4);
}

// InitTwo fills the sample table for levels above 1. Type 1 with level 3 yields 9 entries, 3 x 3;
// level 1 neither builds a table nor clears an older one, so the count of 9 outlasts the return to
// level 1.
TEST_F(raytraceInterface, InitTwoBuildsTheTableOnlyWhenAsked) {
    Scene scene;
    const std::string path = write("t.qza", scene.text());
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    SetViewNo(0);
    InitTwo(); // type 1, level 1: the table is left alone
    EXPECT_EQ(GetNumAnti(), 1);
    EXPECT_EQ(GetAntiFact().pair[0].first, 0.0f);
    SetAntiType(1);
    SetAntiLevel(3);
    InitTwo();
    EXPECT_EQ(GetNumAnti(), 9);
    SetAntiLevel(1);
    InitTwo();
    EXPECT_EQ(GetNumAnti(), 9); // left as it was
}

// For a text file the call loads no pictures and returns 0, the state a good InitOne left. An
// empty texture table shows as a count of 0 together with a null pointer, so a caller has to look
// at the count before it uses GetPTF.
TEST_F(raytraceInterface, SetTextureFilesOnATextFileReturnsTheErrorWord) {
    Scene scene;
    const std::string path = write("t.qza", scene.text());
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    EXPECT_EQ(SetTextureFiles(path.c_str()), 0);
    EXPECT_EQ(GetNumTexture(), 0);
    EXPECT_EQ(GetPTF(), nullptr);
}

TEST_F(raytraceInterface, TracingBeforeInitTwoOrAfterFreeObjectsShowsTheBackground) {
    Scene scene;
    scene.background = {0.2f, 0.4f, 0.6f};
    scene.box({-1, -1, -1}, {1, 1, 1}, 1);
    const std::string path = write("t.qza", scene.text());
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    SetEye(0, -10, 0);
    // The eye stands at y = -10 and p is a point the ray passes through, not a direction: from -10
    // through -9 it runs along +y and meets the box at its face y = -1. The colour starts at -1, a
    // value no check accepts, so a call that wrote nothing would be noticed.
    float p[3] = {0, -9, 0}, c[3] = {-1, -1, -1};
    TraceStart(p, c);
    EXPECT_FLOAT_EQ(c[0], 0.2f);
    SetViewNo(0);
    InitTwo();
    TraceStart(p, c);
    EXPECT_NE(c[2], 0.6f); // the box
    // The objects and views go, but the background colour survives, which is why the last trace
    // still has 0.6 to return.
    FreeObjects();
    EXPECT_EQ(GetViewCnt(), 0);
    TraceStart(p, c);
    EXPECT_FLOAT_EQ(c[2], 0.6f);
}

// A view record that cannot be read leaves a file without the view a caller would render.
TEST_F(raytraceInterface, ADamagedViewRecordIsRefusedAsAFileWithoutViews) {
    Scene scene;
    scene.quad({-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, 1);
    const std::string good = scene.text();
    // The values begin behind the first line break, the two characters "\r\n", and end where the
    // "#BACKCOLOR" section starts. Only offsets within that span are collected.
    const size_t viewLine = good.find("\r\n") + 2;
    const size_t viewEnd = good.find("#BACKCOLOR");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"three numbers", "#VIEW \"v\"\r\n0 0 0\r\n"},
        {"no values", "#VIEW \"v\"\r\n"},
    };
    // Each of the 14 values of the fixture's view replaced by a word that is no number.
    std::vector<size_t> starts;
    // Collects the offset where each value starts by hopping from the end of one word to the start
    // of the next. After the last value the search lands on the '#' at viewEnd and the loop ends.
    for (size_t at = viewLine; at < viewEnd;) {
        at = good.find_first_not_of(" \r\n", at);
        if (at >= viewEnd)
            break;
        starts.push_back(at);
        at = good.find_first_of(" \r\n", at);
    }
    // Nine numbers for the eye, direction and up vectors, then near, far, field of view, width and
    // height: 9 + 5 = 14.
    ASSERT_EQ(starts.size(), 14u);
    for (size_t field = 0; field < starts.size(); ++field) {
        // Each round works on a fresh copy. "x" may be shorter than the number it replaces, so in
        // a text already changed the later offsets would no longer fit.
        std::string text = good;
        text.replace(starts[field], text.find_first_of(" \r\n", starts[field]) - starts[field],
                     "x");
        cases.emplace_back("field " + std::to_string(field), text);
    }
    // Binary: a header announcing a view whose record is missing or cut short.
    std::vector<uint8_t> binary = scene.binary({});
    // The file header is 16 bytes long, so this one announces a view and then ends. The cut at 60
    // keeps 44 bytes of what follows the header, too few for the whole view.
    const std::string header(binary.begin(), binary.begin() + 16);
    cases.emplace_back("binary, no view record", header);
    cases.emplace_back("binary, view cut short", std::string(binary.begin(), binary.begin() + 60));
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        // The label decides the reader: one that begins with "binary" is written as .qzb, the rest
        // as .qza. A new case has to follow that naming.
        const bool isBinary = what.rfind("binary", 0) == 0;
        const std::string path = write(isBinary ? "d.qzb" : "d.qza", content);
        FreeObjects();
        FormatAll();
        EXPECT_EQ(InitOne(path.c_str()), LUSTREL_ERR_FILE);
        EXPECT_EQ(GetErrorWord(), LUSTREL_ERR_FILE);
        EXPECT_EQ(GetViewCnt(), 0);
        EXPECT_EQ(GetPVP(), nullptr);
    }
    // The undamaged text still loads, so the refusals above are due to the damage and not to the
    // scene.
    FreeObjects();
    FormatAll();
    EXPECT_EQ(InitOne(write("g.qza", good).c_str()), 0);
    EXPECT_EQ(GetViewCnt(), 1);
}

// The error word of every step, read after InitTwo; FormatAll clears it.
TEST_F(raytraceInterface, GetErrorWordKeepsWhatTheStepsLeft) {
    Scene scene;
    scene.backImage = dir.file("missing.bmp");
    const std::string path = write("t.qza", scene.text());
    FormatAll();
    // Loading succeeds although the picture is missing, since InitOne does not open it. The
    // failure shows up at InitTwo, and a host has to ask GetErrorWord for it.
    ASSERT_EQ(InitOne(path.c_str()), 0);
    EXPECT_EQ(GetErrorWord(), 0);
    SetViewNo(0);
    InitTwo(); // the background picture cannot be opened
    EXPECT_EQ(GetErrorWord(), LUSTREL_ERR_BITMAP);
    FormatAll();
    EXPECT_EQ(GetErrorWord(), 0);
    EXPECT_EQ(InitOne(dir.file("missing.qza").c_str()), LUSTREL_ERR_FILE);
    EXPECT_EQ(GetErrorWord(), LUSTREL_ERR_FILE);
}

// InitTwo's bounds on the recursion depth and the grid's cell count: refused past them with no
// grid (the box is not hit), accepted at them; the setters keep every value as given.
TEST_F(raytraceInterface, InitTwoRefusesADepthOrAGridPastItsLimits) {
    Scene scene;
    scene.background = {0, 0, 1};
    scene.box({-1, -1, -1}, {1, 1, 1}, 1);
    const std::string path = write("t.qza", scene.text());
    struct Case {
        int32_t depth, x, y, z, error;
    };
    // The cases sit on both sides of two bounds. Depth 64 passes and 65 does not. For the grid the
    // bound is 16777216 cells: 256 x 256 x 256 is exactly that, 257 x 256 x 256 = 16842752 is
    // over, and 1024 x 1024 x 17 = 17825792 is too. With 5000 held to 1024, 5000 x 5000 x 1 counts
    // as 1048576 cells and passes.
    const Case cases[] = {
        {64, 10, 10, 10, 0},
        {65, 10, 10, 10, LUSTREL_ERR_LIMIT},
        {1000000, 10, 10, 10, LUSTREL_ERR_LIMIT},
        {3, 256, 256, 256, 0},
        {3, 257, 256, 256, LUSTREL_ERR_LIMIT},
        {3, 1024, 1024, 1024, LUSTREL_ERR_LIMIT},
        {3, 1024, 1024, 17, LUSTREL_ERR_LIMIT},
        {3, 5000, 5000, 1, 0}, // each axis taken as at most 1024
        {3, 5000, 5000, 17, LUSTREL_ERR_LIMIT},
        {3, -5, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.x << " " << c.y << " " << c.z);
        FreeObjects();
        FormatAll();
        ASSERT_EQ(InitOne(path.c_str()), 0);
        SetViewNo(0);
        SetEye(0, -10, 0);
        SetRayCast(c.depth);
        SetDivVoxel(c.x, c.y, c.z);
        InitTwo();
        EXPECT_EQ(GetErrorWord(), c.error);
        EXPECT_EQ(GetRayCast(), c.depth);
        const Vec d = GetDivVoxel();
        EXPECT_EQ(d.x, c.x);
        EXPECT_EQ(d.z, c.z);
        float p[3] = {0, -9, 0}, colour[3] = {-1, -1, -1};
        TraceStart(p, colour);
        // The background's blue is exactly 1, so the blue channel tells a miss from a hit on the
        // box.
        if (c.error != 0)
            EXPECT_FLOAT_EQ(colour[2], 1.0f); // nothing to hit: the background
        else
            EXPECT_NE(colour[2], 1.0f); // the box
    }
}

// A picture whose pixels and BMP would not fit the machine (the size set, or the view's own when
// none is set) is refused by InitTwo like a depth past the bound: no grid, the error word -8.
TEST_F(raytraceInterface, InitTwoRefusesAPictureLargerThanTheMachineHolds) {
    Scene scene;
    scene.background = {0, 0, 1};
    scene.box({-1, -1, -1}, {1, 1, 1}, 1);
    // 2^30 a side. Two such sides make 2^60 pixels, and 16 by 2^30 still makes 2^34, more than a
    // 32 bit product can hold, so one long side alone is enough to be refused.
    const int32_t huge = int32_t(1) << 30;
    const std::string small = write("small.qza", scene.text());
    scene.views[0].width = huge;
    scene.views[0].height = huge;
    const std::string damaged = write("damaged.qza", scene.text());
    struct Case {
        const char* what;
        const std::string* path;
        int32_t width, height, error;
    };
    const Case cases[] = {
        {"set size", &small, huge, huge, LUSTREL_ERR_LIMIT},
        {"one side", &small, 16, huge, LUSTREL_ERR_LIMIT},
        {"the view's own size", &damaged, 0, 0, LUSTREL_ERR_LIMIT},
        {"a set size over the view's", &damaged, 64, 48, 0},
        {"a small picture", &small, 64, 48, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeObjects();
        FormatAll();
        ASSERT_EQ(InitOne(c.path->c_str()), 0);
        SetViewNo(0);
        SetEye(0, -10, 0);
        // A size of 0 by 0 counts as none set and lets the view's own size apply, which is how the
        // "damaged" file is refused. With 64 by 48 set, the same file is accepted.
        SetImgSize(c.width, c.height);
        InitTwo();
        EXPECT_EQ(GetErrorWord(), c.error);
        float p[3] = {0, -9, 0}, colour[3] = {-1, -1, -1};
        TraceStart(p, colour);
        if (c.error != 0)
            EXPECT_FLOAT_EQ(colour[2], 1.0f); // nothing to hit: the background
        else
            EXPECT_NE(colour[2], 1.0f);
    }
}

// A "#RAY-CAST" depth past the bound is read as it stands and refused by InitTwo.
TEST_F(raytraceInterface, AFileDepthPastTheBoundIsKeptAndRefusedAtInitTwo) {
    Scene scene;
    scene.extraSections = "#RAY-CAST 100000 0.1\r\n";
    const std::string path = write("t.qza", scene.text());
    FormatAll();
    // The load reports no error for this depth. A host that checks just InitOne's result would
    // miss the refusal, which appears in the error word after InitTwo.
    ASSERT_EQ(InitOne(path.c_str()), 0);
    EXPECT_EQ(GetRayCast(), 100000);
    SetViewNo(0);
    InitTwo();
    EXPECT_EQ(GetErrorWord(), LUSTREL_ERR_LIMIT);
}

// A host that takes the user's locale (a Qt program does) with a decimal comma: render files are
// still written and read with a point.
TEST_F(raytraceInterface, NumbersAreReadAndWrittenWithAPointUnderACommaLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the locale is in force
    Scene scene;
    scene.views[0].near = 0.5f;
    scene.views[0].fovy = 37.25f;
    scene.background = {0.25f, 0.5f, 0.75f};
    const std::string text = scene.text();
    FormatAll();
    const int32_t read = InitOne(write("t.qza", text).c_str());
    // The locale belongs to the whole process, so it goes back to "C" before the first ASSERT that
    // could leave the test. The result of the load is held in a variable until then; both the
    // writing and the reading took place under the comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(text.find("0.5 100 37.25"), std::string::npos) << text;
    EXPECT_EQ(text.find(','), std::string::npos);
    ASSERT_EQ(read, 0);
    EXPECT_FLOAT_EQ(GetPVP()[0].near, 0.5f);
    EXPECT_FLOAT_EQ(GetPVP()[0].fovy, 37.25f);
    const Vec bg = GetBg();
    EXPECT_EQ(bg.y, 127); // 0.5 x 255, rounded down
}

// Numbers that make the shading divide 0 by 0 (no attenuation, a black light) give a colour the
// caller can limit, never a NaN.
TEST_F(raytraceInterface, TraceStartGivesNoNaNForDegenerateLightNumbers) {
    Scene scene;
    scene.box({-1, -1, -1}, {1, 1, 1}, 1);
    // The light sits between the eye and the box, so the face the ray hits is turned toward it and
    // its black colour enters the shading. The three zeros of "#GAIN" replace the attenuation.
    lustrelscene::Light black;
    black.colour = {0, 0, 0};
    black.a = {0, -5, 0};
    scene.lights = {black};
    scene.extraSections = "#GAIN 0 0 0\r\n";
    const std::string path = write("t.qza", scene.text());
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    SetViewNo(0);
    SetEye(0, -10, 0);
    InitTwo();
    // Without this check a refused scene would pass, because a plain background colour is no NaN
    // either.
    ASSERT_EQ(GetErrorWord(), 0);
    float p[3] = {0, -9, 0}, c[3] = {-1, -1, -1};
    TraceStart(p, c);
    for (float v : c)
        EXPECT_FALSE(std::isnan(v));
}
