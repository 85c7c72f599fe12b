// Film recording as a caller sees it through libvendra.so: frames put into the frame hand-over,
// the three recording routines, and the finished film read by ffprobe and decoded by ffmpeg
// (independent readers, run as child processes).
#include "../../../platform/avi/tests/childprocess.h"
#include "lefields.h"
#include "qvtest.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The result comes from qvAllocBasicString and must be released with qvFreeBasicString: the
// fixture's name goes in TearDown, other strings in the test that made them.
QvBasicString basic(const std::string& s) {
    return qvAllocBasicString(s.data(), uint32_t(s.size()));
}

using qvtest::store32;

// A packed device-independent bitmap: header, `tableEntries` colour entries, padded rows whose
// bytes all hold `fill`.
struct Dib {
    int32_t width = 4;
    int32_t height = 2;
    uint16_t bits = 24;
    uint32_t used = 0;
    uint32_t tableEntries = 0;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    // 0 writes the true headerSize into the field; another value changes the field alone, while
    // the table and rows stay where headerSize puts them.
    uint32_t claimedHeaderSize = 0; // the header size field, when it lies about headerSize
    uint32_t imageSize = 0;
    uint8_t fill = 0x40;

    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 words, so 16 bytes of which the last is padding.
    uint32_t rowBytes() const { return ((uint32_t(width) * bits + 31) / 32) * 4; }
    // A negative height keeps its sign in the header field but counts as its absolute value for
    // the rows, so a top-down bitmap still has all its pixel bytes. The fields are stored up to
    // byte 35, so header, table and rows together must be at least 36 bytes long.
    std::vector<uint8_t> bytes() const {
        const uint32_t rows = rowBytes() * uint32_t(height < 0 ? -height : height);
        std::vector<uint8_t> b(headerSize + 4 * tableEntries + rows, fill);
        // Header and colour table are cleared of the fill value, so that fields not set below hold
        // 0 whatever the pixels are.
        std::fill(b.begin(), b.begin() + headerSize + 4 * tableEntries, 0);
        store32(b, 0, claimedHeaderSize ? claimedHeaderSize : headerSize);
        store32(b, 4, uint32_t(width));
        store32(b, 8, uint32_t(height));
        b[12] = 1;
        b[14] = uint8_t(bits);
        b[15] = uint8_t(bits >> 8);
        store32(b, 16, compression);
        store32(b, 20, imageSize);
        store32(b, 32, used);
        // Each entry has its own colour, so a film with a shifted or reordered table shows wrong
        // values. Red wraps at 8 bits: entry 37 gives 259, stored as 3. The fourth byte stays 0.
        for (uint32_t i = 0; i < tableEntries; ++i) {
            uint8_t* e = b.data() + headerSize + 4 * i;
            e[0] = uint8_t(i);       // blue
            e[1] = uint8_t(255 - i); // green
            e[2] = uint8_t(i * 7);   // red
        }
        return b;
    }
};

// The bytes are gone when this returns, yet the tests record the frame afterwards, so they rely on
// the hand-over holding its own copy.
int32_t put(const Dib& d) {
    const std::vector<uint8_t> b = d.bytes();
    return qvPutFrame(b.data(), uint32_t(b.size()));
}

struct Probe {
    int status = -1;
    std::string all;
    std::string get(const char* key) const { return qvchild::field(all, key); }
};

Probe probe(const std::string& path) {
    // With -count_frames ffprobe decodes the film and fills nb_read_frames with what it really
    // read; noprint_wrappers leaves plain key=value lines for Probe::get.
    const qvchild::Output o =
        qvchild::run({"ffprobe", "-v", "error", "-show_streams", "-count_frames", "-of",
                      "default=noprint_wrappers=1", path});
    return {o.status, o.out};
}

// The film's frames as RGB bytes, top row first, one picture per frame of the stream's rate.
std::string decodeRgb(const std::string& path) {
    return qvchild::run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "rawvideo",
                         "-pix_fmt", "rgb24", "-"})
        .out;
}

// Counts the message boxes in the int passed as user and answers OK, so a test can tell how many
// failures were reported.
int32_t recordBox(const char*, const char*, int32_t, void* user) {
    ++*static_cast<int*>(user);
    return QV_IDOK;
}

// Holds both what the hook shall answer (0 cancels, 1 accepts) and what it was given. The offered
// values start at -1 so that a hook never called cannot pass for one that got the defaults.
struct Choice {
    int32_t answer = 1;
    QvVideoCompression compression{QV_VIDEO_UNCOMPRESSED, 75};
    int calls = 0;
    int32_t width = 0, height = 0, bits = 0;
    QvVideoCompression offered{-1, -1};
};

