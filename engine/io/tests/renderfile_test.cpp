// The helpers of the render-file and X-file writers: the picture folder named after the file,
// the copies into it, the temporary output, and the texture-mapping table left empty by every
// writer.
#include "io/renderfile.h"
#include "io/texmaptable.h"
#include "model/tests/enginetest_support.h"
#include "paths/paths.h"
#include "qvtest.h"
#include "text/cp932.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A 24-bit bitmap of one pixel.
std::vector<uint8_t> onePixelBmp() {
    std::vector<uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                                0,   0,   0,  1, 0, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
    bmp.resize(54, 0);
    bmp.insert(bmp.end(), {10, 20, 30, 0});
    return bmp;
}

std::string cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(ExportImageFolder, IsTheFileNameWithoutItsExtension) {
    struct Case {
        std::string name, folder;
    };
    const std::string here = cwd();
    ASSERT_FALSE(here.empty());
    const Case cases[] = {{"/data/room.qza", "/data/room"},
                          {"/data/my.room.x", "/data/my.room"},
                          {"/room.qzb", "/room"},
                          {"room.qza", here + "/room"},
                          {"sub/room.qza", here + "/sub/room"},
                          {"/data.d/room", ""},
                          {"/data/noext", ""},
                          {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(exportImageFolder(c.name), c.folder) << c.name;
}

TEST(ExportImageFolder, IsMadeWithItsParentsButNeverOverAFile) {
    qvtest::TempDir dir;
    EXPECT_TRUE(prepareImageFolder(dir.file("a/b/c")));
    struct stat st;
    ASSERT_EQ(stat(dir.file("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(prepareImageFolder(dir.file("a/b/c"))); // already there
    qvtest::writeText(dir.file("file"), "x");
    EXPECT_FALSE(prepareImageFolder(dir.file("file")));
    EXPECT_FALSE(prepareImageFolder(""));
}

TEST(ExportImageFolder, CopiesReplaceAndSkipThePictureItself) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("pic.bmp"), "new picture");
    ASSERT_TRUE(prepareImageFolder(dir.file("out")));
    qvtest::writeText(dir.file("out/pic.bmp"), "old");
    EXPECT_TRUE(copyImageInto(dir.file("pic.bmp"), dir.file("out")));
    EXPECT_EQ(qvtest::readText(dir.file("out/pic.bmp")), "new picture");
    // Onto itself: nothing to do, the picture stays whole.
    EXPECT_TRUE(copyImageInto(dir.file("pic.bmp"), dir.path()));
    EXPECT_EQ(qvtest::readText(dir.file("pic.bmp")), "new picture");
    EXPECT_FALSE(copyImageInto(dir.file("missing.bmp"), dir.file("out")));
    EXPECT_FALSE(copyImageInto(dir.file("pic.bmp"), dir.file("no/such")));
    EXPECT_FALSE(copyImageInto("", dir.file("out")));
}

TEST(TemporaryOutput, ReplacesTheTargetOnlyWhenCommitted) {
    qvtest::TempDir dir;
    const std::string target = dir.file("room.qza");
    qvtest::writeText(target, "earlier");
    std::string first;
    {
        OutputFile discarded(target);
        OutputFile second(target);
        first = discarded.name;
        ASSERT_FALSE(first.empty());
        EXPECT_NE(first, second.name);
        EXPECT_EQ(qvpath::folderOf(first), dir.path()); // beside the target
        qvtest::writeText(first, "discarded");
        qvtest::writeText(second.name, "complete");
        EXPECT_TRUE(second.file.commit());
        EXPECT_EQ(qvtest::readText(target), "complete");
        EXPECT_TRUE(qvtest::readFile(second.name).empty());
    }
    // One never committed goes with its writer and leaves the target.
    EXPECT_TRUE(qvtest::readFile(first).empty());
    EXPECT_EQ(qvtest::readText(target), "complete");
    OutputFile gone(target);
    ::unlink(gone.name.c_str());
    EXPECT_FALSE(gone.file.commit());
    EXPECT_EQ(qvtest::readText(target), "complete");
}

// Every writer clears the table at its end, whether it succeeded or not.
TEST(RenderWriters, LeaveTheTextureMappingTableEmpty) {
    ASSERT_EQ(Qvi_Initialize(), 0);
    qvtest::TempDir dir;
    // A texture of a real picture on a box of the root's model.
    qvtest::writeFile(dir.file("one.bmp"), onePixelBmp());
    auto basic = [](const std::string& s) { return qvAllocBasicString(s.data(), s.size()); };
    QvBasicString picture = basic(dir.file("one.bmp"));
    const int32_t texture = Qvi_CreateTexture(&picture);
    ASSERT_GE(texture, 0);
    const int32_t model = Qvi_CreateModel();
    ASSERT_GE(Qvi_AddModel(0, model), 0);
    const int32_t box = Qvi_CreateShape(model, 2);
    ASSERT_EQ(Qvi_SetShapeTexture(model, box, texture), 0);

    qvtest::writeText(dir.file("blocked"), "a file");
    for (const char* name : {"a.qza", "a.qzb", "a.x", "blocked.qza", "blocked.x"}) {
        QvBasicString file = basic(dir.file(name));
        const bool blocked = std::string(name).rfind("blocked", 0) == 0;
        const int32_t result = std::string(name).back() == 'x'
                                   ? Qvi_XFileOut(0, &file)
                                   : Qvi_RaytraceFileOut(0, &file, 8, 8);
        EXPECT_EQ(result, blocked ? -13 : 0) << name;
        EXPECT_EQ(Qvc_TexMapTable::instance().count(), 0) << name;
        qvFreeBasicString(file);
    }
    qvFreeBasicString(picture);
    Qvi_Terminate();
}

// A binary render file packs its pictures: one gone from the disk is named in the one box the
// export shows, and nothing is written under the file's name.
TEST(RenderWriters, ABinaryFileWithAMissingPictureNamesItOnce) {
    ASSERT_EQ(Qvi_Initialize(), 0);
    qvtest::TempDir dir;
    auto basic = [](const std::string& s) { return qvAllocBasicString(s.data(), s.size()); };
    const std::string missing = dir.file("gone.bmp");
    qvtest::writeFile(missing, onePixelBmp());
    QvBasicString picture = basic(missing);
    const int32_t texture = Qvi_CreateTexture(&picture);
    ASSERT_GE(texture, 0);
    // The picture goes after the scene took it.
    ASSERT_EQ(std::remove(missing.c_str()), 0);
    const int32_t model = Qvi_CreateModel();
    ASSERT_GE(Qvi_AddModel(0, model), 0);
    const int32_t box = Qvi_CreateShape(model, 2);
    ASSERT_EQ(Qvi_SetShapeTexture(model, box, texture), 0);
    QvBasicString file = basic(dir.file("house.qzb"));
    {
        enginetest::BoxRecorder boxes;
        EXPECT_LT(Qvi_RaytraceFileOut(0, &file, 8, 8), 0);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "libvendra.so");
        EXPECT_EQ(boxes.boxes[0].text, qvtext::sj("ファイルオープンできません。") + missing);
    }
    EXPECT_LT(qvpath::fileSize(dir.file("house.qzb")), 0);
    EXPECT_EQ(Qvc_TexMapTable::instance().count(), 0);
    qvFreeBasicString(file);
    qvFreeBasicString(picture);
    Qvi_Terminate();
}

} // namespace
