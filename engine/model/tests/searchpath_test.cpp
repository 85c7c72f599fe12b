/*
 * Exercises two ordered lists of folders and the lookup that turns a stored file name into an
 * existing file through them. The first tests edit the lists by list number and position, the next
 * match the start of a path against the entries, and the last resolve names against real files in
 * a temporary folder. Prefix search and lookup report the list and position of the entry that
 * matched, or -1 and 65535 when none did. File names are CP932 bytes throughout and become UTF-8
 * only where the tests touch the disk.
 */
#include "model/searchpath.h"

#include "qvtest.h"
#include "text/cp932.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The lists are engine globals: every test starts and ends with both empty.
class SearchPaths : public ::testing::Test {
protected:
    void SetUp() override { clearBoth(); }
    void TearDown() override { clearBoth(); }
    static void clearBoth() {
        clearSearchPaths(0);
        clearSearchPaths(1);
    }
    // Copies a whole list into strings, so a test can compare contents and order in one step.
    static std::vector<std::string> entries(int32_t list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < searchPathCount(list); ++i)
            out.emplace_back(getSearchPath(list, static_cast<uint16_t>(i)));
        return out;
    }
    // A real file by its CP932 name.
    static void touch(const std::string& cp932) {
        // The file system helpers take UTF-8 while the engine is given the CP932 bytes, so both
        // sides name the same file.
        const std::string utf8 = qvtext::toUtf8(cp932);
        // Creates missing parent folders, so a test can name a nested file directly.
        fs::create_directories(fs::path(utf8).parent_path());
        qvtest::writeText(utf8, "x");
    }
    static void remove(const std::string& cp932) { fs::remove(qvtext::toUtf8(cp932)); }

    qvtest::TempDir dir_;
};

using Strings = std::vector<std::string>;

} // namespace

// ---- List operations ----------------------------------------------------------------------

TEST_F(SearchPaths, InsertPastTheEndAppends) {
    // The result is the number of entries after the call. Inserting at 0 twice puts the later
    // entry in front.
    EXPECT_EQ(insertSearchPath(1, 0, "/b"), 1);
    EXPECT_EQ(insertSearchPath(1, 0, "/a"), 2);
    // Position 9 lies past the two entries, so the folder becomes the third instead of being
    // refused.
    EXPECT_EQ(insertSearchPath(1, 9, "/c"), 3);
    EXPECT_EQ(insertSearchPath(1, 1, "/ab"), 4);
    EXPECT_EQ(entries(1), (Strings{"/a", "/ab", "/b", "/c"}));
    EXPECT_EQ(searchPathCount(0), 0);
}

TEST_F(SearchPaths, InsertKeepsACopy) {
    std::string folder = "/textures/";
    insertSearchPath(0, 0, folder.c_str());
    // Altering the caller's buffer after the call must not reach the stored entry.
    folder[1] = 'X';
    EXPECT_STREQ(getSearchPath(0, 0), "/textures/");
}

TEST_F(SearchPaths, ChangeReplacesOrAppends) {
    // The list is empty, so position 5 appends and the entry lands at position 0.
    EXPECT_EQ(changeSearchPath(0, 5, "/first"), 1);
    EXPECT_EQ(entries(0), (Strings{"/first"}));
    EXPECT_EQ(changeSearchPath(0, 0, "/second"), 1);
    EXPECT_EQ(entries(0), (Strings{"/second"}));
    // Position 1 equals the count, which already lies past the end and therefore appends.
    EXPECT_EQ(changeSearchPath(0, 1, "/third"), 2);
    EXPECT_EQ(entries(0), (Strings{"/second", "/third"}));
}

TEST_F(SearchPaths, SwapExchangesTwoEntriesOrNothing) {
    // 99 is past the end at every step, so the entries keep the order in which they are written
    // here.
    for (const char* f : {"/a", "/b", "/c"})
        insertSearchPath(0, 99, f);
    swapSearchPaths(0, 1, 1);
    EXPECT_EQ(entries(0), (Strings{"/a", "/b", "/c"}));
    // Position 3 is one past the last entry. One bad position is enough to leave both entries
    // where they are.
    swapSearchPaths(0, 0, 3);
    EXPECT_EQ(entries(0), (Strings{"/a", "/b", "/c"}));
    swapSearchPaths(0, 2, 0);
    EXPECT_EQ(entries(0), (Strings{"/c", "/b", "/a"}));
}

