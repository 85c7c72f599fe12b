#include "paths/paths.h"
#include "text/cp932.h"

#include "otheruser.h"
#include "qvtest.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

TEST(Paths, SlashesKeepDrivesAndTrailBytes) {
    EXPECT_EQ(qvpath::withSlashes("C:\\Program Files\\a.txt"), "C:/Program Files/a.txt");
    EXPECT_EQ(qvpath::withSlashes(sj("表\\ソ")), sj("表/ソ"));
    // A lead byte at the end has no trail byte and stays as it is.
    EXPECT_EQ(qvpath::withSlashes("a\x81"), "a\x81");
    EXPECT_EQ(qvpath::withSlashes("\\"), "/");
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
        {"a new file", dir.file("real/new.qza"), dir.file("real/new.qza"), qvpath::newFileMode()},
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

// Leftovers of killed programs go with the next replacement in their folder once a day has passed
// without a write to them, by the process named in them (ended, its id now another user's, or
// another program's started later) or, for names without a process, by being older than this
// program. A temporary written within the day stays even when no process here has its id: on a
// shared folder it is another host's save under way. A running program's temporary and files
// that only look alike stay.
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
    constexpr int64_t days = 24 * 3600;
    struct Case {
        std::string name;
        int64_t age;
        bool stays;
    };
    std::vector<Case> cases = {
        {".house.qzm.~qvsave." + gone + ".Ab12Cd", 10 * days, false},
        {".~qvsave." + gone + ".Ab12Cd", 2 * days, false},
        // Our own id written before this program started: another program's.
        {".house.qzm.~qvsave." + me + ".Ef34Gh", 10 * days, false},
        {".house.qzm.~tlrsave", 10 * days, false},
        {".house.qzm.~tlrsave.~Ij56Kl", 10 * days, false},
        // No process here has the id, but it was written within the day.
        {".~qvsave." + gone + ".Ab12Cd", 0, true},
        {".~qvsave." + gone + ".Ab12Cd", days - 600, true},
        {".~qvsave.31999.abcdef", 3600, true},
        {".house.qzm.~qvsave." + me + ".Mn78Op", 0, true},
        {".house.qzm.~tlrsave", 0, true}, // written since this program started
        {"house.qzm.~qvsave." + gone + ".Ab12Cd", 10 * days, true}, // not hidden: not ours
        {".house.qzm.~qvsave.x1.Ab12Cd", 10 * days, true},
        {".house.qzm.~qvsave." + gone + ".Ab12C", 10 * days, true},
        {"house.qzm", 10 * days, true},
    };
    // A process of another user now holds the id: the user's own program that wrote it ended.
    if (::kill(1, 0) != 0 && errno == EPERM)
        cases.push_back({".~qvsave.1.Ab12Cd", 10 * days, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " aged " + std::to_string(c.age) + " s");
        leave(c.name, c.age);
        const bool stays = c.stays;
        EXPECT_EQ(qvpath::removeStaleTemporaries(dir.path()), stays ? 0 : 1);
        EXPECT_EQ(fs::exists(dir.file(c.name)), stays);
        fs::remove(dir.file(c.name));
    }
    // The next replacement in the folder clears them too.
    leave(".scene.qzm.~qvsave." + gone + ".Qr90St", 2 * days);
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

namespace {

using SharedFolder = qvtest::SharedDir;
constexpr unsigned kNobody = 65534;

} // namespace

// Another user's link in a sticky world-writable folder (/tmp and the like) is never followed,
// whether it leads to a file of the user's or to none yet; a link of the user's own there, or of
// the folder's owner, is, and so is another user's link in a folder without the sticky bit (where
// the save then knows that another user made it).
TEST(ReplacingFile, FollowsALinkOnlyWhereTheKernelWouldForTheUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user to make the links: run as root";
    qvtest::TempDir home;
    const std::string thesis = home.file("thesis.odt"), planted = home.file("planted.qzm");
    qvtest::writeText(thesis, "the thesis");
    SharedFolder sticky(01777, ::geteuid()), theirs(01777, kNobody), group(0777, ::geteuid());
    ASSERT_FALSE(sticky.path().empty() || theirs.path().empty() || group.path().empty());
    ASSERT_EQ(qvtest::asUser(
                  kNobody,
                  [&] {
                      return ::symlink(planted.c_str(), sticky.file("house.qzm").c_str()) == 0 &&
                             ::symlink(thesis.c_str(), sticky.file("thesis.qzm").c_str()) == 0 &&
                             ::symlink(thesis.c_str(), theirs.file("thesis.qzm").c_str()) == 0 &&
                             ::symlink(planted.c_str(), group.file("house.qzm").c_str()) == 0;
                  }),
              0);
    ASSERT_EQ(::symlink(thesis.c_str(), sticky.file("mine.qzm").c_str()), 0);
    struct Case {
        const char* what;
        std::string name;
        int error;          // 0: followed
        std::string target; // where a followed link leads
        bool othersLink;
    };
    const Case cases[] = {
        {"another user's link to a missing file, sticky folder", sticky.file("house.qzm"), EACCES,
         "", true},
        {"another user's link to the user's file, sticky folder", sticky.file("thesis.qzm"), EACCES,
         "", true},
        {"the user's own link, sticky folder", sticky.file("mine.qzm"), 0, thesis, false},
        {"the folder owner's link, sticky folder", theirs.file("thesis.qzm"), 0, thesis, true},
        {"another user's link, no sticky bit", group.file("house.qzm"), 0, planted, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qvpath::LinkEnd end = qvpath::followLinks(c.name);
        EXPECT_EQ(end.error, c.error);
        EXPECT_EQ(end.path, c.target);
        EXPECT_TRUE(end.throughLink || c.error != 0);
        if (c.error == 0) {
            EXPECT_EQ(end.othersLink, c.othersLink);
            continue;
        }
        qvpath::ReplacingFile file(c.name);
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(qvpath::writeFileAtomically(c.name, "scene", 5));
        EXPECT_TRUE(fs::is_symlink(c.name));
    }
    EXPECT_FALSE(fs::exists(planted));
    EXPECT_EQ(qvtest::readText(thesis), "the thesis");
    EXPECT_EQ(entries(home.path()), std::vector<std::string>{"thesis.odt"});
}

// Forty links in a row are followed, as the kernel follows them; one more, or a loop, is refused
// with ELOOP and no link of the chain is replaced.
TEST(ReplacingFile, RefusesAChainOfMoreThanFortyLinksOrALoop) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("real.qzm"), "old");
    std::string next = "real.qzm";
    for (int i = 1; i <= 41; ++i) {
        const std::string name = "link" + std::to_string(i);
        fs::create_symlink(next, dir.file(name));
        next = name;
    }
    fs::create_symlink("loop2", dir.file("loop1"));
    fs::create_symlink("loop1", dir.file("loop2"));
    EXPECT_EQ(qvpath::followLinks(dir.file("link40")).path, dir.file("real.qzm"));
    ASSERT_TRUE(qvpath::writeFileAtomically(dir.file("link40"), "new", 3));
    EXPECT_EQ(qvtest::readText(dir.file("real.qzm")), "new");
    for (const char* name : {"link41", "loop1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(qvpath::followLinks(dir.file(name)).error, ELOOP);
        errno = 0;
        qvpath::ReplacingFile file(dir.file(name));
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(errno, ELOOP);
        EXPECT_FALSE(qvpath::writeFileAtomically(dir.file(name), "lost", 4));
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "real.qzm" || fs::is_symlink(entry.symlink_status()))
            << entry.path();
    EXPECT_EQ(qvtest::readText(dir.file("real.qzm")), "new");
    EXPECT_EQ(entries(dir.path()).size(), 44u);
}

namespace {

// The output of a command, and whether it ended with status 0.
bool run(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    if (output)
        *output = text;
    return ::pclose(pipe) == 0;
}

} // namespace

// A replaced file keeps its access list (the user it names keeps their rights, the group keeps
// its own, not the list's mask) and its user attributes.
TEST(ReplacingFile, KeepsTheAccessListAndTheExtendedAttributes) {
    if (!run("command -v setfacl && command -v getfacl"))
        GTEST_SKIP() << "setfacl and getfacl are missing (Debian's acl package)";
    qvtest::TempDir dir;
    const std::string target = dir.file("scene.qzm");
    qvtest::writeText(target, "old");
    ::chmod(target.c_str(), 0640);
    std::string output;
    if (!run("setfacl -m u:65534:rw-,g::r--,m::rw- '" + target + "'", &output))
        GTEST_SKIP() << "this file system takes no access lists: " << output;
    const bool userAttributes = ::setxattr(target.c_str(), "user.comment", "kept", 4, 0) == 0;
    std::string before;
    ASSERT_TRUE(run("getfacl -n --omit-header '" + target + "'", &before));
    ASSERT_NE(before.find("user:65534:rw-"), std::string::npos) << before;
    struct stat old {};
    ASSERT_EQ(::stat(target.c_str(), &old), 0);

    ASSERT_TRUE(qvpath::writeFileAtomically(target, "new", 3));
    EXPECT_EQ(qvtest::readText(target), "new");
    std::string after;
    ASSERT_TRUE(run("getfacl -n --omit-header '" + target + "'", &after));
    EXPECT_EQ(after, before);
    struct stat now {};
    ASSERT_EQ(::stat(target.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
    if (userAttributes) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(target.c_str(), "user.comment", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
    // A writer by name that puts a file of its own in the temporary's place gives it the same.
    {
        qvpath::ReplacingFile file(target);
        ASSERT_TRUE(file.close());
        qvtest::writeText(dir.file("own"), "by name");
        ASSERT_EQ(::rename(dir.file("own").c_str(), file.temporary().c_str()), 0);
        ASSERT_TRUE(file.commit());
    }
    ASSERT_TRUE(run("getfacl -n --omit-header '" + target + "'", &after));
    EXPECT_EQ(after, before);
}

// Another user's temporary in a shared folder stays, however old and whatever its process.
TEST(ReplacingFile, LeavesAnotherUsersTemporariesAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file of a second user: run as root";
    SharedFolder group(0777, ::geteuid());
    ASSERT_FALSE(group.path().empty());
    const std::string theirs = group.file(".~qvsave.31999.abcdef");
    ASSERT_EQ(qvtest::asUser(kNobody,
                             [&] {
                                 qvtest::writeText(theirs, "half");
                                 const timespec old[2] = {{::time(nullptr) - 10 * 24 * 3600, 0},
                                                          {::time(nullptr) - 10 * 24 * 3600, 0}};
                                 return ::utimensat(AT_FDCWD, theirs.c_str(), old, 0) == 0;
                             }),
              0);
    EXPECT_EQ(qvpath::removeStaleTemporaries(group.path()), 0);
    qvpath::ReplacingFile file(group.file("house.qzm"));
    ASSERT_TRUE(file.write("x", 1) && file.commit());
    EXPECT_TRUE(fs::exists(theirs));
}
