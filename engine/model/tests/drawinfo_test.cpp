// The drawing settings: clip distances, the automatic grid interval, the scene-file record in both
// forms and across versions, the VRML nodes, the render-file sections with the copy of the
// background picture, and the view state each parts keeps while another is current.
#include "model/drawinfo.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/mathutil.h"
#include "base/renderstream.h"
#include "base/vrmlstream.h"
#include "bmpfixture.h"
#include "geometry/shapedef.h"
#include "lefields.h"
#include "model/engine.h"
#include "model/light.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/tests/enginetest_support.h"
#include "qvtest.h"
#include "view/viewtable.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qvtest::le32;
using qvtest::leFloat;

// Thirty degrees in radians, and half of it. The near clip is the far distance divided by the
// field of view times kNearScale, so at 30 degrees the factor is exactly 0.5 and at 60 degrees it
// is 0.25.
constexpr float kThirtyDegrees = 0.5235988f;
constexpr float kNearScale = 0.26179938775f;

// drawInfo() hands out one object shared by the whole process, so the settings go back to their
// defaults before and after each test. Tests change its fields directly and read the effect
// through the same reference.
class DrawInfoTest : public ::testing::Test {
protected:
    void SetUp() override { drawInfo().setDefaults(); }
    void TearDown() override {
        drawInfo().setDefaults();
        // This switch lives outside drawInfo(), so setDefaults() is not relied on to clear it.
        // Without this line the indented output switched on by the VRML test would carry over into
        // later tests.
        setVrmlIndentSwitch(0);
    }

    qvtest::TempDir dir;
    // Records the engine's message boxes during a test. Tests that expect a failure count exactly
    // one box, the others expect none.
    enginetest::BoxRecorder boxes;
};

// A small 24-bit bitmap of w x h grey pixels.
void writeBmp(const std::string& path, int32_t w, int32_t h) {
    qvtest::writeBmp24(path, w, h, [](int32_t, int32_t) { return qvtest::Rgb{0x80, 0x80, 0x80}; });
}

// Builds the string from the iterator range, so zero bytes inside binary records survive and whole
// files can be compared with ==.
std::string bytesAsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Appends the head of a section in a binary render file: '#', the name's length as a le32 word,
// then the name without a terminating zero. For "FOG" that is '#', 3 and three letters.
void putSection(std::string& s, const std::string& name) {
    s += '#';
    s += le32(int32_t(name.size()));
    s += name;
}

// Settings unlike every default, for the round trips.
void setDistinctValues(Qvc_DrawInfo& info) {
    // The floats are all exact in binary, so the round trips can compare with EXPECT_EQ. Two
    // values are picked to tell the forms apart: gridMode 15 has a bit above the low three, and
    // baseSize 33 differs from five grid intervals, which would be 60.
    info.baseSizeMode = 1;
    info.shadingMode = 0;
    info.textureMode = 0;
    info.unitLength = 7.0f;
    info.unitFactor = 0.25f;
    info.clippingMode = 1;
    info.eyeHeight = 1.75f;
    info.collision = 0;
    info.walkMode = -1;
    info.perspectiveBackColor = 0x00102030;
    info.backZoomX = 1.5f;
    info.backZoomY = 2.5f;
    info.gridInterval = 12.0f;
    info.gridMode = 15;
    info.angleStep = 7.5f;
    info.fogMode = 3;
    info.fogDensity = 0.125f;
    info.fogP1 = 4.0f;
    info.fogP2 = 9.0f;
    info.baseSize = 33.0f;
    info.viewNear[3] = 0.5f;
    info.viewFar[3] = 99.0f;
}

// Checks the values of setDistinctValues() after a load. The grid mode is a parameter because the
// two file forms keep a different number of its bits; baseSizeMode is left to the caller for the
// same reason.
void expectDistinctValues(const Qvc_DrawInfo& info, int32_t gridMode) {
    EXPECT_EQ(info.shadingMode, 0);
    EXPECT_EQ(info.textureMode, 0);
    EXPECT_EQ(info.unitLength, 7.0f);
    EXPECT_EQ(info.unitFactor, 0.25f);
    EXPECT_EQ(info.clippingMode, 1);
    EXPECT_EQ(info.eyeHeight, 1.75f);
    EXPECT_EQ(info.collision, 0);
    EXPECT_EQ(info.walkMode, -1);
    EXPECT_EQ(info.perspectiveBackColor, 0x00102030u);
    EXPECT_EQ(info.backZoomX, 1.5f);
    EXPECT_EQ(info.backZoomY, 2.5f);
    EXPECT_EQ(info.gridInterval, 12.0f);
    EXPECT_EQ(info.gridMode, gridMode);
    EXPECT_EQ(info.angleStep, 7.5f);
    EXPECT_EQ(info.fogMode, 3);
    EXPECT_EQ(info.fogDensity, 0.125f);
    EXPECT_EQ(info.fogP1, 4.0f);
    EXPECT_EQ(info.fogP2, 9.0f);
    EXPECT_EQ(info.baseSize, 33.0f);
    EXPECT_EQ(info.viewNear[3], 0.5f);
    EXPECT_EQ(info.viewFar[3], 99.0f);
}

