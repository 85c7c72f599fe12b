/*
 * Writes small framed record files and reads them back, checking bytes, return codes, file
 * positions and the engine's error value. writeTree makes one shared file that expectedTree spells
 * out byte for byte, so the first writing test and two reading tests rest on the same data. Other
 * reading tests lay out their bytes by hand, to reach input that writeTree does not produce. A
 * record is read by an opening resync, its fields in order, and a closing resync; Reader makes the
 * calls that must come before that: the header read, setVersion and one resync.
 */
#include "base/blockstream.h"

#include "lefields.h"
#include "model/engine.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qvtest::le32;
using qvtest::leFloat;
using qvtest::readBytes;
using qvtest::writeBytes;

// A reader positioned on the first begin marker after an unframed header, as the scene reader
// leaves it.
struct Reader {
    // highest is the top block level this reader takes as known; blocks above it are passed over
    // as a whole.
    Reader(const std::string& path, int32_t highest, int32_t headerBytes, int32_t version = 10)
        : stream(path.c_str(), "rb", highest) {
        EXPECT_TRUE(stream.isOpen());
        if (headerBytes > 0) {
            // The header has to be read before setVersion, while reads are still plain: no marker
            // is looked for and no padding is passed. The 3 bytes of "HDR" therefore leave the
            // stream at byte 3, right on the first begin marker.
            std::string header(static_cast<std::size_t>(headerBytes), '\0');
            EXPECT_EQ(stream.read(header.data(), 1, headerBytes, 0), headerBytes);
        }
        stream.setVersion(version);
        // Marker handling starts with this first resync. The tests then call resync once more to
        // open their first record.
        stream.resync(1);
    }
    int32_t readInt() {
        // The return code is dropped here, so a read that fails without setting v shows up as -99
        // in the comparison.
        int32_t v = -99;
        stream.readInt32(v);
        return v;
    }
    Qvc_BlockStream stream;
};

// The framed record tree that the first test writes, byte for byte.
//   header "HDR" (unframed, not padded)
//   A (level 9): int 1, two bytes "ab"
//     B (level 9): five bytes "hello"
//     (level 11): float 2.5
//   C (level 10): int 7
std::string expectedTree() {
    // Inside a block each write is filled up with '_' to a multiple of four: "ab" takes 4 bytes
    // and "hello" takes 8. The level-11 block is labelled AB like B before it, because the label
    // follows the depth and both lie directly inside A.
    return std::string("HDR") + "%KEY09AA" + le32(1) + "ab__" + "%KEY09AB" + "hello___" +
           "%YEK09AB" + "%KEY11AB" + leFloat(2.5f) + "%YEK11AB" + "%YEK09AA" + "%KEY10AA" +
           le32(7) + "%YEK10AA";
}

// The stream is a local, so it is destroyed before a caller opens the file for reading. A failed
// ASSERT leaves only this helper; the calling test runs on.
void writeTree(const std::string& path) {
    Qvc_BlockStream out(path.c_str(), "wb", 10);
    ASSERT_TRUE(out.isOpen());
    EXPECT_STREQ(out.label(), "ZZ");
    EXPECT_EQ(out.write("HDR", 1, 3), 3);
    EXPECT_EQ(out.beginBlock(9), 0);
    EXPECT_STREQ(out.label(), "AA");
    EXPECT_EQ(out.writeInt32(1), 4);
    // Size 2 times count 1 gives 2: the result counts the caller's bytes and leaves out the two
    // bytes of padding.
    EXPECT_EQ(out.write("ab", 2, 1), 2);
    EXPECT_EQ(out.beginBlock(9), 0);
    EXPECT_STREQ(out.label(), "AB");
    EXPECT_EQ(out.write("hello", 1, 5), 5);
    EXPECT_EQ(out.endBlock(9), 0);
    // Level 11 is above the 10 this stream was opened with and is written all the same; the limit
    // shows its effect on reading.
    EXPECT_EQ(out.beginBlock(11), 0);
    EXPECT_EQ(out.writeFloat(2.5f), 4);
    EXPECT_EQ(out.endBlock(11), 0);
    EXPECT_EQ(out.endBlock(9), 0);
    EXPECT_STREQ(out.label(), "ZZ");
    EXPECT_EQ(out.beginBlock(10), 0);
    EXPECT_STREQ(out.label(), "AA");
    EXPECT_EQ(out.writeInt32(7), 4);
    EXPECT_EQ(out.endBlock(10), 0);
}

} // namespace

