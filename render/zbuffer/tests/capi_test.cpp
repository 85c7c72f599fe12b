// The exported C interface of libcalderin.so, as the front-end and the modeller call it: results,
// the private work folder, progress polled from another thread, replacement texture names, and
// the end of the process removing its unpack folder.
#include "calderin.h"
#include "common/unpackfolder.h"
#include "zbuffer_testutil.h"

#include <atomic>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = std::filesystem;
using zbuftest::BinaryFile;
using zbuftest::Picture;

std::string dataFile(const char* name) {
    return std::string(ZBUFFER_TEST_DATA) + "/" + name;
}

// Runs `body` in a child process and returns its exit code (the child's own checks).
int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        std::exit(code); // static destructors run, as at the end of a real process
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

const std::string kSquare = "#VIEW \"v\"\n0 0 0\n0 1 0\n0 0 1\n1 21 90 32 16\n"
                            "#MATERIAL 1\nNORMAL\n0 0 0\n0 0 0\n0 0 0\n0\n0 1 0\n"
                            "#POLYGON\nM 1 0 0\n4\n-1 5 -1  0 -1 0\n1 5 -1  0 -1 0\n"
                            "1 5 1  0 -1 0\n-1 5 1  0 -1 0\n2\n4 1 2\n4 2 3\n#POLYGON-END\n";

// A grid of 2 x n x n triangles facing the camera, as a text render file.
std::string gridScene(int n) {
    std::ostringstream o;
    o << "#VIEW \"v\"\n0 0 0\n0 1 0\n0 0 1\n1 100 60 64 48\n#MATERIAL 1\nNORMAL\n0 0 0\n0 0 0\n0 0 "
         "0\n0\n1 1 1\n#POLYGON\nM 1 0 0\n"
      << (n + 1) * (n + 1) << "\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            o << (i * 4.0 / n - 2) << " 5 " << (j * 3.0 / n - 1.5) << "  0 -1 0\n";
    o << 2 * n * n << "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1;
            o << a << " " << a + 1 << " " << a + n + 2 << "\n"
              << a << " " << a + n + 2 << " " << a + n + 1 << "\n";
        }
    o << "#POLYGON-END\n";
    return o.str();
}

// A fresh copy of the library (loaded from another file, so with state of its own) answers as a
// library that has not rendered yet.
TEST(ZBufferCapi, BeforeAnyRender) {
    qvtest::TempDir dir;
    const std::string copy = dir.file("libcalderin-fresh.so");
    fs::copy_file(qvtest::stageDir() + "/lib/libcalderin.so", copy);
    void* handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto status = reinterpret_cast<int32_t (*)()>(::dlsym(handle, "zGetStatus"));
    auto sum = reinterpret_cast<uint32_t (*)()>(::dlsym(handle, "zGetTriangleSum"));
    auto drawn = reinterpret_cast<uint32_t (*)()>(::dlsym(handle, "zGetDrawnTriangleNum"));
    auto percentage = reinterpret_cast<double (*)()>(::dlsym(handle, "zGetPercentage"));
    ASSERT_TRUE(status && sum && drawn && percentage);
    EXPECT_NE(reinterpret_cast<void*>(status), reinterpret_cast<void*>(&zGetStatus));
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(sum(), 2147483647u);
    EXPECT_EQ(drawn(), 0u);
    EXPECT_DOUBLE_EQ(percentage(), 0.0);
    ::dlclose(handle);
}

TEST(ZBufferCapi, OnlyTheCInterfaceIsExported) {
    const std::string lib = qvtest::stageDir() + "/lib/libcalderin.so";
    void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    for (const char* name :
         {"zMain", "zChangeTextureFileName", "zSuppressBmpFileLoad", "zGetStatus", "zGetPercentage",
          "zGetDrawnTriangleNum", "zGetTriangleSum", "Qvi_SaveImageByZBuffer", "zGetWorkFolder",
          "zGetDefaultBmpPath"})
        EXPECT_NE(::dlsym(handle, name), nullptr) << name;
    for (const char* name :
         {"_ZN8qvrender12unpackFolderB5cxx11Ev", "_ZN8qvrender12unpackFolderEv",
          "_ZN5qvlha14isPlainBaseNameESt17basic_string_viewIcSt11char_traitsIcEE",
          "qvAllocBasicString"})
        EXPECT_EQ(::dlsym(handle, name), nullptr) << name;
    ::dlclose(handle);
}

