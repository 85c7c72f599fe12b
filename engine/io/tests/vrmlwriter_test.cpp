// VRML worlds of small scenes, written through the exported driver and read back as lines, and
// checked by an independent VRML reader (tovrmlx3d of view3dscene) where it is installed.
#include "base/vrmlstream.h"

#include "base/filestream.h"
#include "model/action.h"
#include "model/anchor.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/sensor.h"
#include "model/tests/enginetest_support.h"
#include "model/tests/texturetest_support.h"
#include "qvtest.h"
#include "text/cp932.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A Basic string argument for one call.
class Basic {
public:
    explicit Basic(const std::string& text)
        : s_(qvAllocBasicString(text.data(), static_cast<uint32_t>(text.size()))) {}
    // Frees the string when the object leaves its scope, so a Basic must outlive the call its
    // address is passed to.
    ~Basic() { qvFreeBasicString(s_); }
    // Two copies would hold the same string and free it twice.
    Basic(const Basic&) = delete;
    Basic& operator=(const Basic&) = delete;
    // Lets a call take &name just as it would for a plain QvBasicString. The address of the
    // wrapper itself is therefore not available through the operator.
    QvBasicString* operator&() { return &s_; }

private:
    QvBasicString s_;
};

// Gives an empty text when the file cannot be opened, so a file that was not written shows up as a
// failed comparison rather than a crash.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Removes leading spaces, so the line checks hold with indentation on or off. A line of spaces
// alone becomes an empty one, and trailing characters stay, which means an expected line must
// match to its very end.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        lines.push_back(start == std::string::npos ? std::string() : line.substr(start));
    }
    return lines;
}

// Compares whole lines, unlike occurrences(), which also finds a text in the middle of a line.
int countOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// A line that is absent gives lines.size(), which is larger than any real index. An order check
// such as indexOf(a) < indexOf(b) therefore proves that a is there but not b; b needs a count of
// its own.
std::size_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The interfaces of the three script prototypes, as the program folder ships them.
const char* const kPrototypes[3][2] = {
    {"PLN_Action1", "eventIn SFBool clicked eventIn SFBool routed eventIn SFTime startTime "
                    "eventIn SFTime enterTime eventIn SFTime exitTime eventIn SFTime goStopTime "
                    "eventIn SFTime reStopTime eventIn SFTime set_timerEnabled "
                    "eventIn SFFloat set_goStopTime eventIn SFFloat set_reStopTime "
                    "eventOut SFTime goTime eventOut SFTime reTime eventOut SFTime goStopedTime "
                    "eventOut SFTime reStopedTime eventOut SFBool enabled "
                    "eventOut SFBool actionRouted field SFInt32 actionType 3 "
                    "field SFInt32 repeatNum 1"},
    {"PLN_Action2", "eventIn SFTime enterTime eventIn SFTime exitTime "
                    "eventOut SFInt32 switchDisp field SFInt32 switchType 2"},
    {"PLN_Action3", "eventIn SFBool routed eventIn SFTime sensorTime "
                    "eventOut SFBool actionRouted eventOut SFTime routedTime"},
};

// The prototype files below <folder>/script/vs: a header comment (left out when copied) and a
// PROTO whose body is a Script with the same interface.
void writePrototypes(const std::string& folder) {
    ::mkdir((folder + "/script").c_str(), 0755);
    ::mkdir((folder + "/script/vs").c_str(), 0755);
    // The script does nothing. The interface matters, because a reader resolves the events named
    // in the ROUTE lines against it. The two lines starting with # are there so that a test can
    // see them dropped from the copy.
    for (const auto& p : kPrototypes) {
        std::ofstream out(folder + "/script/vs/" + p[0] + ".wrl");
        out << "#VRML V2.0 utf8\r\n# " << p[0] << " prototype\r\n";
        out << "PROTO " << p[0] << " [ " << p[1] << " ] {\r\n";
        out << "  Script { url \"javascript: function initialize() { }\" }\r\n}\r\n";
    }
}

// A test builds its parts with boxPart() and giveAction(), writes them with save() and examines
// the file through lines() or readText(). Options and folders are state shared by the whole
// process, so both ends of the fixture put them back.
class VrmlWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        // A save leaves its folder bits in the option word, so each test begins from the initial
        // word instead of what an earlier one left.
        setVrmlOptionWord(kVrmlOptionInitial);
        writePrototypes(dir_.path());
        Basic folder(dir_.path());
        Qvi_SetSearchPath(0, 0, &folder);
    }
    // The search path put first for the prototypes goes again: the list outlives the engine.
    void TearDown() override {
        Qvi_DeleteSearchPath(0, 0);
        resetVrmlOptions();
        Qvi_Terminate();
    }

    // Saves part `parts` into world.wrl of the test folder; the result of the save. A world
    // written is read by the independent reader, which must find every node it names.
    int32_t save(int32_t parts = 0, int32_t flags = 0, const std::string& textures = "",
                 const std::string& sounds = "", const std::string& scripts = "",
                 int32_t format = 1) {
        // Named objects rather than temporaries, because the exported call takes addresses and the
        // strings have to live until it returns.
        Basic name(world()), t(textures), s(sounds), c(scripts);
        const int32_t result = Qvi_SaveVRMLFile(parts, &name, flags, &t, &s, &c, format);
        // A refused save may leave no world at all, or an older one, so the reader is asked only
        // after a result of 0.
        if (result == 0 && readWorlds_)
            EXPECT_EQ(qvtest::vrmlReaderComplaints(world()), "") << readText(world());
        return result;
    }
    // Off for a world that lacks a script on purpose.
    bool readWorlds_ = true;
    std::string world() const { return dir_.file("world.wrl"); }
    std::vector<std::string> lines() const { return linesOf(readText(world())); }

    // A child of the root showing a new model with one box.
    int32_t boxPart(int32_t parent = 0) {
        // Each call makes a model of its own, so an action given to one box part does not move
        // another. Tests that want a shared model add it to a second part themselves.
        const int32_t p = Qvi_CreateChildParts(parent);
        const int32_t m = Qvi_CreateModel();
        EXPECT_GE(Qvi_CreateShape(m, 2), 0);
        EXPECT_EQ(Qvi_AddModel(p, m), 0);
        return p;
    }
    // The model of a box part gets an action of the type with keys at the times (location x
    // moving to 10 × the key number).
    void giveAction(int32_t p, int32_t type, const std::vector<float>& times, int32_t repeat = 1) {
        // The part needs a model already, as boxPart() gives it. The order below is fixed by what
        // each call works on: first the action, then the number of its keys, then the single keys.
        const int32_t m = getParts(p)->modelIndex;
        ASSERT_EQ(Qvi_CreateNewAction(m), 0);
        ASSERT_EQ(Qvi_SetActionNum(m, static_cast<int32_t>(times.size())), 0);
        for (std::size_t i = 0; i < times.size(); ++i) {
            // The call takes addresses, so the time is copied to a local first. Times {0, 1, 2}
            // give the x locations 0, 10 and 20, with no rotation and a size of 1.
            float t = times[i];
            Vector3 location{10.0f * static_cast<float>(i), 0, 0}, rotation{0, 0, 0}, size{1, 1, 1};
            ASSERT_EQ(
                Qvi_SetActionOffset(m, static_cast<int32_t>(i), &t, &location, &rotation, &size),
                0);
        }
        // A failing ASSERT leaves this helper alone, not the test that called it, and it can be
        // used here only because the function returns void.
        ASSERT_EQ(Qvi_SetActionType(m, type, repeat), 0);
    }

    // Must stay ahead of program_, whose initialiser reads the path of this folder.
    qvtest::TempDir dir_;
    enginetest::ProgramFolder program_{dir_.path()};
};

} // namespace