// ---- Writing ------------------------------------------------------------------------------

TEST(BlockStream, WritesMarkersLabelsAndPaddingByteForByte) {
    qvtest::TempDir dir;
    const std::string path = dir.file("tree.qzm");
    writeTree(path);
    EXPECT_EQ(readBytes(path), expectedTree());
}

TEST(BlockStream, WritesBeforeTheFirstBlockAreNeverPadded) {
    qvtest::TempDir dir;
    const std::string path = dir.file("header.qzm");
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.write("A", 1, 1);
        out.write("BC", 1, 2);
        out.beginBlock(9);
        // One byte inside the block grows to "x___", while the three header bytes before it stay
        // as they are. "yyyy" is already a multiple of four and gets no padding.
        out.write("x", 1, 1);
        out.write("yyyy", 4, 1);
        out.endBlock(9);
    }
    EXPECT_EQ(readBytes(path), std::string("ABC%KEY09AAx___yyyy%YEK09AA"));
}

TEST(BlockStream, LabelsFollowTheNestingDepth) {
    qvtest::TempDir dir;
    const std::string path = dir.file("labels.qzm");
    Qvc_BlockStream out(path.c_str(), "wb", 10);
    const char* expected[] = {"AA", "AB", "AC", "AD"};
    for (const char* label : expected) {
        out.beginBlock(9);
        EXPECT_STREQ(out.label(), label);
    }
    // The label is looked at before each endBlock, so this walks back from AD to AA as the blocks
    // close.
    for (int i = 3; i >= 0; --i) {
        EXPECT_STREQ(out.label(), expected[i]);
        out.endBlock(9);
    }
    EXPECT_STREQ(out.label(), "ZZ");
    // A new outermost block is AA again: labels are taken from the depth, not from a running count
    // of blocks.
    out.beginBlock(9);
    EXPECT_STREQ(out.label(), "AA");
}

TEST(BlockStream, RefusesLevelsOfMoreThanTwoDigits) {
    qvtest::TempDir dir;
    const std::string path = dir.file("levels.qzm");
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        // A refused level must leave no trace. The file below holds nothing but the level-0 pair,
        // and its label AA shows that the refused calls did not deepen the nesting either.
        EXPECT_EQ(out.beginBlock(100), kErrWrite);
        EXPECT_EQ(out.beginBlock(-1), kErrWrite);
        EXPECT_EQ(out.beginBlock(0), 0);
        EXPECT_EQ(out.endBlock(0), 0);
    }
    EXPECT_EQ(readBytes(path), std::string("%KEY00AA%YEK00AA"));
}

// ---- Reading ------------------------------------------------------------------------------

TEST(BlockStream, ReaderOfLevel10SkipsTheLevel11BlockAtTheNextRecord) {
    qvtest::TempDir dir;
    const std::string path = dir.file("tree.qzm");
    writeTree(path);
    Reader r(path, 10, 3);

    // Record A.
    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 1);
    char ab[3] = {};
    EXPECT_EQ(r.stream.read(ab, 1, 2, 0), 2);
    EXPECT_STREQ(ab, "ab");
    // Record B, nested.
    r.stream.resync(1);
    char hello[6] = {};
    EXPECT_EQ(r.stream.read(hello, 1, 5, 0), 5);
    EXPECT_STREQ(hello, "hello");
    r.stream.resync(1);
    // A knows no more fields; its closing resync stops at the level-11 begin marker.
    r.stream.resync(1);
    // Record C: the unknown block and the end of A are passed over.
    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 7);
    r.stream.resync(1);
    EXPECT_EQ(r.stream.remainingBytes(), 0);
}

TEST(BlockStream, ReaderOfLevel11ReadsTheLevel11BlockAsTheNextData) {
    qvtest::TempDir dir;
    const std::string path = dir.file("tree.qzm");
    writeTree(path);
    Reader r(path, 11, 3);

    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 1);
    char ab[2];
    r.stream.read(ab, 1, 2, 0);
    r.stream.resync(1);
    char hello[5];
    r.stream.read(hello, 1, 5, 0);
    r.stream.resync(1);
    // After the closing resync of B the level-11 begin marker is known to this reader and is
    // passed like any other, so the float comes as if it were the next field of A.
    float f = 0.0f;
    EXPECT_EQ(r.stream.readFloat(f), 4);
    EXPECT_EQ(f, 2.5f);
    // One resync closes A and the next opens C.
    r.stream.resync(1);
    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 7);
}

