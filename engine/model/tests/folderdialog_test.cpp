/*
 * Checks loading a library by name, looking up routines in it, and the folder dialog call that
 * depends on both. The dialog tests make the call fail at a different stage each time and expect 0
 * with the caller's string unchanged. Loaded libraries belong to the whole process, so a handle
 * left open by one test would show in the next.
 */
#include "model/folderdialog.h"
#include "model/libraryloader.h"

#include "vendra.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

bool isLoaded(const char* soname) {
    // RTLD_NOLOAD gives a handle only if the library is already resident, but that handle still
    // counts as a reference; without the dlclose below, the check itself would keep the library
    // loaded.
    void* module = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return false;
    dlclose(module);
    return true;
}

} // namespace

TEST(LibraryLoader, MissingLibraryLoadsNothing) {
    Qvc_LibraryLoader loader("NoSuchLibrary.dll");
    EXPECT_EQ(loader.load(), 0);
    EXPECT_EQ(loader.getProc("Qci_SelectFolderDialog"), nullptr);
}

TEST(LibraryLoader, WithoutANameNothingIsLoaded) {
    Qvc_LibraryLoader loader(nullptr);
    EXPECT_EQ(loader.load(), 0);
    loader.setName(nullptr); // nothing happens
    EXPECT_EQ(loader.load(), 0);
}

TEST(LibraryLoader, ResolvesRoutinesOfALoadedLibrary) {
    Qvc_LibraryLoader loader("libm.so.6");
    EXPECT_EQ(loader.load(), 1);
    EXPECT_EQ(loader.load(), 1); // already loaded
    EXPECT_NE(loader.getProc("cos"), nullptr);
    EXPECT_EQ(loader.getProc("Qci_SelectFolderDialog"), nullptr);
    EXPECT_EQ(loader.getProc(nullptr), nullptr);
}

TEST(LibraryLoader, SetNameThenLoad) {
    Qvc_LibraryLoader loader("NoSuchLibrary.dll");
    loader.setName("libm.so.6");
    EXPECT_EQ(loader.load(), 1);
    EXPECT_NE(loader.getProc("sin"), nullptr);
}

TEST(LibraryLoader, TheDialogLibraryIsUnloadedAfterTheCall) {
    ASSERT_FALSE(isLoaded("libossory.so"));
    {
        // "Ossory.dll" ends up as libossory.so; the inner scope ends the loader's life, and that
        // must drop the last reference.
        Qvc_LibraryLoader loader("Ossory.dll");
        ASSERT_EQ(loader.load(), 1);
        EXPECT_NE(loader.getProc("Qci_SelectFolderDialog"), nullptr);
        EXPECT_TRUE(isLoaded("libossory.so"));
    }
    EXPECT_FALSE(isLoaded("libossory.so"));
    // Qt, which the dialog library brought in, cannot be unloaded and stays.
    EXPECT_TRUE(isLoaded("libQt6Widgets.so.6"));
}

TEST(FolderDialog, MissingLibraryGivesNoFolder) {
    QvBasicString folder = qvAllocBasicString("before", 6);
    EXPECT_EQ(selectFolderDialog("NoSuchLibrary.dll", "/tmp", 0, &folder), 0);
    EXPECT_STREQ(folder, "before");
    qvFreeBasicString(folder);
}

TEST(FolderDialog, LibraryWithoutTheRoutineGivesNoFolder) {
    QvBasicString folder = nullptr;
    // libm loads, so the failure comes from the routine lookup.
    EXPECT_EQ(selectFolderDialog("libm.so.6", "/tmp", 0, &folder), 0);
    EXPECT_EQ(folder, nullptr);
}

// The real dialog library answers 0 in a process that has no QApplication to show a dialog with.
TEST(FolderDialog, NoApplicationGivesNoFolder) {
    // Shows the library can be loaded, so the 0 below isn't a missing file; the temporary loader
    // is gone before the call.
    ASSERT_EQ(Qvc_LibraryLoader("Ossory.dll").load(), 1);
    QvBasicString first = qvAllocBasicString("/tmp", 4);
    QvBasicString folder = qvAllocBasicString("before", 6);
    EXPECT_EQ(Qvi_SelectFolderDialog(&first, 0, &folder), 0);
    EXPECT_STREQ(folder, "before");
    qvFreeBasicString(first);
    qvFreeBasicString(folder);
}
