// Shapes in VRML worlds: the primitive nodes and face sets of each primitive kind, read back by
// an independent VRML reader (tovrmlx3d, installed by tools/install-deps.sh), and the files of
// shape inlines, which are written only inside the output folder and never over a file the
// export did not create.
#include "model/shape.h"

#include "model/anchor.h"
#include "model/colour.h"
#include "model/engine.h"
#include "model/model.h"

#include "base/vrmlstream.h"
#include "geometry/cylinder.h"
#include "geometry/mesh.h"
#include "geometry/sphere.h"

#include "qvtest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Moves on by one character after each find, so overlapping matches would count too: "aa" occurs
// twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// The world as the independent reader converts it (the nodes it understood).
std::string readerOutput(const std::string& world) {
    // The result is placed beside the world under its name plus ".out". The shell creates it even
    // if the converter fails, so callers judge the text and not the exit status.
    const std::string out = world + ".out";
    std::system(("tovrmlx3d '" + world + "' >'" + out + "' 2>/dev/null").c_str());
    return qvtest::readText(out);
}

// Nearly every test here builds a shape, writes it through world and searches the text. The export
// options and the list of files written by an export are global, so both are reset before each
// test.
class ShapeVrml : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        resetVrmlOptions();
        resetVrmlExport();
    }
    void TearDown() override {
        resetVrmlOptions();
        Qvi_Terminate();
    }

    // Every shape gets a model of its own, so the shapes made in a loop do not affect one another.
    Qvc_Shape* shapeOf(int32_t type) {
        const int32_t model = createModel();
        const int32_t n = getModel(model)->createShape(type);
        EXPECT_GE(n, 0);
        return getModel(model)->shape(n);
    }

    // The shape written into a world file of its own (header, then the shape), and the text.
    std::string world(Qvc_Shape& shape, const std::string& name,
                      int32_t options = kVrmlDefaultOptions) {
        // Kept in the member so that a test can hand the same file to readerOutput afterwards.
        path = dir.file(name);
        {
            Qvc_VrmlStream out(path.c_str(), "w", 0);
            EXPECT_TRUE(out.isOpen());
            out.writeHeader();
            // Tells the stream how many colour numbers are taken. The white material of textured
            // shapes gets the next number, so it cannot clash with a real colour.
            out.setColorCount(colorTable().capacity());
            shape.vrmlFileOut(out, options);
            EXPECT_EQ(out.depth(), 0);
        }
        const std::string text = qvtest::readText(path);
        // Every world written through this helper also has to pass the independent reader, even
        // when a test looks only for a few lines.
        EXPECT_EQ(qvtest::vrmlReaderComplaints(path), "") << text;
        return text;
    }

    qvtest::TempDir dir;
    std::string path;
};

} // namespace

// ---- Primitive kinds
// ------------------------------------------------------------------------------

