#include "runtime/runtime.h"
#include "text/cp932.h"

#include "otheruser.h"
#include "qvtest.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::string tmpFallback() {
    return "/tmp/vendra-" + std::to_string(geteuid());
}

// Runs body in a child process and gives its exit status (0..255), or -1 when it did not end
// normally.
template <typename Body> int inChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(Runtime, PrivateFolderIsTheSessionRuntimeFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(qvruntime::privateFolder(), runtime);
}

TEST(Runtime, RefusesAnUnsafeRuntimeFolderAndFallsBack) {
    qvtest::TempDir dir;
    const std::string open = dir.file("open");
    fs::create_directory(open);
    chmod(open.c_str(), 0750);
    const std::string link = dir.file("link");
    fs::create_directory_symlink(qvtest::processRoot() + "/runtime", link);

    for (const std::string& unsafe : {open, link, dir.file("missing"), std::string("relative")}) {
        qvtest::ScopedEnv env("XDG_RUNTIME_DIR", unsafe.c_str());
        const std::string folder = qvruntime::privateFolder();
        EXPECT_EQ(folder, tmpFallback()) << unsafe;
        EXPECT_EQ(modeOf(folder) & 07777, 0700u);
        EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    }
    qvtest::ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(qvruntime::privateFolder(), tmpFallback());
}

TEST(Runtime, RefusesARuntimeFolderOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to hand a folder to another user";
    qvtest::TempDir dir;
    const std::string theirs = dir.file("theirs");
    fs::create_directory(theirs);
    chmod(theirs.c_str(), 0700);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    qvtest::ScopedEnv env("XDG_RUNTIME_DIR", theirs.c_str());
    EXPECT_EQ(qvruntime::privateFolder(), tmpFallback());
}

TEST(Runtime, SubFoldersArePrivateAndPlainNamed) {
    const std::string folder = qvruntime::privateSubFolder("~qztmp");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, qvruntime::privateFolder() + "/~qztmp");
    EXPECT_EQ(modeOf(folder) & 07777, 0700u);
    EXPECT_EQ(qvruntime::privateSubFolder("~qztmp"), folder); // already there
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../escape"})
        EXPECT_EQ(qvruntime::privateSubFolder(bad), "") << bad;
    // A trail byte 0x5C is no separator.
    const std::string japanese = qvruntime::privateSubFolder(qvtext::sj("表"));
    EXPECT_FALSE(japanese.empty());
    EXPECT_TRUE(fs::is_directory(fs::u8path(qvruntime::privateFolder() + "/表")));
}

TEST(Runtime, UserDataFolderFollowsXdgDataHome) {
    const std::string data = qvtest::processRoot() + "/data";
    const std::string folder = qvruntime::userDataFolder("Tolvane PRO");
    EXPECT_EQ(folder, data + "/Tolvane PRO");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(qvruntime::userDataFolder("../x"), "");
    EXPECT_EQ(qvruntime::userDataFolder(""), "");

    qvtest::TempDir home;
    qvtest::ScopedEnv noData("XDG_DATA_HOME", nullptr);
    qvtest::ScopedEnv homeEnv("HOME", home.path().c_str());
    EXPECT_EQ(qvruntime::userDataFolder("Marlowen PRO"),
              home.path() + "/.local/share/Marlowen PRO");
    EXPECT_TRUE(fs::is_directory(home.path() + "/.local/share/Marlowen PRO"));
}

TEST(Runtime, NamedMarkIsSeenWhileHeld) {
    const std::string name = "glimmoth running";
    EXPECT_FALSE(qvruntime::isMarked(name));
    {
        qvruntime::NamedMark mark(name);
        ASSERT_TRUE(mark.held());
        EXPECT_TRUE(qvruntime::isMarked(name));
        // A second holder of the same name is refused while the first holds it.
        qvruntime::NamedMark second(name);
        EXPECT_FALSE(second.held());
        EXPECT_FALSE(qvruntime::isMarked("another name"));
    }
    EXPECT_FALSE(qvruntime::isMarked(name));
    qvruntime::NamedMark again(name);
    EXPECT_TRUE(again.held());
}

