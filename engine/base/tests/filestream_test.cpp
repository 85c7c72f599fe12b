/*
 * Drives Qvc_FileStream against real files in a temporary folder that each test makes for itself,
 * checking what the stream returns against the bytes on disk. Files are written through the stream
 * and read back by helpers or a second stream, or prepared by helpers and read through the stream.
 * Where a test reads back what it wrote, the writing stream sits in an inner block, so that it is
 * gone before the file is opened again. Two pieces of state live outside the stream: the engine's
 * last error, which is cleared or preset where a test depends on its old value, and the scene's
 * length unit, which a scoped guard restores.
 */
#include "base/filestream.h"

#include "base/units.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "qvtest.h"
#include "text/cp932.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes ints so that byte lists can be written as plain literals; each value is cut to its low 8
// bits.
std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Sets the scene's current length unit for one test.
class ScopedLengthUnit {
public:
    // The old unit is saved in the initializer list, before the body overwrites it.
    explicit ScopedLengthUnit(int32_t unit) : old_(drawInfo().lengthUnit) {
        drawInfo().lengthUnit = unit;
    }
    // Guards may nest: the inner one ends first and hands back the unit the outer one had set.
    ~ScopedLengthUnit() { drawInfo().lengthUnit = old_; }

private:
    int32_t old_;
};

} // namespace

// ---- Construction -------------------------------------------------------------------------

TEST(FileStream, KeepsTheNameOnlyWhenTheFileOpened) {
    qvtest::TempDir dir;
    // The folder "missing" is never made, so the open has to fail.
    const std::string missing = dir.file("missing/none.dat");
    Qvc_FileStream closed(missing.c_str(), "rb");
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.fileName(), nullptr);

    Qvc_FileStream none(nullptr, "rb");
    EXPECT_FALSE(none.isOpen());

    const std::string path = dir.file("scene.dat");
    Qvc_FileStream open(path.c_str(), "wb");
    ASSERT_TRUE(open.isOpen());
    EXPECT_STREQ(open.fileName(), path.c_str());
    // From here on these are the values a newly opened stream starts with; the indent text is
    // null, not an empty string.
    EXPECT_EQ(open.version(), 0);
    EXPECT_EQ(open.indentDepth(), 0);
    EXPECT_EQ(open.indentText(), nullptr);
    EXPECT_EQ(open.convertLengths(), 0);
}

TEST(FileStream, OpensCp932NamesUnderTheirUtf8Names) {
    qvtest::TempDir dir;
    // The stream is given the name in CP932 bytes, while the file on disk must carry the UTF-8
    // spelling.
    const std::string name = dir.path() + "/" + qvtext::sj("表示.dat");
    {
        Qvc_FileStream stream(name.c_str(), "wb");
        ASSERT_TRUE(stream.isOpen());
        EXPECT_EQ(stream.writeText("abc"), 3);
    }
    EXPECT_EQ(qvtest::readText(dir.path() + "/表示.dat"), "abc");
    // fileExists takes the same CP932 name and has to convert it in the same way.
    EXPECT_EQ(fileExists(name.c_str()), 1);
}

// ---- Raw access ---------------------------------------------------------------------------

TEST(FileStream, WritesAndReadsRawBytes) {
    qvtest::TempDir dir;
    const std::string path = dir.file("raw.dat");
    {
        Qvc_FileStream out(path.c_str(), "wb");
        const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
        // The result counts bytes, not items: 3 items of 2 bytes give 6. A count of zero gives 0
        // and is no error.
        EXPECT_EQ(out.write(data, 2, 3), 6);
        EXPECT_EQ(out.write(data, 1, 0), 0);
    }
    EXPECT_EQ(qvtest::readFile(path), bytesOf({1, 2, 3, 4, 5, 6}));

    Qvc_FileStream in(path.c_str(), "rb");
    uint8_t back[6] = {};
    // Read back as 2 items of 3 bytes; how the length is split into size and count makes no
    // difference to the bytes.
    EXPECT_EQ(in.read(back, 3, 2, 0), 6);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), bytesOf({1, 2, 3, 4, 5, 6}));
}

