#include "paths/paths.h"
#include "text/cp932.h"

#include "qvtest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using qvtext::sj;

TEST(Paths, StoredWindowsNamesBecomeNative) {
    struct Case {
        std::string stored;
        std::string native;
    } cases[] = {
        {"C:\\Program Files\\a.txt", "/Program Files/a.txt"},
        {"d:relative\\x", "relative/x"},
        {"dir\\file", "dir/file"},
        {"already/native", "already/native"},
        {sj("表\\ソ\\予定.txt"), sj("表/ソ/予定.txt")},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvpath::fromStored(c.stored), c.native) << c.stored;
    // The trail bytes 0x5C of "表" and "ソ" stay as they are.
    EXPECT_EQ(qvpath::fromStored(sj("表ソ")), sj("表ソ"));
}

TEST(Paths, SplitsAtEitherSeparatorButNotAtTrailBytes) {
    const std::string path = sj("/data/表\\ソ");
    EXPECT_EQ(qvpath::lastSeparator(path), 8u);
    EXPECT_EQ(qvpath::baseName(path), sj("ソ"));
    EXPECT_EQ(qvpath::folderOf(path), sj("/data/表"));
    EXPECT_EQ(qvpath::baseName(sj("表")), sj("表"));
    EXPECT_EQ(qvpath::folderOf(sj("表")), "");
    EXPECT_EQ(qvpath::lastSeparator(sj("ソ")), std::string::npos);
    EXPECT_EQ(qvpath::folderOf("/top"), "/");
    EXPECT_EQ(qvpath::baseName("/a/b/"), "");
}

TEST(Paths, JoinsWithOneSeparator) {
    struct Case {
        std::string folder, name, joined;
    } cases[] = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"/a//", "/b", "/a/b"},
        {"/", "b", "/b"},
        {"", "b", "b"},
        {sj("/表"), "x", sj("/表/x")}, // the trail byte of "表" is no separator
        {"/a\\", "b", "/a/b"},         // either separator ends a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvpath::join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    EXPECT_TRUE(qvpath::isAbsolute("/x"));
    EXPECT_FALSE(qvpath::isAbsolute("x/y"));
    EXPECT_FALSE(qvpath::isAbsolute(""));
}

TEST(Paths, OpensJapaneseNamesAsUtf8Files) {
    qvtest::TempDir dir;
    const std::string folder = qvpath::join(qvpath::fromFileSystem(dir.path()), sj("表示"));
    ASSERT_TRUE(qvpath::makeDirectories(qvpath::join(folder, "sub/deeper")));
    const std::string file = qvpath::join(folder, sj("ソ.txt"));
    FILE* f = qvpath::openFile(file, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("12345", f);
    std::fclose(f);

    EXPECT_TRUE(fs::exists(fs::u8path(dir.path() + "/表示/ソ.txt")));
    EXPECT_EQ(qvpath::toFileSystem(file), dir.path() + "/表示/ソ.txt");
    EXPECT_TRUE(qvpath::exists(file));
    EXPECT_FALSE(qvpath::isDirectory(file));
    EXPECT_TRUE(qvpath::isDirectory(folder));
    EXPECT_EQ(qvpath::fileSize(file), 5);
    EXPECT_EQ(qvpath::fileSize(folder), -1);
    EXPECT_EQ(qvpath::fileSize(qvpath::join(folder, "missing")), -1);
    EXPECT_TRUE(qvpath::removeFile(file));
    EXPECT_FALSE(qvpath::exists(file));
    EXPECT_FALSE(qvpath::removeFile(file));
}

TEST(Paths, MakeDirectoriesRefusesAPathThroughAFile) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("plain"), "x");
    EXPECT_FALSE(qvpath::makeDirectories(dir.file("plain/sub")));
    EXPECT_FALSE(qvpath::makeDirectories(""));
    EXPECT_TRUE(qvpath::makeDirectories(dir.path())); // already there
}

TEST(Paths, WritesFilesAtomically) {
    qvtest::TempDir dir;
    const std::string file = dir.file("data.bin");
    ASSERT_TRUE(qvpath::writeFileAtomically(file, "first", 5));
    chmod(file.c_str(), 0640);
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    ASSERT_TRUE(qvpath::writeFileAtomically(file, "second", 6));
    EXPECT_EQ(qvtest::readText(file), "second");
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed into place
    EXPECT_EQ(after.st_mode & 07777, 0640u); // keeps the mode of the file it replaces

    ASSERT_TRUE(qvpath::writeFileAtomically(file, nullptr, 0));
    EXPECT_EQ(qvpath::fileSize(file), 0);
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename(), "data.bin");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(Paths, AFailedAtomicWriteLeavesTheTargetAlone) {
    qvtest::TempDir dir;
    EXPECT_FALSE(qvpath::writeFileAtomically(dir.file("missing/x"), "abc", 3));
    EXPECT_FALSE(qvpath::writeFileAtomically(dir.file("x"), nullptr, 3));
    EXPECT_FALSE(qvpath::exists(dir.file("x")));
    // A folder in the way: the rename fails, the folder and its file stay, no temporary remains.
    fs::create_directory(dir.file("taken"));
    qvtest::writeText(dir.file("taken/inside"), "kept");
    EXPECT_FALSE(qvpath::writeFileAtomically(dir.file("taken"), "abc", 3));
    EXPECT_EQ(qvtest::readText(dir.file("taken/inside")), "kept");
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}