TEST(Runtime, NamedMarkIsSeenFromAnotherProcess) {
    const std::string name = "Global\\render-frontend";
    {
        qvruntime::NamedMark mark(name);
        ASSERT_TRUE(mark.held());
        EXPECT_EQ(inChild([&] { return qvruntime::isMarked(name) ? 1 : 0; }), 1);
        EXPECT_EQ(inChild([&] { return qvruntime::NamedMark(name).held() ? 1 : 0; }), 0);
    }
    EXPECT_EQ(inChild([&] { return qvruntime::isMarked(name) ? 1 : 0; }), 0);

    // A mark held by a child is seen here, and goes with the child.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        qvruntime::NamedMark mark(name);
        char c = mark.held() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_TRUE(qvruntime::isMarked(name));
    EXPECT_FALSE(qvruntime::NamedMark(name).held());
    (void)!write(release[1], "x", 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_FALSE(qvruntime::isMarked(name));
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

TEST(Runtime, NamedMarkWithoutAPrivateFolderHoldsNothing) {
    qvtest::ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    qvruntime::NamedMark empty("");
    EXPECT_FALSE(empty.held());
    EXPECT_FALSE(qvruntime::isMarked(""));
}

// ---- The running program's own folder --------------------------------------------------------

namespace {

// A forked child that runs body, then waits until released: a running program of its own.
class RunningChild {
public:
    template <typename Body> explicit RunningChild(Body body) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            char c = body() ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            (void)!read(release_[0], &c, 1);
            _exit(0);
        }
        char c = 0;
        started_ = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        close(ready[1]);
    }
    ~RunningChild() { end(); }
    bool started() const { return started_; }
    pid_t pid() const { return pid_; }
    void end() {
        if (pid_ <= 0)
            return;
        (void)!write(release_[1], "x", 1);
        waitpid(pid_, nullptr, 0);
        close(release_[0]);
        close(release_[1]);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool started_ = false;
};

std::string runtimeFolder() {
    return std::getenv("XDG_RUNTIME_DIR");
}

using qvtest::programFolderName;
using qvtest::startTimeOf;

// True when the folder's flock is held by some process.
bool isLocked(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

// A process that has ended, and whose id no process has taken yet.
pid_t endedProcess() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

TEST(Runtime, ProgramFolderIsTheRunningProgramsOwn) {
    const std::string folder = qvruntime::programFolder();
    ASSERT_EQ(folder, runtimeFolder() + "/" + programFolderName(getpid()));
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    EXPECT_EQ(modeOf(folder) & 07777, 0700u);
    EXPECT_TRUE(isLocked(folder));
    EXPECT_EQ(qvruntime::programFolder(), folder);

    const std::string temp = qvruntime::programSubFolder("~qztmp");
    EXPECT_EQ(temp, folder + "/~qztmp");
    EXPECT_EQ(modeOf(temp) & 07777, 0700u);
    for (const char* bad : {"", ".", "..", "a/b", "../escape"})
        EXPECT_EQ(qvruntime::programSubFolder(bad), "") << bad;

    // Another process, a fork of this one included, has a folder of its own and leaves ours.
    EXPECT_EQ(inChild([&] {
                  const std::string theirs = qvruntime::programSubFolder("~qztmp");
                  return theirs != temp && !theirs.empty() && fs::is_directory(theirs) &&
                                 theirs.rfind(runtimeFolder() + "/vendra-", 0) == 0
                             ? 0
                             : 1;
              }),
              0);
    EXPECT_TRUE(fs::is_directory(temp));

    // Taken away by something else, it is made again where it was.
    qvtest::writeText(temp + "/~tlrimg.tmp", "x");
    fs::remove_all(folder);
    EXPECT_EQ(qvruntime::programSubFolder("~qztmp"), temp);
    EXPECT_TRUE(isLocked(folder));

    // Its removal takes what it holds, and no more than a link of it.
    qvtest::TempDir outside;
    qvtest::writeText(outside.file("keep.txt"), "keep");
    fs::create_directories(temp + "/a/b");
    qvtest::writeText(temp + "/a/b/deep.txt", "x");
    fs::create_directory_symlink(outside.path(), temp + "/a/link");
    qvruntime::removeProgramFolder();
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_EQ(qvtest::readText(outside.file("keep.txt")), "keep");
}

TEST(Runtime, AStartRemovesOnlyTheFoldersOfProgramsNoLongerRunning) {
    const std::string runtime = runtimeFolder();
    // A program that ended without removing its folder, as a crash leaves it.
    const int crashed = inChild([] {
        const std::string temp = qvruntime::programSubFolder("~qztmp");
        qvtest::writeText(temp + "/~tlrimg.tmp", "x");
        return temp.empty() ? 1 : 0;
    });
    ASSERT_EQ(crashed, 0);
    // A program that runs, and one that runs and is still making its folder (not locked yet).
    RunningChild running([] { return !qvruntime::programSubFolder("~qztmp").empty(); });
    ASSERT_TRUE(running.started());
    RunningChild making([] { return true; });
    ASSERT_TRUE(making.started());
    fs::create_directory(runtime + "/" + programFolderName(making.pid()));
    const pid_t ended = endedProcess();

    struct Row {
        const char* what;
        std::string name;
        bool kept;
    };
    const std::vector<Row> rows = {
        {"running", programFolderName(running.pid()), true},
        {"being made", programFolderName(making.pid()), true},
        {"this program", programFolderName(getpid()), true},
        {"ended", "vendra-" + std::to_string(ended) + "-12345", false},
        {"an id another program took since",
         "vendra-" + std::to_string(making.pid()) + "-" + startTimeOf(making.pid()) + "1", false},
        {"no program folder", "vendra-abc", true},
        {"no program folder either", "other-" + std::to_string(ended) + "-12345", true},
        {"a per-user folder", "vendra-" + std::to_string(geteuid()), true},
    };
    ASSERT_FALSE(qvruntime::programFolder().empty());
    for (const Row& row : rows)
        fs::create_directories(runtime + "/" + row.name);
    // A link named like an ended program's folder goes nowhere, nor does what it names.
    qvtest::TempDir outside;
    const std::string link = runtime + "/vendra-" + std::to_string(ended) + "-777";
    fs::create_directory_symlink(outside.path(), link);

    qvruntime::removeFoldersOfEndedPrograms();
    for (const Row& row : rows)
        EXPECT_EQ(fs::exists(runtime + "/" + row.name), row.kept) << row.what;
    size_t programFolders = 0;
    for (const auto& entry : fs::directory_iterator(runtime))
        if (entry.path().filename().string().rfind("vendra-", 0) == 0)
            ++programFolders;
    // The crashed one went: what is left are the rows kept and the link.
    size_t kept = 0;
    for (const Row& row : rows)
        kept += row.kept && row.name.rfind("vendra-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(programFolders, kept + 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_directory(outside.path()));

    // Once its program has ended, the running one's folder goes at the next start.
    running.end();
    qvruntime::removeFoldersOfEndedPrograms();
    EXPECT_FALSE(fs::exists(runtime + "/" + rows[0].name));
    making.end();
    for (const Row& row : rows)
        fs::remove_all(runtime + "/" + row.name);
    fs::remove(link);
    qvruntime::removeProgramFolder();
}

TEST(Runtime, AStartKeepsAnotherUsersFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to hand a folder to another user";
    const std::string theirs = runtimeFolder() + "/vendra-" + std::to_string(endedProcess()) + "-1";
    fs::create_directory(theirs);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    qvruntime::removeFoldersOfEndedPrograms();
    EXPECT_TRUE(fs::is_directory(theirs));
    fs::remove(theirs);
}

// Without a private session folder the program's folder is one mkdtemp makes in the temporary
// folder: never a name another user could have made first.
TEST(Runtime, ProgramFolderFallsBackToAFolderMadeByMkdtemp) {
    qvtest::TempDir dir;
    const std::string open = dir.file("open");
    fs::create_directory(open);
    chmod(open.c_str(), 0750);
    const std::string theirs = dir.file("theirs");
    fs::create_directory(theirs);
    chmod(theirs.c_str(), 0700);
    const bool root = geteuid() == 0;
    if (root)
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    const std::string tmp = std::getenv("TMPDIR");
    const std::string prefix = tmp + "/vendra-" + std::to_string(geteuid()) + "-" +
                               programFolderName(getpid()).substr(7) + ".";
    struct Row {
        const char* what;
        const char* runtime; // null: unset
    };
    std::vector<Row> rows = {{"unset", nullptr},
                             {"open to the group", open.c_str()},
                             {"missing", "/nonexistent/runtime"}};
    if (root)
        rows.push_back({"another user's", theirs.c_str()});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        qvruntime::removeProgramFolder();
        qvtest::ScopedEnv env("XDG_RUNTIME_DIR", row.runtime);
        const std::string folder = qvruntime::programFolder();
        ASSERT_EQ(folder.rfind(prefix, 0), 0u) << folder;
        EXPECT_EQ(folder.size(), prefix.size() + 6);
        EXPECT_EQ(modeOf(folder) & 07777, 0700u);
        EXPECT_TRUE(isLocked(folder));
        EXPECT_EQ(qvruntime::programFolder(), folder);
        const std::string temp = qvruntime::programSubFolder("~qztmp");
        EXPECT_EQ(temp, folder + "/~qztmp");
        qvruntime::removeFoldersOfEndedPrograms();
        EXPECT_TRUE(fs::is_directory(temp));
        // Taken away, it is made again, as the save needs it.
        fs::remove_all(folder);
        const std::string again = qvruntime::programSubFolder("~qztmp");
        EXPECT_FALSE(again.empty());
        EXPECT_TRUE(fs::is_directory(again));
        // A crashed program's folder there goes at the next start.
        const std::string crashed = tmp + "/vendra-" + std::to_string(geteuid()) + "-" +
                                    std::to_string(endedProcess()) + "-5.abcdef";
        fs::create_directory(crashed);
        qvruntime::removeFoldersOfEndedPrograms();
        EXPECT_FALSE(fs::exists(crashed));
        EXPECT_TRUE(fs::is_directory(again));
        qvruntime::removeProgramFolder();
        EXPECT_FALSE(fs::exists(again));
    }
}

namespace {

constexpr unsigned kNobody = 65534;

// A user id that names nobody on this machine, for a second user of our own making.
unsigned unusedUserId() {
    for (unsigned uid = 60000 + unsigned(getpid()) % 4000;; ++uid)
        if (!getpwuid(uid_t(uid)))
            return uid;
}

} // namespace

// The data folder's name comes with a trailing slash; a link in its place is still no private
// folder of the user's, and the folder it leads to keeps its mode and gets no records. In a data
// folder shared with others, another user's link in the product's place is no data folder.
TEST(Runtime, ALinkInTheDataFoldersPlaceIsNoPrivateFolder) {
    qvtest::TempDir dir;
    const std::string drawings = dir.file("drawings");
    fs::create_directory(drawings);
    chmod(drawings.c_str(), 0755);
    fs::create_directory_symlink(drawings, dir.file("Tolvane PRO"));
    EXPECT_FALSE(qvruntime::makePrivateFolder(dir.file("Tolvane PRO") + "/"));
    EXPECT_FALSE(qvruntime::makePrivateFolder(dir.file("Tolvane PRO")));
    EXPECT_EQ(modeOf(drawings) & 07777, 0755u);
    // A real folder passes with the slash as without it.
    EXPECT_TRUE(qvruntime::makePrivateFolder(drawings + "/"));
    EXPECT_EQ(modeOf(drawings) & 07777, 0700u);
    chmod(drawings.c_str(), 0755);

    if (geteuid() != 0)
        GTEST_SKIP() << "the other user's link needs a second user: run as root";
    qvtest::SharedDir shared(01777, geteuid());
    ASSERT_FALSE(shared.path().empty());
    ASSERT_EQ(qvtest::asUser(kNobody,
                             [&] {
                                 return symlink(drawings.c_str(),
                                                shared.file("Tolvane PRO").c_str()) == 0;
                             }),
              0);
    qvtest::ScopedEnv env("XDG_DATA_HOME", (shared.path() + "/").c_str());
    const std::string data = qvruntime::userDataFolder("Tolvane PRO");
    EXPECT_EQ(data, "");
    EXPECT_FALSE(qvruntime::makePrivateFolder(shared.file("Tolvane PRO") + "/"));
    EXPECT_EQ(modeOf(drawings) & 07777, 0755u);
    EXPECT_FALSE(fs::exists(drawings + "/runs"));
    // Another product's folder there is made as before.
    EXPECT_EQ(qvruntime::userDataFolder("Marlowen PRO"), shared.file("Marlowen PRO"));
}

// A runtime folder of the user's own that takes no new names (read-only), or a file where the
// program's folder goes, leaves the program a folder made with mkdtemp, and the private folder
// (the start lock's) one that takes names.
TEST(Runtime, AReadOnlyRuntimeFolderOrAFileInThePlaceFallsBack) {
    if (const int nobody = qvtest::rerunAsNobody(); nobody >= 0) {
        EXPECT_EQ(nobody, 0) << "the test as the user nobody";
        return;
    }
    const std::string tmp = std::getenv("TMPDIR");
    const std::string prefix = tmp + "/vendra-" + std::to_string(geteuid()) + "-" +
                               programFolderName(getpid()).substr(7) + ".";
    {
        SCOPED_TRACE("a file in the program folder's place");
        qvruntime::removeProgramFolder();
        const std::string place = runtimeFolder() + "/" + programFolderName(getpid());
        qvtest::writeText(place, "in the way");
        const std::string folder = qvruntime::programFolder();
        EXPECT_EQ(folder.rfind(prefix, 0), 0u) << folder;
        EXPECT_EQ(qvruntime::programSubFolder("~qztmp"), folder + "/~qztmp");
        EXPECT_EQ(qvruntime::programFolderProblem(), "");
        qvruntime::removeProgramFolder();
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(qvtest::readText(place), "in the way");
        fs::remove(place);
    }
    {
        SCOPED_TRACE("a read-only runtime folder");
        qvtest::TempDir dir;
        const std::string readOnly = dir.file("runtime");
        fs::create_directory(readOnly);
        chmod(readOnly.c_str(), 0500);
        qvtest::ScopedEnv env("XDG_RUNTIME_DIR", readOnly.c_str());
        qvruntime::removeProgramFolder();
        const std::string folder = qvruntime::programFolder();
        EXPECT_EQ(folder.rfind(prefix, 0), 0u) << folder;
        EXPECT_FALSE(qvruntime::programSubFolder("~qztmp").empty());
        const bool fallbackWasThere = fs::exists(tmpFallback());
        const std::string shared = qvruntime::privateFolder();
        EXPECT_NE(shared, readOnly);
        EXPECT_FALSE(shared.empty());
        EXPECT_TRUE(qvruntime::NamedMark("read-only runtime").held());
        qvruntime::removeProgramFolder();
        chmod(readOnly.c_str(), 0700);
        // The per-user folder in /tmp goes again where this test made it.
        std::error_code ignored;
        fs::remove(shared + "/read-only runtime.lock", ignored);
        if (!fallbackWasThere && shared == tmpFallback())
            fs::remove(shared, ignored);
    }
    {
        SCOPED_TRACE("no folder can be made anywhere");
        qvtest::TempDir dir;
        const std::string readOnly = dir.file("runtime");
        fs::create_directory(readOnly);
        chmod(readOnly.c_str(), 0500);
        qvtest::ScopedEnv runtime("XDG_RUNTIME_DIR", readOnly.c_str());
        qvtest::ScopedEnv temporary("TMPDIR", readOnly.c_str());
        qvruntime::removeProgramFolder();
        EXPECT_EQ(qvruntime::programFolder(), "");
        // The box names the folder and why.
        EXPECT_EQ(qvruntime::programFolderProblem(), readOnly + "\nPermission denied");
        chmod(readOnly.c_str(), 0700);
    }
}

// Another user who makes /tmp/vendra-<uid> first takes neither the start lock nor the hand-over
// socket from the user: the private folder is then one in the user's cache folder.
TEST(Runtime, AnotherUserHoldingTheTmpNameLeavesTheStartLockAndTheSocketWorking) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs two users besides this one to squat the name: run as root";
    const unsigned user = unusedUserId();
    const std::string squatted = "/tmp/vendra-" + std::to_string(user);
    ASSERT_FALSE(fs::exists(squatted)) << squatted;
    qvtest::SharedDir cache(0700, user);
    ASSERT_FALSE(cache.path().empty());
    ASSERT_EQ(qvtest::asUser(kNobody, [&] { return mkdir(squatted.c_str(), 0755) == 0; }), 0);
    qvtest::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    qvtest::ScopedEnv home("XDG_CACHE_HOME", cache.path().c_str());
    const int result = qvtest::asUser(user, [&] {
        const std::string folder = qvruntime::privateFolder();
        if (folder.empty() || folder.rfind(cache.path() + "/vendra-", 0) != 0)
            return false;
        if (qvruntime::privateFolder() != folder || (modeOf(folder) & 07777) != 0700)
            return false;
        // The start lock, seen by another start of the user's.
        qvruntime::NamedMark start("quorvel-start");
        if (!start.held())
            return false;
        if (inChild([] {
                return qvruntime::isMarked("quorvel-start") &&
                               !qvruntime::NamedMark("quorvel-start").held()
                           ? 0
                           : 1;
            }) != 0)
            return false;
        // The hand-over socket, reached from another process of the user's.
        const std::string socketPath = folder + "/quorvel-MainWindow.socket";
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(server, 1) != 0)
            return false;
        return inChild([&] {
                   const int client = socket(AF_UNIX, SOCK_STREAM, 0);
                   return connect(client, reinterpret_cast<const sockaddr*>(&address),
                                  sizeof address) == 0
                              ? 0
                              : 1;
               }) == 0;
    });
    EXPECT_EQ(result, 0);
    struct stat st {};
    EXPECT_EQ(lstat(squatted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody); // left as the other user made it
    fs::remove_all(squatted);
}

// A folder named after a process that another user's program now runs as (kill gives EPERM) was
// the user's own program's, which has ended: it goes, as /proc's hidepid would leave no other
// sign.
TEST(Runtime, AFolderNamedAfterAnotherUsersProcessGoes) {
    const auto check = [] {
        if (!(kill(1, 0) != 0 && errno == EPERM))
            return true; // the first process is this user's: nothing to try
        const std::string runtime = runtimeFolder();
        const std::string theirs = runtime + "/vendra-1-" + startTimeOf(1);
        fs::create_directory(theirs);
        qvruntime::removeFoldersOfEndedPrograms();
        const bool gone = !fs::exists(theirs);
        fs::remove_all(theirs);
        return gone;
    };
    if (geteuid() != 0) {
        if (!(kill(1, 0) != 0 && errno == EPERM))
            GTEST_SKIP() << "the first process belongs to this user";
        EXPECT_TRUE(check());
        return;
    }
    qvtest::SharedDir runtime(0700, kNobody);
    ASSERT_FALSE(runtime.path().empty());
    qvtest::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(qvtest::asUser(kNobody, check), 0);
}
