/*
 * Checks how a Windows name becomes a library file name, which folder counts as the layer's own
 * and what a failed load gives, using real libraries, so libcups.so and libz.so.1 must be found on
 * the machine.
 */
#include "loader/loader.h"
#include "paths/paths.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>

TEST(Loader, MapsWindowsLibraryNames) {
    struct Case {
        std::string windows, mapped;
    } cases[] = {
        {"Ossory.dll", "libossory.so"},
        {"OSSORY.DLL", "libossory.so"},
        {"C:\\Windows\\System\\Pirrow.dll", "libpirrow.so"},
        {"Quillop", "libquillop.so"},
        {"libz.so.1", "libz.so.1"}, // already a Linux name
        {"libfoo.so", "libfoo.so"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvloader::mappedFileName(c.windows), c.mapped) << c.windows;
}

TEST(Loader, OwnFolderIsWhereThisCodeLives) {
    // The layer is linked into this test program, so its folder is the program's.
    char exe[PATH_MAX];
    // ownLibraryFolder resolves links with realpath, so the expected path is resolved too;
    // otherwise a program reached through a link would compare unequal.
    ASSERT_NE(realpath("/proc/self/exe", exe), nullptr);
    EXPECT_EQ(qvloader::ownLibraryFolder(), qvpath::folderOf(exe));
    EXPECT_TRUE(qvpath::isDirectory(qvloader::ownLibraryFolder()));
}

TEST(Loader, LoadsByMappedNameAndResolvesRoutines) {
    // "Cups.dll" maps to libcups.so, which the build's CUPS development files provide.
    void* cups = qvloader::load("Cups.dll");
    ASSERT_NE(cups, nullptr);
    EXPECT_NE(qvloader::symbol(cups, "cupsServer"), nullptr);
    EXPECT_EQ(qvloader::symbol(cups, "Qci_NoSuchRoutine"), nullptr);
    qvloader::unload(cups);

    void* z = qvloader::load("libz.so.1");
    ASSERT_NE(z, nullptr);
    using Version = const char* (*)();
    auto version = reinterpret_cast<Version>(qvloader::symbol(z, "zlibVersion"));
    // Stops the test on null, since the next line calls through this pointer.
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');
    qvloader::unload(z);
}

TEST(Loader, MissingLibraryGivesNull) {
    EXPECT_EQ(qvloader::load("NoSuchLibrary.dll"), nullptr);
    // An empty name maps to an empty name, not to "lib.so", and load returns before it reaches
    // dlopen.
    EXPECT_EQ(qvloader::load(""), nullptr);
    EXPECT_EQ(qvloader::symbol(nullptr, "x"), nullptr);
    qvloader::unload(nullptr); // allowed
}
