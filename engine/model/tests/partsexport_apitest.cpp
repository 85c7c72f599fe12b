// What part subtrees write into VRML worlds, X files and render files, through the exported
// writers: the part nodes and their switches, shared models, the route pass, part inlines and
// their files (only inside the output folder, never over a file the export did not create),
// read back by independent readers (tovrmlx3d for VRML, assimp for X files).
#include "vendra.h"

#include "apitest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using apitest::basic;

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// Brackets and braces outside strings and comments open and close in order.
bool balanced(const std::string& text) {
    std::string open;
    bool quoted = false, comment = false;
    for (char c : text) {
        if (comment) {
            comment = c != '\n';
            continue;
        }
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '#')
            comment = true;
        else if (c == '"')
            quoted = true;
        else if (c == '[' || c == '{')
            open += c;
        else if (c == ']' || c == '}') {
            if (open.empty() || open.back() != (c == ']' ? '[' : '{'))
                return false;
            open.pop_back();
        }
    }
    return open.empty();
}

// No sensor scripts or action prototypes: the worlds read by the independent reader hold only
// standard nodes.
constexpr int32_t kPlainWorld = 0xBBEE & ~0x108;

class PartsExport : public apitest::EngineApiTest {
protected:
    void SetUp() override {
        apitest::EngineApiTest::SetUp();
        // The option word outlives the engine's start and end: every test begins with the
        // initial word.
        setWord(0xBBEE);
        out = dir.file("out");
        ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    }

    int32_t addBox(float x, int32_t parent = 0) {
        const int32_t parts = Qvi_CreateChildParts(parent);
        const int32_t model = Qvi_CreateModel();
        EXPECT_GE(Qvi_AddModel(parts, model), 0);
        const int32_t shape = Qvi_CreateShape(model, 2);
        Vector3 location{x, 0, 0}, rotation{0, 0, 0}, size{1, 1, 1};
        EXPECT_EQ(Qvi_SetShapeOffset(model, shape, &location, &rotation, &size), 0);
        return parts;
    }

    void setWord(int32_t word) { ASSERT_EQ(Qvi_SetVRMLOption(1, word), 0); }

    void setInline(int32_t parts, const std::string& url, int32_t flag) {
        QvBasicString u = basic(url);
        ASSERT_EQ(Qvi_SetPartsInline(parts, &u, flag), 0);
        qvFreeBasicString(u);
    }

    // The world of the part saved as out/<name>, read by the independent reader (with the
    // files it inlines); its text.
    std::string save(int32_t parts, const std::string& name = "world.wrl") {
        world = out + "/" + name;
        QvBasicString file = basic(world), none = nullptr;
        EXPECT_EQ(Qvi_SaveVRMLFile(parts, &file, 0, &none, &none, &none, 1), 0);
        qvFreeBasicString(file);
        const std::string text = qvtest::readText(world);
        EXPECT_TRUE(balanced(text)) << text;
        EXPECT_EQ(qvtest::vrmlReaderComplaints(world), "") << text;
        return text;
    }

    qvtest::TempDir dir;
    std::string out;
    std::string world;
};

} // namespace

TEST_F(PartsExport, ThePartTreeNestsAndASharedModelIsDefinedOnce) {
    setWord(kPlainWorld);
    const int32_t a = addBox(3);
    const int32_t b = Qvi_CreateChildParts(0);
    const int32_t model = Qvi_GetPartsModelIndex(a);
    ASSERT_GE(Qvi_AddModel(b, model), 0);
    Vector3 position{0, 5, 0}, rotation{0, 0, 0}, size{1, 1, 1};
    ASSERT_EQ(Qvi_SetPartsOffset(b, &position, &rotation, &size), 0);

    const std::string text = save(0);
    EXPECT_TRUE(contains(text, "rotation -1 0 0 1.5708\n"));
    EXPECT_EQ(countOf(text, "children [ # Parts\n"), 3u);
    for (int32_t p : {0, a, b})
        EXPECT_EQ(countOf(text, "DEF PARTS_" + std::to_string(p) + " Transform { children [\n"),
                  1u);
    EXPECT_EQ(countOf(text, "DEF MODEL_" + std::to_string(model) + " Transform"), 1u);
    EXPECT_EQ(countOf(text, "USE MODEL_" + std::to_string(model) + "\n"), 1u);
    EXPECT_TRUE(contains(text, "translation 0 5 0\n"));
    // The DEF comes before its USE, under the first part.
    EXPECT_LT(text.find("DEF MODEL_"), text.find("USE MODEL_"));
}

