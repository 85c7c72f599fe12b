// Reading render files: the text sections, the binary records and the archived pictures.
#include "common/unpackfolder.h"
#include "renderer.h"
#include "zbuffer_testutil.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace zbuf {
namespace {

namespace fs = std::filesystem;
using zbuftest::BinaryFile;

// Values in order: eye, direction, up, then near distance, far distance, field of view, width and
// height. Several tests put this complete view in front of the text they study, so one good view
// is always expected beside whatever follows.
const std::string kView = "#VIEW \"front view\"\n0 -10 0\n0 1 0\n0 0 1\n1 100 45 64 48\n";

// Starts a mesh record: material number, texture number and a third number kept at 0. The caller
// appends the vertex count, the vertices, the triangle count and the triangles, which is where the
// tests place their damage.
std::string meshHeader(int material, int texture) {
    return "M " + std::to_string(material) + " " + std::to_string(texture) + " 0\n";
}

// Keeps one renderer and one folder for the length of a test, so a second read() goes into the
// same renderer and shows whether the lists of the earlier file are replaced.
struct TextScene {
    qvtest::TempDir dir;
    ZRenderer renderer;
    // Writes the text over the same file on each call and hands back the result of readText, where
    // 0 means the file was read, even if some of its records were dropped.
    int32_t read(const std::string& text) {
        qvtest::writeText(dir.file("scene.qza"), text);
        return renderer.readText(dir.file("scene.qza"));
    }
};

TEST(ZBufferReadText, ViewsWithQuotedAndPlainNames) {
    TextScene s;
    // Besides the unquoted name of two words, the view "broken" stops after its eye position.
    // Neither adds a view and neither makes the read fail, so the result is 0 with one view left.
    ASSERT_EQ(s.read(kView + "#VIEW plain name\n1 2 3\n0 0 2\n0 3 0\n0.5 50 60 320 240\n"
                             "#VIEW \"broken\"\n1 2 3\n"),
              0);
    ASSERT_EQ(s.renderer.views.size(), 1u);
    EXPECT_EQ(s.renderer.views[0].name, "front view");
    // "plain" is the name, so "name" is taken as a number and the view is not complete.
    TextScene t;
    ASSERT_EQ(t.read(kView + "#VIEW plain\n1 2 3\n0 0 2\n0 3 0\n0.5 50 60 320 240\n"), 0);
    ASSERT_EQ(t.renderer.views.size(), 2u);
    const RenderView& v = t.renderer.views[1];
    EXPECT_EQ(v.name, "plain");
    // The file gives the direction as 0 0 2 and the up vector as 0 3 0, so a value of 1 in both
    // checks can only come from scaling to unit length.
    EXPECT_FLOAT_EQ(v.direction.z, 1.0f); // made unit
    EXPECT_FLOAT_EQ(v.up.y, 1.0f);
    EXPECT_EQ(v.fileWidth, 320);
    EXPECT_EQ(v.fileHeight, 240);
    EXPECT_FLOAT_EQ(v.fov, 60.0f);
}

TEST(ZBufferReadText, AFileThatCannotBeOpenedGivesTwo) {
    ZRenderer r;
    EXPECT_EQ(r.readText("/nonexistent/scene.qza"), kRenderUnreadable);
}

TEST(ZBufferReadText, MeshesDropDegenerateTrianglesAndKeepTheOthers) {
    TextScene s;
    // Vertex numbers count from 1. Vertex 4 stands at the same point as vertex 2, so of the four
    // triangles "2 2 3" repeats a number and "2 4 3" has different numbers but two corners in one
    // place. Both are dropped, leaving "1 2 3" and "1 3 2".
    const std::string mesh = meshHeader(1, 0) +
                             "4\n0 0 0  0 0 1\n1 0 0  0 0 1\n0 1 0  0 0 1\n1 0 0  0 0 1\n"
                             "4\n1 2 3\n2 2 3\n2 4 3\n1 3 2\n";
    ASSERT_EQ(s.read("#POLYGON\n" + mesh + "#POLYGON-END\n"), 0);
    ASSERT_EQ(s.renderer.triangles.size(), 2u);
    // Corner 1 of this triangle is vertex 3 at 0 1 0, so y is 1. Had the corners been sorted to 1
    // 2 3, it would be vertex 2 with y 0.
    EXPECT_FLOAT_EQ(s.renderer.triangles[1].worldPos[1].y, 1.0f); // 1 3 2: vertex order kept
    EXPECT_EQ(s.renderer.triangles[0].material, 1);
}

TEST(ZBufferReadText, ACutOffPolygonSectionKeepsWhatWasRead) {
    TextScene s;
    // A single triangle: material, texture and a third number, then three lines of position and
    // normal. The third copy in the file breaks off inside its second vertex, so two remain and
    // the read still returns 0.
    const std::string tri = "S 2 0 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n";
    ASSERT_EQ(s.read("#POLYGON\n" + tri + tri + "S 2 0 0\n0 0 0 0 0 1\n1 0"), 0);
    EXPECT_EQ(s.renderer.triangles.size(), 2u);
}

TEST(ZBufferReadText, DamagedMeshesEndTheSection) {
    const std::string tri = "S 1 0 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n";
    const std::string verts = "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n";
    // The vertex list holds V = 3 vertices numbered from 1, so 0 and 4 are both just outside it.
    // The counts fail in different ways: below zero, larger than the file could hold, or, with
    // 99999999999, larger than an int32 can hold.
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"vertex number 0", meshHeader(1, 0) + verts + "1\n0 1 2\n"},
        {"vertex number beyond V", meshHeader(1, 0) + verts + "1\n1 2 4\n"},
        {"negative vertex number", meshHeader(1, 0) + verts + "1\n-1 2 3\n"},
        {"negative vertex count", meshHeader(1, 0) + "-3\n"},
        {"negative triangle count", meshHeader(1, 0) + verts + "-1\n"},
        {"vertex count beyond the file", meshHeader(1, 0) + "2000000000\n0 0 0 0 0 1\n"},
        {"triangle count beyond the file", meshHeader(1, 0) + verts + "2000000000\n1 2 3\n"},
        {"unknown object", std::string("X 1 0 0\n")},
        {"count beyond int32", meshHeader(1, 0) + "99999999999\n"},
    };
    for (const Case& c : cases) {
        TextScene s;
        // The same good triangle stands before and after the damage. A count of 1 shows both
        // halves of the rule: what came before is kept, and nothing behind the damage is read,
        // although the triangle there is sound.
        ASSERT_EQ(s.read("#POLYGON\n" + tri + c.body + tri + "#POLYGON-END\n"), 0) << c.what;
        EXPECT_EQ(s.renderer.triangles.size(), 1u) << c.what;
    }
}