TEST(BlockStream, ClosingResyncConsumesEveryEndMarkerThatFollows) {
    qvtest::TempDir dir;
    const std::string path = dir.file("nested.qzm");
    const std::string bytes = std::string("%KEY09AA") + le32(1) + "%KEY09AB" + le32(2) +
                              "%KEY09AC" + le32(3) + "%YEK09AC" + "%YEK09AB" + "%YEK09AA" +
                              "%KEY09AA" + le32(4) + "%YEK09AA";
    writeBytes(path, bytes);
    Reader r(path, 10, 0);

    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 1);
    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 2);
    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 3);
    r.stream.resync(1);
    // The search starts at 12 to miss the first "%KEY09AA" at byte 0 and finds the one at 60. The
    // closing resync of C has thus passed three end markers, bytes 36 to 59. The resyncs for B and
    // A find none left and must not lose the place, since 4 is still read afterwards.
    EXPECT_EQ(r.stream.tell(), static_cast<int32_t>(bytes.find("%KEY09AA", 8 + 4)));
    r.stream.resync(1); // B ends
    r.stream.resync(1); // A ends
    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 4);
    // Later reads of a record take whatever follows: here the last end marker.
    int32_t more = 0;
    EXPECT_EQ(r.stream.readInt32(more), 4);
    EXPECT_EQ(le32(more), "%YEK");
}

TEST(BlockStream, UnknownLevelIsSkippedInStepsOfFourToItsEndMarker) {
    qvtest::TempDir dir;
    const std::string path = dir.file("level12.qzm");
    // Inside the level-12 block: an end marker of another level, and one of level 12 that lies
    // off the 4-byte steps; the search stops at the aligned one, whatever its label.
    const std::string bytes = std::string("%KEY09AA") + le32(5) + "%KEY12AB" + le32(0) +
                              "%YEK09AB" + "xy%YEK12AB.." + "%YEK12QQ" + "%YEK09AA" + "%KEY09AA" +
                              le32(6) + "%YEK09AA";
    writeBytes(path, bytes);
    Reader r(path, 10, 0);

    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 5);
    // The level-12 block begins at byte 12. Steps of four pass the level-9 end marker at 24, miss
    // the level-12 one at 34, and stop at 44, where "%YEK12QQ" lies. The first resync closes the
    // record, the second opens the one that holds 6.
    r.stream.resync(1);
    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 6);
}

TEST(BlockStream, UnknownBlockWithoutEndMarkerIsSkippedToTheEnd) {
    qvtest::TempDir dir;
    const std::string path = dir.file("open12.qzm");
    writeBytes(path, std::string("%KEY12AA") + le32(1) + le32(2) + le32(3));
    Reader r(path, 10, 0);
    // With no end marker to find, the skip runs off the file. That counts as an error, unlike a
    // record that starts exactly at the end of the file, where the first read gives 0 and no
    // error.
    r.stream.resync(1);
    int32_t v = 0;
    EXPECT_EQ(r.stream.readInt32(v), kErrRead);
    EXPECT_EQ(engineLastError(), kErrRead);
}

TEST(BlockStream, EndMarkerAtTheFirstReadPutsTheStreamOutOfGood) {
    qvtest::TempDir dir;
    const std::string path = dir.file("end.qzm");
    writeBytes(path, std::string("%YEK09AB") + le32(42) + "%YEK09AA" + le32(43));
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(10);
    in.resync(0); // the first resync, with the marker check still to come

    int32_t v = 0;
    // An older error is planted before each read to show that meeting an end marker clears it: the
    // marker is reported by the return code alone.
    setEngineError(kErrSeek);
    EXPECT_EQ(in.readInt32(v), kErrRead);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_FALSE(in.streamGood());
    setEngineError(kErrSeek);
    // The first read reports kErrRead, and later ones kErrBlockEnd without moving on, until a
    // resync makes the stream good again. The 42 behind the marker is still there to be read after
    // that.
    EXPECT_EQ(in.readInt32(v), kErrBlockEnd);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_EQ(in.readInt32(v), kErrBlockEnd);

    in.resync(1);
    EXPECT_TRUE(in.streamGood());
    EXPECT_EQ(in.readInt32(v), 4);
    EXPECT_EQ(v, 42);
    in.resync(1);
    EXPECT_EQ(in.readInt32(v), 4);
    EXPECT_EQ(v, 43);
}