TEST_F(PartsExport, SwitchSensorsWrapTheOwnContentAndTheChild) {
    const int32_t p = addBox(3);
    const int32_t child = addBox(5, p);
    Vector3 centre{0, 0, 0}, size{2, 2, 2};
    ASSERT_GE(Qvi_AddSensorForC(p, 0, "show", &centre, &size, 2, -1), 0);
    ASSERT_GE(Qvi_AddSensorForC(p, 1, "hide", &centre, &size, 3, child), 0);
    const std::string text = save(0);
    const std::string ps = std::to_string(p);
    EXPECT_EQ(countOf(text, "DEF PSwitch_M" + ps + "0 Switch { whichChoice 0 choice [\n"), 1u);
    EXPECT_EQ(countOf(text, "DEF PSwitch_P" + ps + "1 Switch { whichChoice 1 choice [\n"), 1u);
    EXPECT_EQ(countOf(text, "Transform {},\n"), 2u);
    // The child's nodes sit inside its switch.
    const std::size_t sw = text.find("DEF PSwitch_P" + ps + "1");
    EXPECT_LT(sw, text.find("DEF PARTS_" + std::to_string(child) + " "));

    // Only a switch aimed at the child: no switch of the own content and no extra closing.
    ASSERT_EQ(Qvi_DelSensor(p, 0), 1);
    const std::string only = save(0, "only.wrl");
    EXPECT_FALSE(contains(only, "PSwitch_M"));
    EXPECT_EQ(countOf(only, "DEF PSwitch_P" + ps + "0 Switch { whichChoice 1 choice [\n"), 1u);
}

TEST_F(PartsExport, TheRoutePassNeedsTheActionOption) {
    const int32_t a = addBox(3);
    const int32_t b = addBox(5);
    ASSERT_GE(Qvi_addActionRoute(a, b), 1);
    setWord(0xBBEE & ~0x8);
    EXPECT_FALSE(contains(save(0), "ROUTE"));
    setWord(0xBBEE);
    const std::string text = save(0, "routed.wrl");
    EXPECT_TRUE(contains(text, "ROUTE DoAnim_P" + std::to_string(a) + ".actionRouted TO DoAnim_P" +
                                   std::to_string(b) + ".routed"));
    EXPECT_TRUE(contains(text, "DEF Clicker_P" + std::to_string(a) + " TouchSensor { }\n"));
}

TEST_F(PartsExport, AnExportedInlineTakesThePartIntoItsOwnFile) {
    setWord(kPlainWorld);
    const int32_t a = addBox(3);
    const int32_t model = Qvi_GetPartsModelIndex(a);
    setInline(a, "piece.wrl", 1);
    const std::string text = save(0);
    EXPECT_TRUE(contains(text, "Inline { url[\"piece.wrl\"] }\n"));
    EXPECT_FALSE(contains(text, "DEF PARTS_" + std::to_string(a) + " "));
    EXPECT_FALSE(contains(text, "MODEL_" + std::to_string(model)));

    const std::string piece = qvtest::readText(out + "/piece.wrl");
    EXPECT_EQ(countOf(piece, "#VRML V2.0 utf8\n"), 1u);
    EXPECT_TRUE(contains(piece, "DEF PARTS_" + std::to_string(a) + " Transform { children [\n"));
    EXPECT_TRUE(contains(piece, "DEF MODEL_" + std::to_string(model) + " Transform"));
    EXPECT_TRUE(contains(piece, "material DEF COLOR_0 Material {"));
    EXPECT_TRUE(balanced(piece)) << piece;
    // The reader follows the inline from the world, and reads the file alone too.
    EXPECT_EQ(qvtest::vrmlReaderComplaints(out + "/piece.wrl"), "");

    // Saving again writes the file anew rather than appending to it.
    save(0);
    EXPECT_EQ(countOf(qvtest::readText(out + "/piece.wrl"), "#VRML V2.0 utf8\n"), 1u);
}

