// The render file as both renderers read it: its tags, the binary form's values, header,
// archived pictures and records.
#include "../../../platform/lha/tests/lhatestarchive.h"
#include "qvtest.h"
#include "renderfile.h"
#include "unpackfolder.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qvrender::BinaryReader;
using qvrender::RecordsEnd;
using qvrender::RenderTag;

// A binary file written value by value.
struct Bytes {
    std::string data;
    // The low byte goes first whatever the machine's order: -2 is FE FF FF FF. Each writer returns
    // the object itself, so that a file can be written as one chain.
    Bytes& i32(int32_t v) {
        for (int k = 0; k < 4; ++k)
            data.push_back(char(uint32_t(v) >> (8 * k)));
        return *this;
    }
    Bytes& f32(float v) {
        int32_t i;
        std::memcpy(&i, &v, 4);
        return i32(i);
    }
    Bytes& raw(std::string_view s) {
        data.append(s);
        return *this;
    }
    Bytes& counted(std::string_view s) { return i32(int32_t(s.size())).raw(s); }
    Bytes& tag(std::string_view s) { return raw("#").counted(s); }
    // Takes 16 bytes, the tag and three int32 with a format of 1, which is where HeaderChecks
    // expects the reader to stand after a good header.
    Bytes& header(int32_t views, int32_t archives) {
        return raw("#RAY").i32(1).i32(views).i32(archives);
    }
};

TEST(RenderFileTags, OneListForBothForms) {
    // Unknown must stay the last enumerator: the loop counts up to it, and so takes in a tag added
    // before it.
    for (int i = 0; i < int(RenderTag::Unknown); ++i) {
        const RenderTag tag = RenderTag(i);
        SCOPED_TRACE(std::string(qvrender::textTag(tag)));
        EXPECT_EQ(qvrender::textTag(tag), "#" + std::string(qvrender::binaryTag(tag)));
        EXPECT_EQ(qvrender::binaryTagOf(qvrender::binaryTag(tag)), tag);
        EXPECT_EQ(qvrender::textTagOf(qvrender::textTag(tag)), tag);
    }
    // The text form matches the start of a word, so "#POLYGON-E", too short for the longer tag,
    // still gives Polygon. The binary form wants the whole name, without '#' and in capitals.
    struct Case {
        std::string_view word;
        RenderTag text, binary;
    } cases[] = {
        {"#POLYGON-END", RenderTag::PolygonEnd, RenderTag::Unknown},
        {"#POLYGON-ENDS", RenderTag::PolygonEnd, RenderTag::Unknown},
        {"#POLYGON-E", RenderTag::Polygon, RenderTag::Unknown},
        {"#VIEWS", RenderTag::View, RenderTag::Unknown},
        {"#BACKIMAGE", RenderTag::BackImage, RenderTag::Unknown},
        {"#RAY", RenderTag::Unknown, RenderTag::Unknown},
        {"VIEW", RenderTag::Unknown, RenderTag::View},
        {"POLYGON-END", RenderTag::Unknown, RenderTag::PolygonEnd},
        {"view", RenderTag::Unknown, RenderTag::Unknown},
        {"", RenderTag::Unknown, RenderTag::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word));
        EXPECT_EQ(qvrender::textTagOf(c.word), c.text);
        EXPECT_EQ(qvrender::binaryTagOf(c.word), c.binary);
    }
}

TEST(RenderFileBinary, ValuesAreLittleEndianAndAFailedReadSticks) {
    // The values take 4 + 4 + 8 bytes and leave 3. The readers built on them keep only a view of
    // these bytes, so b has to outlive them.
    const Bytes b = Bytes().i32(-2).f32(1.5f).counted("name").raw("xyz");
    BinaryReader in(b.data);
    int32_t i = 0;
    float f = 0;
    std::string s;
    // "name" is exactly as long as the limit of 4, which still passes.
    ASSERT_TRUE(in.readInt(i) && in.readFloat(f) && in.readCounted(s, 4));
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(s, "name");
    EXPECT_EQ(in.remaining(), 3u);
    EXPECT_FALSE(in.readInt(i)); // 3 bytes left
    EXPECT_FALSE(in.good());
    EXPECT_EQ(in.remaining(), 0u);
    uint8_t byte = 0;
    EXPECT_FALSE(in.readByte(byte)); // a byte is there, but nothing is read behind a failure

    // With a limit of 3, a length of 4 is refused although its bytes are there, and -1 must not be
    // taken for a huge size. The 9 is both above the limit and more than the 5 bytes left.
    for (const Bytes& damaged :
         {Bytes().counted("name"), Bytes().i32(-1), Bytes().i32(9).raw("short")}) {
        BinaryReader r(damaged.data);
        EXPECT_FALSE(r.readCounted(s, 3));
        EXPECT_FALSE(r.good());
    }
    // Seeking stays inside the file.
    BinaryReader r(b.data);
    // The end itself is a position a reader may move to; one byte further is not.
    EXPECT_TRUE(r.seek(b.data.size()));
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.seek(b.data.size() + 1));
}

