// LHA archives: detection, and extraction of the one expected member into a folder through
// liblhasa, whatever names, folders and damage the archive holds.
#include "lha/lha.h"
#include "lhatestarchive.h"
#include "qvtest.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using qvlha::ExtractResult;

// The same length gives the same bytes on every run, NULs and control bytes included. The i / 13
// term keeps the sequence from simply repeating every 256 bytes: offset 13 gives 91 + 1 = 92,
// where 7 per step alone would give 91.
std::string bytesOf(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += char((i * 7 + i / 13) & 0xFF);
    return s;
}

// Every entry of the folder, temporary files included.
std::size_t filesIn(const std::string& folder) {
    // A default-constructed iterator marks the end of the listing. "." and ".." are not listed and
    // subfolders are not entered, so an empty folder counts 0.
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The archive lives in `work` and extraction goes to `target`, so filesIn(target) counts nothing
// but what the extraction left there. Each call of archive() writes the same path, so one Folders
// serves one such archive at a time.
struct Folders {
    qvtest::TempDir work, target;
    std::string archive(const std::vector<lhatest::Member>& members) {
        const std::string path = work.file("a.lzh");
        qvtest::writeFile(path, lhatest::archive(members));
        return path;
    }
};

// Only the exact names "." and ".." are refused for their dots, so "..bmp" passes. The pair of 255
// and 256 letters pins the length limit from both sides.
TEST(LhaNames, PlainBaseNames) {
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {{"tex.bmp", true},
                 {"TEX.BMP", true},
                 {"a b.bmp", true},
                 {"..bmp", true},
                 {"", false},
                 {".", false},
                 {"..", false},
                 {"a/b.bmp", false},
                 {"a\\b.bmp", false},
                 {"/abs.bmp", false},
                 {"C:x.bmp", false},
                 {"x\n.bmp", false},
                 {std::string(256, 'a'), false},
                 {std::string(255, 'a'), true},
                 // A CP932 character whose second byte is 0x5C is no separator.
                 {"\x95\x5C.bmp", true}};
    for (const Case& c : cases)
        EXPECT_EQ(qvlha::isPlainBaseName(c.name), c.plain) << c.name;
}

TEST(LhaExtract, RealArchivesMadeByJlha) {
    qvtest::TempDir work, target;
    // The pattern is followed by a run of 3000 equal bytes, which gives the archiver something to
    // shorten; the size check below depends on it.
    const std::string data = bytesOf(5000) + std::string(3000, 'z');
    qvtest::writeText(work.file("texture.bmp"), data);
    if (!lhatest::packWithJlha(work.path(), "packed.lzh", "texture.bmp"))
        GTEST_SKIP() << "jlha (jlha-utils) cannot run here";
    const std::string archive = work.file("packed.lzh");
    EXPECT_TRUE(qvlha::isArchive(archive));
    EXPECT_LT(fs::file_size(archive), data.size()); // really compressed
    ASSERT_EQ(qvlha::extractMember(archive, "texture.bmp", target.path()), ExtractResult::Ok);
    EXPECT_EQ(qvtest::readText(target.file("texture.bmp")), data);
    EXPECT_EQ(filesIn(target.path()), 1u);
    EXPECT_EQ(qvlha::extractMember(archive, "other.bmp", target.path()),
              ExtractResult::MemberMissing);
    // The member is 8000 bytes long against a limit of 100, so the length is what stops this call,
    // although the same member came out without trouble above.
    EXPECT_EQ(qvlha::extractMember(archive, "texture.bmp", target.path(), 100),
              ExtractResult::TooLarge);
}

// Each stored name ends in the base name tex.bmp once its folders are dropped, in capitals in the
// last row. The file must appear under the requested spelling, directly in the target.
TEST(LhaExtract, StoredFoldersAndPathsNeverLeaveTheTarget) {
    for (const std::string& stored :
         {std::string("sub/tex.bmp"), std::string("../tex.bmp"), std::string("..\\..\\tex.bmp"),
          std::string("/tmp/tex.bmp"), std::string("TEX.BMP")}) {
        // Fresh folders for each name keep the count of one file meaningful; a file left by the
        // previous round would hide a failed extraction.
        Folders f;
        const std::string archive = f.archive({{stored, "picture bytes"}});
        ASSERT_EQ(qvlha::extractMember(archive, "tex.bmp", f.target.path()), ExtractResult::Ok)
            << stored;
        EXPECT_EQ(qvtest::readText(f.target.file("tex.bmp")), "picture bytes") << stored;
        EXPECT_EQ(filesIn(f.target.path()), 1u) << stored;
        // The parent of the target is where "../tex.bmp" would land if the stored path were
        // followed.
        EXPECT_FALSE(fs::exists(fs::path(f.target.path()).parent_path() / "tex.bmp")) << stored;
    }
}

// The folder entry comes before the regular file of the same name, so the search has to go on past
// a matching name of the wrong kind. The different contents show which member was taken.
TEST(LhaExtract, OnlyTheExpectedMemberIsTaken) {
    Folders f;
    const std::string archive = f.archive({{"first.bmp", "one"},
                                           {"tex.bmp", "", "-lhd-"}, // a folder of that name
                                           {"tex.bmp", "two"},
                                           {"third.bmp", "three"}});
    EXPECT_TRUE(qvlha::isArchive(archive));
    ASSERT_EQ(qvlha::extractMember(archive, "tex.bmp", f.target.path()), ExtractResult::Ok);
    EXPECT_EQ(qvtest::readText(f.target.file("tex.bmp")), "two");
    EXPECT_EQ(filesIn(f.target.path()), 1u);
}

// Folders in a stored name are dropped, but folders in the expected name are an error:
// "../tex.bmp" gives BadName although the archive does hold tex.bmp.
TEST(LhaExtract, FailuresLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::vector<lhatest::Member> members;
        std::string expected;
        ExtractResult result;
    } cases[] = {
        {"crc mismatch", {{"tex.bmp", "data", "-lh0-", 1}}, "tex.bmp", ExtractResult::Damaged},
        {"absent member", {{"tex.bmp", "data"}}, "other.bmp", ExtractResult::MemberMissing},
        {"only a folder", {{"tex.bmp", "", "-lhd-"}}, "tex.bmp", ExtractResult::MemberMissing},
        {"expected name with a folder",
         {{"tex.bmp", "data"}},
         "../tex.bmp",
         ExtractResult::BadName},
        {"expected absolute name", {{"tex.bmp", "data"}}, "/tmp/tex.bmp", ExtractResult::BadName},
    };
    for (const Case& c : cases) {
        Folders f;
        EXPECT_EQ(qvlha::extractMember(f.archive(c.members), c.expected, f.target.path()), c.result)
            << c.what;
        // A count of zero also rules out a temporary file left over from the failed attempt, not
        // just a partial tex.bmp.
        EXPECT_EQ(filesIn(f.target.path()), 0u) << c.what;
    }
}

