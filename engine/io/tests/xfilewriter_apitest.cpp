// DirectX X files written through libvendra.so: the materials, frames and meshes read back line by
// line, the copied pictures, the failures that leave no file, and the whole file read by an
// independent reader (assimp of assimp-utils) when it is installed.
#include "vendra.h"

#include "../../model/tests/apitest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this. It goes to posix_spawnp so that the tool runs
// with the test's own environment.
extern char** environ;

namespace {

using apitest::basic;

using qvtest::put16;
using qvtest::put32;

// A 24-bit bitmap of 4 x 4 grey pixels.
std::vector<uint8_t> greyBmp() {
    // The sizes follow from the picture: a row is 4 pixels of 3 bytes, 12 bytes and so already a
    // multiple of 4, and needs no padding. Four rows make the 48 bytes after the 14 + 40 = 54
    // bytes of headers.
    std::vector<uint8_t> out = {'B', 'M'};
    put32(out, 54 + 48);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, 4);
    put32(out, 4);
    put16(out, 1);
    put16(out, 24);
    // The remaining six fields of the info header are all zero; their 24 bytes bring it to the 40
    // it announces.
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    out.insert(out.end(), 48, 0x80);
    return out;
}

// Splits strictly at CR LF, so a lone LF stays inside its line and shows up in the comparisons.
// "a\r\nb\r\n" gives two lines with no empty one after them. A tail without its ending fails the
// test and is left out of the result.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << text.substr(start);
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Compares whole lines, not parts of them. The -1 for a missing line lets callers check presence
// and order with one comparison of indices.
int findLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[i] == text)
            return i;
    return -1;
}