TEST_F(ShapeVrml, EveryPrimitiveKindWritesItsNodeAndReadsBack) {
    struct Case {
        const char* what;
        int32_t type;
        std::function<void(Qvc_ShapeDef&)> setUp;
        // The expected getVRMLKind value; -1 leaves it unchecked.
        int32_t kind;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    auto cylinder = [](float ratio, int32_t sect) {
        // The values are captured by copy because the inner function runs long after the outer
        // call has returned. The cast holds only for kShapeCylinder, the one type these cases use
        // it with.
        return [ratio, sect](Qvc_ShapeDef& p) {
            auto& c = static_cast<Qvc_Cylinder&>(p);
            c.setTopRatio(ratio);
            c.sectType = sect;
        };
    };
    // The top ratio and the closed section decide about the cylinder: 1 and closed gives a
    // Cylinder node, 0 and closed a Cone. A ratio of 0.5 has no node of its own and an open tube
    // is not written as one, so both become face sets. The rotation of pi/2 = 1.5708 around x
    // brings the y axis of the VRML nodes onto z.
    const std::vector<Case> cases = {
        {"full sphere",
         kShapeSphere,
         nullptr,
         2,
         {"geometry Sphere { radius 0.5 }\n", "appearance Appearance {\n",
          "material DEF COLOR_0 Material {\n"},
         {"IndexedFaceSet"}},
        {"box",
         kShapeCube,
         nullptr,
         2,
         {"geometry Box { size 1 1 1 }\n", "translation 1 2 3\n"},
         {"IndexedFaceSet"}},
        {"closed cylinder",
         kShapeCylinder,
         cylinder(1.0f, 1),
         2,
         {"rotation 1 0 0 1.5708\n", "geometry Cylinder { height 1 radius 0.5 }\n"},
         {"IndexedFaceSet", "bottom FALSE"}},
        {"closed cone",
         kShapeCylinder,
         cylinder(0.0f, 1),
         3,
         {"rotation 1 0 0 1.5708\n", "geometry Cone { height 1 bottomRadius 0.5 }\n"},
         {"IndexedFaceSet", "geometry Cylinder"}},
        {"open tube",
         kShapeCylinder,
         cylinder(1.0f, 0),
         1,
         {"geometry IndexedFaceSet {\n", "solid FALSE\n", "creaseAngle 0.5\n"},
         {"geometry Cylinder", "convex FALSE"}},
        {"closed truncated cone",
         kShapeCylinder,
         cylinder(0.5f, 1),
         0,
         {"geometry IndexedFaceSet {\n", "coordIndex [\n"},
         {"solid FALSE", "geometry Cone", "geometry Cylinder"}},
        {"pole", kShapePole, nullptr, -1, {"geometry IndexedFaceSet {\n"}, {"ccw FALSE"}},
        {"ring", kShapeRing, nullptr, -1, {"geometry IndexedFaceSet {\n"}, {"ccw FALSE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qvc_Shape* shape = shapeOf(c.type);
        ASSERT_NE(shape, nullptr);
        if (c.setUp)
            c.setUp(*shape->primitive);
        // Set before the build, because the placed meshes take the placement in.
        shape->primitive->placement = Qvc_Offset({1, 2, 3}, {0, 0, 0}, {2, 2, 2});
        shape->buildMesh(kBuildBoth, kFramePlaced, 0);
        if (c.kind >= 0)
            EXPECT_EQ(shape->primitive->getVRMLKind(), c.kind);
        // The case text is also the file name, blanks included; the quotes in readerOutput keep
        // such a path one argument.
        const std::string text = world(*shape, std::string(c.what) + ".wrl");
        for (const std::string& line : c.present)
            EXPECT_TRUE(contains(text, line)) << line << "\n" << text;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(contains(text, line)) << line;
        // Kinds 2 and 3 are written as a single node. All others in the table give one face set
        // for each mesh.
        if (c.kind < 2 && c.kind != -2)
            EXPECT_EQ(countOf(text, "geometry IndexedFaceSet {"), shape->meshCount);
        const std::string read = readerOutput(path);
        EXPECT_TRUE(contains(read, "Shape")) << read;
    }
}

TEST_F(ShapeVrml, APrimitiveNodeSitsInATransformWithThePlacement) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->primitive->placement = Qvc_Offset({1, 2, 3}, {0, 0, 0}, {4, 5, 6});
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    const std::string text = world(*shape, "box.wrl");
    const std::size_t transform = text.find("Transform {\n");
    const std::size_t scale = text.find("scale 4 5 6\n");
    const std::size_t children = text.find("children [\n");
    const std::size_t box = text.find("geometry Box");
    // The positions that follow must rise in this order, which shows that the box lies inside the
    // children of the Transform and that the scale applies to it.
    ASSERT_NE(transform, std::string::npos);
    EXPECT_LT(transform, scale);
    EXPECT_LT(scale, children);
    EXPECT_LT(children, box);
    EXPECT_TRUE(contains(text, "]\n},\n"));
}

TEST_F(ShapeVrml, ATexturedSphereBecomesAFaceSetWithTheWhiteMaterial) {
    Qvc_Shape* shape = shapeOf(kShapeSphere);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    ASSERT_EQ(shape->primitive->getVRMLKind(), 2);
    // A mesh texture alone decides as well as the shape's own.
    shape->meshes[0]->setTexture(0);
    // No picture was made for index 0, so the option for textures is cleared. The choice of the
    // face set must come from the index alone.
    const std::string text = world(*shape, "textured.wrl", kVrmlDefaultOptions & ~0x20);
    // The index is taken back before the shape goes, since a mesh frees the texture it holds and
    // this one was never created here.
    shape->meshes[0]->setTexture(-1);
    EXPECT_FALSE(contains(text, "geometry Sphere"));
    EXPECT_EQ(countOf(text, "geometry IndexedFaceSet {"), shape->meshCount);
    // The first number behind the colour table: with 16 slots, numbered 0 to 15, the name would be
    // COLOR_16.
    const std::string white = "COLOR_" + std::to_string(colorTable().capacity());
    EXPECT_EQ(countOf(text, "material DEF " + white +
                                " Material {diffuseColor 1 1 1 ambientIntensity 0.2}\n"),
              1u);
    // The first mesh defines the material and each later one refers to it, so the references are
    // one fewer than the meshes.
    if (shape->meshCount > 1)
        EXPECT_EQ(countOf(text, "material USE " + white + "\n"), shape->meshCount - 1u);
}

TEST_F(ShapeVrml, TheColourIsDefinedOnceAndUsedAfterInOneFile) {
    Qvc_Shape* shape = shapeOf(kShapeCylinder);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0); // an open tube: one face set
    const std::string path1 = dir.file("twice.wrl");
    {
        Qvc_VrmlStream out(path1.c_str(), "w", 0);
        out.writeHeader();
        // Both calls go to the same stream, which remembers what it has defined. The second call
        // may therefore only refer to the material.
        shape->vrmlFileOut(out);
        shape->vrmlFileOut(out);
    }
    const std::string text = qvtest::readText(path1);
    EXPECT_EQ(countOf(text, "material DEF COLOR_0 Material {"), 1u);
    EXPECT_EQ(countOf(text, "material USE COLOR_0\n"), 1u);
    EXPECT_EQ(qvtest::vrmlReaderComplaints(path1), "");
}

// ---- Line facts of the face sets ----------------------------------------------------------------

// Rounding noise and values that are no numbers become 0; large coordinates (a scene in
// millimetres) are kept.
TEST(VrmlStreamLines, PointsZeroNoiseAndNonNumbers) {
    qvtest::TempDir dir;
    const std::string path = dir.file("points.wrl");
    {
        Qvc_VrmlStream out(path.c_str(), "w", 0);
        // The limit for noise lies between 5e-5, which becomes 0, and 0.0001, which is kept. The
        // 20000 has to appear in full, without an exponent.
        out.writePoint3({20000.0f, 5e-5f, 1.5f});
        out.writePoint3({-10000.0f, 0.0001f, -2.25f});
        out.writePoint2(std::nanf(""), 0.5f);
        // The first argument uses the same numbers as getVRMLKind, 2 for the cylinder and 3 for
        // the cone. With 0 the ends are left open, and a cone has only a bottom to leave out.
        out.writeUnitCylinder(2, 0);
        out.writeUnitCylinder(3, 0);
        out.beginIndexedFaceSet(0, 1, 0);
        out.endIndexedFaceSet();
    }
    EXPECT_EQ(qvtest::readText(path),
              "20000 0 1.5,\n"
              "-10000 0.0001 -2.25,\n"
              "0 0.5,\n"
              "geometry Cylinder { height 1 radius 0.5 bottom FALSE top FALSE }\n"
              "geometry Cone { height 1 bottomRadius 0.5 bottom FALSE }\n"
              "geometry IndexedFaceSet {\n"
              "solid FALSE\n"
              "ccw FALSE\n"
              "creaseAngle 0.5\n"
              "}\n");
}

TEST(VrmlStreamLines, TexturesAreDefinedOnceWithTheChosenExtension) {
    qvtest::TempDir dir;
    const std::string path = dir.file("tex.wrl");
    {
        Qvc_VrmlStream out(path.c_str(), "w", 0);
        // The nested stream names its pictures one folder up. It also keeps its own record of
        // definitions, because USE cannot reach a name defined in another file.
        Qvc_VrmlStream nested(dir.file("nested.wrl").c_str(), "w", 2);
        // Format 3 changes the extension to png, whatever the picture was called. Of the path only
        // the last part is kept, with the backslash taken as a separator.
        setVrmlImageFormat(3);
        out.writeTexture(4, "\\pictures\\wood.bmp");
        out.writeTexture(4, "\\pictures\\wood.bmp");
        nested.writeTexture(4, "wood.bmp");
        // The format is global and this test has no fixture to reset it, so it is put back by
        // hand.
        setVrmlImageFormat(1);
    }
    EXPECT_EQ(qvtest::readText(path), "texture DEF TEXTURE_4 ImageTexture { url [\"wood.png\"] }\n"
                                      "texture USE TEXTURE_4\n");
    EXPECT_EQ(qvtest::readText(dir.file("nested.wrl")),
              "texture DEF TEXTURE_4 ImageTexture { url [\"../wood.png\"] }\n");
}

// ---- Anchors and inlines -----------------------------------------------------------------------

TEST_F(ShapeVrml, AnInlineWithExportSwitchZeroWritesOnlyTheReference) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    Qvc_Inline* link = shape->newInline();
    ASSERT_NE(link, nullptr);
    link->setUrl("other.wrl");
    // With 0 the export writes the reference but not the file behind it, so the geometry appears
    // in neither place.
    link->flag = 0;
    // The world referred to is the user's, there before the export and left as it was.
    const std::string other = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    qvtest::writeText(dir.file("other.wrl"), other);
    const std::string text = world(*shape, "reference.wrl");
    EXPECT_TRUE(contains(text, "Transform { rotation 1 0 0 1.5708 children [\n"));
    EXPECT_TRUE(contains(text, "Inline { url[\"other.wrl\"] }\n"));
    EXPECT_TRUE(contains(text, "]}\n"));
    EXPECT_FALSE(contains(text, "geometry"));
    EXPECT_EQ(qvtest::readText(dir.file("other.wrl")), other);
}