// ---- The world and its frame ----------------------------------------------------------------

TEST_F(VrmlWorld, DefaultSceneHasEnvironmentViewpointAndRootFrame) {
    boxPart();
    ASSERT_EQ(save(), 0);
    EXPECT_EQ(engineLastError(), 0);
    const std::string text = readText(world());
    const auto l = lines();
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[0], "#VRML V2.0 utf8");
    EXPECT_EQ(l[1], "#");
    EXPECT_EQ(l[2], "# This file was created by 'VRML Output Module V2.0 for Tolvane Products'");
    EXPECT_EQ(countOf(l, "Background {"), 1);
    EXPECT_EQ(countOf(l, "skyAngle 1.5"), 1);
    // Counts all of them by substring. The two checks that follow pin the one-line forms, which
    // leaves one further node.
    EXPECT_EQ(occurrences(text, "NavigationInfo {"), 3);
    EXPECT_EQ(countOf(l, "NavigationInfo { type \"FLY\" headlight FALSE }"), 1);
    EXPECT_EQ(countOf(l, "NavigationInfo { type \"EXAMINE\" headlight FALSE }"), 1);
    EXPECT_EQ(countOf(l, "WorldInfo { title \"VRML2.0 World (Tolvane V2.0)\" }"), 1);
    EXPECT_GE(countOf(l, "Viewpoint {"), 1);
    // A quarter turn (1.5708 radians) about -x takes the point (0, 0, 1) to (0, 1, 0), so the
    // scene's z axis becomes VRML's upward y axis.
    EXPECT_EQ(countOf(l, "rotation -1 0 0 1.5708"), 1);
    // The viewpoint is written ahead of the root frame, not after its rotation.
    EXPECT_LT(indexOf(l, "Viewpoint {"), indexOf(l, "rotation -1 0 0 1.5708"));
    EXPECT_EQ(occurrences(text, "Inline"), 0);
    // No temporary file is left beside the world.
    struct stat st;
    // The text is first written to the world's name plus ".~" and the process number, and then
    // takes the final name.
    EXPECT_NE(::stat((world() + ".~" + std::to_string(::getpid())).c_str(), &st), 0);
}

TEST_F(VrmlWorld, RefusesBadPartsAndUncreatableFiles) {
    { std::ofstream(world()) << "old"; }
    Basic name(world()), none("");
    // One number below the table and one with no part. The refusal has to come before the target
    // is touched, which the surviving "old" text shows.
    for (int32_t parts : {-1, 999}) {
        EXPECT_EQ(Qvi_SaveVRMLFile(parts, &name, 0, &none, &none, &none, 1), -2);
        EXPECT_EQ(engineLastError(), -2);
    }
    EXPECT_EQ(readText(world()), "old");

    // The folder "missing" does not exist, so the file cannot be created. That has its own result,
    // -11, apart from the -2 of a bad part.
    Basic nowhere(dir_.file("missing/world.wrl"));
    EXPECT_EQ(Qvi_SaveVRMLFile(0, &nowhere, 0, &none, &none, &none, 1), -11);
    EXPECT_EQ(engineLastError(), -11);
}