// rfind with position 0 can match only at the start of the line, which makes it a test for the
// prefix.
int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines)
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Runs a program found on the PATH with its output into a file; its exit status, or -1 when it
// cannot be started.
int runTool(const std::vector<std::string>& args, const std::string& output) {
    // The pointers borrow the characters of args, which outlives the call. The cast only meets the
    // signature of posix_spawnp, and the array must end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: descriptor 1 is opened on the file first and then duplicated to 2. The
    // other way round, error messages would go to the test's own output and be missing from the
    // report.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // Returns an error number directly instead of setting errno, hence the comparison with 0.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // A program ended by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tries each entry of PATH in turn. For "/bin:/usr/bin" the entries are characters 0 to 4 and 5 to
// 13, then start becomes 14 and the loop ends. The min turns "no further colon" into the end of
// the text, so that the last entry is tried too.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find(':', start), rest.size());
        if (access((rest.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Fixture for the export tests. It owns the strings handed to the API and two temporary folders,
// and its helpers build small scenes: addShape puts a shape into a part, texture supplies a
// picture, and write exports the part and returns the API's result code, 0 for success.
class XFileApi : public apitest::EngineApiTest {
protected:
    // Each string made by str() is freed once, after the test body, so a test may pass the same
    // pointer several times but must not free it itself.
    void TearDown() override {
        for (QvBasicString s : strings)
            qvFreeBasicString(s);
        EngineApiTest::TearDown();
    }
    // The pointer stays good until TearDown: adding to the end of a deque does not move its
    // elements. One call may take several str() results, so an earlier pointer has to survive the
    // later additions.
    QvBasicString* str(const std::string& s) {
        strings.push_back(basic(s));
        return &strings.back();
    }
    int32_t write(int32_t parts, const std::string& path) { return Qvi_XFileOut(parts, str(path)); }
    // Reuses the part's model and makes one only when the part has none, so repeated calls for a
    // part collect their shapes in the same model. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    int32_t addShape(int32_t parts, int32_t type, int32_t* modelOut = nullptr) {
        int32_t model = Qvi_GetPartsModelIndex(parts);
        if (model < 0) {
            model = Qvi_CreateModel();
            EXPECT_GE(Qvi_AddModel(parts, model), 0);
        }
        const int32_t shape = Qvi_CreateShape(model, type);
        EXPECT_GE(shape, 0);
        if (modelOut)
            *modelOut = model;
        return shape;
    }
    // Colours 0 (the default), 1 and 3: slot 2 is made and deleted again.
    void coloursWithAGap() {
        // The new colours must be numbered 1, 2 and 3 for the material names checked later to
        // hold. A failing ASSERT leaves only this helper, not the test that called it.
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(Qvi_CreateColor(), k + 1);
        ASSERT_EQ(Qvi_DelColor(2), 0);
    }
    // Writes the bitmap to the picture folder before creating the texture from its path, and
    // returns the texture's number.
    int32_t texture(const std::string& name) {
        qvtest::writeFile(pictures.file(name), greyBmp());
        const int32_t t = Qvi_CreateTexture(str(pictures.file(name)));
        EXPECT_GE(t, 0);
        return t;
    }

    qvtest::TempDir dir;
    // Kept apart from the output folder, so a picture found beside an exported file can only have
    // been put there by the export.
    qvtest::TempDir pictures;
    std::deque<QvBasicString> strings; // stable addresses for the by-reference arguments
};

// Part 0 holds a cylinder with both a texture and colour 3, and a child part holds a sphere left
// at the default colour. This gives one mesh for each kind of material reference, and a used
// colour beyond the deleted slot.
TEST_F(XFileApi, MaterialsFramesAndMeshesOfTheScene) {
    coloursWithAGap();
    int32_t model = -1;
    const int32_t cylinder = addShape(0, 3, &model);
    ASSERT_EQ(Qvi_SetShapeTexture(model, cylinder, texture("wood.bmp")), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(model, cylinder), 0);
    ASSERT_EQ(Qvi_SetShapeColor(model, cylinder, 3), 0);
    const int32_t child = Qvi_CreateChildParts(0);
    ASSERT_GT(child, 0);
    // With no rotation and a size of 1, the position must appear unchanged in the last row of the
    // child's matrix.
    Vector3 position{1000, 2000, 0}, rotation{0, 0, 0}, size{1, 1, 1};
    ASSERT_EQ(Qvi_SetPartsOffset(child, &position, &rotation, &size), 0);
    addShape(child, 1);

    ASSERT_EQ(write(0, dir.file("room.x")), 0);
    const std::vector<std::string> lines = crlfLines(qvtest::readText(dir.file("room.x")));
    const std::vector<std::string> header = {"xof 0302txt 0064", "Header {", "1;", "0;", "1;", "}"};
    // Guards the indexing below: a short file stops the test here.
    ASSERT_GT(lines.size(), header.size());
    for (std::size_t k = 0; k < header.size(); ++k)
        EXPECT_EQ(lines[k], header[k]);

    // Colour materials keep their slot numbers; the gap is skipped.
    EXPECT_GE(findLine(lines, "Material color0 {"), 0);
    EXPECT_GE(findLine(lines, "Material color1 {"), 0);
    EXPECT_EQ(findLine(lines, "Material color2 {"), -1);
    EXPECT_GE(findLine(lines, "Material color3 {"), 0);
    const int texture0 = findLine(lines, "Material texture0 {");
    // As a missing line is -1, this proves both that the texture material exists and that it comes
    // after the last colour.
    ASSERT_GT(texture0, findLine(lines, "Material color3 {"));
    // The material's fields in order: face colour with alpha, power, specular colour and emissive
    // colour, then the picture's name. The two closing braces end TextureFilename and the material
    // itself.
    const std::vector<std::string> fixed = {"0.800000;0.800000;0.800000;1.000000;;",
                                            "0.000000;",
                                            "0.500000;0.500000;0.500000;;",
                                            "0.000000;0.000000;0.000000;;",
                                            "TextureFilename {",
                                            "\"wood.bmp\";",
                                            "}",
                                            "}"};
    for (std::size_t k = 0; k < fixed.size(); ++k)
        EXPECT_EQ(lines[texture0 + 1 + int(k)], fixed[k]) << k;
    // The pictures go to a folder named after the output without its extension: room.x gives room.
    // The copy must match byte for byte.
    EXPECT_EQ(qvtest::readFile(dir.path() + "/room/wood.bmp"), greyBmp());

    // One frame per part, the child's placement in its matrix.
    EXPECT_EQ(countPrefix(lines, "Frame part"), 2);
    const int frame = findLine(lines, "Frame part" + std::to_string(child) + " {");
    ASSERT_GT(frame, 0);
    EXPECT_EQ(lines[frame + 1], "FrameTransformMatrix {");
    // The four matrix rows are at frame + 2 to frame + 5; the last one holds the translation.
    EXPECT_EQ(lines[frame + 5], "1000.000000,2000.000000,0.000000,1.000000;;");

    // The textured cylinder refers to the texture material, the sphere to its colour.
    EXPECT_GE(findLine(lines, "{texture0}"), 0);
    EXPECT_GE(findLine(lines, "{color0}"), 0);
    // The last position line of each mesh ends with ";;" and no ','.
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[i] != "Mesh {")
            continue;
        // The line after "Mesh {" is the number of positions, and atoi stops at its semicolon.
        // With 8 positions they fill i + 2 to i + 9, so i + 1 + n is the last one and i + n the
        // one before it.
        const int n = std::atoi(lines[i + 1].c_str());
        ASSERT_GT(n, 0);
        const std::string& last = lines[i + 1 + n];
        EXPECT_EQ(last.substr(last.size() - 2), ";;") << last;
        EXPECT_EQ(lines[i + n].back(), ',') << lines[i + n];
    }
}

// A check by a reader that shares no code with the exporter: the textured box in part 0 and the
// untextured cylinder in the child must come back as named nodes with triangle meshes. Without the
// tool the test is skipped, not failed.
TEST_F(XFileApi, AssimpReadsTheFile) {
    if (!onPath("assimp"))
        GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    int32_t model = -1;
    const int32_t box = addShape(0, 2, &model);
    ASSERT_EQ(Qvi_SetShapeTexture(model, box, texture("tile.bmp")), 0);
    const int32_t child = Qvi_CreateChildParts(0);
    addShape(child, 3);
    ASSERT_EQ(write(0, dir.file("scene.x")), 0);
    const std::string report = dir.file("assimp.txt");
    // The report holds both output streams of the tool, so its own error message is shown when the
    // status is not 0.
    ASSERT_EQ(runTool({"assimp", "info", dir.file("scene.x")}, report), 0)
        << qvtest::readText(report);
    const std::string text = qvtest::readText(report);
    EXPECT_NE(text.find("part0 (mesh 0)"), std::string::npos) << text;
    EXPECT_NE(text.find("part" + std::to_string(child) + " (mesh"), std::string::npos) << text;
    EXPECT_NE(text.find("Primitive Types:    triangles"), std::string::npos) << text;
    // Converted on: both materials, the texture material with its picture.
    ASSERT_EQ(runTool({"assimp", "export", dir.file("scene.x"), dir.file("scene.obj")}, report), 0)
        << qvtest::readText(report);
    const std::string mtl = qvtest::readText(dir.file("scene.mtl"));
    EXPECT_NE(mtl.find("newmtl color0"), std::string::npos) << mtl;
    const std::size_t textured = mtl.find("newmtl texture0");
    ASSERT_NE(textured, std::string::npos) << mtl;
    // The search starts at the texture material, so a picture belonging to a material before it
    // does not count.
    EXPECT_NE(mtl.find("map_Kd tile.bmp", textured), std::string::npos) << mtl;
}

// Ties each kind of failure to its result code: -2 for a part number that does not exist, -11 for
// a name without extension or in a missing folder, -13 when the picture folder cannot be made.
TEST_F(XFileApi, FailuresLeaveNoFile) {
    int32_t model = -1;
    const int32_t box = addShape(0, 2, &model);
    for (int32_t bad : {-1, 4096})
        EXPECT_EQ(write(bad, dir.file("bad.x")), -2) << bad;
    EXPECT_EQ(write(0, dir.file("noext")), -11);
    EXPECT_EQ(write(0, dir.file("missing/a.x")), -11);
    for (const char* name : {"bad.x", "noext"})
        EXPECT_TRUE(qvtest::readFile(dir.file(name)).empty()) << name;
    // Without pictures the folder is not needed.
    qvtest::writeText(dir.file("blocked"), "a file");
    // The plain file "blocked" now occupies the name that the picture folder of blocked.x would
    // take. The scene has no texture yet, so the export must succeed regardless.
    EXPECT_EQ(write(0, dir.file("blocked.x")), 0);
    // With a picture it is: the file stays as it was.
    ASSERT_EQ(Qvi_SetShapeTexture(model, box, texture("tile.bmp")), 0);
    qvtest::writeText(dir.file("blocked.x"), "earlier");
    // The earlier content must survive, so the export may not truncate its target before the
    // picture folder is ready.
    EXPECT_EQ(write(0, dir.file("blocked.x")), -13);
    EXPECT_EQ(qvtest::readText(dir.file("blocked.x")), "earlier");
    EXPECT_GT(boxes, 0);
    // A part of the scene alone.
    const int32_t child = Qvi_CreateChildParts(0);
    // The child is now the root of the export, so only its own frame may appear, not that of part
    // 0.
    EXPECT_EQ(write(child, dir.file("child.x")), 0);
    const std::vector<std::string> lines = crlfLines(qvtest::readText(dir.file("child.x")));
    EXPECT_EQ(countPrefix(lines, "Frame part"), 1);
}

} // namespace