TEST(BlockStream, ShortReadsAndTheEndOfTheFile) {
    qvtest::TempDir dir;
    const std::string path = dir.file("short.qzm");
    writeBytes(path, std::string("%KEY09AA") + le32(8) + "%YEK09AA");
    Reader r(path, 10, 0);
    r.stream.resync(1);
    EXPECT_EQ(r.readInt(), 8);
    // The rest of the record is shorter than asked for.
    char buffer[16];
    // Sixteen bytes are asked for, but only the 8 of the end marker are left after the int, so the
    // read fails instead of giving a part.
    EXPECT_EQ(r.stream.read(buffer, 4, 4, 0), kErrRead);
    EXPECT_EQ(engineLastError(), kErrRead);

    Reader again(path, 10, 0);
    again.stream.resync(1);
    EXPECT_EQ(again.readInt(), 8);
    again.stream.resync(1);
    // At the end of the file a record's first read finds nothing at all.
    clearEngineError();
    EXPECT_EQ(again.stream.read(buffer, 4, 1, 0), 0);
    EXPECT_EQ(engineLastError(), 0);
}

TEST(BlockStream, Version8IsReadByteForByte) {
    qvtest::TempDir dir;
    const std::string path = dir.file("format8.qzm");
    writeBytes(path, std::string("%KEY09AA") + "ab" + le32(3) + "%YEK09AA");
    Reader r(path, 10, 0, 8);
    r.stream.resync(1);
    char marker[9] = {};
    EXPECT_EQ(r.stream.read(marker, 1, 8, 0), 8);
    EXPECT_STREQ(marker, "%KEY09AA");
    char ab[3] = {};
    EXPECT_EQ(r.stream.read(ab, 1, 2, 0), 2);
    EXPECT_STREQ(ab, "ab");
    r.stream.resync(1);
    // Version 8 has neither marker handling nor padding: resync leaves the position at 8 + 2 = 10,
    // where the int begins. Under version 10 it would have to begin at 12.
    EXPECT_EQ(r.stream.tell(), 10);
    EXPECT_EQ(r.readInt(), 3);
    char end[9] = {};
    EXPECT_EQ(r.stream.read(end, 1, 8, 0), 8);
    EXPECT_STREQ(end, "%YEK09AA");
}

TEST(BlockStream, ReadsArePlainUntilTheVersionAndTheFirstResync) {
    qvtest::TempDir dir;
    const std::string path = dir.file("plain.qzm");
    writeBytes(path, std::string("%KEY09AA") + "%KEY09AA" + le32(1));
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    char marker[9] = {};
    // Both conditions are needed before markers are passed over. With either one lacking, the 8
    // marker bytes come back as ordinary data.
    EXPECT_EQ(in.read(marker, 1, 8, 0), 8); // no version yet
    EXPECT_STREQ(marker, "%KEY09AA");
    in.setVersion(10);
    EXPECT_EQ(in.read(marker, 1, 8, 0), 8); // no resync yet
    EXPECT_STREQ(marker, "%KEY09AA");
}

TEST(BlockStream, AlignmentIsMeasuredFromTheFirstBeginMarker) {
    qvtest::TempDir dir;
    const std::string path = dir.file("base.qzm");
    // A 5-byte header: every offset inside the framed part is counted from byte 5.
    writeBytes(path, std::string("HEAD!") + "%KEY09AA" + "z___" + le32(9) + "%YEK09AA");
    Reader r(path, 10, 5);
    r.stream.resync(1);
    char z = 0;
    EXPECT_EQ(r.stream.read(&z, 1, 1, 0), 1);
    EXPECT_EQ(z, 'z');
    // The one byte 'z' ends at offset 9 from the marker at byte 5, which rounds up to 12, so the
    // stream stands at byte 17. Counted from the start of the file, 14 would round to 16 and the
    // int would begin one byte early.
    EXPECT_EQ(r.stream.tell(), 5 + 8 + 4);
    EXPECT_EQ(r.readInt(), 9);
}
