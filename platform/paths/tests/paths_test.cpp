#include "paths/paths.h"
#include "text/cp932.h"

#include "qvtest.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

namespace {

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

} // namespace

// A replacement through a chain of links lands on the file at its end with that file's mode; the
// links stay links, a new file takes the umask's mode, and the temporary lies beside the real
// file under the suite's name until it is committed.
TEST(ReplacingFile, FollowsLinksKeepsTheModeAndRenamesOverTheTarget) {
    qvtest::TempDir dir;
    fs::create_directories(dir.file("real"));
    qvtest::writeText(dir.file("real/scene.qzm"), "old");
    ::chmod(dir.file("real/scene.qzm").c_str(), 0600);
    fs::create_symlink("real/scene.qzm", dir.file("first"));
    fs::create_symlink(dir.file("first"), dir.file("second"));
    struct Case {
        const char* what;
        std::string name, real;
        unsigned mode;
    };
    const Case cases[] = {
        {"the file itself", dir.file("real/scene.qzm"), dir.file("real/scene.qzm"), 0600},
        {"a relative link", dir.file("first"), dir.file("real/scene.qzm"), 0600},
        {"a link to the link", dir.file("second"), dir.file("real/scene.qzm"), 0600},
        {"a new file", dir.file("real/new.qza"), dir.file("real/new.qza"),
         qvpath::newFileMode()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvpath::ReplacingFile file(c.name);
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(file.target(), c.real);
        const std::string temporary = file.temporary();
        EXPECT_EQ(qvpath::folderOf(temporary), dir.file("real"));
        EXPECT_TRUE(qvpath::isReplacementTemporary(qvpath::baseName(temporary))) << temporary;
        EXPECT_EQ(qvpath::baseName(temporary).rfind(".~qvsave.", 0), 0u) << temporary;
        ASSERT_TRUE(file.write(c.what, std::strlen(c.what)));
        // Until the commit the target is as it was.
        EXPECT_NE(qvtest::readText(c.real), c.what);
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(qvtest::readText(c.real), c.what);
        EXPECT_EQ(modeOf(c.real), c.mode);
        EXPECT_FALSE(fs::exists(temporary));
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("first")));
    EXPECT_TRUE(fs::is_symlink(dir.file("second")));
    EXPECT_EQ(entries(dir.file("real")), (std::vector<std::string>{"new.qza", "scene.qzm"}));
}

// A name as long as the file system allows (255 bytes), or near it in Japanese, is saved like any
// other: the temporary's name does not grow with the target's.
TEST(ReplacingFile, SavesUnderTheLongestLegalNames) {
    qvtest::TempDir dir;
    std::string japanese;
    for (int i = 0; i < 80; ++i)
        japanese += "家";
    struct Case {
        const char* what;
        std::string name;
    };
    const Case cases[] = {
        {"80 kanji and .qzm (244 bytes)", japanese + ".qzm"},
        {"244 ASCII characters", std::string(240, 'a') + ".qzm"},
        {"255 ASCII characters", std::string(251, 'b') + ".qzm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir.file(c.name);
        for (const char* content : {"first", "second"}) {
            qvpath::ReplacingFile file(target);
            ASSERT_TRUE(file.isOpen());
            EXPECT_LE(qvpath::baseName(file.temporary()).size(), 32u) << file.temporary();
            ASSERT_TRUE(file.write(content, std::strlen(content)));
            ASSERT_TRUE(file.commit());
            EXPECT_EQ(qvtest::readText(target), content);
        }
        // The whole-file write of the CP932 name goes the same way.
        const std::string cp932 = qvpath::fromFileSystem(target);
        ASSERT_TRUE(qvpath::writeFileAtomically(cp932, "third", 5));
        EXPECT_EQ(qvtest::readText(target), "third");
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{c.name});
        fs::remove(target);
    }
}

// A group other than the user's own that the file was given is kept with its mode, where the user
// may give it; where they may not (no member of it), the save is made all the same in the
// group the new file gets. A hard link to the old file is not followed: it keeps the old content.
TEST(ReplacingFile, KeepsTheGroupAndModeAndLeavesHardLinksTheOldContent) {
    qvtest::TempDir dir;
    const std::string target = dir.file("scene.qzm");
    qvtest::writeText(target, "old");
    gid_t other = ::getegid();
    if (::geteuid() == 0) {
        other = ::getegid() == 65534 ? 0 : 65534;
    } else {
        gid_t groups[64];
        const int count = ::getgroups(64, groups);
        for (int i = 0; i < count; ++i)
            if (groups[i] != ::getegid())
                other = groups[i];
    }
    if (other == ::getegid())
        GTEST_SKIP() << "this user is a member of no second group";
    ASSERT_EQ(::chown(target.c_str(), uid_t(-1), other), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02640), 0);
    ASSERT_EQ(::link(target.c_str(), dir.file("linked").c_str()), 0);
    ASSERT_TRUE(qvpath::writeFileAtomically(target, "new", 3));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, other);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(qvtest::readText(target), "new");
    EXPECT_EQ(qvtest::readText(dir.file("linked")), "old");

    if (::geteuid() != 0)
        return;
    // As a user who is no member of the file's group (nobody, on a file of group root).
    char pattern[] = "/tmp/qvgroup-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string theirs = folder + "/scene.qzm";
    qvtest::writeText(theirs, "old");
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 0), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0640), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && qvpath::writeFileAtomically(theirs, "new", 3) ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(qvtest::readText(theirs), "new");
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    fs::remove_all(folder);
}