TEST_F(SearchPaths, RemovePastTheEndChangesNothing) {
    for (const char* f : {"/a", "/b", "/c"})
        insertSearchPath(1, 99, f);
    // An unchanged count of 3 is how the caller learns that nothing was removed.
    EXPECT_EQ(removeSearchPath(1, 7), 3);
    EXPECT_EQ(entries(1), (Strings{"/a", "/b", "/c"}));
    EXPECT_EQ(removeSearchPath(1, 1), 2);
    EXPECT_EQ(entries(1), (Strings{"/a", "/c"}));
    // Position 2 held "/c" before the removal; the later entry moved down, so it now lies past the
    // end and gives null.
    EXPECT_EQ(getSearchPath(1, 2), nullptr);
    clearSearchPaths(1);
    EXPECT_EQ(searchPathCount(1), 0);
    EXPECT_EQ(getSearchPath(1, 0), nullptr);
}

TEST_F(SearchPaths, OnlyListsZeroAndOneExist) {
    EXPECT_EQ(insertSearchPath(2, 0, "/a"), 0);
    EXPECT_EQ(changeSearchPath(-1, 0, "/a"), 0);
    EXPECT_EQ(removeSearchPath(2, 0), 0);
    EXPECT_EQ(getSearchPath(2, 0), nullptr);
    EXPECT_EQ(searchPathCount(2), 0);
    swapSearchPaths(2, 0, 1);
    clearSearchPaths(5);
    // A wrong list number must not be mapped onto list 0 or 1, so both are still empty after the
    // calls above.
    EXPECT_EQ(searchPathCount(0) + searchPathCount(1), 0);
}

// ---- Prefix -------------------------------------------------------------------------------