TEST_F(ShapeVrml, AnAnchorWrapsTheShape) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    Qvc_Anchor* anchor = shape->newAnchor();
    ASSERT_NE(anchor, nullptr);
    anchor->setUrl("http://example.org/");
    anchor->setDescription("door");
    const std::string text = world(*shape, "anchor.wrl");
    const std::size_t open = text.find("Anchor {\n");
    ASSERT_NE(open, std::string::npos);
    // The anchor must open before the geometry in order to enclose it.
    EXPECT_LT(open, text.find("geometry Box"));
    EXPECT_TRUE(contains(text, "description \"door\"\n"));
}

TEST_F(ShapeVrml, InlineFilesStayInsideTheOutputFolder) {
    const std::string outside = dir.file("outside");
    const std::string output = dir.file("out");
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(output.c_str(), 0700), 0);

    struct Case {
        const char* url;
        const char* written; // in the output folder, or null for nothing
    };
    // Only the last part of the address is used as a name, with slashes and backslashes both
    // separating, so "sub/deeper.wrl" becomes "deeper.wrl" beside the world. ".." and "sub/" leave
    // no usable name and the http address is remote, so these keep the node but write no file.
    const std::vector<Case> cases = {
        {"part.wrl", "part.wrl"},
        {"sub/deeper.wrl", "deeper.wrl"},
        {"../outside/escape.wrl", "escape.wrl"},
        {"file:///C|/Windows/win.wrl", "win.wrl"},
        {"C:\\Windows\\drive.wrl", "drive.wrl"},
        {"/etc/absolute.wrl", "absolute.wrl"},
        {"..", nullptr},
        {"sub/", nullptr},
        {"http://example.org/remote.wrl", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Qvc_Shape* shape = shapeOf(kShapeCube);
        shape->buildMesh(kBuildBoth, kFramePlaced, 0);
        shape->newInline()->setUrl(c.url);
        const std::string main = output + "/world.wrl";
        {
            Qvc_VrmlStream out(main.c_str(), "w", 0);
            out.writeHeader();
            shape->vrmlFileOut(out);
        }
        const std::string text = qvtest::readText(main);
        EXPECT_TRUE(contains(text, "Inline { url[")) << text;
        // The world names the file where it was written.
        if (c.written)
            EXPECT_TRUE(contains(text, std::string("Inline { url[\"") + c.written + "\"] }\n"))
                << text;
        EXPECT_FALSE(contains(text, "geometry Box")); // the geometry goes to the inline file
        if (c.written) {
            const std::string inlineText = qvtest::readText(output + "/" + c.written);
            EXPECT_TRUE(contains(inlineText, "#VRML V2.0 utf8\n"));
            EXPECT_TRUE(contains(inlineText, "geometry Box { size 1 1 1 }\n"));
            EXPECT_TRUE(contains(inlineText, "material DEF COLOR_0"));
            // The inline file is a complete world with its own header and material definition, so
            // it must satisfy the reader by itself.
            EXPECT_EQ(qvtest::vrmlReaderComplaints(output + "/" + c.written), "");
        }
    }
    // Nothing was written outside the output folder.
    EXPECT_NE(access((outside + "/escape.wrl").c_str(), F_OK), 0);
    EXPECT_NE(access("/etc/absolute.wrl", F_OK), 0);
    // The folder named in the address is not created either.
    EXPECT_NE(access((output + "/sub").c_str(), F_OK), 0);
}