int32_t chooseCompression(int32_t width, int32_t height, int32_t bits, QvVideoCompression* choice,
                          void* user) {
    Choice* c = static_cast<Choice*>(user);
    ++c->calls;
    c->width = width;
    c->height = height;
    c->bits = bits;
    // The same structure brings the offer in and takes the choice out, so the offer has to be
    // copied before it is overwritten.
    c->offered = *choice;
    *choice = c->compression;
    return c->answer;
}

// The frame, the hooks and the running film belong to the library and outlive a test, so the
// fixture sets them up before each one and clears them after it.
class AviRecording : public ::testing::Test {
protected:
    void SetUp() override {
        qvSetMessageBoxHook(recordBox, &boxes);
        qvClearFrame();
    }
    void TearDown() override {
        // Ends a film that a failed assertion left running; after a test that ended its own film
        // this is a second call, which must also give 0.
        EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
        qvClearFrame();
        qvSetCompressionHook(nullptr, nullptr);
        // The hook holds a pointer to the member boxes, so it has to be removed before the fixture
        // is destroyed.
        qvSetMessageBoxHook(nullptr, nullptr);
        qvFreeBasicString(name);
    }
    // The 7 need not be repeated for the frames: most tests pass 0 to Qvi_WriteAVIFrame after this
    // start and still expect success.
    int32_t start(int32_t rate) { return Qvi_InitAVIRecording(&name, 7, rate); }
    // Temporaries left behind show up here too. The order of a directory listing is unspecified,
    // so the comparisons are only dependable for one file or none.
    std::vector<std::string> files() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir.path()))
            found.push_back(e.path().filename().string());
        return found;
    }

    int boxes = 0;
    // Members are initialised in the order they are declared: path needs dir, and name needs path.
    qvtest::TempDir dir;
    std::string path = dir.file("~tlravi.avi");
    QvBasicString name = basic(path);
};

TEST_F(AviRecording, ThreeFramesAtFifteenPerSecondMakeAFilmOfAFifthOfASecond) {
    Dib d;
    d.width = 320;
    d.height = 240;
    // A start without a frame in the hand-over fails, so one is put first. It is not recorded by
    // the start itself: the film ends up with the three written frames, not four.
    ASSERT_EQ(put(d), 0);
    ASSERT_EQ(start(15), 0);
    for (int32_t i = 0; i < 3; ++i) {
        d.fill = uint8_t(10 * i);
        ASSERT_EQ(put(d), 0);
        EXPECT_EQ(Qvi_WriteAVIFrame(7, i), 0);
    }
    EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
    EXPECT_EQ(boxes, 0);

    const Probe p = probe(path);
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.get("codec_name"), "rawvideo");
    EXPECT_EQ(p.get("width"), "320");
    EXPECT_EQ(p.get("height"), "240");
    EXPECT_EQ(p.get("r_frame_rate"), "15/1");
    EXPECT_EQ(p.get("time_base"), "1/15");
    EXPECT_EQ(p.get("nb_read_frames"), "3");
    EXPECT_EQ(p.get("duration"), "0.200000");
    const std::string rgb = decodeRgb(path);
    ASSERT_EQ(rgb.size(), 3u * 320 * 240 * 3);
    // One frame is 320 * 240 * 3 = 230400 bytes, so this looks at bytes 0, 230400 and 460800 and
    // expects 0, 10 and 20, which also proves the order of the frames.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(uint8_t(rgb[std::size_t(i) * 320 * 240 * 3]), 10 * i);
    EXPECT_EQ(files(), std::vector<std::string>{"~tlravi.avi"});
}

TEST_F(AviRecording, SurfacePixelsReachTheFilmTheRightWayUp) {
    // Three pixels a row, bottom row first as a surface gives them; the film shows the top row
    // first, each pixel red, green, blue as it was.
    const uint8_t rgba[] = {
        1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255, // bottom row
        10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255, // top row
    };
    // Three pixels make 9 bytes and a stored row takes 12, so the test also covers padding; the
    // alpha bytes must not appear in the film.
    ASSERT_EQ(qvPutFrameRgba(3, 2, rgba), 0);
    ASSERT_EQ(start(10), 0);
    ASSERT_EQ(Qvi_WriteAVIFrame(0, 0), 0);
    ASSERT_EQ(Qvi_TerminateAVIRecording(), 0);
    const std::string rgb = decodeRgb(path);
    const std::string expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(rgb, expected);
    EXPECT_EQ(probe(path).get("pix_fmt"), "bgr24");
}