TEST_F(PartsExport, AReferenceInlineReplacesThePart) {
    const int32_t a = addBox(3);
    setInline(a, "existing.wrl", 0);
    // The referenced world is the user's; the export reads nothing of it and writes nothing.
    const std::string existing = "#VRML V2.0 utf8\nShape { geometry Sphere { } }\n";
    qvtest::writeText(out + "/existing.wrl", existing);
    const std::string text = save(0);
    EXPECT_TRUE(contains(text, "Transform { rotation 1 0 0 1.5708 children [\n"));
    EXPECT_TRUE(contains(text, "Inline { url[\"existing.wrl\"] }\n"));
    EXPECT_FALSE(contains(text, "DEF PARTS_" + std::to_string(a) + " "));
    EXPECT_EQ(qvtest::readText(out + "/existing.wrl"), existing);
}

TEST_F(PartsExport, APartTiedToTheRestByARouteIsWrittenInPlace) {
    const int32_t a = addBox(3);
    const int32_t b = addBox(5);
    setInline(a, "tied.wrl", 1);
    ASSERT_GE(Qvi_addActionRoute(a, b), 1);
    const std::string text = save(0);
    EXPECT_TRUE(contains(text, "DEF PARTS_" + std::to_string(a) + " "));
    EXPECT_NE(access((out + "/tied.wrl").c_str(), F_OK), 0);

    // A route from outside aimed at the part ties it as well.
    ASSERT_EQ(Qvi_clearActionRoute(a), 0);
    ASSERT_GE(Qvi_addActionRoute(b, a), 1);
    EXPECT_TRUE(contains(save(0, "tied2.wrl"), "DEF PARTS_" + std::to_string(a) + " "));
    EXPECT_NE(access((out + "/tied.wrl").c_str(), F_OK), 0);
}

TEST_F(PartsExport, PartInlineFilesStayInTheOutputFolderAndSpareForeignFiles) {
    setWord(kPlainWorld);
    const std::string above = dir.file("escape.wrl");
    const int32_t a = addBox(3);
    setInline(a, "../escape.wrl", 1);
    // The world names the file where it is written.
    EXPECT_TRUE(contains(save(0), "Inline { url[\"escape.wrl\"] }\n"));
    EXPECT_NE(access(above.c_str(), F_OK), 0);
    EXPECT_TRUE(contains(qvtest::readText(out + "/escape.wrl"), "DEF PARTS_"));

    // A file of the user's in the output folder is never written over.
    const std::string mine = "#VRML V2.0 utf8\n# the user's own world\n";
    qvtest::writeText(out + "/mine.wrl", mine);
    const int32_t b = addBox(7);
    setInline(b, "mine.wrl", 1);
    const std::string text = save(0, "second.wrl");
    EXPECT_EQ(qvtest::readText(out + "/mine.wrl"), mine);
    EXPECT_TRUE(contains(text, "Inline { url[\"mine.wrl\"] }\n"));
    EXPECT_FALSE(contains(text, "DEF PARTS_" + std::to_string(b) + " "));
    EXPECT_TRUE(balanced(text));
}