TEST_F(ShapeVrml, AnInlineNeverOverwritesAFileTheExportDidNotCreate) {
    const std::string output = dir.file("out");
    ASSERT_EQ(mkdir(output.c_str(), 0700), 0);
    const std::string foreign = output + "/notes.wrl";
    qvtest::writeText(foreign, "my own notes\n");
    const std::string target = dir.file("target.txt");
    qvtest::writeText(target, "keep me\n");
    ASSERT_EQ(symlink(target.c_str(), (output + "/link.wrl").c_str()), 0);
    // This link points to nothing. Opening it for writing would follow it and create the missing
    // file, so testing only whether a target exists would not be enough.
    ASSERT_EQ(symlink((dir.path() + "/missing.txt").c_str(), (output + "/dangling.wrl").c_str()),
              0);

    for (const char* url : {"notes.wrl", "link.wrl", "dangling.wrl"}) {
        SCOPED_TRACE(url);
        Qvc_Shape* shape = shapeOf(kShapeCube);
        shape->buildMesh(kBuildBoth, kFramePlaced, 0);
        shape->newInline()->setUrl(url);
        const std::string main = output + "/world.wrl";
        {
            Qvc_VrmlStream out(main.c_str(), "w", 0);
            out.writeHeader();
            shape->vrmlFileOut(out);
        }
        // The world keeps its inline node and stays well formed; the content is left out.
        const std::string text = qvtest::readText(main);
        EXPECT_TRUE(contains(text, "Inline { url["));
        EXPECT_FALSE(contains(text, "geometry"));
    }
    // The first name is an ordinary file and the second a link. The file behind the link must be
    // as untouched as the file itself.
    EXPECT_EQ(qvtest::readText(foreign), "my own notes\n");
    EXPECT_EQ(qvtest::readText(target), "keep me\n");
    EXPECT_NE(access((dir.path() + "/missing.txt").c_str(), F_OK), 0);

    // A file that this export wrote, and one an earlier export wrote, may be written again.
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    shape->newInline()->setUrl("mine.wrl");
    // Round 0 creates the file, round 1 writes it again within the same export, and round 2 meets
    // it after the list of written files was emptied.
    for (int round = 0; round < 3; ++round) {
        if (round == 2)
            resetVrmlExport(); // a later export finds the file of an earlier one
        const std::string main = output + "/world.wrl";
        Qvc_VrmlStream out(main.c_str(), "w", 0);
        shape->vrmlFileOut(out);
    }
    const std::string mine = qvtest::readText(output + "/mine.wrl");
    // One header and one box after three rounds show that the file was replaced each time and not
    // extended.
    EXPECT_EQ(countOf(mine, "#VRML V2.0 utf8\n"), 1u);
    EXPECT_EQ(countOf(mine, "geometry Box"), 1u);
}

TEST_F(ShapeVrml, AnInlineFileReadsBackThroughTheWorld) {
    Qvc_Shape* shape = shapeOf(kShapeSphere);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    shape->newInline()->setUrl("ball.wrl");
    // The world lies directly in the temporary folder, so the inline file is expected beside it.
    const std::string text = world(*shape, "ballworld.wrl");
    EXPECT_TRUE(contains(text, "Inline { url[\"ball.wrl\"] }\n"));
    EXPECT_EQ(qvtest::vrmlReaderComplaints(dir.file("ball.wrl")), "");
    EXPECT_TRUE(contains(readerOutput(dir.file("ball.wrl")), "Sphere"));
}