TEST_F(AviRecording, PaletteFramesKeepTheirColourTable) {
    // A colours-used count of 0 means the whole table of the depth.
    for (uint32_t used : {0u, 16u}) {
        SCOPED_TRACE(used);
        Dib d;
        d.width = 5;
        d.height = 3;
        d.bits = 8;
        d.used = used;
        // The bitmap must really carry the table its header promises: 256 entries when the count
        // is 0 at 8 bits, else 16. The fill value 9 is a valid entry in both.
        d.tableEntries = used == 0 ? 256 : used;
        d.fill = 9;
        ASSERT_EQ(put(d), 0);
        ASSERT_EQ(start(5), 0);
        ASSERT_EQ(Qvi_WriteAVIFrame(0, 0), 0);
        ASSERT_EQ(Qvi_TerminateAVIRecording(), 0);
        EXPECT_EQ(probe(path).get("pix_fmt"), "pal8");
        const std::string rgb = decodeRgb(path);
        ASSERT_EQ(rgb.size(), 5u * 3 * 3);
        // Entry 9: red 63, green 246, blue 9.
        EXPECT_EQ(uint8_t(rgb[0]), 63);
        EXPECT_EQ(uint8_t(rgb[1]), 246);
        EXPECT_EQ(uint8_t(rgb[2]), 9);
    }
}

TEST_F(AviRecording, CancelledCompressionChoiceWritesNothing) {
    Choice choice;
    choice.answer = 0;
    qvSetCompressionHook(chooseCompression, &choice);
    Dib d;
    d.width = 6;
    d.height = 4;
    d.bits = 32;
    ASSERT_EQ(put(d), 0);
    // Cancelling gives 1, which is neither success nor an error code; no film is open afterwards,
    // so the frame below is refused with -2801.
    EXPECT_EQ(start(15), 1);
    EXPECT_EQ(choice.calls, 1);
    EXPECT_EQ(choice.width, 6);
    EXPECT_EQ(choice.height, 4);
    EXPECT_EQ(choice.bits, 32);
    EXPECT_EQ(Qvi_WriteAVIFrame(0, 0), -2801);
    EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
    EXPECT_TRUE(files().empty());

    // The same choice taken: the film is recorded.
    choice.answer = 1;
    // No new frame is put: the one from before the cancelled start must still be in the hand-over.
    ASSERT_EQ(start(15), 0);
    EXPECT_EQ(Qvi_WriteAVIFrame(0, 0), 0);
    EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
    EXPECT_EQ(probe(path).get("nb_read_frames"), "1");
}

// The user's choice decides how the frames are stored: uncompressed rows, or Motion JPEG at the
// chosen quality; a codec the writer does not know starts nothing.
TEST_F(AviRecording, CompressionChoiceDecidesTheStoredFrames) {
    struct Case {
        QvVideoCompression choice;
        int32_t started;
        const char* codec;
    } cases[] = {
        {{QV_VIDEO_UNCOMPRESSED, 75}, 0, "rawvideo"},
        {{QV_VIDEO_MJPEG, 80}, 0, "mjpeg"},
        {{QV_VIDEO_MJPEG, 0}, -2800, nullptr},
        {{7, 75}, -2800, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.choice.codec) + "/" + std::to_string(c.choice.quality));
        Choice choice;
        choice.compression = c.choice;
        // Each round has its own Choice, so the hook is installed again with the new address.
        qvSetCompressionHook(chooseCompression, &choice);
        Dib d;
        d.width = 32;
        d.height = 24;
        d.bits = 24;
        ASSERT_EQ(put(d), 0);
        ASSERT_EQ(start(10), c.started);
        // The offer is the same in every round, also after Motion JPEG at 80 was taken, so an
        // earlier choice must not carry over.
        EXPECT_EQ(choice.offered.codec, QV_VIDEO_UNCOMPRESSED);
        EXPECT_EQ(choice.offered.quality, 75);
        if (c.started == 0) {
            EXPECT_EQ(Qvi_WriteAVIFrame(0, 0), 0);
            EXPECT_EQ(Qvi_WriteAVIFrame(0, 1), 0);
        }
        EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
        if (!c.codec) {
            EXPECT_TRUE(files().empty());
            continue;
        }
        EXPECT_EQ(probe(path).get("codec_name"), c.codec);
        EXPECT_EQ(probe(path).get("nb_read_frames"), "2");
        // The next rounds may expect an empty folder, so the finished film has to go first.
        fs::remove(path);
    }
}

TEST_F(AviRecording, TerminateWithoutStartGivesZero) {
    EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
    EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
    EXPECT_EQ(boxes, 0);
}

