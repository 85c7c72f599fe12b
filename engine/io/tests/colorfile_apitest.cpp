// Colour files written and read through libvendra.so, with the byte layout checked directly.
#include "vendra.h"

#include "../../model/tests/apitest_support.h"
#include "qvtest.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apitest::basic;
using apitest::text;

// Saves a colour record behind a dummy picture, reads it back, and damages the file to see what
// loading refuses. A block is a 64-byte header, a four-byte format number, the 68-byte record, a
// four-byte name length and the name's bytes. The caller gives the position of the block when
// loading, so the tests pass the picture's size, or that plus the length of earlier blocks. The
// fixture owns the path and three strings, which the tests fill as needed and TearDown frees,
// including those still null.
class ColorFileApi : public apitest::EngineApiTest {
protected:
    void TearDown() override {
        qvFreeBasicString(file);
        qvFreeBasicString(name);
        qvFreeBasicString(loaded);
        EngineApiTest::TearDown();
    }

    // A stand-in for the modeller's sample picture: only its size matters to the engine.
    void writePicture(std::size_t size) {
        qvtest::writeFile(path, std::vector<uint8_t>(size, 0x42));
    }

    static ColorRecord sample() {
        // Starts from zeros so that a field not set below has a known value when records are
        // compared with memcmp.
        ColorRecord c{};
        for (int k = 0; k < 3; ++k) {
            c.ambient[k] = 0.1f * float(k + 1);
            c.object[k] = 0.2f * float(k + 1);
            c.specular[k] = 0.3f;
            c.emission[k] = 0.0f;
        }
        c.opacity = 0.5f;
        c.refractiveIndex = 1.5f;
        c.reflectance = 0.25f;
        c.highlight = 30.0f;
        c.type = 1;
        return c;
    }

    // Members are initialised in this order: path needs dir, and file needs path, so the
    // declarations cannot be rearranged.
    qvtest::TempDir dir;
    std::string path = dir.file("oak.qzc");
    QvBasicString file = basic(path);
    QvBasicString name = nullptr;
    QvBasicString loaded = nullptr;
};

TEST_F(ColorFileApi, AppendsTheBlockBehindThePictureAndReadsItBack) {
    writePicture(1000);
    const ColorRecord colour = sample();
    name = basic("\x96\xd8\x96\xda"); // a CP932 name
    ASSERT_GE(Qvi_SaveColorFile(&file, 1000, &colour, &name), 0);

    const std::vector<uint8_t> bytes = qvtest::readFile(path);
    ASSERT_EQ(bytes.size(), 1000u + 64 + 4 + 68 + 4 + 4);
    const std::string header(bytes.begin() + 1000, bytes.begin() + 1064);
    EXPECT_NE(header.find(" Version "), std::string::npos);
    EXPECT_EQ(header.back(), ' '); // blank-filled, no terminator
    int32_t format = 0, length = 0;
    // With the block at 1000, the format number is at 1064, the record at 1068, the name length at
    // 1136 and the name at 1140.
    std::memcpy(&format, &bytes[1064], 4);
    std::memcpy(&length, &bytes[1136], 4);
    EXPECT_EQ(format, 10);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::memcmp(&bytes[1068], &colour, 68), 0);

    ColorRecord back{};
    // A successful load returns the length of the name in bytes, here 4 for two double-byte
    // characters.
    EXPECT_EQ(Qvi_LoadColorFile(&file, 1000, &back, &loaded), 4);
    EXPECT_EQ(std::memcmp(&back, &colour, sizeof back), 0);
    EXPECT_EQ(text(loaded), "\x96\xd8\x96\xda");
}