TEST(FileStream, ShortReadIsAcceptedOnlyWithTheFlag) {
    qvtest::TempDir dir;
    const std::string path = dir.file("short.dat");
    qvtest::writeFile(path, bytesOf({9, 8, 7}));

    Qvc_FileStream lenient(path.c_str(), "rb");
    uint8_t buffer[8] = {};
    clearEngineError();
    // Asks for 4 * 2 = 8 bytes where the file has 3. With the flag set the result is still the 8
    // asked for, so a caller cannot learn from it how much arrived.
    EXPECT_EQ(lenient.read(buffer, 4, 2, 1), 8);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_EQ(buffer[0], 9);

    Qvc_FileStream strict(path.c_str(), "rb");
    // The same read without the flag fails, and the code is both returned and kept as the last
    // error.
    EXPECT_EQ(strict.read(buffer, 4, 2, 0), kErrRead);
    EXPECT_EQ(engineLastError(), kErrRead);
}

TEST(FileStream, FailedWriteReportsTheWriteError) {
    qvtest::TempDir dir;
    const std::string path = dir.file("readonly.dat");
    qvtest::writeFile(path, bytesOf({1, 2, 3, 4}));
    // Opened for reading only, which is what makes the write below fail.
    Qvc_FileStream stream(path.c_str(), "rb");
    const uint8_t data[4] = {};
    EXPECT_EQ(stream.write(data, 4, 1), kErrWrite);
    EXPECT_EQ(engineLastError(), kErrWrite);
}

TEST(FileStream, SeekReturnsItsOffset) {
    qvtest::TempDir dir;
    const std::string path = dir.file("seek.dat");
    qvtest::writeFile(path, std::vector<uint8_t>(100, 0x41));
    Qvc_FileStream stream(path.c_str(), "rb");
    // A successful seek gives back the offset it was passed, not the new position. Origins are 0
    // for the start, 1 for the current position and 2 for the end.
    EXPECT_EQ(stream.seek(64, 0), 64);
    EXPECT_EQ(stream.tell(), 64);
    EXPECT_EQ(stream.remainingBytes(), 36);
    // 64 - 4 = 60. The result is -4 although the seek worked, so a negative result alone does not
    // mean failure; compare with kErrSeek.
    EXPECT_EQ(stream.seek(-4, 1), -4);
    EXPECT_EQ(stream.tell(), 60);
    // Counted from the end: 100 - 10 = 90.
    EXPECT_EQ(stream.seek(-10, 2), -10);
    EXPECT_EQ(stream.tell(), 90);

    clearEngineError();
    // A position before the start of the file is refused, and so is an origin other than 0, 1 or
    // 2.
    EXPECT_EQ(stream.seek(-1, 0), kErrSeek);
    EXPECT_EQ(engineLastError(), kErrSeek);
    EXPECT_EQ(stream.seek(0, 3), kErrSeek);
}

// Reads of a read-only file come from blocks of the stream's own: every read, seek, position
// and count of bytes left agrees with the file itself across block boundaries, for reads longer
// than a block and after the file has been handed out for direct use.
TEST(FileStream, BufferedReadsFollowTheFileAcrossBlocks) {
    qvtest::TempDir dir;
    const std::string path = dir.file("long.dat");
    std::vector<uint8_t> bytes(200000);
    // The pattern repeats every 251 bytes. As 251 is prime, data taken from a place off by a power
    // of two does not match.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 % 251);
    qvtest::writeFile(path, bytes);
    const int64_t size = int64_t(bytes.size());

    struct Step {
        const char* what;
        int32_t seekOffset, seekOrigin; // origin -1: no seek
        int32_t readLength;
        int64_t position; // after the step
    };
    // Each position follows from the step before: 10, then 10 - 6 + 4 = 8, then 65530 + 12 =
    // 65542, then 65542 + 134000 = 199542. The steps depend on their order, since one without a
    // seek goes on from where the last one ended.
    const Step steps[] = {
        {"small read", 0, -1, 10, 10},
        {"back into the block", -6, 1, 4, 8},
        {"just before the block's end", 65530, 0, 12, 65542},
        {"longer than a block", 0, -1, 134000, 199542},
        {"from the end", -100, 2, 60, size - 40},
        {"far back", 3, 0, 1, 4},
        {"read to the end", -3, 2, 3, size},
    };
    Qvc_FileStream stream(path.c_str(), "rb");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.seekOrigin >= 0) {
            ASSERT_EQ(stream.seek(step.seekOffset, step.seekOrigin), step.seekOffset);
        }
        // Taken after the seek, so the bytes compared below also prove that tell() names the place
        // the read really starts from.
        const int64_t from = stream.tell();
        std::vector<uint8_t> got(std::size_t(step.readLength));
        ASSERT_EQ(stream.read(got.data(), 1, step.readLength, 0), step.readLength);
        EXPECT_EQ(got, std::vector<uint8_t>(bytes.begin() + from,
                                            bytes.begin() + from + step.readLength));
        EXPECT_EQ(stream.tell(), step.position);
        EXPECT_EQ(stream.remainingBytes(), size - step.position);
    }
    uint8_t past = 0;
    // The last step ended at the end of the file, so even one more byte is a read error.
    EXPECT_EQ(stream.read(&past, 1, 1, 0), kErrRead);

    // Handed out, the file stands where the stream's reads got to.
    Qvc_FileStream direct(path.c_str(), "rb");
    uint8_t head[70000];
    ASSERT_EQ(direct.read(head, 1, 5, 0), 5);
    // The stream may have read ahead of the 5 bytes it delivered; file() must still hand out a
    // FILE standing at byte 5.
    EXPECT_EQ(std::fgetc(direct.file()), bytes[5]);
    // fgetc moved the file by one byte behind the stream's back. The next read has to start at
    // byte 6 and so ends at 6 + 70000 = 70006.
    ASSERT_EQ(direct.read(head, 1, 70000, 0), 70000);
    EXPECT_EQ(head[0], bytes[6]);
    EXPECT_EQ(direct.tell(), 70006);
    EXPECT_EQ(direct.remainingBytes(), size - 70006);
}