TEST_F(AviRecording, FailedStartsReportAndLeaveNoFile) {
    Dib d;
    struct Case {
        const char* what;
        bool withFrame;
        std::string file;
        int32_t rate;
    };
    const Case cases[] = {
        {"no frame put", false, path, 15},
        {"rate 0", true, path, 0},
        {"negative rate", true, path, -5},
        {"no file name", true, "", 15},
        {"missing folder", true, dir.file("none/film.avi"), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvClearFrame();
        if (c.withFrame) {
            ASSERT_EQ(put(d), 0);
        }
        QvBasicString file = basic(c.file);
        // The refused frame further down reports a box as well, so the count is taken anew in each
        // round and compared right after the start.
        const int before = boxes;
        EXPECT_EQ(Qvi_InitAVIRecording(&file, 0, c.rate), -2800);
        EXPECT_EQ(boxes, before + 1) << "the engine's message for -2800";
        EXPECT_EQ(Qvi_WriteAVIFrame(0, 0), -2801);
        EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
        qvFreeBasicString(file);
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(AviRecording, OneFilmAtATime) {
    ASSERT_EQ(put(Dib{}), 0);
    ASSERT_EQ(start(15), 0);
    QvBasicString other = basic(dir.file("other.avi"));
    // The second start must fail without disturbing the first film, which still takes its frame
    // and is the only file at the end.
    EXPECT_EQ(Qvi_InitAVIRecording(&other, 0, 15), -2800);
    qvFreeBasicString(other);
    EXPECT_EQ(Qvi_WriteAVIFrame(0, 0), 0);
    EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
    EXPECT_EQ(files(), std::vector<std::string>{"~tlravi.avi"});
    EXPECT_EQ(probe(path).get("nb_read_frames"), "1");
}

TEST_F(AviRecording, FramesThatDoNotFitTheFilmFailAndTheFilmKeepsTheOthers) {
    Dib d;
    ASSERT_EQ(put(d), 0);
    ASSERT_EQ(start(15), 0);
    ASSERT_EQ(Qvi_WriteAVIFrame(0, 0), 0);
    ASSERT_EQ(Qvi_WriteAVIFrame(0, 1), 0);

    // Frame numbers must rise: 1 was the last one written, so 1 again is refused.
    EXPECT_EQ(Qvi_WriteAVIFrame(0, 1), -2801) << "a number already written";
    EXPECT_EQ(Qvi_WriteAVIFrame(0, -1), -2801);
    Dib wider = d;
    wider.width = 5;
    ASSERT_EQ(put(wider), 0);
    EXPECT_EQ(Qvi_WriteAVIFrame(0, 2), -2801) << "another size";
    Dib deeper = d;
    deeper.bits = 32;
    ASSERT_EQ(put(deeper), 0);
    EXPECT_EQ(Qvi_WriteAVIFrame(0, 2), -2801) << "another depth";
    qvClearFrame();
    EXPECT_EQ(Qvi_WriteAVIFrame(0, 2), -2801) << "no frame";
    // One box for each of the five refusals above.
    EXPECT_EQ(boxes, 5);

    ASSERT_EQ(put(d), 0);
    // Number 2 was refused three times and is still free, so a refusal must not use up its number.
    EXPECT_EQ(Qvi_WriteAVIFrame(0, 2), 0);
    EXPECT_EQ(Qvi_TerminateAVIRecording(), 0);
    EXPECT_EQ(probe(path).get("nb_read_frames"), "3");
}

TEST_F(AviRecording, NumbersLeftOutHoldThePictureBeforeThem) {
    Dib d;
    d.fill = 1;
    ASSERT_EQ(put(d), 0);
    ASSERT_EQ(start(10), 0);
    ASSERT_EQ(Qvi_WriteAVIFrame(0, 0), 0);
    d.fill = 2;
    ASSERT_EQ(put(d), 0);
    // Numbers 1 and 2 are skipped and show picture 0 again, so the film has 4 frames, 0.4 seconds
    // at 10 per second.
    ASSERT_EQ(Qvi_WriteAVIFrame(0, 3), 0);
    EXPECT_EQ(Qvi_WriteAVIFrame(0, 2000000000), -2801) << "past the size of a film";
    ASSERT_EQ(Qvi_TerminateAVIRecording(), 0);
    const Probe p = probe(path);
    EXPECT_EQ(p.get("duration"), "0.400000");
    // nb_frames is the count the file itself declares, unlike nb_read_frames, which ffprobe gets
    // by decoding.
    EXPECT_EQ(p.get("nb_frames"), "4");
}

TEST_F(AviRecording, AnExistingFileIsReplacedOnlyWhenTheFilmEnds) {
    qvtest::writeText(path, "older film");
    ASSERT_EQ(put(Dib{}), 0);
    ASSERT_EQ(start(15), 0);
    ASSERT_EQ(Qvi_WriteAVIFrame(0, 0), 0);
    // The old content must stay readable while recording; only the terminate call puts the film in
    // its place.
    EXPECT_EQ(qvtest::readText(path), "older film");
    ASSERT_EQ(Qvi_TerminateAVIRecording(), 0);
    EXPECT_EQ(probe(path).get("nb_read_frames"), "1");
    EXPECT_EQ(files(), std::vector<std::string>{"~tlravi.avi"});
}

TEST_F(AviRecording, DamagedBitmapsAreRefusedAndTheFrameBeforeStays) {
    Dib good;
    // The refused bitmaps are based on 8 x 8, so a width of 3 in the film shows which frame was
    // kept.
    good.width = 3;
    good.height = 3;
    ASSERT_EQ(put(good), 0);

    struct Case {
        const char* what;
        Dib dib;
        int32_t cut; // bytes taken off the end
        int32_t expected;
    };
    std::vector<Case> cases;
    // Each case starts from a valid 8 x 8 bitmap of 24 bits (40 + 8 * 24 = 232 bytes) and changes
    // what it tests, so the refusal can be put down to that change.
    auto add = [&](const char* what, auto change, int32_t cut, int32_t expected) {
        Dib d;
        d.width = 8;
        d.height = 8;
        change(d);
        cases.push_back({what, d, cut, expected});
    };
    add(
        "rows cut short", [](Dib&) {}, 1, QV_FRAME_ERR_FORMAT);
    add(
        "compressed", [](Dib& d) { d.compression = 1; }, 0, QV_FRAME_ERR_FORMAT);
    add(
        "top-down", [](Dib& d) { d.height = -8; }, 0, QV_FRAME_ERR_FORMAT);
    add(
        "width 0", [](Dib& d) { d.width = 0; }, 0, QV_FRAME_ERR_FORMAT);
    // All 8 rows of 120000 bytes are present, so it is the width itself that is refused and not
    // missing data.
    add(
        "huge width", [](Dib& d) { d.width = 40000; }, 0, QV_FRAME_ERR_FORMAT);
    add(
        "2 bits", [](Dib& d) { d.bits = 2; }, 0, QV_FRAME_ERR_FORMAT);
    add(
        "header size 12", [](Dib& d) { d.headerSize = 12; }, 0, QV_FRAME_ERR_FORMAT);
    add(
        "header past the end", [](Dib& d) { d.claimedHeaderSize = 100000; }, 0,
        QV_FRAME_ERR_FORMAT);
    add(
        "image size short of the rows", [](Dib& d) { d.imageSize = 10; }, 0, QV_FRAME_ERR_FORMAT);
    // The 17 entries are really there; the count is wrong because 4 bits can address only 16.
    add(
        "more colours than the depth has",
        [](Dib& d) {
            d.bits = 4;
            d.used = 17;
            d.tableEntries = 17;
        },
        0, QV_FRAME_ERR_FORMAT);
    // A count of 0 at 8 bits stands for 256 entries, 1024 bytes, but the data has only 64 bytes of
    // rows after the header.
    add(
        "colour table missing",
        [](Dib& d) {
            d.bits = 8;
            d.tableEntries = 0;
        },
        0, QV_FRAME_ERR_FORMAT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> b = c.dib.bytes();
        EXPECT_EQ(qvPutFrame(b.data(), uint32_t(b.size() - std::size_t(c.cut))), c.expected);
    }
    EXPECT_EQ(qvPutFrame(nullptr, 100), QV_FRAME_ERR_ARGUMENT);
    const std::vector<uint8_t> b = good.bytes();
    // 39 bytes are one short of the 40-byte header, which counts as a bad argument rather than a
    // bad format.
    EXPECT_EQ(qvPutFrame(b.data(), 39), QV_FRAME_ERR_ARGUMENT);
    EXPECT_EQ(qvPutFrameRgba(0, 4, b.data()), QV_FRAME_ERR_ARGUMENT);
    EXPECT_EQ(qvPutFrameRgba(4, 4, nullptr), QV_FRAME_ERR_ARGUMENT);

    // The 3 x 3 frame is still the one recorded.
    ASSERT_EQ(start(15), 0);
    ASSERT_EQ(Qvi_WriteAVIFrame(0, 0), 0);
    ASSERT_EQ(Qvi_TerminateAVIRecording(), 0);
    EXPECT_EQ(probe(path).get("width"), "3");
}

} // namespace