// Writes the current settings as one record: framed with version 10 through saveFile(), or plain
// with version 8 through saveFilePlain(). The stream is local, so it is gone before the caller
// reads or patches the file.
void saveRecord(const std::string& path, bool framed) {
    Qvc_BlockStream out(path.c_str(), "wb", 10);
    out.setVersion(framed ? 10 : 8);
    EXPECT_EQ(framed ? drawInfo().saveFile(out) : drawInfo().saveFilePlain(out), 0);
}

// Reads a record into the shared settings. The version decides which layout loadFile() expects, so
// a plain file can also be read as an older one by passing 3 or 5. Nothing is reset here: callers
// that need to see what the file supplied must call setDefaults() or preset fields first.
int32_t loadRecord(const std::string& path, int32_t version) {
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(version);
    return drawInfo().loadFile(in);
}

// Runs the text render output and returns the file's content, with the call's return value in
// *result. The folder may be null when no background picture is shown.
std::string renderText(const qvtest::TempDir& dir, const char* imageFolder, int32_t* result) {
    const std::string path = dir.file("scene.qza");
    {
        // The inner block ends the stream's life before readText() opens the same file; reading
        // inside it could miss buffered text.
        Qvc_RenderTextStream out(path.c_str());
        *result = drawInfo().raytraceFileOut(out, imageFolder);
    }
    return qvtest::readText(path);
}

// With a null buffer and size 0, getcwd allocates the string itself, so it has to be freed here. A
// failure gives an empty string.
std::string currentFolder() {
    char* cwd = getcwd(nullptr, 0);
    std::string s = cwd ? cwd : "";
    std::free(cwd);
    return s;
}

} // namespace

// ---- Automatic grid interval ----------------------------------------------------------------