TEST(LhaExtract, TruncatedAndForeignFiles) {
    Folders f;
    auto bytes = lhatest::archive({{"tex.bmp", bytesOf(400)}});
    // The cut takes the end of the data and leaves the header readable, so the loss shows up only
    // while decoding and the result is Damaged, not NotArchive.
    bytes.resize(bytes.size() - 100);
    qvtest::writeFile(f.work.file("cut.lzh"), bytes);
    EXPECT_EQ(qvlha::extractMember(f.work.file("cut.lzh"), "tex.bmp", f.target.path()),
              ExtractResult::Damaged);
    qvtest::writeText(f.work.file("text.lzh"), "not an archive at all, only some words");
    EXPECT_FALSE(qvlha::isArchive(f.work.file("text.lzh")));
    EXPECT_EQ(qvlha::extractMember(f.work.file("text.lzh"), "tex.bmp", f.target.path()),
              ExtractResult::NotArchive);
    EXPECT_FALSE(qvlha::isArchive(f.work.file("missing.lzh")));
    EXPECT_EQ(qvlha::extractMember(f.work.file("missing.lzh"), "tex.bmp", f.target.path()),
              ExtractResult::CannotOpen);
    // Only the path is formed here and the folder is never made, so there is nowhere to create the
    // file. The count at the end also shows that extractMember does not create the missing folder.
    EXPECT_EQ(qvlha::extractMember(f.archive({{"tex.bmp", "x"}}), "tex.bmp",
                                   f.target.file("no-such-folder")),
              ExtractResult::WriteFailed);
    EXPECT_EQ(filesIn(f.target.path()), 0u);
}

TEST(LhaExtract, ALinkInTheTargetIsReplacedNotFollowed) {
    Folders f;
    qvtest::TempDir elsewhere;
    qvtest::writeText(elsewhere.file("victim"), "keep me");
    // Opening tex.bmp for writing would go through this link and overwrite the file outside the
    // target. Renaming a finished temporary file over it replaces the link itself, which the three
    // checks below confirm.
    fs::create_symlink(elsewhere.file("victim"), f.target.file("tex.bmp"));
    ASSERT_EQ(qvlha::extractMember(f.archive({{"tex.bmp", "new"}}), "tex.bmp", f.target.path()),
              ExtractResult::Ok);
    EXPECT_EQ(qvtest::readText(elsewhere.file("victim")), "keep me");
    EXPECT_FALSE(fs::is_symlink(f.target.file("tex.bmp")));
    EXPECT_EQ(qvtest::readText(f.target.file("tex.bmp")), "new");
}

} // namespace