TEST(FileStream, WriteTextWritesAsItStandsAndClearsTheLastError) {
    qvtest::TempDir dir;
    const std::string path = dir.file("text.txt");
    {
        Qvc_FileStream stream(path.c_str(), "w");
        // A stale error is planted first, so the 0 found afterwards can only come from writeText
        // clearing it.
        setEngineError(kErrRead);
        // "%d" goes out as two plain characters, which gives 8 + 2 + 2 + 1 = 13 bytes.
        EXPECT_EQ(stream.writeText("line one\r\n%d\n"), 13);
        EXPECT_EQ(engineLastError(), 0);
        EXPECT_EQ(stream.writeText(""), 0);
    }
    EXPECT_EQ(qvtest::readText(path), "line one\r\n%d\n");
}

TEST(FileStream, FolderContainsLooksAtTheFolderPartOnly) {
    qvtest::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("try").c_str(), 0700), 0);
    const std::string path = dir.file("try/TRYING.dat");
    Qvc_FileStream stream(path.c_str(), "wb");
    ASSERT_TRUE(stream.isOpen());

    // The mode sets the case the folder is put into before the search: 1 upper, 2 lower, anything
    // else unchanged. A backslash in the text matches the '/' of the path.
    struct Case {
        const char* text;
        int32_t mode;
        int32_t expected;
    };
    const Case cases[] = {
        {"TRY\\", 1, 1},  // stored Windows form, upper-cased folder
        {"TRY/", 1, 1},   // native form
        {"TRY\\", 0, 0},  // folder left as it is: "try/"
        {"try\\", 2, 1},  // lower-cased
        {"try\\", 7, 1},  // any other mode leaves it
        {"TRYING", 1, 0}, // the file's own name is not part of the folder
        {"", 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stream.folderContains(c.text, c.mode), c.expected)
            << c.text << " mode " << c.mode;
}

TEST(FileStream, FolderContainsTakesNoTrailByteForASeparator) {
    qvtest::TempDir dir;
    // The second byte of this character is 0x5C.
    const std::string hyo = qvtext::sj("表");
    ASSERT_EQ(hyo, std::string("\x95\x5c"));
    const std::string path = dir.path() + "/" + hyo + ".dat";
    Qvc_FileStream stream(path.c_str(), "wb");
    ASSERT_TRUE(stream.isOpen());
    // Taking 0x5C for a separator would stretch the folder over the first character of the file
    // name, and the search would find it there.
    EXPECT_EQ(stream.folderContains(hyo.c_str(), 0), 0);
    EXPECT_EQ(stream.folderContains("\\", 0), 1); // the real '/' before the name
}

TEST(FileStream, FileExistsForReadableFilesOnly) {
    qvtest::TempDir dir;
    const std::string path = dir.file("here.bmp");
    qvtest::writeFile(path, bytesOf({0}));
    EXPECT_EQ(fileExists(path.c_str()), 1);
    EXPECT_EQ(fileExists(dir.file("gone.bmp").c_str()), 0);
    // A folder, an empty name and a null pointer all count as no file.
    EXPECT_EQ(fileExists(dir.path().c_str()), 0);
    EXPECT_EQ(fileExists(""), 0);
    EXPECT_EQ(fileExists(nullptr), 0);
}