TEST(ZBufferReadText, TextureCoordinatesByTheTextureNumber) {
    TextScene s;
    // Each vertex line is followed by its own line with u and v, which is the layout a mesh has
    // when its texture number is not 0.
    const std::string verts = "3\n0 0 0 0 0 1\n0.25 0.75\n1 0 0 0 0 1\n1 0\n0 1 0 0 0 1\n0 1\n";
    const std::string negativeMesh = meshHeader(1, -1) + verts + "1\n1 2 3\n";
    // A negative texture number: the mesh still reads u v for each vertex, the single triangle
    // reads none.
    const std::string negativeSingle = "S 1 -1 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n";
    // The order matters: the single triangle stands behind the mesh with texture -1, so it is read
    // correctly only if that mesh took its u v lines from the file. Otherwise they would be taken
    // for vertices and the count of 3 would not be reached.
    ASSERT_EQ(s.read("#POLYGON\n" + meshHeader(1, 1) + verts + "1\n1 2 3\n" + negativeMesh +
                     negativeSingle + "#POLYGON-END\n"),
              0);
    ASSERT_EQ(s.renderer.triangles.size(), 3u);
    EXPECT_FLOAT_EQ(s.renderer.triangles[0].texCoord[0].x, 0.25f);
    EXPECT_FLOAT_EQ(s.renderer.triangles[0].texCoord[0].y, 0.75f);
    // The file has 0.25 here, but for a negative texture number the coordinates are read past and
    // not stored, so the value stays 0.
    EXPECT_FLOAT_EQ(s.renderer.triangles[1].texCoord[0].x, 0.0f);
    EXPECT_EQ(s.renderer.triangles[2].texture, -1);
}

TEST(ZBufferReadText, EverySectionIsFoundByItsTagWhereverItStands) {
    TextScene s;
    // The lights come first and the view near the end, an order that differs from the one
    // binaryScene writes, so no section can rely on another having been met before it.
    const std::string text = "#LIGHT 1\nSUN\n1 1 1\n0 0 0\n0 0 1\n"
                             "#POLYGON\nS 1 0 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n"
                             "#POLYGON-END\n"
                             "#MATERIAL 1\nNORMAL\n1 0 0\n0 0 0\n0 0 0\n0\n0 0 0\n" +
                             kView + "#FOG\n1 0.5 3 2\n#BACKCOLOR\n0.5 0.25 1\n";
    ASSERT_EQ(s.read(text), 0);
    EXPECT_EQ(s.renderer.views.size(), 1u);
    EXPECT_EQ(s.renderer.lights.size(), 1u);
    EXPECT_EQ(s.renderer.materials.size(), 1u);
    EXPECT_EQ(s.renderer.triangles.size(), 1u);
    EXPECT_EQ(s.renderer.backdrop.fogKind, 1);
    EXPECT_FLOAT_EQ(s.renderer.backdrop.colour.y, 0.25f);
    // A second file without those sections empties every list.
    ASSERT_EQ(s.read("nothing\n"), 0);
    // The renderer is the one that has just read the full file, so these checks fail if any list
    // is only added to. The fog kind goes back to 0 in the same way.
    EXPECT_EQ(s.renderer.views.size(), 0u);
    EXPECT_EQ(s.renderer.lights.size(), 0u);
    EXPECT_EQ(s.renderer.materials.size(), 0u);
    EXPECT_EQ(s.renderer.triangles.size(), 0u);
    EXPECT_EQ(s.renderer.backdrop.fogKind, 0);
}

TEST(ZBufferReadText, LinesEndingInCrLfReadAsLf) {
    TextScene s;
    std::string text = kView + "#POLYGON\nS 1 0 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n"
                               "#POLYGON-END\n";
    // Each line feed becomes a carriage return and a line feed, also inside the view and polygon
    // sections, so names, tags and numbers all meet the extra character.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_EQ(s.read(crlf), 0);
    EXPECT_EQ(s.renderer.views.size(), 1u);
    EXPECT_EQ(s.renderer.triangles.size(), 1u);
}