TEST(RenderFileBinary, HeaderChecks) {
    // In the two archive cases with a name, 4 + 3 + 4 = 11 bytes follow the header: room for one
    // archive of at least 8 bytes, but not for two, which need 16.
    struct Case {
        const char* what;
        Bytes file;
        bool ok;
    } cases[] = {
        {"plain", Bytes().header(2, 0), true},
        {"archives the file can hold", Bytes().header(1, 1).counted("a.b").i32(0), true},
        {"not #RAY", Bytes().raw("#RAZ").i32(1).i32(1).i32(0), false},
        {"short", Bytes().raw("#RAY").i32(1).i32(1), false},
        {"negative view count", Bytes().header(-1, 0), false},
        {"negative archive count", Bytes().header(1, -1), false},
        // Each archive takes at least its name length and its size.
        {"more archives than the file can hold", Bytes().header(1, 2).counted("a.b").i32(0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BinaryReader in(c.file.data);
        qvrender::BinaryHeader h;
        EXPECT_EQ(qvrender::readBinaryHeader(in, h), c.ok);
        // A false result has to leave the reader failed, so that a caller who goes on reading gets
        // no values.
        EXPECT_EQ(in.good(), c.ok);
        if (c.ok) {
            EXPECT_EQ(in.position(), 16u);
        }
    }
}

// Without unpacking, every archive is passed over exactly, its name checked all the same.
TEST(RenderFileBinary, ArchiveNamesAndSizesAreChecked) {
    // The name limit lies between the second and the third case: 251 + 4 is 255, 252 + 4 is 256.
    // Where a name is at fault the size is right, so that the name alone decides.
    struct Case {
        std::string name;
        int32_t size;
        bool ok;
    } cases[] = {
        {"floor.bmp", 5, true},
        {std::string(251, 'n') + ".bmp", 5, true},
        {std::string(252, 'n') + ".bmp", 5, false}, // longer than a name of the file
        {"noextension", 5, false},                  // its archive's member has no name
        {"../up.bmp", 5, false},
        {"sub/dir.bmp", 5, false},
        {"C:drive.bmp", 5, false},
        {"floor.bmp", 6, false}, // beyond the file
        {"floor.bmp", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20) + " " + std::to_string(c.size));
        // "12345" is no LHA archive; it passes because without unpacking its content is not looked
        // at.
        const Bytes b = Bytes().counted(c.name).i32(c.size).raw("12345");
        BinaryReader in(b.data);
        EXPECT_EQ(qvrender::readArchives(in, 1, false), c.ok);
        EXPECT_EQ(in.good(), c.ok);
        if (c.ok) {
            EXPECT_TRUE(in.atEnd());
        }
    }
}

TEST(RenderFileBinary, ArchivedPicturesAreUnpackedIntoTheProcessFolder) {
    const std::string folder = qvrender::clearUnpackFolder();
    ASSERT_FALSE(folder.empty());
    // Stands for a file of an earlier read, which readArchives must clear away when it unpacks.
    qvtest::writeText(folder + "/stale.bmp", "left over");
    const std::vector<uint8_t> lzh = lhatest::archive({{"wood.bmp", "picture"}});
    // One archived picture under the given name.
    auto entry = [&](std::string_view name) {
        return Bytes()
            .counted(name)
            .i32(int32_t(lzh.size()))
            .raw(std::string_view(reinterpret_cast<const char*>(lzh.data()), lzh.size()));
    };
    const Bytes b = entry("wood.bmp");
    BinaryReader in(b.data);
    ASSERT_TRUE(qvrender::readArchives(in, 1, true));
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(std::filesystem::exists(folder + "/stale.bmp"));
    EXPECT_EQ(qvtest::readText(folder + "/wood.bmp"), "picture");
    // An archive that does not hold the picture it is named for.
    const Bytes other = entry("other.bmp");
    // The archive is intact but holds only wood.bmp, so the missing member alone fails this read.
    BinaryReader wrong(other.data);
    EXPECT_FALSE(qvrender::readArchives(wrong, 1, true));
    qvrender::clearUnpackFolder();
}

TEST(RenderFileBinary, RecordsEndAtTheirEndADamagedTagOrTheVisitor) {
    // NOT-A-TAG carries no values, so the visitor can pass it by and the next '#' follows at once.
    // A value left unread would be taken for the next mark: the first byte of the 7 is not '#',
    // and the records would end there.
    const Bytes records =
        Bytes().tag("VIEW").i32(7).tag("NOT-A-TAG").tag("LIGHT").i32(8).tag("POLYGON-END");
    // After "M" the FOG record is not visited. A tag of 252 bytes is one above kMaxBinaryTag, and
    // a count of 100 with 4 bytes behind it runs past the file, so neither of these tags reaches
    // the visitor.
    struct Case {
        const char* what;
        std::string data;
        RecordsEnd end;
        std::vector<RenderTag> seen;
    } cases[] = {
        {"to the end",
         records.data,
         RecordsEnd::End,
         {RenderTag::View, RenderTag::Unknown, RenderTag::Light, RenderTag::PolygonEnd}},
        {"a byte other than '#'",
         Bytes(records).raw("M").tag("FOG").data,
         RecordsEnd::End,
         {RenderTag::View, RenderTag::Unknown, RenderTag::Light, RenderTag::PolygonEnd}},
        {"a tag of 252 bytes",
         Bytes().tag("VIEW").i32(7).tag(std::string(252, 'T')).data,
         RecordsEnd::Damaged,
         {RenderTag::View}},
        {"a tag beyond the file",
         Bytes().raw("#").i32(100).raw("VIEW").data,
         RecordsEnd::Damaged,
         {}},
        {"stopped at the light",
         records.data,
         RecordsEnd::Stopped,
         {RenderTag::View, RenderTag::Unknown, RenderTag::Light}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool stopAtLight = c.end == RecordsEnd::Stopped;
        BinaryReader in(c.data);
        std::vector<RenderTag> seen;
        const RecordsEnd end = qvrender::readBinaryRecords(in, [&](RenderTag tag, BinaryReader& r) {
            // The tag is noted before the decision to stop, so the light is still among those
            // seen.
            seen.push_back(tag);
            int32_t value = 0;
            if (tag == RenderTag::View || tag == RenderTag::Light) {
                EXPECT_TRUE(r.readInt(value));
            }
            return !(stopAtLight && tag == RenderTag::Light);
        });
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(seen, c.seen);
    }
}

} // namespace
