// The render-file output streams: the text form's line forms (CR LF, "%g" reals, decimal
// integers) and the binary form's raw little-endian bytes.
#include "base/renderstream.h"

#include "model/engine.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds the string from the whole range of bytes, so zero bytes in the binary file don't cut it
// short.
std::string readBytes(const std::string& path) {
    const auto bytes = qvtest::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(RenderTextStream, WritesRealsAsPercentGAndEndsLinesWithCrLf) {
    qvtest::TempDir dir;
    const std::string path = dir.file("lines.qza");
    // "%g" keeps six significant digits and changes to an exponent below 1e-4 or from 1e6 on:
    // 100000 stays plain, while 1234567 becomes 1.23457e+06. Negative zero keeps its sign.
    struct {
        double value;
        const char* text;
    } reals[] = {{0.0, "0"},
                 {-0.0, "-0"},
                 {1.5, "1.5"},
                 {1.0 / 3.0, "0.333333"},
                 {123456789.0, "1.23457e+08"},
                 {1e-7, "1e-07"},
                 {-2.5e6, "-2.5e+06"},
                 {100000.0, "100000"},
                 {1234567.0, "1.23457e+06"}};
    std::string expected;
    {
        Qvc_RenderTextStream out(path.c_str());
        ASSERT_TRUE(out.isOpen());
        // The return value is the number of bytes written: 8 characters here, then 2 for CR LF.
        EXPECT_EQ(out.putText("#POLYGON"), 8);
        EXPECT_EQ(out.endLine(), 2);
        expected += "#POLYGON\r\n";
        for (const auto& r : reals) {
            out.putReal(r.value);
            out.putChar(' ');
            expected += std::string(r.text) + " ";
        }
        out.endLine();
        expected += "\r\n";
        // The smallest int32 is written as a subtraction because 2147483648 doesn't fit an int
        // literal.
        for (int32_t n : {0, -1, 2147483647, -2147483647 - 1}) {
            out.putInt(n);
            out.putText("  ");
            expected += std::to_string(n) + "  ";
        }
        // Null and empty text both add nothing, so the expected text gains just the line end.
        out.putText(nullptr);
        out.putText("");
        out.endLine();
        expected += "\r\n";
    }
    EXPECT_EQ(readBytes(path), expected);
}

TEST(RenderTextStream, AStreamWithoutAFileReportsTheWrite) {
    Qvc_RenderTextStream out(nullptr);
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(out.putText("M"), kErrWrite);
    EXPECT_EQ(engineLastError(), kErrWrite);
    // The error is global, so it is cleared for the tests that follow.
    clearEngineError();
}

TEST(RenderBinaryStream, WritesRawLittleEndianBytesWithoutSeparators) {
    qvtest::TempDir dir;
    const std::string path = dir.file("raw.qzb");
    {
        Qvc_RenderBinaryStream out(path.c_str());
        ASSERT_TRUE(out.isOpen());
        EXPECT_EQ(out.putText("#RAY"), 4);
        out.writeInt32(1);
        out.putByte('#');
        // Counted text is a 4-byte length followed by the characters without a terminator, so
        // "VIEW" takes 4 + 4 = 8 bytes. Null text, below, leaves just a length of 0.
        EXPECT_EQ(out.putCountedText("VIEW"), 8);
        out.writeFloat(1.0f);
        out.writeInt32(-2);
        out.putCountedText(nullptr);
    }
    // The explicit length of 4 keeps the zero bytes in each piece. 1.0f is 0x3f800000 and -2 is
    // 0xfffffffe, both stored lowest byte first.
    const std::string expected =
        std::string("#RAY") + std::string("\x01\x00\x00\x00", 4) + "#" +
        std::string("\x04\x00\x00\x00", 4) + "VIEW" + std::string("\x00\x00\x80\x3f", 4) +
        std::string("\xfe\xff\xff\xff", 4) + std::string("\x00\x00\x00\x00", 4);
    EXPECT_EQ(readBytes(path), expected);
}