// A picture whose BMP and depth buffer would not fit the machine is refused before anything is
// allocated or written; the old picture at the name stays.
TEST(ZBufferCapi, APictureLargerThanTheMachineHoldsIsRefused) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("s.qza"), kSquare);
    qvtest::writeText(dir.file("old.bmp"), "old");
    const int32_t huge = int32_t(1) << 30;
    for (const auto& [width, height] :
         {std::pair{huge, huge}, std::pair{16, huge}, std::pair{huge, 16}}) {
        EXPECT_EQ(zMain(dir.file("s.qza").c_str(), dir.file("old.bmp").c_str(), width, height, 0, 0,
                        0, 0, "", 0),
                  Z_TOO_LARGE)
            << width << "x" << height;
        EXPECT_EQ(qvtest::readText(dir.file("old.bmp")), "old");
    }
    EXPECT_EQ(
        zMain(dir.file("s.qza").c_str(), dir.file("old.bmp").c_str(), 32, 16, 0, 0, 0, 0, "", 0),
        Z_DONE);
}

TEST(ZBufferCapi, ANullBmpPathWritesIntoTheWorkFolderTheCallerIsTold) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("s.qza"), kSquare);
    ASSERT_EQ(zMain(dir.file("s.qza").c_str(), nullptr, 32, 16, 0, 0, 0, 0, nullptr, 0), Z_DONE);
    const int32_t length = zGetDefaultBmpPath(nullptr, 0);
    ASSERT_GT(length, 0);
    std::string path(std::size_t(length) + 1, '\0');
    ASSERT_EQ(zGetDefaultBmpPath(path.data(), length + 1), length);
    path.resize(std::size_t(length));
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(zGetDefaultBmpPath(small, 4), length);
    EXPECT_EQ(small[0], 'x'); // too small: nothing copied
    std::string folder(512, '\0');
    folder.resize(std::size_t(zGetWorkFolder(folder.data(), 512)));
    EXPECT_EQ(path, folder + "/~zbufbmp");
    EXPECT_EQ(fs::path(folder).filename().string(), "~qzbtmp-" + std::to_string(::getpid()));
    const Picture p(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.pixel(16, 8), 0x00FF00u);
    EXPECT_EQ(zGetStatus(), 3);
    EXPECT_EQ(zGetDrawnTriangleNum(), zGetTriangleSum());
    EXPECT_FALSE(fs::exists("~zbufbmp"));
}

TEST(ZBufferCapi, SaveImageTakesItsStringsByReference) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("s.qza"), kSquare);
    std::string scene = dir.file("s.qza"), bmp = dir.file("saved.bmp"), none;
    char* scenePtr = scene.data();
    char* bmpPtr = bmp.data();
    char* emptyPtr = none.data();
    EXPECT_EQ(Qvi_SaveImageByZBuffer(&scenePtr, &bmpPtr, 32, 16, 0, 255, 0, 0, &emptyPtr, 1),
              Z_DONE);
    EXPECT_EQ(Picture(bmp).pixel(0, 0), 0xFF0000u);
    char* nullString = nullptr;
    EXPECT_EQ(Qvi_SaveImageByZBuffer(&scenePtr, &nullString, 32, 16, 0, 0, 0, 255, nullptr, 1),
              Z_DONE);
    std::string path(512, '\0');
    path.resize(std::size_t(zGetDefaultBmpPath(path.data(), 512)));
    EXPECT_EQ(Picture(path).pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(Qvi_SaveImageByZBuffer(nullptr, &bmpPtr, 32, 16, 0, 0, 0, 0, nullptr, 0),
              Z_UNREADABLE);
}

// The render reads its file from a pipe, so the test holds it in its reading phase for as long
// as it likes (no timing): there the counters must be this render's, not the previous one's.
TEST(ZBufferCapi, ProgressPolledFromAnotherThread) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("s.qza"), kSquare);
    const std::string pipe = dir.file("grid.qza");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A first render leaves the counters at 2 of 2; the next must not report them while it reads.
    ASSERT_EQ(
        zMain(dir.file("s.qza").c_str(), dir.file("a.bmp").c_str(), 32, 16, 0, 0, 0, 0, "", 0),
        Z_DONE);
    ASSERT_DOUBLE_EQ(zGetPercentage(), 100.0);
    ASSERT_EQ(zGetStatus(), 3);

    std::atomic<bool> done{false};
    std::atomic<int32_t> result{-1};
    std::thread worker([&] {
        result = zMain(pipe.c_str(), dir.file("b.bmp").c_str(), 64, 48, 0, 0, 0, 0, "", 1);
        done = true;
    });
    // The worker waits in the pipe's open until the scene is written.
    while (zGetStatus() != 1)
        std::this_thread::yield();
    EXPECT_EQ(zGetPercentage(), 0.0);
    EXPECT_EQ(zGetDrawnTriangleNum(), 0u);
    EXPECT_EQ(zGetTriangleSum(), 2147483647u);
    {
        std::ofstream feed(pipe, std::ios::binary);
        feed << gridScene(150);
    }

    double last = 0.0;
    bool inRange = true, monotonic = true, staleWhileReading = false;
    while (!done) {
        const int32_t status = zGetStatus();
        const double pct = zGetPercentage();
        const uint32_t drawn = zGetDrawnTriangleNum(), total = zGetTriangleSum();
        const int32_t statusAfter = zGetStatus();
        inRange = inRange && pct >= 0.0 && pct <= 100.0 && drawn <= total;
        if (status == 1 && statusAfter == 1)
            staleWhileReading = staleWhileReading || pct != 0.0;
        if (status == 2 && statusAfter == 2) {
            monotonic = monotonic && pct >= last;
            last = pct;
        }
    }
    worker.join();
    EXPECT_EQ(result.load(), Z_DONE);
    EXPECT_TRUE(inRange);
    EXPECT_TRUE(monotonic);
    EXPECT_FALSE(staleWhileReading);
    EXPECT_EQ(zGetTriangleSum(), 2u * 150u * 150u);
    EXPECT_EQ(zGetDrawnTriangleNum(), zGetTriangleSum());
    EXPECT_EQ(zGetStatus(), 3);
    EXPECT_EQ(Picture(dir.file("b.bmp")).pixel(32, 24), 0xFFFFFFu);
}