TEST(GridInterval, StepsOfTheSeriesAboutAHundredthOfTheExtent) {
    // Each expected interval is 1, 2.5 or 5 times a power of ten, and between 28 and 32 of them
    // fit into the extent: 150 / 5 = 30, 70 / 2.5 = 28, 8000 / 250 = 32.
    struct Case {
        float extent, interval;
    };
    const Case cases[] = {{150, 5},    {70, 2.5f},     {15, 0.5f}, {1500, 50},     {3000, 100},
                          {8000, 250}, {0.7f, 0.025f}, {30, 1},    {0.15f, 0.005f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(calcGridInterval(c.extent), c.interval) << c.extent;
    // An extent that gives no usable size yields exactly 0, including NaN and infinity.
    for (float bad : {0.0f, -5.0f, NAN, INFINITY})
        EXPECT_EQ(calcGridInterval(bad), 0.0f) << bad;
}

// ---- Clip distances -------------------------------------------------------------------------

TEST_F(DrawInfoTest, FixedClipDistancesOnlyWhenAskedForAndInFixedMode) {
    // The fixed distances need both the first argument and clippingMode to be 1. With either one
    // at 0 the far clip is computed from the box of the current parts, which is empty here, so it
    // equals the eye's distance from the origin.
    Qvc_DrawInfo& info = drawInfo();
    info.gridMode = 0;
    const Qvc_View camera; // 6 units from the origin
    info.clippingMode = 1;
    EXPECT_EQ(info.calcNearClip(1, &camera), 0.085f);
    EXPECT_EQ(info.calcFarClip(1, &camera), 42.5f);
    EXPECT_FLOAT_EQ(info.calcFarClip(0, &camera), 6.0f);
    info.clippingMode = 0;
    EXPECT_FLOAT_EQ(info.calcFarClip(1, &camera), 6.0f);
}

// A box shrunk to the origin leaves just the eye distance of 6 as far clip. Doubling the field of
// view halves the near clip: 6 / 1.0472 * 0.2618 = 1.5.
TEST_F(DrawInfoTest, AnEmptyPartsSeenFromSixUnits) {
    Qvc_DrawInfo& info = drawInfo();
    info.gridMode = 0;
    Qvc_View camera;
    ASSERT_FLOAT_EQ(vectorLength(camera.eye), 6.0f);
    const ClipDistances clip = info.clipDistancesForBox(camera, Vector3{0, 0, 0}, Vector3{0, 0, 0});
    EXPECT_FLOAT_EQ(clip.farDistance, 6.0f);
    EXPECT_FLOAT_EQ(clip.nearDistance, 6.0f / kThirtyDegrees * kNearScale); // 3 at 30 degrees
    // Changed after the first result was taken, so the last check differs from it in the angle
    // alone.
    camera.fieldOfView = 2.0f * kThirtyDegrees;
    EXPECT_FLOAT_EQ(info.calcNearClip(0, &camera), 1.5f);
}

TEST_F(DrawInfoTest, AnEyeInsideTheBoxTakesTheFixedNearClipOrAHundredthOfTheDepth) {
    Qvc_DrawInfo& info = drawInfo();
    info.gridMode = 0;
    Qvc_View camera;
    camera.eye = {0, 0, 0};
    // Box radius 1.73: a hundredth of it is below the fixed near clip of 0.085.
    ClipDistances clip = info.clipDistancesForBox(camera, {-1, -1, -1}, {1, 1, 1});
    EXPECT_FLOAT_EQ(clip.nearDistance, 0.085f * 0.5f);
    EXPECT_FLOAT_EQ(clip.farDistance, std::sqrt(3.0f));
    // Radius 34.6: its hundredth wins.
    clip = info.clipDistancesForBox(camera, {-20, -20, -20}, {20, 20, 20});
    EXPECT_FLOAT_EQ(clip.nearDistance, 20.0f * std::sqrt(3.0f) * 0.01f * 0.5f);
}

// The given box is a single point at the eye, so any depth comes from the grid. With distance 4, g
// is about 1.072; the 200 x 100 window halves the second extent, and the far clip is the distance
// to the corner, about 1.80.
TEST_F(DrawInfoTest, GridLinesWidenTheBoxAroundTheCentre) {
    Qvc_DrawInfo& info = drawInfo();
    info.gridMode = GRID_SHOW;
    info.windowWidth[3] = 200;
    info.windowHeight[3] = 100;
    Qvc_View camera;
    camera.eye = {0, 0, 0};
    camera.distance = 4.0f;
    const float g = std::tan(kThirtyDegrees / 2) * 4.0f;
    const ClipDistances clip = info.clipDistancesForBox(camera, {0, 0, 0}, {0, 0, 0});
    // The box runs ±1.5 g across and ±1.5 g / 2 deep, flat at z = 0.
    EXPECT_NEAR(clip.farDistance, std::hypot(1.5f * g, 0.75f * g), 1e-5);
    // All grid bits but GRID_SHOW: snapping, automatic interval and guide must not widen the box
    // on their own.
    info.gridMode = GRID_SNAP | GRID_AUTO_INTERVAL | GRID_GUIDE;
    EXPECT_FLOAT_EQ(info.clipDistancesForBox(camera, {0, 0, 0}, {0, 0, 0}).farDistance,
                    42.5f); // nothing to see: the fixed far clip stands in
}

// Eye, box and centre coincide, so every measured length is zero. The result must still be a
// usable pair, with the near clip above zero and the far clip beyond it.
TEST_F(DrawInfoTest, ACameraAtTheCentreOfAnEmptyBoxStillGetsADepth) {
    Qvc_DrawInfo& info = drawInfo();
    info.gridMode = 0;
    Qvc_View camera;
    camera.eye = {0, 0, 0};
    const ClipDistances clip = info.clipDistancesForBox(camera, {0, 0, 0}, {0, 0, 0});
    EXPECT_GT(clip.nearDistance, 0.0f);
    EXPECT_GT(clip.farDistance, clip.nearDistance);
}

// ---- Scene file -------------------------------------------------------------------------------

TEST_F(DrawInfoTest, BothFormsReadBackWhatTheyWrote) {
    // Runs the same round trip for both forms, each under its own file name.
    for (const bool framed : {true, false}) {
        Qvc_DrawInfo& info = drawInfo();
        info.setDefaults();
        setDistinctValues(info);
        const std::string path = dir.file(framed ? "framed.bin" : "plain.bin");
        saveRecord(path, framed);
        if (framed)
            EXPECT_EQ(bytesAsText(qvtest::readFile(path)).substr(0, 6), "%KEY10");
        else // 25 words: 23 fields, the background record two of them without a name
            EXPECT_EQ(qvtest::readFile(path).size(), 25u * 4u);
        // Needed before loading: the object still holds the distinct values just saved, and a load
        // that read nothing would otherwise pass.
        info.setDefaults();
        EXPECT_EQ(loadRecord(path, framed ? 10 : 8), 0) << framed;
        // The old format keeps no base size mode and only the low three grid bits.
        expectDistinctValues(info, framed ? 15 : 7);
        // The plain form leaves the field alone, so the 0 seen here is the default set before the
        // load.
        EXPECT_EQ(info.baseSizeMode, framed ? 1 : 0);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// One plain file is read three ways by changing only the version passed to loadRecord(). The bytes
// on disk stay the same, so differences come from what each version takes from them.
TEST_F(DrawInfoTest, OlderVersionsKeepWhatTheyDoNotStore) {
    Qvc_DrawInfo& info = drawInfo();
    setDistinctValues(info);
    const std::string path = dir.file("plain.bin");
    saveRecord(path, false);

    // Version 3: no base size (five grid intervals instead), no clip distances.
    info.setDefaults();
    // These differ both from the file's 0.5 and 99 and from the defaults 0.085 and 42.5, so the
    // checks can tell a kept value from a loaded or a reset one.
    info.viewNear[3] = 0.25f;
    info.viewFar[3] = 50.0f;
    EXPECT_EQ(loadRecord(path, 3), 0);
    EXPECT_EQ(info.baseSize, 5.0f * 12.0f);
    EXPECT_EQ(info.viewNear[3], 0.25f);
    EXPECT_EQ(info.viewFar[3], 50.0f);

    // Versions 4 to 7: the base size, still no clip distances.
    info.setDefaults();
    // Here the stored 33 is taken instead of the 60 worked out for version 3, while the clip
    // distances keep the defaults set just before.
    EXPECT_EQ(loadRecord(path, 5), 0);
    EXPECT_EQ(info.baseSize, 33.0f);
    EXPECT_EQ(info.viewNear[3], 0.085f);
    EXPECT_EQ(info.viewFar[3], 42.5f);
}

TEST_F(DrawInfoTest, ClipDistancesThatCannotBeOnesAreNotTaken) {
    Qvc_DrawInfo& info = drawInfo();
    info.viewNear[3] = 0.0f; // as a damaged file could hold them
    info.viewFar[3] = -3.0f;
    const std::string path = dir.file("plain.bin");
    saveRecord(path, false);
    info.setDefaults();
    // Rejecting the two distances is not a failure: the load still returns 0 and the fields keep
    // what they held before it.
    EXPECT_EQ(loadRecord(path, 8), 0);
    EXPECT_EQ(info.viewNear[3], 0.085f);
    EXPECT_EQ(info.viewFar[3], 42.5f);
}

// The record stores the switch and the picture's path, and loading opens the picture again from
// that path. That is why the same scene file gives a background in the first half and none once
// the bitmap is removed.
TEST_F(DrawInfoTest, TheBackgroundPictureComesBackWithTheScene) {
    const std::string picture = dir.file("sky.bmp");
    writeBmp(picture, 4, 2);
    Qvc_DrawInfo& info = drawInfo();
    ASSERT_EQ(info.backImage.loadImage(picture.c_str()), 0);
    info.backImageSwitch = 1;
    const std::string path = dir.file("framed.bin");
    saveRecord(path, true);

    info.setDefaults();
    ASSERT_EQ(loadRecord(path, 10), 0);
    EXPECT_EQ(info.backImageSwitch, 1);
    EXPECT_EQ(std::string(info.backImage.fileName()), picture);
    EXPECT_EQ(info.backImage.width(0), 4);

    // A picture that is gone switches the background off; the other settings still load.
    std::filesystem::remove(picture);
    info.setDefaults();
    // The file holds the default interval of 50. Presetting 1 makes it visible that the settings
    // after the background record were still read.
    info.gridInterval = 1.0f;
    ASSERT_EQ(loadRecord(path, 10), 0);
    EXPECT_EQ(info.backImageSwitch, 0);
    EXPECT_EQ(info.gridInterval, 50.0f);
}

// A name length that cannot be right leaves no way to find the next field, so loading must stop
// there, switch the background off and keep the later settings untouched.
TEST_F(DrawInfoTest, ADamagedBackgroundRecordEndsTheReading) {
    Qvc_DrawInfo& info = drawInfo();
    info.backImageSwitch = 1;
    const std::string path = dir.file("plain.bin");
    saveRecord(path, false);
    std::vector<uint8_t> bytes = qvtest::readFile(path);
    // Field 11 starts after ten words: a name length of 70000.
    bytes[40] = 0x70;
    bytes[41] = 0x11;
    bytes[42] = 0x01;
    qvtest::writeFile(path, bytes);

    info.setDefaults();
    // Unlike the 50 in the file, so it would change if reading went on past the damaged record.
    // The switch is preset to 1 for the same purpose: the load itself has to clear it.
    info.gridInterval = 3.0f;
    info.backImageSwitch = 1;
    EXPECT_EQ(loadRecord(path, 8), -12);
    EXPECT_EQ(info.backImageSwitch, 0);
    EXPECT_EQ(info.gridInterval, 3.0f); // nothing read from the wrong place
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(DrawInfoTest, AShortFileIsReportedOnce) {
    const std::string path = dir.file("short.bin");
    // Ten zero bytes are two whole words and half of a third. The first two fields become 0,
    // unitLength keeps its default of 2, and the many missing fields together raise a single box.
    qvtest::writeFile(path, std::vector<uint8_t>(10, 0));
    Qvc_DrawInfo& info = drawInfo();
    EXPECT_EQ(loadRecord(path, 8), -12);
    EXPECT_EQ(info.shadingMode, 0); // the first two words were there
    EXPECT_EQ(info.textureMode, 0);
    EXPECT_EQ(info.unitLength, 2.0f);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// ---- VRML -----------------------------------------------------------------------------------

TEST_F(DrawInfoTest, VrmlEnvironmentNodes) {
    // The first pass pins the complete default output without indentation; the second switches on
    // fog, a picture and indentation and looks just for the parts that change.
    const std::string path = dir.file("world.wrl");
    Qvc_DrawInfo& info = drawInfo();
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        info.vrmlFileOut(out);
    }
    EXPECT_EQ(qvtest::readText(path), "Background {\n"
                                      "skyAngle 1.5\n"
                                      "skyColor [0.5 0.5 1, 0.5 0.5 1]\n"
                                      "}\n"
                                      "NavigationInfo {\n"
                                      "avatarSize [1000 1500 450] headlight FALSE\n"
                                      "}\n"
                                      "NavigationInfo { type \"FLY\" headlight FALSE }\n"
                                      "NavigationInfo { type \"EXAMINE\" headlight FALSE }\n"
                                      "WorldInfo { title \"VRML2.0 World (Tolvane V2.0)\" }\n");

    info.fogMode = 1;
    info.backImageSwitch = 1;
    // Only the name is set and no picture is loaded, which is enough because the VRML text refers
    // to the picture by name.
    info.backImage.setFileName("/pictures/sky.bmp");
    setVrmlIndentSwitch(1);
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        // The indent text takes effect together with the switch set above: each field inside a
        // node then starts with one blank, while the node lines and closing braces stay at the
        // margin.
        out.setIndentText(" ");
        info.vrmlFileOut(out);
    }
    const std::string text = qvtest::readText(path);
    // The picture is named like a texture: its last component (no texture folder given).
    EXPECT_NE(text.find("skyColor [0.5 0.5 1, 0.5 0.5 1]\n backUrl [\"sky.bmp\"]\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nFog {\n color 0.501961 0.501961 1\n}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("}\nNavigationInfo {\n avatarSize"), std::string::npos) << text;
}

// ---- Render files ---------------------------------------------------------------------------

TEST_F(DrawInfoTest, TheTextRenderFileWithoutPictureOrFog) {
    // Starts at a value other than the expected one, so the 0 checked below must have been written
    // by the call. The colour 0.501961 is 128 / 255.
    int32_t result = -99;
    EXPECT_EQ(renderText(dir, dir.file("scene").c_str(), &result),
              "#BACKCOLOR\r\n0.501961 0.501961 1\r\n");
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("scene"))); // no picture, no folder
}

// A relative folder is resolved against the current one, and the file names the copy by its
// absolute path. Neither "out" nor "scene" exists beforehand, so both levels have to be created.
TEST_F(DrawInfoTest, ThePictureIsCopiedIntoAnAbsoluteFolderWithoutChangingTheCurrentOne) {
    const std::string picture = dir.file("sky.bmp");
    writeBmp(picture, 2, 2);
    Qvc_DrawInfo& info = drawInfo();
    info.backImageSwitch = 1;
    info.backImage.setFileName(picture.c_str());

    const std::string before = currentFolder();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // Asked from the system after the change instead of taken from dir.path(), since getcwd gives
    // the path with symbolic links resolved and the expected text must match it exactly.
    const std::string inside = currentFolder();
    int32_t result = -99;
    const std::string text = renderText(dir, "out/scene", &result);
    // An EXPECT, not an ASSERT, so that a failure still reaches the chdir back to the old folder.
    // Otherwise the rest of the process would run inside a temporary folder.
    EXPECT_EQ(currentFolder(), inside);
    ASSERT_EQ(chdir(before.c_str()), 0);
    const std::string folder = inside + "/out/scene";

    EXPECT_EQ(result, 0);
    EXPECT_EQ(text,
              "#BACKCOLOR\r\n0.501961 0.501961 1\r\n#BACKIMAGE\r\n\"" + folder + "/sky.bmp\" \r\n");
    EXPECT_EQ(qvtest::readFile(folder + "/sky.bmp"), qvtest::readFile(picture));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Source and target are the same file here. Opening the target for writing first would empty the
// source, so the original bytes are kept aside for comparison.
TEST_F(DrawInfoTest, APictureAlreadyInTheImageFolderIsNotCopiedOverItself) {
    const std::string folder = dir.file("scene");
    std::filesystem::create_directories(folder);
    const std::string picture = folder + "/sky.bmp";
    writeBmp(picture, 3, 3);
    const std::vector<uint8_t> original = qvtest::readFile(picture);
    Qvc_DrawInfo& info = drawInfo();
    info.backImageSwitch = 1;
    info.backImage.setFileName(picture.c_str());
    int32_t result = -99;
    // The trailing slash makes the folder's spelling differ from the one in the picture's path;
    // the two must still be recognised as the same file.
    renderText(dir, (folder + "/").c_str(), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qvtest::readFile(picture), original);
    // A second copy replaces an older one of the same name.
    const std::string other = dir.file("other");
    std::filesystem::create_directories(other);
    qvtest::writeText(other + "/sky.bmp", "old");
    renderText(dir, other.c_str(), &result);
    EXPECT_EQ(qvtest::readFile(other + "/sky.bmp"), original);
    for (const auto& entry : std::filesystem::directory_iterator(other))
        EXPECT_EQ(entry.path().filename(), "sky.bmp"); // no temporary file left
}

// A plain file occupies the folder's path, so creating the folder fails. The colour section was
// already written and stays; the picture section must not be begun, and the fog switched on below
// is not reached either.
TEST_F(DrawInfoTest, AFolderThatCannotBeMadeFailsWithoutAHalfSection) {
    const std::string picture = dir.file("sky.bmp");
    writeBmp(picture, 2, 2);
    const std::string blocker = dir.file("blocker");
    qvtest::writeText(blocker, "a file where the folder should go");
    Qvc_DrawInfo& info = drawInfo();
    info.backImageSwitch = 1;
    info.backImage.setFileName(picture.c_str());
    info.fogMode = 1;
    int32_t result = 0;
    const std::string text = renderText(dir, blocker.c_str(), &result);
    EXPECT_EQ(result, -13);
    EXPECT_EQ(engineLastError(), -13);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(text, "#BACKCOLOR\r\n0.501961 0.501961 1\r\n");
    EXPECT_EQ(text.find("#BACKIMAGE"), std::string::npos);
}

TEST_F(DrawInfoTest, FogDensityOfTheRenderFiles) {
    Qvc_DrawInfo& info = drawInfo();
    info.clippingMode = 1;
    info.viewFar[3] = 10.0f;
    info.fogDensity = 0.5f;
    info.fogP1 = 3.0f;
    info.fogP2 = 4.0f;
    struct Case {
        int32_t mode;
        float density;
        const char* line;
    };
    const Case cases[] = {{1, 0.5f, "1 0.5 3 4"}, {2, 0.15f, "2 0.15 3 4"}, {3, 0.1f, "3 0.1 3 4"}};
    for (const Case& c : cases) {
        info.fogMode = c.mode;
        EXPECT_FLOAT_EQ(info.renderFogDensity(), c.density) << c.mode;
        int32_t result = -99;
        const std::string text = renderText(dir, nullptr, &result);
        EXPECT_EQ(result, 0);
        EXPECT_NE(text.find(std::string("\r\n#FOG\r\n") + c.line + "\r\n"), std::string::npos)
            << text;
    }
}

TEST_F(DrawInfoTest, TheBinaryRenderRecords) {
    Qvc_DrawInfo& info = drawInfo();
    // The lowest byte is red: 0x33 becomes 0.2, green is 0 and blue 0xFF becomes 1.
    info.perspectiveBackColor = 0x00FF0033;
    const std::string path = dir.file("scene.qzb");
    // Each call writes the file anew and ends the stream before returning, so the bytes can be
    // read straight after. The second call repeats the colour section, which is why expected is
    // extended and not restarted.
    auto write = [&] {
        Qvc_RenderBinaryStream out(path.c_str());
        EXPECT_EQ(info.binaryFileOut(out), 0);
    };
    write();
    std::string expected;
    putSection(expected, "BACKCOLOR");
    expected += leFloat(0x33 / 255.0f);
    expected += leFloat(0.0f);
    expected += leFloat(1.0f);
    EXPECT_EQ(bytesAsText(qvtest::readFile(path)), expected);

    info.backImageSwitch = 1;
    // The picture does not have to exist: unlike the text form, this one writes only the last
    // component of the name, seven characters, and takes no folder to copy into.
    info.backImage.setFileName("/pictures/sky.bmp");
    info.fogMode = 2;
    info.clippingMode = 1;
    info.viewFar[3] = 6.0f;
    info.fogDensity = 2.0f;
    write();
    putSection(expected, "BACKIMAGE");
    expected += le32(7);
    expected += "sky.bmp";
    putSection(expected, "FOG");
    expected += le32(2);
    // Mode 2 with density 2 and a far clip of 6 gives 2 * 3 / 6 = 1. The two floats after it are
    // the defaults of fogP1 and fogP2.
    expected += leFloat(2.0f * 3.0f / 6.0f);
    expected += leFloat(3.0f);
    expected += leFloat(2.0f);
    EXPECT_EQ(bytesAsText(qvtest::readFile(path)), expected);
}

TEST_F(DrawInfoTest, TheBackgroundNameOnlyWhileShown) {
    Qvc_DrawInfo& info = drawInfo();
    // Filled beforehand, so an empty result shows that the call clears the buffer while the
    // background is off.
    char name[16] = "x";
    info.backImage.setFileName("/a/sky.bmp");
    info.getBackImageName(name, sizeof name);
    EXPECT_STREQ(name, "");
    info.backImageSwitch = 1;
    info.getBackImageName(name, sizeof name);
    EXPECT_STREQ(name, "/a/sky.bmp");
    // Five bytes hold four characters and the terminator, so the longer name is cut to "/a/s" and
    // still ends properly.
    char small[5];
    info.getBackImageName(small, sizeof small);
    EXPECT_STREQ(small, "/a/s");
}

TEST_F(DrawInfoTest, DefaultsDropTheBackgroundPicture) {
    // A real bitmap is loaded first so that there are pixels to let go; setting just a name would
    // leave pixels(0) unproven.
    const std::string picture = dir.file("sky.bmp");
    writeBmp(picture, 2, 2);
    Qvc_DrawInfo& info = drawInfo();
    ASSERT_EQ(info.backImage.loadImage(picture.c_str()), 0);
    info.backImageSwitch = 1;
    info.setDefaults();
    EXPECT_EQ(info.backImageSwitch, 0);
    EXPECT_STREQ(info.backImage.fileName(), "");
    EXPECT_EQ(info.backImage.pixels(0), nullptr);
}

// ---- View state kept by each parts ------------------------------------------------------------

TEST_F(DrawInfoTest, EachPartsGivesBackItsOwnCameraCentreAndZoom) {
    // Qvi_SetCurrentParts() stores the view of the parts being left and restores that of the parts
    // entered. It returns 1 when the target is already current or has a kept state, 0 when it has
    // none, and -2 for a bad index.
    ASSERT_EQ(Qvi_Initialize(), 0);
    Qvc_DrawInfo& info = drawInfo();
    Qvc_View* camera = viewIndex().currentCamera();
    ASSERT_NE(camera, nullptr);
    const int32_t a = createParts();
    const int32_t b = createParts();
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

    camera->eye = {1, 2, 3};
    info.centre = {4, 5, 6};
    info.unitFactor = 2.0f;
    EXPECT_EQ(Qvi_SetCurrentParts(0), 1); // already current
    EXPECT_EQ(Qvi_SetCurrentParts(a), 0); // a never kept a state: the view stays
    EXPECT_EQ(currentPartsIndex(), a);
    EXPECT_EQ(camera->eye.x, 1.0f);
    EXPECT_EQ(info.unitFactor, 2.0f);

    // These now belong to a. The root's 1, 2, 3 were stored when it was left, so the next switch
    // has to bring those back and keep these for a.
    camera->eye = {7, 8, 9};
    info.centre = {-1, -1, -1};
    info.unitFactor = 0.5f;
    EXPECT_EQ(Qvi_SetCurrentParts(0), 1); // the root gives back its state
    EXPECT_EQ(camera->eye.z, 3.0f);
    EXPECT_EQ(info.centre.y, 5.0f);
    EXPECT_EQ(info.unitFactor, 2.0f);
    EXPECT_EQ(camera->index, 0); // the camera stays the view table's own record

    EXPECT_EQ(Qvi_SetCurrentParts(a), 1);
    EXPECT_EQ(camera->eye.x, 7.0f);
    EXPECT_EQ(info.centre.z, -1.0f);
    EXPECT_EQ(info.unitFactor, 0.5f);
    // b has no kept state, so the camera stays where a had it. The two rejected indexes that
    // follow must leave b current.
    EXPECT_EQ(Qvi_SetCurrentParts(b), 0);
    EXPECT_EQ(camera->eye.x, 7.0f);

    EXPECT_EQ(Qvi_SetCurrentParts(999), -2);
    EXPECT_EQ(Qvi_SetCurrentParts(-1), -2);
    EXPECT_EQ(currentPartsIndex(), b);

    // A new scene forgets every kept state.
    ASSERT_EQ(Qvi_Initialize(), 0);
    const int32_t again = createParts();
    EXPECT_EQ(Qvi_SetCurrentParts(again), 0);
    Qvi_Terminate();
}

TEST_F(DrawInfoTest, TheDepthOfThePlanViewsReachesEveryLightThatIsOn) {
    ASSERT_EQ(Qvi_Initialize(), 0);
    Qvc_DrawInfo& info = drawInfo();
    // The depths are worked out inside this call, which is why it is repeated after each change to
    // the light. Placing the light or setting its switch directly is not enough.
    ASSERT_EQ(Qvi_SetClippingVolume(100, 100, 100, 100, 100, 100, 100, 100), 0);
    const float withoutLight = info.viewNear[0];
    EXPECT_FLOAT_EQ(withoutLight, 6.6f); // 1.1 × the camera's distance from the centre
    Qvc_Light* light = lightIndex().light(0);
    ASSERT_NE(light, nullptr);
    light->location[0] = 100.0f;
    light->location[1] = 0.0f;
    light->location[2] = 0.0f;
    ASSERT_EQ(Qvi_SetClippingVolume(100, 100, 100, 100, 100, 100, 100, 100), 0);
    EXPECT_FLOAT_EQ(info.viewNear[0], withoutLight); // light 0 is off
    // Once on, the light at distance 100 outweighs the camera at 6, and the depth becomes 1.1 *
    // 100 = 110.
    light->on = 1;
    ASSERT_EQ(Qvi_SetClippingVolume(100, 100, 100, 100, 100, 100, 100, 100), 0);
    EXPECT_FLOAT_EQ(info.viewNear[0], 110.0f);
    EXPECT_FLOAT_EQ(info.viewFar[2], 110.0f);
    Qvi_Terminate();
}

// While drawEnabled is 0 the call returns 0 before it looks at its arguments, so even negative
// sizes raise no error, and window sizes, view widths and the current view stay as they were.
TEST_F(DrawInfoTest, NothingChangesWhileDrawingIsNotEnabled) {
    Qvc_DrawInfo& info = drawInfo();
    info.drawEnabled = 0;
    info.currentView = 1;
    EXPECT_EQ(Qvi_SetClippingVolume(-1, -1, -1, -1, -1, -1, -1, -1), 0);
    EXPECT_EQ(Qvi_SetClippingVolume(400, 300, 200, 300, 400, 100, 400, 300), 0);
    EXPECT_EQ(info.windowWidth[0], 0);
    EXPECT_EQ(info.viewWidth[0], 2.0f);
    EXPECT_EQ(info.currentView, 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(DrawInfoTest, ANegativeGridModeFromAFileIsReportedWhenAskedFor) {
    Qvc_DrawInfo& info = drawInfo();
    // Saved in the framed form because the plain one keeps only the low three bits, and the sign
    // would be lost. Loading accepts the value unchecked; it is the later query that turns it into
    // error -1810.
    info.gridMode = -3; // as a damaged file could hold it
    const std::string path = dir.file("framed.bin");
    saveRecord(path, true);
    info.setDefaults();
    ASSERT_EQ(loadRecord(path, 10), 0);
    EXPECT_EQ(info.gridMode, -3);
    EXPECT_EQ(Qvi_GetGridMode(), -1810);
    EXPECT_EQ(engineLastError(), -1810);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The clip distances follow the box of the current parts: a box put into the root parts
// pushes the far clip behind its far side.
TEST_F(DrawInfoTest, TheFarClipReachesBehindTheCurrentPartsBox) {
    ASSERT_EQ(Qvi_Initialize(), 0);
    Qvc_DrawInfo& info = drawInfo();
    info.gridMode = 0;
    Qvc_View camera;
    // Measured while the root is still empty, as the reference for the last check. The camera is
    // not moved afterwards, so the box alone can make the distance grow.
    const float empty = info.calcFarClip(0, &camera);

    const int32_t m = createModel();
    ASSERT_GE(m, 0);
    ASSERT_EQ(getModel(m)->createShape(kShapeCube), 0);
    Qvc_Parts* root = getParts(0);
    ASSERT_NE(root, nullptr);
    // The model is attached by hand: the index is set in the parts, the model is told of its user,
    // and the parts is marked modified before its boundary is asked for.
    root->modelIndex = m;
    ASSERT_EQ(addModelUser(m, 0), 0);
    root->setModified();
    const Vector3 hi = root->getBoundary(3, 0);
    // Guards the comparison below: with a box still shrunk to the origin, the far clip would have
    // no reason to grow.
    ASSERT_GT(vectorLength(hi), 0.0f);
    EXPECT_GT(info.calcFarClip(0, &camera), empty);
    Qvi_Terminate();
}