TEST(ZBufferReadText, BinaryOrTextByTheExtension) {
    // Only the ending of the whole path decides, in any letter case: "a.qzb.qza" is text, and the
    // folder in "x.qzb/a" does not count. The bare name ".qzb" is binary, although
    // std::filesystem::path would report no extension for it.
    struct Case {
        const char* path;
        bool binary;
    } cases[] = {{"a.qzb", true},    {"a.QZB", true}, {"dir/x.Qzb", true},
                 {"a.qza", false},   {"a", false},    {"a.qzbx", false},
                 {"x.qzb/a", false}, {".qzb", true},  {"a.qzb.qza", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ZRenderer::isBinaryName(c.path), c.binary) << c.path;
}

// ---- Binary form ---------------------------------------------------------------------------

std::vector<uint8_t> fixture(const char* name) {
    return qvtest::readFile(std::string(ZBUFFER_TEST_DATA) + "/" + name);
}

// Views, a material, a light and one triangle, behind the given archived pictures.
BinaryFile binaryScene(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& archives,
                       int32_t announcedViews = 1, int32_t views = 1) {
    BinaryFile f;
    // The header gets the announced number of views while the loop below writes the actual number,
    // so a test can make the two disagree. The archive count is always the true one.
    f.header(announcedViews, int32_t(archives.size()));
    // The archives follow the header directly, with no tag: a counted name, the length in bytes,
    // then the bytes. The first tagged record starts right behind the last of them, so a wrong
    // length would shift everything after it.
    for (const auto& [name, bytes] : archives)
        f.counted(name).i32(int32_t(bytes.size())).raw(bytes);
    // The twelve reals are eye, direction, up, near distance, far distance and field of view, in
    // the order of the text form. The names v0, v1 and so on tell the views apart.
    for (int32_t i = 0; i < views; ++i)
        f.view("v" + std::to_string(i), {0, -10, 0, 0, 1, 0, 0, 0, 1, 1, 100, 45}, 64, 48);
    f.tag("BACKCOLOR").f32s({0.1f, 0.2f, 0.3f});
    f.tag("MATERIAL")
        .i32(1)
        .counted("NORMAL")
        .f32s({1, 0, 0, 0, 0, 0, 0, 0, 0})
        .i32(0)
        .f32s({0, 0, 0});
    f.tag("LIGHT").i32(1).counted("SUN").f32s({1, 1, 1, 0, 0, 0, 0, -1, 0});
    // 'S' marks a single triangle, followed by material, texture and a third number. The 18 reals
    // below are three corners of six, a position and a normal each; with texture 0 there are no u
    // v values between them.
    f.tag("POLYGON").u8('S').i32(1).i32(0).i32(0);
    f.f32s({0, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1, 0, 0, 0, 1, 0, -1, 0});
    f.tag("POLYGON-END");
    return f;
}

// The binary counterpart of TextScene. Tests that loop over cases create one inside the loop, so
// the unpack folder is cleared between cases.
struct BinaryScene {
    // What the reading unpacked goes with the scene, so that the tests after it find the
    // process's folder as this one did.
    ~BinaryScene() { qvrender::clearUnpackFolder(); }

    qvtest::TempDir dir;
    ZRenderer renderer;
    int32_t read(const BinaryFile& f) {
        f.save(dir.file("scene.qzb"));
        return renderer.readBinary(dir.file("scene.qzb"));
    }
};

TEST(ZBufferReadBinary, RecordsOfAPlainFile) {
    BinaryScene s;
    ASSERT_EQ(s.read(binaryScene({})), 0);
    ASSERT_EQ(s.renderer.views.size(), 1u);
    EXPECT_EQ(s.renderer.views[0].name, "v0");
    EXPECT_EQ(s.renderer.views[0].width, 64);
    EXPECT_FLOAT_EQ(s.renderer.backdrop.colour.z, 0.3f);
    EXPECT_EQ(s.renderer.materials.size(), 1u);
    EXPECT_EQ(s.renderer.lights.size(), 1u);
    EXPECT_EQ(s.renderer.triangles.size(), 1u);
}

TEST(ZBufferReadBinary, UnreadableFiles) {
    BinaryScene s;
    EXPECT_EQ(s.renderer.readBinary(s.dir.file("missing.qzb")), kRenderUnreadable);
    BinaryFile notRay = binaryScene({});
    // Byte 3 lies in the four-byte mark at the start of the file, the one that shortHeader below
    // writes by hand as "#RAY".
    notRay.bytes[3] = 'X';
    EXPECT_EQ(s.read(notRay), kRenderUnreadable);
    BinaryFile negativeViews;
    negativeViews.header(-1, 0);
    EXPECT_EQ(s.read(negativeViews), kRenderUnreadable);
    BinaryFile negativeArchives;
    negativeArchives.header(1, -1);
    EXPECT_EQ(s.read(negativeArchives), kRenderUnreadable);
    BinaryFile shortHeader;
    // The mark is followed by one number where the header has two, so the archive count is absent.
    shortHeader.raw("#RAY").i32(1);
    EXPECT_EQ(s.read(shortHeader), kRenderUnreadable);
    BinaryFile archiveBeyondTheFile;
    // The archive claims 1000 bytes but 5 follow. Here the whole file is refused, unlike a tagged
    // record with a bad length, which still lets the read return 0.
    archiveBeyondTheFile.header(1, 1).counted("a.bmp").i32(1000).raw("short");
    EXPECT_EQ(s.read(archiveBeyondTheFile), kRenderUnreadable);
}

TEST(ZBufferReadBinary, UnpackingOffSkipsTheArchivesExactly) {
    BinaryScene s;
    // The argument works as a switch for unpacking: 0 turns it off, and 1, used in the next test,
    // turns it on.
    s.renderer.suppressBmpFileLoad(0);
    // The second archive is 37 bytes that are no archive at all, which does no harm as long as its
    // content is never looked at. The view and triangle behind it are found only if both archives
    // are skipped by exactly their stated lengths.
    ASSERT_EQ(s.read(binaryScene({{"checker.bmp", fixture("checker.lzh")},
                                  {"other.bmp", std::vector<uint8_t>(37, 0xAB)}})),
              0);
    EXPECT_EQ(s.renderer.views.size(), 1u);
    EXPECT_EQ(s.renderer.triangles.size(), 1u);
    EXPECT_FALSE(fs::exists(qvrender::unpackFolder() + "/checker.bmp"));
}

TEST(ZBufferReadBinary, ArchivedTexturesUnpackIntoTheProcessFolder) {
    BinaryScene s;
    const std::string folder = qvrender::unpackFolder();
    ASSERT_FALSE(folder.empty());
    // The process number in the name keeps two running programs from sharing a folder and clearing
    // each other's pictures.
    EXPECT_EQ(fs::path(folder).filename().string(), "~qzbtmp-" + std::to_string(::getpid()));
    // XDG_RUNTIME_DIR has to be set when this runs, because a std::string cannot be made from the
    // null pointer that getenv returns for an unset variable.
    EXPECT_EQ(fs::path(folder).parent_path().string(), std::string(std::getenv("XDG_RUNTIME_DIR")));
    // Comparing the full permission mask means that any right for group or others fails the test,
    // and so does a missing right of the owner.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // Two leftovers with different extensions show that the later clearing is not limited to
    // pictures.
    qvtest::writeText(folder + "/stale.bmp", "left over");
    qvtest::writeText(folder + "/stale.txt", "left over");

    // With unpacking off, the folder is left as it is.
    s.renderer.suppressBmpFileLoad(0);
    ASSERT_EQ(s.read(binaryScene({})), 0);
    EXPECT_TRUE(fs::exists(folder + "/stale.bmp"));

    BinaryFile f = binaryScene({{"checker.bmp", fixture("checker.lzh")}});
    s.renderer.suppressBmpFileLoad(1);
    // With unpacking on, the read first empties the folder and then unpacks, so a picture of an
    // earlier file can never be taken for one of this file.
    ASSERT_EQ(s.read(f), 0);
    EXPECT_FALSE(fs::exists(folder + "/stale.bmp"));
    EXPECT_FALSE(fs::exists(folder + "/stale.txt"));
    ASSERT_TRUE(fs::exists(folder + "/checker.bmp"));
    EXPECT_EQ(qvtest::readFile(folder + "/checker.bmp"), fixture("checker.bmp"));
    // Only the unpacked picture stays: the archive copy is gone.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST(ZBufferReadBinary, ArchiveNamesMustBePlainBaseNames) {
    qvtest::TempDir outside;
    // The names try to leave the folder by a parent step, a subfolder, a backslash, a drive prefix
    // or an absolute path; another contains a line break. The archive itself is sound, so it is
    // the name that makes the read fail.
    for (const std::string& name :
         {std::string("../escape.bmp"), std::string("sub/checker.bmp"),
          std::string("..\\checker.bmp"), std::string("C:checker.bmp"), outside.file("abs.bmp"),
          std::string(".."), std::string(""), std::string("a\nb.bmp")}) {
        BinaryScene s;
        EXPECT_EQ(s.read(binaryScene({{name, fixture("checker.lzh")}})), kRenderUnreadable) << name;
    }
    // Joined to the unpack folder, "../escape.bmp" would land in its parent, so that is the place
    // to look. The absolute name would have landed in the folder checked next.
    EXPECT_FALSE(fs::exists(fs::path(qvrender::unpackFolder()).parent_path() / "escape.bmp"));
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST(ZBufferReadBinary, AnArchiveWithoutTheNamedFileOrDamagedIsUnreadable) {
    auto damaged = fixture("checker.lzh");
    // Changes one byte near the end and keeps the length, so the file around the archive stays
    // well formed and the damage shows only when the archive is unpacked.
    damaged[damaged.size() - 10] ^= 0x5A;
    // The first case is a sound archive stored under a name that it does not contain. The others
    // are the damaged copy, 40 zero bytes and an archive of length 0.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
             {"other.bmp", fixture("checker.lzh")},
             {"checker.bmp", damaged},
             {"checker.bmp", std::vector<uint8_t>(40, 0)},
             {"checker.bmp", {}}}) {
        BinaryScene s;
        EXPECT_EQ(s.read(binaryScene({{name, bytes}})), kRenderUnreadable) << name;
        // Checked while the scene still exists, because its destructor clears the folder and would
        // hide a partly written picture.
        EXPECT_FALSE(fs::exists(qvrender::unpackFolder() + "/" + name)) << name;
    }
}