// ---- Fields -------------------------------------------------------------------------------

TEST(FileStream, FieldsAreLittleEndian) {
    qvtest::TempDir dir;
    const std::string path = dir.file("fields.dat");
    {
        Qvc_FileStream out(path.c_str(), "wb");
        EXPECT_EQ(out.writeInt32(0x01020304), 4);
        EXPECT_EQ(out.writeInt16(-2), 2);
        EXPECT_EQ(out.writeFloat(1.0f), 4);
        EXPECT_EQ(out.writeVector(Vector3{-2.0f, 0.5f, 0.0f}), 12);
    }
    // The lowest byte comes first: -2 is 0xfffe and lands as fe ff, 1.0f is 0x3f800000 and lands
    // as 00 00 80 3f. The fields follow each other without padding, 4 + 2 + 4 + 12 = 22 bytes.
    EXPECT_EQ(qvtest::readFile(path),
              bytesOf({0x04, 0x03, 0x02, 0x01, 0xfe, 0xff, 0x00, 0x00, 0x80, 0x3f, 0x00,
                       0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x00}));

    Qvc_FileStream in(path.c_str(), "rb");
    int32_t i = 0;
    int16_t s = 0;
    float f = 0.0f;
    Vector3 v{};
    EXPECT_EQ(in.readInt32(i), 4);
    EXPECT_EQ(in.readInt16(s), 2);
    EXPECT_EQ(in.readFloat(f), 4);
    EXPECT_EQ(in.readVector(v), 12);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(v.x, -2.0f);
    EXPECT_EQ(v.y, 0.5f);
    EXPECT_EQ(v.z, 0.0f);

    // At the end: the value keeps what it had.
    int32_t kept = 77;
    EXPECT_EQ(in.readInt32(kept), kErrRead);
    EXPECT_EQ(kept, 77);
}

// ---- Length conversion --------------------------------------------------------------------

TEST(FileStream, ConvertsLengthsOnlyWhileReadingIntoAPart) {
    qvtest::TempDir dir;
    const std::string path = dir.file("units.dat");
    Qvc_FileStream stream(path.c_str(), "wb");
    ScopedLengthUnit millimetres(0);

    // Metres into millimetres would be a factor of 1000, but it stays 1 until conversion is
    // switched on.
    stream.setFileUnit(2);
    EXPECT_EQ(stream.lengthFactor(), 1.0f); // convert lengths is off
    EXPECT_EQ(stream.convertLength(3.0f), 3.0f);

    stream.setConvertLengths(1);
    struct Case {
        int32_t fileUnit;
        int32_t currentUnit;
        float length;
        float expected;
    };
    // The units are 0 mm, 1 cm, 2 m, 3 inch and 4 shaku. A shaku counts as 0.303 m, so 100 of them
    // make 30.3 m.
    const Case cases[] = {
        {2, 0, 1.5f, 1500.0f},                     // m into mm
        {0, 1, 25.0f, 2.5f},                       // mm into cm
        {3, 1, 10.0f, 25.4f},                      // inch into cm
        {4, 2, 100.0f, 30.3f},                     // shaku into m
        {1, 1, 7.0f, 7.0f},    {9, 1, 7.0f, 7.0f}, // an unknown unit is left alone
    };
    for (const Case& c : cases) {
        // Lives for one case only; the scene goes back to millimetres before the next.
        ScopedLengthUnit current(c.currentUnit);
        stream.setFileUnit(c.fileUnit);
        EXPECT_FLOAT_EQ(stream.convertLength(c.length), c.expected)
            << c.fileUnit << " -> " << c.currentUnit;
    }

    ScopedLengthUnit centimetres(1);
    stream.setFileUnit(2);
    Vector3 v{1.0f, -2.0f, 0.25f};
    // The vector form changes its argument in place, each component by the same factor, here 100
    // for metres into centimetres.
    stream.convertLength(v);
    EXPECT_FLOAT_EQ(v.x, 100.0f);
    EXPECT_FLOAT_EQ(v.y, -200.0f);
    EXPECT_FLOAT_EQ(v.z, 25.0f);
}