// ---- Triangles without area -----------------------------------------------------------------

namespace {

using Corners = std::vector<int>;

// The "3;a,b,c;" lines of every Mesh (and its MeshNormals) of an X file.
std::vector<Corners> xTriangles(const std::vector<std::string>& lines) {
    // The %n does not add to sscanf's result and is set only once the semicolon after the third
    // number has matched. "3;0,1,2;" gives 3 with used at 8, while "3;0,1,2" also gives 3 but
    // leaves used at 0 and is rejected.
    std::vector<Corners> found;
    for (const std::string& line : lines) {
        int a = 0, b = 0, c = 0, used = 0;
        if (std::sscanf(line.c_str(), "3;%d,%d,%d;%n", &a, &b, &c, &used) == 3 && used > 0)
            found.push_back({a, b, c});
    }
    return found;
}

// The faces of every coordIndex list of a VRML world, each ended by -1.
std::vector<Corners> vrmlFaces(const std::string& text) {
    // The search respects case, so a texCoordIndex list is not taken for faces. The 12 added below
    // is the length of "coordIndex [".
    std::vector<Corners> found;
    for (std::size_t at = text.find("coordIndex ["); at != std::string::npos;
         at = text.find("coordIndex [", at + 1)) {
        const std::size_t end = text.find(']', at);
        Corners face;
        const char* p = text.c_str() + at + 12;
        const char* stop = text.c_str() + end;
        while (p < stop) {
            char* next = nullptr;
            const long v = std::strtol(p, &next, 10);
            // strtol takes nothing at a comma or the closing bracket, so one character is stepped
            // over. In "0,1,2,-1" the commas are passed this way and the face {0, 1, 2} is stored
            // at the -1.
            if (next == p) {
                ++p;
                continue;
            }
            p = next;
            if (v == -1) {
                found.push_back(face);
                face.clear();
            } else {
                face.push_back(int(v));
            }
        }
    }
    return found;
}

// The triangle lines "a b c" of the untextured mesh records ("M m t 0") of a text render file.
std::vector<Corners> renderTriangles(const std::vector<std::string>& lines) {
    std::vector<Corners> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("M ", 0) != 0)
            continue;
        const std::size_t vertices = std::size_t(std::atoi(lines[i + 1].c_str()));
        std::size_t at = i + 2 + vertices;
        if (at >= lines.size())
            break;
        const int count = std::atoi(lines[at].c_str());
        for (int k = 1; k <= count && at + std::size_t(k) < lines.size(); ++k) {
            int a = 0, b = 0, c = 0;
            if (std::sscanf(lines[at + std::size_t(k)].c_str(), "%d %d %d", &a, &b, &c) == 3)
                found.push_back({a, b, c});
        }
    }
    return found;
}

