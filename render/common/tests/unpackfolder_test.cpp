// The per-process unpack folder: where it lies, who may see it, what a binary read clears, and
// what becomes of the folders of processes that ended.
#include "../../../platform/lha/tests/lhatestarchive.h"
#include "otheruser.h"
#include "qvtest.h"
#include "runtime/runtime.h"
#include "unpackfolder.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads the variable at each call, so that a test can point it elsewhere first. It has to be set,
// as no string can be built from a null pointer.
std::string runtimeFolder() {
    return std::getenv("XDG_RUNTIME_DIR");
}

TEST(RenderCommonUnpackFolder, OnePrivateFolderPerProcessBelowTheRuntimeFolder) {
    const std::string folder = qvrender::unpackFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(qvrender::unpackFolderName(), "~qzbtmp-" + std::to_string(::getpid()));
    EXPECT_EQ(folder, runtimeFolder() + "/" + qvrender::unpackFolderName());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_EQ(qvrender::unpackFolder(), folder);

    // Another process gets its own, and clearing it leaves this one alone.
    qvtest::writeText(folder + "/mine.bmp", "x");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    // The child reports with one byte through the pipe and leaves by _exit, which runs none of the
    // exit handlers it inherited.
    if (pid == 0) {
        // The fork copied the parent's memory, in which the folder had already been asked for; the
        // child must still get the folder of its own process id.
        const std::string theirs = qvrender::clearUnpackFolder();
        char ok = theirs != folder && !theirs.empty() && fs::exists(folder + "/mine.bmp") ? 1 : 0;
        ::write(pipeFds[1], &ok, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(pipeFds[0], &ok, 1), 1);
    ::waitpid(pid, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(fs::exists(folder + "/mine.bmp"));
    fs::remove(folder + "/mine.bmp");
}

TEST(RenderCommonUnpackFolder, ClearingDeletesEveryFileButNoFolder) {
    const std::string folder = qvrender::unpackFolder();
    qvtest::writeText(folder + "/a.bmp", "a");
    qvtest::writeText(folder + "/b.BMP", "b");
    qvtest::writeText(folder + "/~zbufbmp", "c");
    fs::create_directory(folder + "/sub");
    qvtest::writeText(folder + "/sub/keep.bmp", "d");
    qvtest::TempDir outside;
    qvtest::writeText(outside.file("target.bmp"), "keep");
    // The link has to go and its target stay. The check below uses is_symlink because exists would
    // follow the link.
    fs::create_symlink(outside.file("target.bmp"), folder + "/link.bmp");
    EXPECT_EQ(qvrender::clearUnpackFolder(), folder);
    EXPECT_FALSE(fs::exists(folder + "/a.bmp"));
    EXPECT_FALSE(fs::exists(folder + "/b.BMP"));
    EXPECT_FALSE(fs::exists(folder + "/~zbufbmp"));
    EXPECT_FALSE(fs::is_symlink(folder + "/link.bmp"));
    EXPECT_TRUE(fs::exists(outside.file("target.bmp")));
    EXPECT_TRUE(fs::exists(folder + "/sub/keep.bmp"));
    fs::remove_all(folder + "/sub");
}

TEST(RenderCommonUnpackFolder, NamesThatAreNotPlainBuildNoPath) {
    EXPECT_EQ(qvrender::unpackedPath("tex.bmp"), qvrender::unpackFolder() + "/tex.bmp");
    // On POSIX a backslash and a colon are ordinary characters of a name, yet both are refused
    // here. An empty name would give the folder itself, and ".." its parent.
    for (const char* name : {"../tex.bmp", "a/b.bmp", "a\\b.bmp", "C:tex.bmp", "/etc/x", "", ".."})
        EXPECT_EQ(qvrender::unpackedPath(name), "") << name;
}

TEST(RenderCommonUnpackFolder, UnpackingAnArchivedFile) {
    // The member is "Tex.bmp" but is asked for as "tex.bmp": the match ignores case, and the file
    // gets the spelling asked for.
    const auto archive = lhatest::archive({{"Tex.bmp", "picture"}, {"other.bmp", "other"}});
    const std::string path =
        qvrender::unpackArchivedFile("tex.bmp", archive.data(), archive.size());
    ASSERT_EQ(path, qvrender::unpackFolder() + "/tex.bmp");
    EXPECT_EQ(qvtest::readText(path), "picture");
    EXPECT_FALSE(fs::exists(qvrender::unpackFolder() + "/other.bmp"));
    // The temporary archive is gone; only the picture stays.
    std::size_t entries = 0;
    // Counts everything but the picture, so a file that another test left in the folder would fail
    // this too.
    for (const auto& entry : fs::directory_iterator(qvrender::unpackFolder()))
        entries += entry.path().filename() == "tex.bmp" ? 0 : 1;
    EXPECT_EQ(entries, 0u);
    EXPECT_EQ(qvrender::unpackArchivedFile("../tex.bmp", archive.data(), archive.size()), "");
    EXPECT_EQ(qvrender::unpackArchivedFile("missing.bmp", archive.data(), archive.size()), "");
    EXPECT_EQ(qvrender::unpackArchivedFile("tex.bmp", nullptr, 10), "");
    qvrender::clearUnpackFolder();
}

TEST(RenderCommonUnpackFolder, FoldersOfEndedProcessesAreRemoved) {
    // The child has to be waited for: until then an ended process keeps its id, and kill would
    // still find it.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string runtime = runtimeFolder();
    const std::string deadFolder = runtime + "/~qzbtmp-" + std::to_string(dead);
    // The parent process is one that runs and is not this one; "abc" below is no process id at
    // all, so that folder must be left alone.
    const std::string liveFolder = runtime + "/~qzbtmp-" + std::to_string(::getppid());
    const std::string otherName = runtime + "/~qzbtmp-abc";
    for (const std::string& f : {deadFolder, liveFolder, otherName}) {
        fs::create_directory(f);
        qvtest::writeText(f + "/x.bmp", "x");
    }
    qvrender::removeStaleUnpackFolders();
    EXPECT_FALSE(fs::exists(deadFolder));
    EXPECT_TRUE(fs::exists(liveFolder + "/x.bmp"));
    EXPECT_TRUE(fs::exists(otherName + "/x.bmp"));
    EXPECT_TRUE(fs::exists(qvrender::unpackFolder()));
    fs::remove_all(liveFolder);
    fs::remove_all(otherName);
}

TEST(RenderCommonUnpackFolder, TheProcessRemovesItsFolderWhenItEnds) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string folder = qvrender::unpackFolder();
        qvtest::writeText(folder + "/x.bmp", "x");
        // Leaves through exit because, unlike _exit, it runs the exit handlers and static
        // destructors; the status tells whether the file was there beforehand.
        std::exit(fs::exists(folder + "/x.bmp") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(runtimeFolder() + "/~qzbtmp-" + std::to_string(pid)));
}

// Where something else stands at the folder's name in the runtime folder, the folder is made in
// the program's own folder instead, and goes with the process all the same.
TEST(RenderCommonUnpackFolder, AFileInItsPlaceLeavesItInTheProgramsOwnFolder) {
    // The folder's name comes from the process id, so in a child the file in the way blocks only
    // the child's place and not the folder of the test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string place = runtimeFolder() + "/" + qvrender::unpackFolderName();
        qvtest::writeText(place, "in the way");
        const std::string folder = qvrender::clearUnpackFolder();
        bool ok = !folder.empty() && fs::is_directory(folder) &&
                  folder == qvruntime::programFolder() + "/" + qvrender::unpackFolderName() &&
                  qvrender::unpackedPath("x.bmp") == folder + "/x.bmp";
        qvtest::writeText(folder + "/x.bmp", "x");
        // Called by hand, as the child ends with _exit. The file in the way is not part of the
        // folder and must survive with its content.
        qvrender::removeUnpackFolder();
        ok = ok && !fs::exists(folder) && qvtest::readText(place) == "in the way";
        fs::remove(place);
        qvruntime::removeProgramFolder();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A folder named after a process of another user (kill gives EPERM) is an ended process's of the
// user's: it goes, as /proc's hidepid would give no other sign.
TEST(RenderCommonUnpackFolder, AFolderNamedAfterAnotherUsersProcessGoes) {
    // Process 1 is running, so the folder bears the id of a living process. It is deleted after
    // the check in either case, so that a failure leaves nothing behind.
    const auto check = [] {
        const std::string stale = runtimeFolder() + "/~qzbtmp-1";
        fs::create_directory(stale);
        qvtest::writeText(stale + "/x.bmp", "x");
        qvrender::removeStaleUnpackFolders();
        const bool gone = !fs::exists(stale);
        fs::remove_all(stale);
        return gone;
    };
    if (::geteuid() != 0) {
        // Signal 0 sends nothing and only asks whether the process could be signalled; EPERM means
        // that it exists and belongs to another user. In a container process 1 may be this user's
        // own, which leaves nothing to test.
        if (!(::kill(1, 0) != 0 && errno == EPERM))
            GTEST_SKIP() << "the first process belongs to this user";
        EXPECT_TRUE(check());
        return;
    }
    // Root may signal any process and would not get EPERM, so the check runs as user 65534. The
    // variable is set before that, because check reads it through runtimeFolder.
    qvtest::SharedDir runtime(0700, 65534);
    ASSERT_FALSE(runtime.path().empty());
    qvtest::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(qvtest::asUser(65534, check), 0);
}

} // namespace