TEST_F(SearchPaths, PrefixComparesLettersWithoutCase) {
    // This entry does not match, so the expected position 1 shows that the search goes on to later
    // entries.
    insertSearchPath(1, 0, "D:\\OTHER\\");
    insertSearchPath(1, 1, "C:\\TEX\\");
    int32_t list = 7, length = 7;
    uint16_t position = 7;
    EXPECT_EQ(findSearchPathPrefix("c:\\tex\\wood.bmp", &list, &position, &length), 1);
    EXPECT_EQ(list, 1);
    EXPECT_EQ(position, 1);
    // The length of the matched entry, "C:\TEX\", including its final separator: the rest of the
    // path starts at that offset.
    EXPECT_EQ(length, 7);

    insertSearchPath(0, 0, "/Work/Tex/");
    EXPECT_EQ(findSearchPathPrefix("/work/tex/sub/a.bmp", &list, &position, &length), 1);
    EXPECT_EQ(list, 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(length, 10);
}

TEST_F(SearchPaths, PrefixNotFound) {
    insertSearchPath(0, 0, "");
    // Shares "/textures/" with the path below but goes on differently; an entry counts as a prefix
    // only when all of it matches.
    insertSearchPath(1, 0, "/textures/long/");
    int32_t list = 7, length = 7;
    uint16_t position = 7;
    EXPECT_EQ(findSearchPathPrefix("/textures/wood.bmp", &list, &position, &length), 0);
    EXPECT_EQ(list, -1);
    // 65535 is -1 in an unsigned 16-bit position.
    EXPECT_EQ(position, 65535);
    EXPECT_EQ(length, 0);
}

TEST_F(SearchPaths, PrefixFoldsNoTrailByte) {
    // U+30A2 is 0x83 0x41 in CP932: its trail byte is an 'A' that must not fold to 'a'.
    const std::string a = qvtext::sj("ア");
    ASSERT_EQ(a, std::string("\x83\x41"));
    insertSearchPath(1, 0, ("/x/" + a + "/").c_str());
    // 0x61 is 'a' and 0x41 is 'A', so folding byte by byte would make these two different
    // characters equal. The three outputs may be null.
    EXPECT_EQ(findSearchPathPrefix("/x/\x83\x61/wood.bmp", nullptr, nullptr, nullptr), 0);
    // The single-byte "/X/" still matches "/x/", so folding is skipped for the two-byte character
    // alone.
    EXPECT_EQ(findSearchPathPrefix(("/X/" + a + "/wood.bmp").c_str(), nullptr, nullptr, nullptr),
              1);
}

// ---- Lookup -------------------------------------------------------------------------------

TEST_F(SearchPaths, EmptyNameStaysEmpty) {
    // The entry is an existing folder, so an empty name joined to it would name something that
    // exists; the lookup must still report nothing.
    insertSearchPath(1, 0, dir_.path().c_str());
    std::string name;
    int32_t list = 7;
    uint16_t position = 7;
    EXPECT_EQ(resolveOnSearchPath(name, &list, &position), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(list, -1);
}

TEST_F(SearchPaths, ExistingAbsoluteNameIsKept) {
    const std::string path = dir_.file("own/wood.bmp");
    touch(path);
    insertSearchPath(1, 0, dir_.file("TEX").c_str());
    // A file with the same base name waits on the search path, and the stored name must win
    // because it exists itself.
    touch(dir_.file("TEX/wood.bmp"));
    std::string name = path;
    EXPECT_EQ(resolveOnSearchPath(name, nullptr, nullptr), 1);
    EXPECT_EQ(name, path);
}

TEST_F(SearchPaths, EntryWithoutSeparatorTriesTheNameDirectlyBehindItFirst) {
    const std::string tex = dir_.file("TEX");
    insertSearchPath(1, 0, tex.c_str());
    // For an entry ".../TEX" this is the file ".../TEXwood.bmp" beside the folder. Both files
    // exist, so the result shows which candidate comes first.
    touch(tex + "wood.bmp");
    touch(tex + "/wood.bmp");

    int32_t list = 7;
    uint16_t position = 7;
    std::string name = "wood.bmp";
    EXPECT_EQ(resolveOnSearchPath(name, &list, &position), 1);
    EXPECT_EQ(name, tex + "wood.bmp");
    EXPECT_EQ(list, 1);
    EXPECT_EQ(position, 0);

    // With the direct candidate gone, the lookup goes on to the one with a separator put in
    // between.
    remove(tex + "wood.bmp");
    name = "wood.bmp";
    EXPECT_EQ(resolveOnSearchPath(name, &list, &position), 1);
    EXPECT_EQ(name, tex + "/wood.bmp");
}

TEST_F(SearchPaths, EntryWithSeparatorDropsOneOfTwo) {
    const std::string tex = dir_.file("TEX/");
    insertSearchPath(1, 0, tex.c_str());
    touch(tex + "sub/wood.bmp");
    // Present from the start, so the loop also proves that the name with its subfolder is tried
    // before the bare base name.
    touch(tex + "wood.bmp");

    // Each spelling ends as "TEX/sub/wood.bmp": a leading separator is dropped because the entry
    // already ends in one, and backslashes become slashes.
    for (const char* stored : {"/sub/wood.bmp", "\\sub\\wood.bmp", "sub\\wood.bmp"}) {
        std::string name = stored;
        EXPECT_EQ(resolveOnSearchPath(name, nullptr, nullptr), 1) << stored;
        EXPECT_EQ(name, tex + "sub/wood.bmp") << stored;
    }
    remove(tex + "sub/wood.bmp");
    std::string name = "\\sub\\wood.bmp";
    EXPECT_EQ(resolveOnSearchPath(name, nullptr, nullptr), 1);
    EXPECT_EQ(name, tex + "wood.bmp");
}

TEST_F(SearchPaths, MissingStoredDriveNameFallsBackToItsBaseName) {
    const std::string tex = dir_.file("TEX");
    insertSearchPath(1, 0, tex.c_str());
    int32_t list = 7;
    uint16_t position = 7;
    std::string name = "D:\\old\\wood.bmp";
    EXPECT_EQ(resolveOnSearchPath(name, &list, &position), 0);
    // A failed lookup still shortens the name to its base name, so a caller that needs the stored
    // path must keep its own copy.
    EXPECT_EQ(name, "wood.bmp");
    EXPECT_EQ(list, -1);
    EXPECT_EQ(position, 65535);

    touch(tex + "/wood.bmp");
    // Set again because the failed lookup above has cut the name.
    name = "D:\\old\\wood.bmp";
    EXPECT_EQ(resolveOnSearchPath(name, &list, &position), 1);
    EXPECT_EQ(name, tex + "/wood.bmp");
}

TEST_F(SearchPaths, ListZeroIsSearchedFirst) {
    const std::string user = dir_.file("user/");
    const std::string temporary = dir_.file("temporary");
    insertSearchPath(1, 0, user.c_str());
    // This folder is never created, so the match has to come from position 1 of list 0.
    insertSearchPath(0, 0, dir_.file("empty").c_str());
    insertSearchPath(0, 1, temporary.c_str());
    touch(user + "wood.bmp");
    touch(temporary + "/wood.bmp");

    int32_t list = 7;
    uint16_t position = 7;
    std::string name = "wood.bmp";
    EXPECT_EQ(resolveOnSearchPath(name, &list, &position), 1);
    EXPECT_EQ(name, temporary + "/wood.bmp");
    EXPECT_EQ(list, 0);
    EXPECT_EQ(position, 1);

    // With no match left in list 0, the search moves on to list 1, although that list was filled
    // first.
    removeSearchPath(0, 1);
    name = "wood.bmp";
    EXPECT_EQ(resolveOnSearchPath(name, &list, &position), 1);
    EXPECT_EQ(name, user + "wood.bmp");
    EXPECT_EQ(list, 1);
    EXPECT_EQ(position, 0);
}

TEST_F(SearchPaths, AFolderIsNoFile) {
    const std::string tex = dir_.file("TEX/");
    insertSearchPath(1, 0, tex.c_str());
    // A folder bearing the name of the wanted file: existence alone is not enough for a match.
    fs::create_directories(tex + "wood.bmp");
    std::string name = "wood.bmp";
    EXPECT_EQ(resolveOnSearchPath(name, nullptr, nullptr), 0);
    EXPECT_EQ(name, "wood.bmp");
}

TEST_F(SearchPaths, CandidatesLongerThan255BytesAreNotTried) {
    // Two real folders holding the file: through the first the candidate is exactly 255 bytes,
    // through the second 256.
    const std::string root = dir_.path() + "/";
    // Keeps the unsigned subtractions below from wrapping around and leaves at least three filler
    // characters for each folder name.
    ASSERT_LT(root.size() + 2, 246u);
    // "/wood.bmp" has 9 bytes, so a folder path of 246 gives 255 and one of 247 gives 256.
    const std::string fits = root + std::string(246 - root.size(), 'f');
    const std::string tooLong = root + std::string(247 - root.size(), 'g');
    touch(fits + "/wood.bmp");
    touch(tooLong + "/wood.bmp");
    ASSERT_EQ((fits + "/wood.bmp").size(), 255u);

    insertSearchPath(1, 0, tooLong.c_str());
    std::string name = "wood.bmp";
    EXPECT_EQ(resolveOnSearchPath(name, nullptr, nullptr), 0);
    EXPECT_EQ(name, "wood.bmp");

    // The long entry stays in front at position 0, so a match at position 1 shows that it is
    // skipped and does not end the search.
    insertSearchPath(1, 1, fits.c_str());
    int32_t list = 7;
    uint16_t position = 7;
    EXPECT_EQ(resolveOnSearchPath(name, &list, &position), 1);
    EXPECT_EQ(name, fits + "/wood.bmp");
    EXPECT_EQ(position, 1);
}

TEST_F(SearchPaths, TwoByteNamesKeepTheirTrailBytes) {
    // The second byte of this character is 0x5C, the code of '\'.
    const std::string name0 = qvtext::sj("表.bmp");
    const std::string tex = dir_.file("TEX");
    insertSearchPath(1, 0, tex.c_str());

    // A search for the last backslash byte by byte would stop inside the character and leave just
    // ".bmp" as the base name.
    std::string name = "D:\\old\\" + name0;
    EXPECT_EQ(resolveOnSearchPath(name, nullptr, nullptr), 0);
    EXPECT_EQ(name, name0);

    touch(tex + "/" + name0);
    name = "D:\\old\\" + name0;
    EXPECT_EQ(resolveOnSearchPath(name, nullptr, nullptr), 1);
    // Turning backslashes into slashes must also spare the second byte, or the candidate would
    // name another file.
    EXPECT_EQ(name, tex + "/" + name0);
}