// The front-end's road: the textures' paths given beforehand, the archives not unpacked.
TEST(ZBufferCapi, ReplacementTextureNamesWithUnpackingOff) {
    qvtest::TempDir dir;
    BinaryFile f;
    const auto archive = qvtest::readFile(dataFile("checker.lzh"));
    f.header(1, 1).counted("checker.bmp").i32(int32_t(archive.size())).raw(archive);
    f.view("v", {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 21, 90}, 32, 16);
    f.tag("IMAGE").i32(1).counted("checker.bmp").counted("BMP").raw("TMDF");
    f.tag("MATERIAL")
        .i32(1)
        .counted("NORMAL")
        .f32s({0, 0, 0, 0, 0, 0, 0, 0, 0})
        .i32(0)
        .f32s({0, 0, 0});
    f.tag("POLYGON").u8('M').i32(1).i32(1).i32(0).i32(4);
    f.f32s({-1, 5, -1, 0, -1, 0, 0, 0, 1, 5, -1, 0, -1, 0, 1, 0});
    f.f32s({1, 5, 1, 0, -1, 0, 1, 1, -1, 5, 1, 0, -1, 0, 0, 1});
    f.i32(2).i32(4).i32(1).i32(2).i32(4).i32(2).i32(3);
    f.tag("POLYGON-END");
    f.save(dir.file("t.qzb"));

    const std::string ring = dataFile("ring.bmp");
    zChangeTextureFileName(0, ring.c_str());
    zSuppressBmpFileLoad(0);
    ASSERT_EQ(
        zMain(dir.file("t.qzb").c_str(), dir.file("o.bmp").c_str(), 32, 16, 0, 0, 0, 0, "", 0),
        Z_DONE);
    zSuppressBmpFileLoad(1);
    // The ring, not the archived checker: its black centre in the middle of the square.
    const Picture p(dir.file("o.bmp"));
    EXPECT_EQ(p.pixel(16, 8), 0x000000u);
    EXPECT_FALSE(fs::exists(qvrender::unpackFolder() + "/checker.bmp"));
}

TEST(ZBufferCapi, TheEndOfTheProcessRemovesItsUnpackFolder) {
    qvtest::TempDir dir;
    BinaryFile f;
    const auto archive = qvtest::readFile(dataFile("checker.lzh"));
    f.header(1, 1).counted("checker.bmp").i32(int32_t(archive.size())).raw(archive);
    f.view("v", {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 21, 90}, 8, 8);
    f.save(dir.file("t.qzb"));
    const std::string parent = fs::path(qvrender::unpackFolder()).parent_path().string();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int code = inChild([&] {
        if (zMain(dir.file("t.qzb").c_str(), dir.file("o.bmp").c_str(), 8, 8, 0, 0, 0, 0, "", 0) !=
            Z_DONE)
            return 1;
        const std::string mine = parent + "/~qzbtmp-" + std::to_string(::getpid());
        if (!fs::exists(mine + "/checker.bmp"))
            return 2;
        const pid_t self = ::getpid();
        if (::write(pipeFds[1], &self, sizeof self) != sizeof self)
            return 3;
        return 0;
    });
    ASSERT_EQ(code, 0);
    pid_t childPid = 0;
    ASSERT_EQ(::read(pipeFds[0], &childPid, sizeof childPid), ssize_t(sizeof childPid));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_FALSE(fs::exists(parent + "/~qzbtmp-" + std::to_string(childPid)));
    // This process's own folder is untouched by the child's end.
    EXPECT_TRUE(fs::exists(qvrender::unpackFolder()));
}

} // namespace