// Compares every pair of corners, not just neighbours, so {4, 7, 4} is caught at its first and
// last.
bool repeatsACorner(const Corners& face) {
    for (std::size_t i = 0; i < face.size(); ++i)
        for (std::size_t j = i + 1; j < face.size(); ++j)
            if (face[i] == face[j])
                return true;
    return false;
}

} // namespace

// A wall's faces, plain and with a door, reach every export as triangles (or faces) of three
// different corners: none of them is a line.
TEST_F(XFileApi, NoExportWritesATriangleWithARepeatedCorner) {
    int32_t model = -1;
    const int32_t plain = addShape(0, 9, &model);
    // Part 0 already has the model made by the first call, so this wall joins it and the same
    // model number serves for both.
    const int32_t door = addShape(0, 9);
    float width = 0.3f, height = 0.7f, left = 0.2f, sill = 0.0f;
    ASSERT_EQ(Qvi_SetWallParameter(model, door, 1, &width, &height, &left, &sill, 1, 0), 0);
    Vector3 at{0, 3000, 0}, rotation{0, 0, 0}, size{4000, 200, 2400};
    ASSERT_EQ(Qvi_SetShapeOffset(model, door, &at, &rotation, &size), 0);
    Vector3 origin{0, 0, 0};
    ASSERT_EQ(Qvi_SetShapeOffset(model, plain, &origin, &rotation, &size), 0);

    ASSERT_EQ(write(0, dir.file("walls.x")), 0);
    // One empty string stands for the three texts not needed here; TearDown frees it once.
    QvBasicString* none = str("");
    ASSERT_EQ(Qvi_SaveVRMLFile(0, str(dir.file("walls.wrl")), 0, none, none, none, 1), 0);
    EXPECT_EQ(qvtest::vrmlReaderComplaints(dir.file("walls.wrl")), "");
    ASSERT_EQ(Qvi_RaytraceFileOut(0, str(dir.file("walls.qza")), 64, 48), 0);

    struct Written {
        const char* what;
        std::vector<Corners> faces;
    };
    const Written written[] = {
        {"X file", xTriangles(crlfLines(qvtest::readText(dir.file("walls.x"))))},
        {"VRML world", vrmlFaces(qvtest::readText(dir.file("walls.wrl")))},
        {"render file", renderTriangles(crlfLines(qvtest::readText(dir.file("walls.qza"))))},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.what);
        // Needed because an empty list, from a failed export or a changed format, would otherwise
        // pass with no repeated corner.
        EXPECT_GE(w.faces.size(), 12u); // both walls were written
        int repeated = 0;
        for (const Corners& face : w.faces) {
            EXPECT_GE(face.size(), 3u);
            repeated += repeatsACorner(face) ? 1 : 0;
        }
        // Counted over all the faces, so a fault gives one number for each export instead of a
        // message for each face.
        EXPECT_EQ(repeated, 0);
    }
}