TEST_F(PartsExport, TheXFileHoldsOneFramePerPartAndReadsBack) {
    const int32_t a = addBox(3);
    const int32_t b = addBox(5, a);
    Vector3 position{1, 2, 3}, rotation{0, 0, 90}, size{2, 2, 2};
    ASSERT_EQ(Qvi_SetPartsOffset(b, &position, &rotation, &size), 0);
    const std::string file = out + "/scene.x";
    QvBasicString name = basic(file);
    ASSERT_EQ(Qvi_XFileOut(0, &name), 0);
    qvFreeBasicString(name);
    const std::string text = qvtest::readText(file);
    for (int32_t p : {0, a, b})
        EXPECT_EQ(countOf(text, "Frame part" + std::to_string(p) + " {\r\n"), 1u);
    EXPECT_EQ(countOf(text, "FrameTransformMatrix {\r\n"), 3u);
    // Each matrix block: four rows of four values, the last "," replaced by ";;".
    for (std::size_t at = text.find("FrameTransformMatrix {\r\n"); at != std::string::npos;
         at = text.find("FrameTransformMatrix {\r\n", at + 1)) {
        const std::size_t end = text.find("}\r\n", at);
        const std::string block = text.substr(at, end - at);
        EXPECT_EQ(countOf(block, ","), 15u) << block;
        EXPECT_EQ(block.substr(block.size() - 4), ";;\r\n") << block;
    }
    // The frame of b: scale 2, a quarter turn about z, then the position, row by row.
    const std::size_t frame = text.find("Frame part" + std::to_string(b) + " {");
    const std::string matrix = text.substr(frame, 400);
    EXPECT_TRUE(contains(matrix, "1.000000,2.000000,3.000000,1.000000;;")) << matrix;
    // Its box stays in its own frame (x 4.5 to 5.5): the frames place it, once.
    const std::string own = text.substr(frame);
    EXPECT_TRUE(contains(own, "5.500000;")) << own.substr(0, 1500);
    EXPECT_FALSE(contains(own, "13.000000;"));
    EXPECT_TRUE(balanced(text));
    if (std::system("command -v assimp >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("assimp info '" + file + "' >'" + file + ".txt' 2>&1").c_str()), 0)
            << qvtest::readText(file + ".txt");
    } else {
        ADD_FAILURE() << "assimp (package assimp-utils) is missing";
    }
}

TEST_F(PartsExport, HiddenPartsFollowTheDisplayModeInRenderFiles) {
    addBox(3);
    const int32_t hidden = addBox(5);
    ASSERT_EQ(Qvi_SetPartsDisp(hidden, 0), 0);
    auto polygons = [&](int32_t mode) {
        Qvi_SetPartsDispMode(mode);
        const std::string file = out + "/scene" + std::to_string(mode) + ".qza";
        QvBasicString name = basic(file);
        EXPECT_EQ(Qvi_RaytraceFileOut(0, &name, 64, 48), 0);
        qvFreeBasicString(name);
        const std::string text = qvtest::readText(file);
        const std::size_t from = text.find("#POLYGON\r\n");
        const std::size_t to = text.find("#POLYGON-END");
        EXPECT_NE(from, std::string::npos);
        return text.substr(from, to - from);
    };
    const std::string shown = polygons(0);
    const std::string styled = polygons(1);
    const std::string left = polygons(2);
    Qvi_SetPartsDispMode(0);
    EXPECT_GT(shown.size(), left.size());
    EXPECT_EQ(shown.size() > 0 && left.size() > 0, true);
    // Mode 1 writes the hidden box too, in the hidden style.
    EXPECT_GT(styled.size(), left.size());
    EXPECT_NE(styled, shown);
}

TEST_F(PartsExport, WithAnInlineFolderTheFilesGoThere) {
    setWord(kPlainWorld);
    const std::string scripts = out + "/scripts";
    ASSERT_EQ(mkdir(scripts.c_str(), 0700), 0);
    const int32_t a = addBox(3);
    setInline(a, "sub/piece.wrl", 1);
    world = out + "/world.wrl";
    QvBasicString file = basic(world), none = nullptr, folder = basic(scripts);
    ASSERT_EQ(Qvi_SaveVRMLFile(0, &file, 0x2000, &none, &none, &folder, 1), 0);
    qvFreeBasicString(file);
    qvFreeBasicString(folder);
    EXPECT_EQ(qvtest::vrmlReaderComplaints(world), "");
    EXPECT_TRUE(contains(qvtest::readText(scripts + "/piece.wrl"), "DEF PARTS_"));
    EXPECT_NE(access((out + "/piece.wrl").c_str(), F_OK), 0);
    EXPECT_NE(access((scripts + "/sub").c_str(), F_OK), 0);
}

// The script and route passes of an inlined part append to its file, not to the world.
TEST_F(PartsExport, TheLaterPassesOfAnInlinedPartAppendToItsFile) {
    const int32_t a = addBox(3);
    setInline(a, "behaving.wrl", 1);
    Vector3 centre{0, 0, 0}, size{2, 2, 2};
    ASSERT_GE(Qvi_AddSensorForC(a, 0, "show", &centre, &size, 2, -1), 0);
    const std::string text = save(0);
    EXPECT_FALSE(contains(text, "PSwitch"));
    EXPECT_FALSE(contains(text, "PSensor"));
    EXPECT_FALSE(contains(text, "ROUTE"));
    const std::string file = qvtest::readText(out + "/behaving.wrl");
    EXPECT_EQ(countOf(file, "#VRML V2.0 utf8\n"), 1u);
    const std::string as = std::to_string(a);
    EXPECT_TRUE(contains(file, "DEF PSwitch_M" + as + "0 Switch { whichChoice 0 choice [\n"));
    EXPECT_TRUE(contains(file, "DEF PSensor_M" + as + "0 ProximitySensor {"));
    EXPECT_TRUE(contains(file, "ROUTE PSensor_M" + as + "0."));
    // The routes follow the nodes: appended after the geometry.
    EXPECT_LT(file.find("DEF PARTS_" + as), file.find("ROUTE"));
}