TEST_F(VrmlWorld, AWorldThatCannotTakeItsPlaceLeavesNothingBehind) {
    // A folder of the world's name: the finished text cannot be renamed over it.
    ::mkdir(world().c_str(), 0755);
    boxPart();
    // Differs from -11 because here the text could be written and only the final rename failed.
    EXPECT_EQ(save(), -13);
    EXPECT_EQ(engineLastError(), -13);
    struct stat st;
    EXPECT_NE(::stat((world() + ".~" + std::to_string(::getpid())).c_str(), &st), 0);
    // The folder in the way has to survive the failed rename, just as the temporary file has to be
    // gone.
    ASSERT_EQ(::stat(world().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(VrmlWorld, APartAloneIsWrittenInItsOwnFrame) {
    const int32_t p = boxPart();
    Vector3 at{1, 2, 3}, turn{0, 0, 0}, size{1, 1, 1};
    Qvi_SetPartsOffset(p, &at, &turn, &size);
    ASSERT_EQ(save(p), 0);
    const auto l = lines();
    // The turn to VRML's upright axis belongs to the root's frame, so a part exported alone goes
    // without it.
    EXPECT_EQ(countOf(l, "rotation -1 0 0 1.5708"), 0);
    EXPECT_EQ(countOf(l, "DEF PARTS_" + std::to_string(p) + " Transform { children ["), 1);
}

TEST_F(VrmlWorld, AModelOfTwoPartsIsDefinedOnceAndUsedAfter) {
    const int32_t a = boxPart();
    const int32_t b = Qvi_CreateChildParts(0);
    const int32_t m = getParts(a)->modelIndex;
    ASSERT_EQ(Qvi_AddModel(b, m), 0);
    ASSERT_EQ(save(), 0);
    const auto l = lines();
    const std::string def = "DEF MODEL_" + std::to_string(m) + " Transform { children [";
    const std::string use = "USE MODEL_" + std::to_string(m);
    EXPECT_EQ(countOf(l, def), 1);
    EXPECT_EQ(countOf(l, use), 1);
    // VRML resolves USE against a DEF earlier in the file, so the order matters as much as the two
    // counts.
    EXPECT_LT(indexOf(l, def), indexOf(l, use));
}

TEST_F(VrmlWorld, IndentationFollowsTheLaterOfIndentModeAndOption) {
    boxPart();
    struct Case {
        bool modeFirst; // Qvi_SetIndentMode(1) before the option word, or after
        int32_t word;
        bool indented;
    };
    // Both calls set the same switch and the later one wins. In the first row the mode turns it on
    // and the word without the bit turns it off again; the third row runs the other way round and
    // ends indented.
    const Case cases[] = {
        {true, kVrmlOptionInitial & ~kVrmlOptionIndent, false},
        {true, kVrmlOptionInitial, true},
        {false, kVrmlOptionInitial & ~kVrmlOptionIndent, true},
    };
    for (const Case& c : cases) {
        if (c.modeFirst) {
            EXPECT_EQ(Qvi_SetIndentMode(1), 0);
            EXPECT_EQ(Qvi_SetVRMLOption(1, c.word), 0);
        } else {
            EXPECT_EQ(Qvi_SetVRMLOption(1, c.word), 0);
            EXPECT_EQ(Qvi_SetIndentMode(1), 0);
        }
        ASSERT_EQ(save(), 0);
        const std::string text = readText(world());
        // Looks at the raw text because linesOf() would strip the very space in question. A line
        // one level deep starts with a single space.
        EXPECT_EQ(text.find("\n skyAngle 1.5\n") != std::string::npos, c.indented) << c.word;
        // A save leaves the switch as it found it.
        EXPECT_EQ(vrmlIndentSwitch(), c.indented ? 1 : 0);
    }
    // The last case left the switch at 1, so this shows that 7 is accepted and turns indentation
    // off instead of counting as on.
    EXPECT_EQ(Qvi_SetIndentMode(7), 0);
    EXPECT_EQ(vrmlIndentSwitch(), 0);
}

TEST_F(VrmlWorld, FolderFlagsStayInTheWordButFoldersCountPerSave) {
    boxPart();
    // Bit 0x800 makes the texture folder count and 0x2000 the script folder. Together they are the
    // 0x2800 looked for in the word below.
    ASSERT_EQ(save(0, 0x2000 | 0x800, "tex", "", dir_.path() + "/scripts"), 0);
    int32_t word = 0;
    Qvi_GetVRMLOption(1, &word);
    EXPECT_EQ(word & 0x2800, 0x2800);
    EXPECT_STREQ(vrmlTextureFolder(), "tex");
    EXPECT_STREQ(vrmlOutputFolder(), (dir_.path() + "/scripts").c_str());
    // The next save without the bits gives no folders, though the word keeps them.
    ASSERT_EQ(save(0, 0, "other", "other", "other"), 0);
    // The new flags are added to the word and do not replace it. What decides about the folders is
    // the flags argument of the current save, so "other" is ignored three times here.
    Qvi_GetVRMLOption(1, &word);
    EXPECT_EQ(word & 0x2800, 0x2800);
    EXPECT_STREQ(vrmlTextureFolder(), "");
    EXPECT_STREQ(vrmlSoundFolder(), "");
    EXPECT_STREQ(vrmlOutputFolder(), "");
}

TEST_F(VrmlWorld, AColourOfSeveralShapesIsDefinedOnce) {
    boxPart();
    boxPart();
    ASSERT_EQ(save(), 0);
    const auto l = lines();
    const std::string text = readText(world());
    // Both boxes have the same colour: the first shape defines COLOR_0 and the second one refers
    // to it.
    EXPECT_EQ(occurrences(text, "material DEF COLOR_0 Material {"), 1);
    EXPECT_EQ(countOf(l, "material USE COLOR_0"), 1);
}

TEST_F(VrmlWorld, TexturedShapesNameTheirPictureInTheTextureFolder) {
    // The picture lies on the disk under its UTF-8 name, while the engine gets the same path in
    // its own encoding below.
    const std::string picture = dir_.file(qvtext::toUtf8(qvtext::sj("木目")) + ".bmp");
    texturetest::writeChecker(picture);
    const int32_t p = boxPart();
    const int32_t m = getParts(p)->modelIndex;
    Basic name(qvtext::sj("木目").insert(0, dir_.path() + "/") + ".bmp");
    const int32_t texture = Qvi_CreateTexture(&name);
    ASSERT_GE(texture, 0);
    ASSERT_EQ(Qvi_SetShapeTexture(m, 0, texture), 0);
    Qvi_CalcShapeTexture(m, 0);
    // The added bits include 0x8000, which replaces a Japanese picture name by a generated one, as
    // the cases of TextureUrlsTakeFolderGeneratedNameAndExtension show.
    setVrmlOptionWord(vrmlOptionWord() | static_cast<int32_t>(0xFFFF8000u));
    ASSERT_EQ(save(0, 0x800, dir_.path() + "/tex", "", "", 3), 0);
    const std::string text = readText(world());
    // Textured, the box is written as face sets with the white material and the picture.
    EXPECT_EQ(occurrences(text, "geometry Box"), 0);
    EXPECT_GE(occurrences(text, "geometry IndexedFaceSet {"), 1);
    EXPECT_GE(occurrences(text, "texCoord TextureCoordinate {"), 1);
    // The folder was passed as a full path, but the url is relative to the world's folder. Format
    // 3 gives the ending .png in place of .bmp.
    EXPECT_NE(text.find("ImageTexture { url [\"tex/qztex_"), std::string::npos) << text;
    EXPECT_NE(text.find(".png\"] }"), std::string::npos);
    EXPECT_EQ(occurrences(text, "diffuseColor 1 1 1 ambientIntensity 0.2"), 1);
}

// ---- Actions, scripts and routes ----------------------------------------------------------

TEST_F(VrmlWorld, CycleActionKeysAndPrototypeCopiedOncePerFile) {
    const int32_t a = boxPart();
    const int32_t b = boxPart();
    giveAction(a, 1, {0, 1, 2});
    giveAction(b, 3, {0, 4});
    ASSERT_EQ(save(), 0);
    const std::string text = readText(world());
    const auto l = lines();
    const std::string pa = std::to_string(a), pb = std::to_string(b);

    // The part's number at the end of the names keeps the Clicker, Timer and DoAnim nodes of the
    // two moving parts apart, and the routes find them by the same number.
    EXPECT_EQ(countOf(l, "DEF Clicker_P" + pa + " TouchSensor { }"), 1);
    EXPECT_EQ(countOf(l, "DEF Timer0_P" + pa + " TimeSensor {"), 1);
    EXPECT_EQ(countOf(l, "DEF Timer1_P" + pa + " TimeSensor {"), 1);
    // Keys 0, 0.5, then the larger of 0.95 and 0.75, then 1.
    EXPECT_GE(countOf(l, "0,0.5,0.95,1,"), 3);
    // The prototype text once, however many parts move; its comment lines left out.
    EXPECT_EQ(occurrences(text, "PROTO PLN_Action1 ["), 1);
    EXPECT_EQ(occurrences(text, "PLN_Action1 prototype"), 0);
    // The single header is the world's own; the one of the prototype file was dropped in copying.
    EXPECT_EQ(occurrences(text, "#VRML"), 1);
    // The action's type and repeat count reach the prototype as its two fields, so the type 1 of a
    // and the type 3 of b differ only there.
    EXPECT_EQ(countOf(l, "DEF DoAnim_P" + pa + " PLN_Action1 { actionType 1 repeatNum 1 }"), 1);
    EXPECT_EQ(countOf(l, "DEF DoAnim_P" + pb + " PLN_Action1 { actionType 3 repeatNum 1 }"), 1);
    // A route may name only nodes defined before it, so the script has to precede the routes that
    // use it.
    EXPECT_LT(indexOf(l, "DEF DoAnim_P" + pa + " PLN_Action1 { actionType 1 repeatNum 1 }"),
              indexOf(l, "ROUTE Clicker_P" + pa + ".touchTime TO DoAnim_P" + pa + ".startTime"));
    EXPECT_EQ(countOf(l, "ROUTE DoAnim_P" + pb + ".reTime TO Timer1_P" + pb + ".startTime"), 1);
}

TEST_F(VrmlWorld, JavaOptionWritesScriptNodesWithClassUrls) {
    const int32_t a = boxPart();
    giveAction(a, 3, {0, 2}, 2);
    setVrmlOptionWord(vrmlOptionWord() | kVrmlOptionJava);
    const std::string pa = std::to_string(a);

    ASSERT_EQ(save(), 0);
    auto l = lines();
    const std::size_t script = indexOf(l, "DEF DoAnim_P" + pa + " Script {");
    // indexOf() gives l.size() for a missing line, which must not be used as an index below.
    ASSERT_LT(script, l.size());
    // Two spaces follow each word here. Only leading spaces are stripped by linesOf(), so the
    // expected text must have them.
    EXPECT_EQ(l[script + 1], "eventIn  SFBool  clicked");
    EXPECT_EQ(countOf(l, "eventOut SFBool  actionRouted"), 1);
    EXPECT_EQ(countOf(l, "field SFInt32  actionType 3"), 1);
    EXPECT_EQ(countOf(l, "field SFInt32  repeatNum 2"), 1);
    EXPECT_EQ(countOf(l, "field SFInt32  repeatCnt 0"), 1);
    EXPECT_EQ(countOf(l, "url \"PLN_Action1.class\""), 1);
    EXPECT_EQ(countOf(l, "ROUTE Clicker_P" + pa + ".isActive TO DoAnim_P" + pa + ".clicked"), 1);
    // The script nodes declare their events themselves, so no prototype is copied into the world.
    EXPECT_EQ(occurrences(readText(world()), "PROTO"), 0);

    // With a script folder the url is that folder relative to the search path it lies on.
    ASSERT_EQ(save(0, 0x2000, "", "", dir_.path() + "/java"), 0);
    l = lines();
    // The script folder is <test folder>/java and the test folder is on the search path, so what
    // remains for the url is "java/".
    EXPECT_EQ(countOf(l, "url \"java/PLN_Action1.class\""), 1);
}

TEST_F(VrmlWorld, MissingPrototypeIsReportedOnceAndTheSaveGoesOn) {
    enginetest::BoxRecorder boxes;
    // Has to happen after SetUp(), which writes the file, and before the save that looks for it.
    std::remove((dir_.path() + "/script/vs/PLN_Action1.wrl").c_str());
    const int32_t a = boxPart(), b = boxPart();
    giveAction(a, 3, {0, 1});
    giveAction(b, 3, {0, 1});
    readWorlds_ = false;
    ASSERT_EQ(save(), 0);
    // Two parts need the missing prototype, but the message comes once for the whole save.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "libvendra.so");
    // rfind() with position 0 can match only at the start, so the message must begin with this
    // text.
    EXPECT_EQ(boxes.boxes[0].text.rfind(qvtext::sj("ファイルオープンできません。"), 0), 0u);
    EXPECT_NE(boxes.boxes[0].text.find("PLN_Action1.wrl"), std::string::npos);
    EXPECT_EQ(occurrences(readText(world()), "PLN_Action1 {"), 0);
    // The reader misses the two scripts left out, and nothing else.
    std::istringstream complaints(qvtest::vrmlReaderComplaints(world()));
    int missing = 0;
    for (std::string line; std::getline(complaints, line);) {
        // These complaints are about routes that cannot be resolved, a consequence of the missing
        // nodes, and are passed over.
        if (line.find("Cannot save VRML route") != std::string::npos)
            continue;
        ++missing;
        EXPECT_TRUE(line.find("node name \"DoAnim_P" + std::to_string(a) + "\" not found") !=
                        std::string::npos ||
                    line.find("node name \"DoAnim_P" + std::to_string(b) + "\" not found") !=
                        std::string::npos)
            << line;
    }
    EXPECT_GT(missing, 0);
}

TEST_F(VrmlWorld, ZeroLengthActionStartsItsSoundFromTheTouchSensor) {
    const int32_t a = boxPart();
    // A single key at time 0 gives the action no length. There is nothing to time or interpolate,
    // so no such node is written and the touch starts the sound itself.
    giveAction(a, 3, {0});
    const int32_t m = getParts(a)->modelIndex;
    { std::ofstream(dir_.file("bell.wav")) << "RIFF"; }
    Basic bell(dir_.file("bell.wav"));
    ASSERT_EQ(Qvi_SetSoundSwitch(m, 1), 0);
    ASSERT_EQ(Qvi_SetSound(m, 0, 1, &bell), 0);
    // Bit 0x1000 makes the sound folder count, as 0x800 does for textures.
    ASSERT_EQ(save(0, 0x1000, "", "sounds"), 0);
    const auto l = lines();
    const std::string pa = std::to_string(a);
    EXPECT_EQ(occurrences(readText(world()), "TimeSensor"), 0);
    EXPECT_EQ(occurrences(readText(world()), "Interpolator"), 0);
    EXPECT_EQ(countOf(l, "ROUTE Clicker_P" + pa + ".touchTime TO Sound0_P" + pa + ".startTime"), 1);
    // The sound's url: the sound folder and the file's name.
    EXPECT_EQ(countOf(l, "Sound { source DEF Sound0_P" + pa +
                             " AudioClip { url [\"sounds/bell.wav\"] } maxBack 10000 maxFront "
                             "10000 minBack 10000 minFront 10000}"),
              1);
}

TEST_F(VrmlWorld, RoutedPartsGetOneRoutedScriptEach) {
    const int32_t a = boxPart();
    const int32_t b = boxPart();
    const int32_t target = boxPart();
    giveAction(a, 3, {0, 1});
    // The three parts have different roles: a has an action and a route, b has only a route, and
    // target has neither and is reached from both.
    getParts(a)->addRoute(target);
    getParts(b)->addRoute(target);
    ASSERT_EQ(save(), 0);
    const auto l = lines();
    const std::string pt = std::to_string(target), pb = std::to_string(b);
    // Two parts lead to the target, yet it gets one script. Having no action of its own, it needs
    // only the prototype that passes the event on.
    EXPECT_EQ(countOf(l, "DEF DoAnim_P" + pt + " PLN_Action3 { }"), 1);
    EXPECT_EQ(countOf(l, "DEF DoAnim_P" + pb + " PLN_Action3 { }"), 1);
    EXPECT_EQ(countOf(l, "ROUTE DoAnim_P" + std::to_string(a) + ".actionRouted TO DoAnim_P" + pt +
                             ".routed"),
              1);
    // b has no action that a touch could start, so the touch goes to sensorTime, and the script
    // hands it on through actionRouted.
    EXPECT_EQ(countOf(l, "ROUTE Clicker_P" + pb + ".touchTime TO DoAnim_P" + pb + ".sensorTime"),
              1);
    EXPECT_EQ(countOf(l, "ROUTE DoAnim_P" + pb + ".actionRouted TO DoAnim_P" + pt + ".routed"), 1);
}

TEST_F(VrmlWorld, ShowAndHideSensorsSwitchTheirTargets) {
    const int32_t owner = boxPart();
    const int32_t shown = boxPart(owner);
    const int32_t hidden = boxPart(owner);
    Qvc_Parts* o = getParts(owner);
    // The sensors belong to the owner but act on its children, one shown and one hidden while the
    // viewer is inside the box.
    o->addSensor(0, "s", Vector3{0, 0, 0}, Vector3{2, 2, 2}, kSensorShowInside, shown);
    o->addSensor(1, "h", Vector3{0, 0, 0}, Vector3{2, 2, 2}, kSensorHideInside, hidden);
    const std::string po = std::to_string(owner), ps = std::to_string(shown),
                      ph = std::to_string(hidden);

    ASSERT_EQ(save(), 0);
    auto l = lines();
    // The switch is named after the owner of the sensor, while the sensor and its script are named
    // after the target. Sensor 0 of the owner thus appears as PSwitch_P<owner>0 and
    // PSensor_P<shown>0.
    EXPECT_EQ(countOf(l, "DEF PSwitch_P" + po + "0 Switch { whichChoice 0 choice ["), 1);
    EXPECT_EQ(countOf(l, "DEF PSwitch_P" + po + "1 Switch { whichChoice 1 choice ["), 1);
    EXPECT_EQ(countOf(l, "DEF PSensor_P" + ps + "0 ProximitySensor {"), 1);
    // Showing gives switchType 2 and hiding gives 3; the two scripts are otherwise alike.
    EXPECT_EQ(countOf(l, "DEF PSwitchDisp_P" + ps + "0 PLN_Action2 { switchType 2 }"), 1);
    EXPECT_EQ(countOf(l, "DEF PSwitchDisp_P" + ph + "1 PLN_Action2 { switchType 3 }"), 1);
    EXPECT_EQ(
        countOf(l, "ROUTE PSensor_P" + ps + "0.enterTime TO PSwitchDisp_P" + ps + "0.enterTime"),
        1);
    // Closes the chain: the sensor's enter and exit times go into the script, and its switchDisp
    // sets the choice of the switch.
    EXPECT_EQ(countOf(l, "ROUTE PSwitchDisp_P" + ph + "1.switchDisp TO PSwitch_P" + po +
                             "1.set_whichChoice"),
              1);

    // Without the ACTION option no script or route, but sensors and switches stay.
    setVrmlOptionWord(vrmlOptionWord() & ~kVrmlOptionAction);
    ASSERT_EQ(save(), 0);
    const std::string text = readText(world());
    l = lines();
    EXPECT_EQ(occurrences(text, "ROUTE"), 0);
    EXPECT_EQ(occurrences(text, "PLN_Action1"), 0);
    EXPECT_EQ(countOf(l, "DEF PSwitch_P" + po + "0 Switch { whichChoice 0 choice ["), 1);
    EXPECT_EQ(countOf(l, "DEF PSensor_P" + ps + "0 ProximitySensor {"), 1);

    // Without the PSENSOR option the switches are still written, and nothing else of sensors.
    setVrmlOptionWord(vrmlOptionWord() | kVrmlOptionAction);
    setVrmlOptionWord(vrmlOptionWord() & ~kVrmlOptionProximitySensor);
    ASSERT_EQ(save(), 0);
    const std::string plain = readText(world());
    EXPECT_EQ(occurrences(plain, "PSwitch_P" + po + "0 Switch"), 1);
    EXPECT_EQ(occurrences(plain, "ProximitySensor"), 0);
    EXPECT_EQ(occurrences(plain, "PSwitchDisp"), 0);
}

TEST_F(VrmlWorld, OwnContentSwitchAndSensorsWithoutTarget) {
    const int32_t owner = boxPart();
    const int32_t mover = boxPart(owner);
    giveAction(owner, 3, {0, 2});
    Qvc_Parts* o = getParts(owner);
    // With target -1 the sensor shows the owner's own content. The names then have _M in place of
    // _P and carry the owner's number.
    o->addSensor(0, "show", Vector3{0, 0, 0}, Vector3{2, 2, 2}, kSensorShowInside, -1);
    o->addSensor(1, "go", Vector3{0, 0, 0}, Vector3{2, 2, 2}, kSensorAction, -1);
    (void)mover;
    ASSERT_EQ(save(), 0);
    const auto l = lines();
    const std::string po = std::to_string(owner);
    EXPECT_EQ(countOf(l, "DEF PSwitch_M" + po + "0 Switch { whichChoice 0 choice ["), 1);
    EXPECT_EQ(countOf(l, "DEF PSensor_M" + po + "0 ProximitySensor {"), 1);
    EXPECT_EQ(countOf(l, "DEF PSwitchDisp_M" + po + "0 PLN_Action2 { switchType 2 }"), 1);
    EXPECT_EQ(countOf(l, "ROUTE PSwitchDisp_M" + po + "0.switchDisp TO PSwitch_M" + po +
                             "0.set_whichChoice"),
              1);
    // Sensor 1 has no target either, so it starts the action of the owner itself, which
    // giveAction() supplied above.
    EXPECT_EQ(countOf(l, "ROUTE PSensor_M" + po + "1.enterTime TO DoAnim_P" + po + ".enterTime"),
              1);
}

TEST_F(VrmlWorld, ScriptUrlsOfInlineFilesReachBackOneFolder) {
    const int32_t p = boxPart();
    giveAction(p, 2, {0, 1});
    setVrmlOptionWord(vrmlOptionWord() | kVrmlOptionJava);
    const std::string scripts = dir_.path() + "/scripts";
    ::mkdir(scripts.c_str(), 0755);
    Basic link("moving.wrl");
    // The last argument 1 has the part written to a file of its own under this name. That file
    // goes to the script folder here, and the world keeps only an Inline node.
    ASSERT_EQ(Qvi_SetPartsInline(p, &link, 1), 0);
    ASSERT_EQ(save(0, 0x2000, "", "", scripts), 0);
    const std::string inlined = readText(scripts + "/moving.wrl");
    const auto l = linesOf(inlined);
    // The path is written as seen from a folder one level below the world: first back with "../",
    // then into "scripts".
    EXPECT_EQ(countOf(l, "url \"../scripts/PLN_Action1.class\""), 1) << inlined;
    // Back and forth: keys out to the middle and back, for both timers.
    EXPECT_EQ(countOf(l, "0,0.5,0.5,1,"), 6) << inlined;
    // The world itself lies beside the folder "scripts", so its link needs no step back.
    EXPECT_EQ(occurrences(readText(world()), "Inline { url[\"scripts/moving.wrl\"] }"), 1);
}

TEST_F(VrmlWorld, ActionSensorStartsTheTargetsAction) {
    const int32_t owner = boxPart();
    const int32_t mover = boxPart();
    // The action is on the target and the owner has none, so the enter and exit times must lead to
    // the mover's script and not to the owner's.
    giveAction(mover, 3, {0, 2});
    getParts(owner)->addSensor(0, "a", Vector3{0, 0, 0}, Vector3{1, 1, 1}, kSensorAction, mover);
    ASSERT_EQ(save(), 0);
    const auto l = lines();
    const std::string pm = std::to_string(mover);
    EXPECT_EQ(countOf(l, "ROUTE PSensor_P" + pm + "0.enterTime TO DoAnim_P" + pm + ".enterTime"),
              1);
    EXPECT_EQ(countOf(l, "ROUTE PSensor_P" + pm + "0.exitTime TO DoAnim_P" + pm + ".exitTime"), 1);
}

TEST_F(VrmlWorld, JoinedSensorNumbersCanMeet) {
    // Part 1 with sensor 12 and part 11 with sensor 2 name the same sensor "112".
    {
        // The inner block destroys the stream, which finishes the file before lines() reads it.
        Qvc_VrmlStream stream(world().c_str(), "w");
        ASSERT_TRUE(stream.isOpen());
        // The target -1 selects the _M names, and the last argument comes out as switchType.
        stream.writeSwitchScript(-1, 1, 12, 2);
        stream.writeSwitchScript(-1, 11, 2, 3);
    }
    const auto l = lines();
    EXPECT_EQ(countOf(l, "DEF PSwitchDisp_M112 PLN_Action2 { switchType 2 }"), 1);
    EXPECT_EQ(countOf(l, "DEF PSwitchDisp_M112 PLN_Action2 { switchType 3 }"), 1);
}

// ---- Inline files ---------------------------------------------------------------------------

TEST_F(VrmlWorld, InlineFilesAreWrittenOnlyInsideTheExportFolder) {
    const int32_t p = boxPart();
    const std::string outside = dir_.file("outside");
    ::mkdir(outside.c_str(), 0755);
    // Both forms point out of the export folder, one by a relative step and one by a full file
    // url. From each only the last component, part.wrl, is kept.
    for (const std::string& url :
         std::vector<std::string>{"../outside/part.wrl", "file:///" + outside + "/part.wrl"}) {
        Basic link(url);
        ASSERT_EQ(Qvi_SetPartsInline(p, &link, 1), 0);
        ASSERT_EQ(save(), 0) << url;
        struct stat st;
        // Nothing may appear at the place the url names; the file is expected in the export folder
        // instead.
        EXPECT_NE(::stat((outside + "/part.wrl").c_str(), &st), 0) << url;
        const std::string inlined = readText(dir_.file("part.wrl"));
        EXPECT_EQ(inlined.rfind("#VRML V2.0 utf8\n", 0), 0u) << url;
        EXPECT_NE(inlined.find("DEF PARTS_" + std::to_string(p)), std::string::npos) << url;
        // Removed so that the second url cannot pass on the file written for the first.
        std::remove(dir_.file("part.wrl").c_str());
    }
}

TEST_F(VrmlWorld, ARichSceneReadsBackWhole) {
    // Anchors, a referenced world, moving parts started by a touch, a route and a sensor, and a
    // part shown by a sensor, all in one world.
    { std::ofstream(dir_.file("tree.wrl")) << "#VRML V2.0 utf8\nShape { geometry Sphere { } }\n"; }
    const int32_t door = boxPart();
    const int32_t lamp = boxPart();
    const int32_t tree = boxPart();
    const int32_t sign = boxPart(door);
    giveAction(door, 3, {0, 1, 3}, 1);
    giveAction(lamp, 1, {0, 2}, 0);
    getParts(door)->addRoute(lamp);
    getParts(tree)->addSensor(0, "near", Vector3{0, 0, 0}, Vector3{5, 5, 5}, kSensorAction, door);
    getParts(door)->addSensor(0, "show", Vector3{0, 0, 0}, Vector3{5, 5, 5}, kSensorShowInside,
                              sign);
    // The text is given in the engine's encoding and expected in UTF-8 below, so this also covers
    // the conversion inside a whole world.
    Basic description(qvtext::sj("玄関のドア")), url("http://example.com/door.html");
    ASSERT_EQ(Qvi_SetPartsAnchor(door, &description, &url), 0);
    // The tree aims its sensor outside its subtree and stays in place; the forest is inlined.
    const int32_t forest = boxPart();
    // Hides the fixture's world() from here on, which is why the path is fetched through this->
    // below.
    Basic world("tree.wrl");
    ASSERT_EQ(Qvi_SetPartsInline(tree, &world, 0), 0);
    ASSERT_EQ(Qvi_SetPartsInline(forest, &world, 0), 0);
    ASSERT_EQ(save(), 0);
    const std::string text = readText(this->world());
    EXPECT_EQ(occurrences(text, "Anchor {"), 1);
    EXPECT_EQ(occurrences(text, "description \"玄関のドア\""), 1); // in UTF-8
    EXPECT_EQ(occurrences(text, "Inline { url[\"tree.wrl\"] }"), 1);
    // Door and lamp both have actions and share one copy of this prototype; the show sensor brings
    // in the second one.
    EXPECT_EQ(occurrences(text, "PROTO PLN_Action1"), 1);
    EXPECT_EQ(occurrences(text, "PROTO PLN_Action2"), 1);
}

// A browser's walker stands as tall as the modeller's eye in the world's own unit, and a browser
// window of the perspective view's shape shows what the view shows: VRML's field of view spans
// the window's shorter side, the view's its width.
TEST_F(VrmlWorld, TheWalkerAndTheViewpointFollowTheWorldsUnitAndTheViewsShape) {
    struct Case {
        const char* what;
        int32_t unit;
        float eyeHeight; // in the unit
        int32_t width, height;
        float avatar[3];
        float fieldOfView; // radians, of a view 30 degrees wide
    };
    // The view is 30 degrees wide, so half of it is 15 degrees or 0.2617994 radians. A 4:3 window
    // is 0.75 times as high as wide: tan 15° = 0.26795, times 0.75 = 0.20096, and twice the arc
    // tangent is about 0.3966 radians, the angle over the height.
    const float wide = 2.0f * std::atan(std::tan(0.2617994f) * 0.75f);
    // The avatar sizes are the collision distance, the eye height and the highest step. The first
    // and last are 1 m and 0.45 m in the world's unit, for example 39.37008 and 17.71654 inches.
    // In the 3:4 window the width is the shorter side, so the 30 degrees (0.5235988) stay as they
    // are, and they also serve while there is no window.
    const Case cases[] = {
        {"millimetres, 4:3", 0, 1600.0f, 400, 300, {1000.0f, 1600.0f, 450.0f}, wide},
        {"centimetres, 3:4", 1, 150.0f, 300, 400, {100.0f, 150.0f, 45.0f}, 0.5235988f},
        {"metres, no window yet", 2, 1.5f, 0, 0, {1.0f, 1.5f, 0.45f}, 0.5235988f},
        {"inches, 4:3", 3, 60.0f, 640, 480, {39.37008f, 60.0f, 17.71654f}, wide},
    };
    boxPart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Qvi_SetUnit(c.unit), 0);
        float tall = c.eyeHeight;
        ASSERT_EQ(Qvi_SetTall(&tall), 0);
        // Here only the last two arguments, the window's width and height, vary; a size of 0 by 0
        // stands for no window yet.
        ASSERT_EQ(Qvi_SetClippingVolume(0, 0, 0, 0, 0, 0, c.width, c.height), 0);
        ASSERT_EQ(save(), 0);
        const auto l = lines();
        const auto avatar = std::find_if(l.begin(), l.end(), [](const std::string& line) {
            return line.rfind("avatarSize [", 0) == 0;
        });
        ASSERT_NE(avatar, l.end());
        float size[3] = {};
        // Fewer than three numbers would leave zeros in size, so the line is refused before the
        // values are compared.
        ASSERT_EQ(
            std::sscanf(avatar->c_str(), "avatarSize [%f %f %f]", &size[0], &size[1], &size[2]), 3)
            << *avatar;
        // The tolerance is relative because the values run from 0.45 to 1600 and are written with
        // limited digits.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(size[k], c.avatar[k], 1e-4f * c.avatar[k]) << *avatar;
        EXPECT_NE(avatar->find("] headlight FALSE"), std::string::npos) << *avatar;
        const auto view = std::find_if(l.begin(), l.end(), [](const std::string& line) {
            return line.rfind("fieldOfView ", 0) == 0;
        });
        ASSERT_NE(view, l.end());
        float fieldOfView = 0.0f;
        ASSERT_EQ(std::sscanf(view->c_str(), "fieldOfView %f", &fieldOfView), 1) << *view;
        EXPECT_NEAR(fieldOfView, c.fieldOfView, 1e-5f) << *view;
    }
}

// ---- Numbers, texts and urls ------------------------------------------------------------------

class VrmlText : public ::testing::Test {
protected:
    // Indentation is off so that the tests below can compare the whole text exactly.
    void SetUp() override { setVrmlIndentSwitch(0); }
    void TearDown() override {
        resetVrmlOptions();
        setVrmlImageFormat(1);
    }
    // Runs the given calls on a fresh stream and returns the exact text. A number other than 0
    // stands for an inline file, whose urls reach back one folder with "../".
    std::string written(const std::function<void(Qvc_VrmlStream&)>& write, int32_t number = 0) {
        const std::string path = dir_.file("t.wrl");
        {
            Qvc_VrmlStream stream(path.c_str(), "w", number);
            write(stream);
        }
        return readText(path);
    }
    qvtest::TempDir dir_;
};

TEST_F(VrmlText, PointsKeepLargeCoordinatesAndSixDigits) {
    struct Case {
        float x;
        const char* expected;
    };
    // Six significant digits are kept, so 12345 stays whole and 1234567 becomes 1.23457e+06. The
    // tiny value is written as 0, and so are NaN and infinity, which have no form in a VRML
    // number.
    const Case cases[] = {
        {12345.0f, "12345"}, {20000.0f, "20000"},         {-123456.0f, "-123456"},
        {5e-5f, "0"},        {std::nanf(""), "0"},        {INFINITY, "0"},
        {0.25f, "0.25"},     {1234567.0f, "1.23457e+06"},
    };
    for (const Case& c : cases) {
        const std::string text = written([&](Qvc_VrmlStream& v) { v.writePoint3({c.x, 1, 0}); });
        EXPECT_EQ(text, std::string(c.expected) + " 1 0,\n") << c.x;
    }
    EXPECT_EQ(written([](Qvc_VrmlStream& v) { v.writePoint2(std::nanf(""), 0.5f); }), "0 0.5,\n");
}

TEST_F(VrmlText, LinesAreConvertedToUtf8AndStringsEscaped) {
    const std::string japanese = qvtext::sj("テクスチャ表");
    // "表" has the trail byte 0x5C: it must not be escaped as a backslash.
    EXPECT_EQ(vrmlString(japanese), japanese);
    // Both the quote and the backslash get a backslash in front, because either would otherwise
    // change where the string ends.
    EXPECT_EQ(vrmlString("a\"b\\c"), "a\\\"b\\\\c");
    const std::string text = written([&](Qvc_VrmlStream& v) {
        // Escaping comes first and works on the engine's encoding; writeLine() then converts the
        // finished line to UTF-8.
        v.writeLine(("description \"" + vrmlString(japanese + "\"") + "\"\n").c_str());
    });
    EXPECT_EQ(text, "description \"テクスチャ表\\\"\"\n");
}

TEST_F(VrmlText, SoundUrlsAreEscapedAndReachBackFromInlineFiles) {
    const std::string text = written(
        [](Qvc_VrmlStream& v) {
            // The folders are shared state and not part of the stream, so they are emptied again
            // after the sound is written.
            setVrmlSaveFolders("", "snd");
            // Sound 2 of part 7 gives the name Sound2_P7. The drive and folder of the path are
            // dropped, and the quotes within the file name are escaped.
            v.writeSound(2, 7, "C:\\data\\say \"hi\".wav");
            setVrmlSaveFolders("", "");
        },
        1);
    EXPECT_EQ(text,
              "Sound { source DEF Sound2_P7 AudioClip { url [\"../snd/say \\\"hi\\\".wav\"] } "
              "maxBack 10000 maxFront 10000 minBack 10000 minFront 10000}\n");
}

TEST_F(VrmlText, TextureUrlsTakeFolderGeneratedNameAndExtension) {
    struct Case {
        int32_t word;
        int32_t format;
        const char* folder;
        std::string name;
        int32_t number;
        const char* expected;
    };
    const std::string japanese = qvtext::sj("木目") + ".bmp";
    // The url is put together from the step back, the folder, the name and the ending. In the
    // third row number 1 gives "../", the folder "tex/", and format 3 turns wood.bmp into
    // wood.png. Formats 0 and 2 give .jpg and .gif. With 0x8000 the Japanese name becomes qztex_
    // and the texture's number, 4.
    const Case cases[] = {
        {0, 1, "", "wood.bmp", 0, "wood.bmp"},
        {0, 0, "", "sub\\wood.bmp", 0, "wood.jpg"},
        {0, 3, "tex", "wood.bmp", 1, "../tex/wood.png"},
        {0x8000, 3, "", japanese, 0, "qztex_4.png"},
        {0x8000, 3, "tex", japanese, 0, "tex/qztex_4.png"},
        {0, 2, "", "a\"b.bmp", 0, "a\\\"b.gif"},
    };
    for (const Case& c : cases) {
        setVrmlOptionWord(c.word);
        setVrmlImageFormat(c.format);
        // The texture folder comes with a save; set it as a save would.
        const std::string text = written(
            [&](Qvc_VrmlStream& v) {
                // Set before the first texture is written; number 4 lies within the count of 8.
                v.setTextureCount(8);
                setVrmlSaveFolders(c.folder, "");
                v.writeTexture(4, c.name.c_str());
                // The second call for the same number must not define the texture again but refer
                // to it with USE.
                v.writeTexture(4, c.name.c_str());
            },
            c.number);
        EXPECT_EQ(text, std::string("texture DEF TEXTURE_4 ImageTexture { url [\"") + c.expected +
                            "\"] }\ntexture USE TEXTURE_4\n")
            << c.name;
    }
    setVrmlSaveFolders("", "");
}

TEST_F(VrmlText, BackgroundUrlsAreFourWithTheirOwnGeneratedName) {
    setVrmlOptionWord(0x8000);
    setVrmlImageFormat(0);
    // The number 2 gives a single "../" just as 1 does, so it tells that the file is an inline one
    // and not how deep it lies.
    const std::string text = written(
        [](Qvc_VrmlStream& v) { v.writeBackgroundUrls((qvtext::sj("空") + ".bmp").c_str()); }, 2);
    // A background has no texture number, so its generated name ends in "bk", and the same picture
    // serves all four sides.
    EXPECT_EQ(text, "backUrl [\"../qztex_bk.jpg\"]\nfrontUrl [\"../qztex_bk.jpg\"]\n"
                    "leftUrl [\"../qztex_bk.jpg\"]\nrightUrl [\"../qztex_bk.jpg\"]\n");
}

TEST(VrmlUrls, UrlToPathInPutsTheLastComponentInTheFolder) {
    struct Case {
        const char* url;
        const char* folder;
        const char* expected;
    };
    // Either kind of slash ends a component, and the last one is joined to the folder with a
    // backslash. An http address is no local file and comes back unchanged, whatever the folder.
    const Case cases[] = {
        {"a/b/part.wrl", "C:\\out", "C:\\out\\part.wrl"},
        {"..\\..\\part.wrl", "out", "out\\part.wrl"},
        {"http://x/y.wrl", "out", "http://x/y.wrl"},
    };
    for (const Case& c : cases) {
        std::string path;
        urlToPathIn(c.url, c.folder, path);
        EXPECT_EQ(path, c.expected) << c.url;
    }
}