TEST_F(ColorFileApi, NamelessColourAndASecondSave) {
    writePicture(54);
    const ColorRecord first = sample();
    ColorRecord second = sample();
    second.type = 0;
    ASSERT_GE(Qvi_SaveColorFile(&file, 54, &first, nullptr), 0);
    EXPECT_EQ(qvtest::readFile(path).size(), 54u + 140);
    name = basic("second");
    ASSERT_GE(Qvi_SaveColorFile(&file, 54, &second, &name), 0);
    // The second save passes the same position 54, yet it adds a block of 140 + 6 bytes at the end
    // and leaves the first in place.
    EXPECT_EQ(qvtest::readFile(path).size(), 54u + 140 + 146);

    ColorRecord back{};
    // A nameless block must replace this old text with an empty string, not leave it standing.
    loaded = basic("stale");
    EXPECT_EQ(Qvi_LoadColorFile(&file, 54, &back, &loaded), 0);
    EXPECT_EQ(back.type, 1); // the first block
    EXPECT_EQ(text(loaded), "");
    EXPECT_EQ(Qvi_LoadColorFile(&file, 54 + 140, &back, &loaded), 6);
    EXPECT_EQ(back.type, 0);
    EXPECT_EQ(text(loaded), "second");
}

TEST_F(ColorFileApi, AnotherProductsHeaderLoads) {
    writePicture(10);
    const ColorRecord colour = sample();
    ASSERT_GE(Qvi_SaveColorFile(&file, 10, &colour, nullptr), 0);
    std::vector<uint8_t> bytes = qvtest::readFile(path);
    // Overwrites the whole header and then the low byte of the format number, 10 before; loading
    // must depend on neither.
    std::memset(&bytes[10], 'Z', 64);
    bytes[74] = 3; // another format number
    qvtest::writeFile(path, bytes);
    ColorRecord back{};
    EXPECT_EQ(Qvi_LoadColorFile(&file, 10, &back, &loaded), 0);
    EXPECT_EQ(back.type, 1);
}

TEST_F(ColorFileApi, DamagedAndMissingFiles) {
    writePicture(10);
    const ColorRecord colour = sample();
    name = basic("walnut");
    ASSERT_GE(Qvi_SaveColorFile(&file, 10, &colour, &name), 0);
    const std::vector<uint8_t> whole = qvtest::readFile(path);

    struct Case {
        const char* what;
        std::size_t keep; // bytes kept of the file
        int32_t nameLength;
        int32_t expected;
    };
    const Case cases[] = {
        {"cut in the record", 10 + 64 + 4 + 30, 6, -12},
        {"cut in the name", whole.size() - 2, 6, -12},
        {"name longer than the file", whole.size(), 1 << 20, -12},
        {"negative name length", whole.size(), -5, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = whole;
        // The length is patched while the vector is still whole, because the first case then cuts
        // it to 108 bytes, short of the field at 146.
        std::memcpy(&bytes[10 + 136], &c.nameLength, 4);
        bytes.resize(c.keep);
        qvtest::writeFile(path, bytes);
        ColorRecord back = sample();
        // A marker that differs from the saved type 1, so a record filled in before the failure
        // was found would show.
        back.type = 7;
        EXPECT_EQ(Qvi_LoadColorFile(&file, 10, &back, &loaded), c.expected);
        EXPECT_EQ(back.type, 7); // nothing given on failure
    }

    // The fixture frees only its own three strings, so this one and folder are released by hand.
    QvBasicString missing = basic(dir.file("none.qzc"));
    ColorRecord back{};
    EXPECT_EQ(Qvi_LoadColorFile(&missing, 0, &back, &loaded), -11);
    qvFreeBasicString(missing);
    QvBasicString folder = basic(dir.file("no/such/dir/x.qzc"));
    EXPECT_EQ(Qvi_SaveColorFile(&folder, 0, &colour, nullptr), -11);
    qvFreeBasicString(folder);
    // The file exists here, so -14 answers the negative position itself, unlike the -11 for a file
    // that cannot be opened.
    EXPECT_EQ(Qvi_LoadColorFile(&file, -1, &back, &loaded), -14);
}

} // namespace