// A writer by name fills the temporary (in place or by a file of its own renamed onto it, which
// then gets the target's mode); a finished file elsewhere in the folder is adopted; an abandoned
// or failed replacement leaves the target and no temporary.
TEST(ReplacingFile, WritersByNameAdoptedFilesAndFailures) {
    qvtest::TempDir dir;
    const std::string target = dir.file("film.avi");
    qvtest::writeText(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        qvpath::ReplacingFile file(target);
        ASSERT_TRUE(file.close());
        qvtest::writeText(dir.file("own"), "by name");
        ::chmod(dir.file("own").c_str(), 0600);
        ASSERT_EQ(::rename(dir.file("own").c_str(), file.temporary().c_str()), 0);
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(qvtest::readText(target), "by name");
        EXPECT_EQ(modeOf(target), 0640u);
    }
    {
        qvtest::writeText(dir.file("~work.avi"), "adopted");
        qvpath::ReplacingFile file(target);
        ASSERT_TRUE(file.adopt(dir.file("~work.avi")));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(qvtest::readText(target), "adopted");
        EXPECT_FALSE(fs::exists(dir.file("~work.avi")));
    }
    {
        qvpath::ReplacingFile file(target);
        ASSERT_TRUE(file.write("lost", 4));
    } // never committed
    {
        qvpath::ReplacingFile file(target);
        ASSERT_TRUE(file.write("lost", 4));
        file.abandon();
        EXPECT_FALSE(file.commit());
    }
    // A nested replacement of a temporary does not repeat the name.
    {
        qvpath::ReplacingFile outer(target);
        ASSERT_TRUE(outer.close());
        qvpath::ReplacingFile inner(outer.temporary());
        ASSERT_TRUE(inner.isOpen());
        EXPECT_EQ(qvpath::baseName(inner.temporary()).rfind(".~qvsave.", 0), 0u);
        EXPECT_TRUE(fs::exists(outer.temporary())); // a live program's temporary stays
        ASSERT_TRUE(inner.write("nested", 6) && inner.commit());
        ASSERT_TRUE(outer.commit());
        EXPECT_EQ(qvtest::readText(target), "nested");
    }
    EXPECT_FALSE(qvpath::ReplacingFile(dir.file("missing/x")).isOpen());
    EXPECT_EQ(qvtest::readText(target), "nested");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"film.avi"});
}

// Leftovers of killed programs go with the next replacement in their folder, by the process
// named in them (ended, or its id now another program's started later) or, for names without a
// process, by being older than this program; a running program's temporary and files that only
// look alike stay.
TEST(ReplacingFile, RemovesTheTemporariesOfKilledPrograms) {
    qvtest::TempDir dir;
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(ended, &status, 0);
    const std::string me = std::to_string(::getpid()), gone = std::to_string(ended);
    const auto leave = [&](const std::string& name, int64_t ageSeconds) {
        qvtest::writeText(dir.file(name), "half");
        const timespec when[2] = {{::time(nullptr) - ageSeconds, 0},
                                  {::time(nullptr) - ageSeconds, 0}};
        ::utimensat(AT_FDCWD, dir.file(name).c_str(), when, 0);
    };
    struct Case {
        std::string name;
        int64_t age;
        bool stays;
    };
    const Case cases[] = {
        {".house.qzm.~qvsave." + gone + ".Ab12Cd", 0, false},
        {".~qvsave." + gone + ".Ab12Cd", 0, false},
        // Our own id written before this program started: another program's.
        {".house.qzm.~qvsave." + me + ".Ef34Gh", 10 * 24 * 3600, false},
        {".house.qzm.~tlrsave", 10 * 24 * 3600, false},
        {".house.qzm.~tlrsave.~Ij56Kl", 10 * 24 * 3600, false},
        {".house.qzm.~qvsave." + me + ".Mn78Op", 0, true},
        {".house.qzm.~tlrsave", 0, true}, // written since this program started
        {"house.qzm.~qvsave." + gone + ".Ab12Cd", 0, true}, // not hidden: not ours
        {".house.qzm.~qvsave.x1.Ab12Cd", 0, true},
        {".house.qzm.~qvsave." + gone + ".Ab12C", 0, true},
        {"house.qzm", 10 * 24 * 3600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        leave(c.name, c.age);
        const bool stays = c.stays;
        EXPECT_EQ(qvpath::removeStaleTemporaries(dir.path()), stays ? 0 : 1);
        EXPECT_EQ(fs::exists(dir.file(c.name)), stays);
    }
    // The next replacement in the folder clears them too.
    leave(".scene.qzm.~qvsave." + gone + ".Qr90St", 0);
    {
        qvpath::ReplacingFile file(dir.file("scene.qzm"));
        ASSERT_TRUE(file.write("x", 1) && file.commit());
    }
    EXPECT_FALSE(fs::exists(dir.file(".scene.qzm.~qvsave." + gone + ".Qr90St")));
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