TEST(ZBufferReadBinary, MoreViewsThanAnnouncedAreNotKept) {
    BinaryScene s;
    // Two views are announced and five follow. The announced number is the upper limit, but the
    // three surplus records still have to be read through to reach the polygon record behind them.
    ASSERT_EQ(s.read(binaryScene({}, 2, 5)), 0);
    EXPECT_EQ(s.renderer.views.size(), 2u);
    EXPECT_EQ(s.renderer.triangles.size(), 1u); // the records behind them are still read
}

TEST(ZBufferReadBinary, OversizedLengthsAndNegativeCountsFailTheirRecord) {
    // Each case writes its records behind a header that announces one view and no archives. The
    // four counts are what the renderer must hold afterwards, so they tell how much of the good
    // data before the damage survives.
    struct Case {
        const char* what;
        std::function<void(BinaryFile&)> records;
        std::size_t views, materials, lights, triangles;
    } cases[] = {
        {"view name of 512 bytes",
         [](BinaryFile& f) {
             // The limit lies between this case and the next: a name of 512 bytes loses the view,
             // and one of 511 bytes keeps it with otherwise equal values.
             f.tag("VIEW")
                 .counted(std::string(512, 'n'))
                 .f32s({0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 9, 45});
             f.i32(8).i32(8);
         },
         0, 0, 0, 0},
        {"view name of 511 bytes",
         [](BinaryFile& f) {
             f.tag("VIEW")
                 .counted(std::string(511, 'n'))
                 .f32s({0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 9, 45});
             f.i32(8).i32(8);
         },
         1, 0, 0, 0},
        {"tag of 252 bytes", [](BinaryFile& f) { f.tag(std::string(252, 'T')); }, 0, 0, 0, 0},
        {"material kind of 256 bytes",
         [](BinaryFile& f) { f.tag("MATERIAL").i32(1).counted(std::string(256, 'N')); }, 0, 0, 0,
         0},
        {"negative material count", [](BinaryFile& f) { f.tag("MATERIAL").i32(-2); }, 0, 0, 0, 0},
        {"negative light count", [](BinaryFile& f) { f.tag("LIGHT").i32(-1); }, 0, 0, 0, 0},
        {"negative length", [](BinaryFile& f) { f.tag("LIGHT").i32(1).i32(-4); }, 0, 0, 0, 0},
        {"polygon end tag of 256 bytes",
         [](BinaryFile& f) {
             f.tag("POLYGON").u8('S').i32(1).i32(0).i32(0);
             f.f32s({0, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1, 0, 0, 0, 1, 0, -1, 0});
             // Written as '#' and a counted string so that the end tag can have an excessive
             // length. The triangle before it has been read and stays, but the light behind it is
             // not reached, hence 1 triangle and 0 lights.
             f.u8('#').counted(std::string(256, 'E'));
             f.tag("LIGHT").i32(1).counted("SUN").f32s({1, 1, 1, 0, 0, 0, 0, -1, 0});
         },
         0, 0, 0, 1},
        {"vertex number beyond V",
         [](BinaryFile& f) {
             f.tag("POLYGON").u8('M').i32(1).i32(0).i32(0).i32(3);
             f.f32s({0, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1, 0, 0, 0, 1, 0, -1, 0});
             // Two triangles over three vertices: 1 2 3 is good and is kept, while 1 2 4 names a
             // vertex that does not exist and ends the record.
             f.i32(2).i32(1).i32(2).i32(3).i32(1).i32(2).i32(4);
         },
         0, 0, 0, 1},
        {"negative vertex count",
         [](BinaryFile& f) { f.tag("POLYGON").u8('M').i32(1).i32(0).i32(0).i32(-5); }, 0, 0, 0, 0},
        {"vertex count beyond the file",
         [](BinaryFile& f) { f.tag("POLYGON").u8('M').i32(1).i32(0).i32(0).i32(100000000); }, 0, 0,
         0, 0},
        {"triangle count beyond the file",
         [](BinaryFile& f) {
             f.tag("POLYGON").u8('M').i32(1).i32(0).i32(0).i32(3);
             f.f32s({0, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1, 0, 0, 0, 1, 0, -1, 0});
             // The count is the largest int32, but the numbers of just one triangle follow. Unlike
             // the case with a bad vertex number, not even that first triangle is kept.
             f.i32(0x7FFFFFFF).i32(1).i32(2).i32(3);
         },
         0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        BinaryFile f;
        f.header(1, 0);
        c.records(f);
        BinaryScene s;
        ASSERT_EQ(s.read(f), 0) << c.what; // a record that cannot be read never stops a render
        EXPECT_EQ(s.renderer.views.size(), c.views) << c.what;
        EXPECT_EQ(s.renderer.materials.size(), c.materials) << c.what;
        EXPECT_EQ(s.renderer.lights.size(), c.lights) << c.what;
        EXPECT_EQ(s.renderer.triangles.size(), c.triangles) << c.what;
    }
}

TEST(ZBufferReadBinary, ABadTexShadeNumberLeavesTheLaterRecordsReadable) {
    qvtest::TempDir dir;
    BinaryFile f;
    f.header(1, 0);
    f.tag("IMAGE").i32(1).counted("none.bmp").counted("BMP").raw("TMDF");
    // Three texture numbers, counted from 1: 1, 7 and 1. There is no texture 7, yet the third
    // number must still be taken from the file, or the LIGHT tag behind it would be read from the
    // wrong place. Number 1 marks texture(0) as shaded.
    f.tag("TEXSHADE").i32(3).i32(1).i32(7).i32(1);
    f.tag("LIGHT").i32(1).counted("SUN").f32s({1, 1, 1, 0, 0, 0, 0, -1, 0});
    BinaryScene s;
    ASSERT_EQ(s.read(f), 0);
    EXPECT_EQ(s.renderer.textures.size(), 1u);
    EXPECT_TRUE(s.renderer.textures.texture(0)->shaded);
    EXPECT_EQ(s.renderer.lights.size(), 1u);
}

TEST(ZBufferReadBinary, ImageNamesThatAreNotPlainNameNoFile) {
    qvtest::TempDir dir;
    // A real picture stands at this path, so the absolute name below would give a filled texture
    // if it were opened.
    const std::string outside = dir.file("outside.bmp");
    qvtest::writeFile(outside, fixture("checker.bmp"));
    BinaryFile f;
    f.header(1, 0);
    f.tag("IMAGE").i32(3).counted("../outside.bmp").counted("BMP").raw("TMDF");
    f.counted(outside).counted("BMP").raw("TMDF");
    // A proper name behind the two refused ones, with four numbers after its mark. That it arrives
    // as a black hole shows that the reader kept its place in the record.
    f.counted("plain.bmp").counted("BMP").raw("TMBS").i32(0).i32(0).i32(1).i32(255);
    f.tag("BACKIMAGE").counted("../outside.bmp");
    BinaryScene s;
    ASSERT_EQ(s.read(f), 0);
    // Refused names still take a slot. Records refer to textures by number, so leaving out the
    // first two would shift the number of the third.
    ASSERT_EQ(s.renderer.textures.size(), 3u);
    EXPECT_TRUE(s.renderer.textures.texture(0)->empty());
    EXPECT_TRUE(s.renderer.textures.texture(1)->empty());
    EXPECT_TRUE(s.renderer.textures.texture(2)->blackHole);
    EXPECT_TRUE(s.renderer.backdrop.pictureName.empty());
}

TEST(ZBufferReadBinary, AFileWithoutPolygonRecordsDrawsNothingOfTheFileBefore) {
    BinaryScene s;
    ASSERT_EQ(s.read(binaryScene({})), 0);
    ASSERT_EQ(s.renderer.triangles.size(), 1u);
    BinaryFile bare;
    // One view and no other record. The renderer still holds the scene read above, so zero counts
    // mean that the read cleared the lists itself and did not wait for a matching record.
    bare.header(1, 0).view("only", {0, -10, 0, 0, 1, 0, 0, 0, 1, 1, 100, 45}, 8, 8);
    ASSERT_EQ(s.read(bare), 0);
    EXPECT_EQ(s.renderer.views.size(), 1u);
    EXPECT_EQ(s.renderer.triangles.size(), 0u);
    EXPECT_EQ(s.renderer.lights.size(), 0u);
    EXPECT_EQ(s.renderer.materials.size(), 0u);
}

} // namespace
} // namespace zbuf

