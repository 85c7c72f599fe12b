#include "runtime/runtime.h"
#include "text/cp932.h"

#include "qvtest.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