namespace zbuf {
namespace {

// A host under a decimal-comma locale (a Qt program takes the user's): the numbers of a render
// file are still read with a point.
TEST(ZBufferReadText, NumbersReadWithAPointUnderACommaLocale) {
    // The locale belongs to the whole process. If it is not installed, setlocale returns null and
    // changes nothing, and the test ends here with nothing to restore.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    TextScene s;
    // The result is stored and the locale set back before anything is checked, because a failing
    // ASSERT returns at once and would leave the comma locale to the tests that follow.
    const int32_t read = s.read("#VIEW \"v\"\n0.5 -10.25 0\n0 1 0\n0 0 1\n0.5 100.5 45.5 64 48\n");
    std::setlocale(LC_ALL, "C");
    EXPECT_STREQ(probe, "0,5"); // the locale was in force
    ASSERT_EQ(read, 0);
    ASSERT_EQ(s.renderer.views.size(), 1u);
    const RenderView& v = s.renderer.views[0];
    EXPECT_FLOAT_EQ(v.eye.x, 0.5f);
    EXPECT_FLOAT_EQ(v.eye.y, -10.25f);
    EXPECT_FLOAT_EQ(v.nearDistance, 0.5f);
    EXPECT_FLOAT_EQ(v.farDistance, 100.5f);
    EXPECT_FLOAT_EQ(v.fov, 45.5f);
}

// The tag search must find the word that reading word by word finds, and stop where it stops:
// words longer than the limit are read in pieces, and a tag across two pieces is not in either.
TEST(ZBufferTextStream, FindWordAgreesWithReadingWordByWord) {
    // The reference for findWord: it takes words of at most limit characters and looks for the tag
    // inside each. It stops right behind the piece that holds the tag, or at the end of the text.
    auto wordByWord = [](TextStream& in, std::string_view tag, std::size_t limit) {
        std::string word;
        while (in.readWord(word, limit))
            if (word.find(tag) != std::string::npos)
                return true;
        return false;
    };
    // With a limit of 4, "ab#TAG #TAG" is read as ab#T, AG and #TAG, so the hit is the third
    // piece. A plain search through the text would stop too early, at the first #TAG.
    struct Case {
        const char* text;
        const char* tag;
        std::size_t limit;
        std::size_t skip; // characters taken before the search, so that it starts inside a word
    } cases[] = {
        {"a b #LIGHT 2", "#LIGHT", 255, 0},
        {"x#LIGHTy 3", "#LIGHT", 255, 0},
        {"abcdef#TAG rest", "#TAG", 4, 0}, // pieces abcd ef#T AG: not found
        {"abcd#TAG rest", "#TAG", 4, 0},   // pieces abcd #TAG: found in the second
        {"abcdefgh#TAG z", "#TAG", 4, 0},  // third piece
        {"ab#TAG #TAG", "#TAG", 4, 0},     // first hit across pieces, the next word holds it
        {"zz#TAGxx 1", "#TAG", 255, 1},    // the search starts inside the word
        {"ab#TAG 1", "#TAG", 4, 1},        // pieces counted from where it starts: b#TA G
        {"nothing here", "#TAG", 255, 0},
        {"#TA G #TAG", "#TA G", 255, 0}, // a tag with a blank is in no word
        {"  \r\n#POLYGON\r\n", "#POLYGON", 255, 0},
        {"", "#VIEW", 255, 0},
    };
    for (const Case& c : cases) {
        TextStream fast{std::string(c.text)}, slow{std::string(c.text)};
        for (std::size_t i = 0; i < c.skip; ++i) {
            fast.get();
            slow.get();
        }
        const bool expected = wordByWord(slow, c.tag, c.limit);
        EXPECT_EQ(fast.findWord(c.tag, c.limit), expected) << c.text;
        // Finding the tag is not enough, since the section's numbers are read from where the
        // search stops. Both streams must have the same state, the same rest and the same next
        // word.
        EXPECT_EQ(fast.good(), slow.good()) << c.text;
        EXPECT_EQ(fast.remaining(), slow.remaining()) << c.text;
        std::string a, b;
        EXPECT_EQ(fast.readWord(a), slow.readWord(b)) << c.text;
        EXPECT_EQ(a, b) << c.text;
    }
}

TEST(ZBufferTextStream, RealsAndWhereTheyEnd) {
    // A number ends where it stops making sense: "1e+" gives 1 and leaves "e+", and "0x10" gives 0
    // and leaves "x10". Too small a value such as 1e-60 becomes 0 and succeeds, while 1e60, too
    // large for a float, fails like inf and nan.
    struct Case {
        const char* text;
        bool ok;
        float value;
        std::size_t left; // characters left after the number
    } cases[] = {
        {"1.5 ", true, 1.5f, 1},   {"-.25x", true, -0.25f, 1}, {"+2", true, 2.0f, 0},
        {"3.", true, 3.0f, 0},     {"1e", true, 1.0f, 1},      {"1e+", true, 1.0f, 2},
        {"2E3", true, 2000.0f, 0}, {"1e-60", true, 0.0f, 0},   {"0x10", true, 0.0f, 3},
        {"1e60", false, 0, 0},     {"inf", false, 0, 0},       {"nan", false, 0, 0},
        {"-", false, 0, 0},        {".", false, 0, 0},         {"--1", false, 0, 0},
    };
    for (const Case& c : cases) {
        TextStream in{std::string(c.text)};
        // A value that none of the cases expects, so a call that reports success without storing
        // anything is noticed.
        float v = -7.0f;
        ASSERT_EQ(in.readFloat(v), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(in.good()) << c.text;
            continue;
        }
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(in.remaining(), c.left) << c.text;
    }
}

// Every real gives the float that std::from_chars's double, rounded to float, gives, and ends
// where from_chars ends: short decimals, the longest ones, those at the edges of exact doubles,
// and the printed forms of many floats and doubles.
TEST(ZBufferTextStream, RealsAsTheGeneralConversionGivesThem) {
    // Chosen around the limits of exact arithmetic: 9007199254740992 is 2^53, after which doubles
    // skip integers; 18446744073709551615 is the largest uint64; 1e22 is the last power of ten a
    // double holds exactly; 16777217 lies halfway between two floats. The last entries have
    // incomplete or unusually written exponents.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "0.0",
                                      "-0.000",
                                      "007",
                                      "1.25",
                                      "0.300000012",
                                      "-5.99999988",
                                      "123456789",
                                      "9007199254740992",
                                      "9007199254740993",
                                      "9007199254740993.5",
                                      "18446744073709551615",
                                      "0.1000000000000000000001",
                                      "0.12345678901234567890",
                                      "1234567890123456789",
                                      "12345678901234567890",
                                      "0.0000000000000000000001",
                                      "0.00000000000000000000001",
                                      "3.4028234663852886e38",
                                      "340282346638528859811704183484516925440",
                                      "1.17549435e-38",
                                      "1.4e-45",
                                      "0.99999999999999999",
                                      "16777217",
                                      "16777216.5",
                                      ".5",
                                      "5.",
                                      "2.5e1",
                                      "1e",
                                      "1e+",
                                      "1E-",
                                      "2E3",
                                      "1.5e-5",
                                      "-6.83796797e-09",
                                      "1e22",
                                      "1e23",
                                      "9007199254740993e-22",
                                      "123456789e-30",
                                      "4.5e+0007",
                                      "3e00000000012",
                                      "0.000001e28",
                                      "7e-22x",
                                      "8.25e-2.5"};
    // A xorshift generator with a fixed start, so each run tests the same numbers and a failure
    // can be repeated. The start must not be 0, as the shifts would then give 0 for ever.
    uint64_t state = 88172645463325252u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    char buffer[64];
    for (int i = 0; i < 4000; ++i) {
        // The upper 53 bits divided by 2^53 give a value from 0 up to but not including 1, with no
        // rounding. The exponent from -20 to 19 keeps it below 524288, so even "%.20f" needs at
        // most 29 characters of the buffer.
        const uint64_t r = next();
        const double magnitude =
            std::ldexp(double(r >> 11) / double(uint64_t(1) << 53), int(next() % 40) - 20);
        const char* formats[] = {"%.9g", "%.17g", "%.6f", "%.3f", "%.12f", "%.0f", "%.20f"};
        // Even rounds are negative and odd ones positive. As there are seven formats, each of them
        // meets both signs over the rounds.
        std::snprintf(buffer, sizeof buffer, formats[i % 7], i % 2 ? magnitude : -magnitude);
        texts.push_back(buffer);
        // Nine significant digits are enough to identify any float, so this is the usual printed
        // form of a single-precision value.
        std::snprintf(buffer, sizeof buffer, "%.9g", double(float(magnitude)));
        texts.push_back(buffer);
        // Halfway between two floats, where a double one step off would round the other way.
        const float low = float(std::ldexp(double(r >> 40), int(next() % 80) - 40));
        // low has at most 24 significant bits, so the midpoint to the next float above fits a
        // double exactly. The target 2 * low + 1 is larger than low, which makes nextafter step
        // upwards. Both prints below carry 17 digits, enough to get the same double back.
        const double halfway = (double(low) + double(std::nextafter(low, 2.0f * low + 1.0f))) / 2;
        std::snprintf(buffer, sizeof buffer, "%.17g", halfway);
        texts.push_back(buffer);
        std::snprintf(buffer, sizeof buffer, "%.16e", halfway);
        texts.push_back(buffer);
    }
    for (const std::string& text : texts) {
        // The added blank and letter give the number a definite end and leave something behind it,
        // so reading too far changes remaining().
        const std::string line = text + " x";
        TextStream in{line};
        float v = -7.0f;
        ASSERT_TRUE(in.readFloat(v)) << text;
        const bool negative = text[0] == '-';
        // from_chars does not accept a leading plus, so the sign is skipped here and applied to
        // the result afterwards.
        const char* first = line.data() + (negative || text[0] == '+' ? 1 : 0);
        double d = 0.0;
        const auto result = std::from_chars(first, line.data() + line.size(), d);
        ASSERT_EQ(result.ec, std::errc()) << text;
        const float expected = float(negative ? -d : d);
        // Compared bit by bit because -0 and 0 are equal under ==, and "-0" has to keep its sign.
        EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << text;
        // result.ptr is where from_chars stopped. For "8.25e-2.5" that is behind "8.25e-2", so ".5
        // x" with its 4 characters must be left.
        EXPECT_EQ(in.remaining(), std::size_t(line.data() + line.size() - result.ptr)) << text;
    }
}

// Reading several numbers in one call gives what reading them one by one gives: the values, the
// failure and where the stream stands.
template <class T, class Bulk, class One>
void expectOneCallAsOneByOne(const char* text, Bulk readBulk, One readOne) {
    T values[3] = {T(-1), T(-1), T(-1)}, oneByOne[3] = {T(-1), T(-1), T(-1)};
    TextStream bulk{std::string(text)}, single{std::string(text)};
    const bool ok = readBulk(bulk, values);
    // Once a number fails, the && skips the remaining single reads, so the stream stays as the
    // first failure left it, just as the call for several numbers is expected to stop there.
    bool singleOk = true;
    for (T& v : oneByOne)
        singleOk = singleOk && readOne(single, v);
    EXPECT_EQ(ok, singleOk) << text;
    EXPECT_EQ(bulk.good(), single.good()) << text;
    // After a failure the result and the state of the stream count, but the values and the exact
    // position are left open, so a caller must not use them.
    if (ok) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(values[i], oneByOne[i]) << text;
        EXPECT_EQ(bulk.remaining(), single.remaining()) << text;
    }
}

TEST(ZBufferTextStream, NumbersInOneCallAsOneByOne) {
    // Each text is read both as integers and as reals, and the outcome may differ: 2147483648 is
    // one above the int32 range but a valid real. The long runs of leading zeros have more digits
    // than any int32 but small values, so counting digits is not enough to detect overflow.
    const char* texts[] = {"5 -7 +3 x",
                           "2147483647\r\n-2147483648 0",
                           "1 2147483648 3",
                           "00000000000000012 -0000000000009 7",
                           "1 2 99999999999",
                           "4 5",
                           "1 - 2",
                           "  \t8\n9\f10",
                           "0.5 -1e3 .25 2.5E-3 x",
                           "1.5 inf 2",
                           "0.300000012 -5.99999988 1e-60 3"};
    for (const char* text : texts) {
        expectOneCallAsOneByOne<int32_t>(
            text, [](TextStream& in, int32_t* v) { return in.readInts(v, 3); },
            [](TextStream& in, int32_t& v) { return in.readInt(v); });
        expectOneCallAsOneByOne<float>(
            text, [](TextStream& in, float* v) { return in.readFloats(v, 3); },
            [](TextStream& in, float& v) { return in.readFloat(v); });
    }
}

} // namespace
} // namespace zbuf
