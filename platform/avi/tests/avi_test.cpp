// The AVI writer on real files: the RIFF layout read back chunk by chunk, the film read by an
// independent reader (ffprobe and ffmpeg, as child processes), the temporary file and its
// rename, the size bound and the refusals.
#include "avi/avi.h"
#include "avi/tests/childprocess.h"
#include "lefields.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qvtest::le16At;
using qvtest::le32At;

// Takes four raw bytes as text, so that a chunk id compares directly with a literal. Bounds are
// not checked: the caller must know that four bytes lie at this place.
std::string tag(const std::vector<uint8_t>& b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// A 40-byte information header and a grey colour table, as a video stream's format holds.
std::vector<uint8_t> bitmapInfo(int32_t width, int32_t height, uint16_t bits, uint32_t colours) {
    std::vector<uint8_t> b(40 + 4 * colours, 0);
    auto put32 = [&b](std::size_t at, uint32_t v) { qvtest::store32(b, at, v); };
    // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes. format() uses the same sum for frameBytes, so the image size in the header
    // and the length of a frame agree.
    const uint32_t rowBytes = ((uint32_t(width) * bits + 31) / 32) * 4;
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    // The planes and bit count fields are 16 bits wide; the values used here fit in the low byte,
    // and the high bytes stay 0 from the vector's fill.
    b[12] = 1;
    b[14] = uint8_t(bits);
    put32(20, rowBytes * uint32_t(height));
    put32(32, colours);
    for (uint32_t i = 0; i < colours; ++i) {
        // Spreads the entries evenly from black to white: 2 colours give 0 and 255, 16 colours
        // give steps of 17, 256 colours give i itself. A single colour is handled apart because
        // colours - 1 would then divide by zero.
        const uint8_t grey = uint8_t(colours > 1 ? i * 255 / (colours - 1) : 0);
        b[40 + 4 * i] = b[41 + 4 * i] = b[42 + 4 * i] = grey;
    }
    return b;
}

// Builds a stream description whose fields agree with each other; tests then change single fields.
// Depths up to 8 bits get a full table of 1u << bits entries, so that every index a frame can hold
// has a grey; deeper ones get none. Compression and quality keep the defaults of StreamFormat.
qvavi::StreamFormat format(int32_t width, int32_t height, uint16_t bits, uint32_t rate) {
    qvavi::StreamFormat f;
    f.width = width;
    f.height = height;
    f.rate = rate;
    f.bitmapInfo = bitmapInfo(width, height, bits, bits <= 8 ? 1u << bits : 0);
    f.frameBytes = ((uint32_t(width) * bits + 31) / 32) * 4 * uint32_t(height);
    return f;
}

// One frame whose bytes all hold the frame's number, so that a mix-up shows.
std::vector<uint8_t> frameBytes(const qvavi::StreamFormat& f, uint8_t fill) {
    return std::vector<uint8_t>(f.frameBytes, fill);
}

// What the film holds, read chunk by chunk.
struct ParsedAvi {
    bool riffOk = false; // RIFF size matches, form type "AVI "
    std::vector<uint8_t> avih, strh, strf;
    std::vector<std::string> hdrlOrder; // chunk ids inside hdrl and strl, in order
    struct Chunk {
        std::string id;
        // The first chunk of the list has offset 4, because the four bytes of the type itself are
        // counted.
        uint32_t offset; // from the movi list's type field
        std::vector<uint8_t> data;
    };
    std::vector<Chunk> movi;
    struct Entry {
        std::string id;
        uint32_t flags, offset, length;
    };
    std::vector<Entry> index;
    // Also stays false when the film has no idx1 chunk at all.
    bool indexAfterMovi = false;
};

// Walks the tree of chunks once and sorts what it finds into a ParsedAvi. Without the RIFF and AVI
// marks everything comes back empty. A chunk that claims more bytes than its list holds ends the
// walk of that list, so the damage shows as missing parts.
ParsedAvi parseAvi(const std::vector<uint8_t>& b) {
    ParsedAvi p;
    if (b.size() < 12 || tag(b, 0) != "RIFF" || tag(b, 8) != "AVI ")
        return p;
    // The size field leaves out the id and itself, 8 bytes together, so a stray byte behind the
    // film makes this false.
    p.riffOk = le32At(b, 4) + 8 == b.size();
    std::size_t moviType = 0;
    bool sawMovi = false;
    // Walks the chunks of [start, end); lists are entered.
    std::function<void(std::size_t, std::size_t, const std::string&)> walk =
        [&](std::size_t start, std::size_t end, const std::string& list) {
            std::size_t at = start;
            while (at + 8 <= end) {
                const std::string id = tag(b, at);
                const uint32_t size = le32At(b, at + 4);
                if (at + 8 + size > end)
                    return;
                if (id == "LIST") {
                    // A list begins with its four-byte type, so its children start at at + 12. The
                    // type is noted before the list is entered, which puts strl ahead of strh and
                    // strf in hdrlOrder.
                    const std::string type = tag(b, at + 8);
                    if (list == "hdrl")
                        p.hdrlOrder.push_back(type);
                    if (type == "movi") {
                        // Must be set before the list is walked, as its chunks measure their
                        // offsets from here.
                        moviType = at + 8;
                        sawMovi = true;
                    }
                    walk(at + 12, at + 8 + size, type);
                } else {
                    const std::vector<uint8_t> data(b.begin() + long(at + 8),
                                                    b.begin() + long(at + 8 + size));
                    if (list == "hdrl" || list == "strl")
                        p.hdrlOrder.push_back(id);
                    if (id == "avih")
                        p.avih = data;
                    else if (id == "strh")
                        p.strh = data;
                    else if (id == "strf")
                        p.strf = data;
                    else if (list == "movi")
                        p.movi.push_back({id, uint32_t(at - moviType), data});
                    else if (id == "idx1") {
                        p.indexAfterMovi = sawMovi;
                        // An index entry is 16 bytes: id, flags, offset, length. A remainder
                        // shorter than that is ignored.
                        for (std::size_t e = 0; e + 16 <= size; e += 16)
                            p.index.push_back({tag(data, e), le32At(data, e + 4),
                                               le32At(data, e + 8), le32At(data, e + 12)});
                    }
                }
                // Chunks start at even offsets: an odd size is followed by one pad byte that the
                // size does not count. 15 bytes of data move on by 8 + 15 + 1 = 24.
                at += 8 + size + (size & 1);
            }
        };
    walk(12, b.size(), "");
    return p;
}

// ffprobe's view of the film's one stream.
struct Probe {
    int status = -1;
    std::string codec, pixelFormat, frameRate, frames, width, height;
};

// Asks for bare key=value lines, which qvchild::field matches only at the start of a line, so
// coded_width does not pass for width. With -count_frames ffprobe reads the stream and counts, so
// nb_read_frames does not rest on the total in the film's header.
Probe probe(const std::string& path) {
    const qvchild::Output o =
        qvchild::run({"ffprobe", "-v", "error", "-show_streams", "-count_frames", "-of",
                      "default=noprint_wrappers=1", path});
    Probe p;
    p.status = o.status;
    p.codec = qvchild::field(o.out, "codec_name");
    p.pixelFormat = qvchild::field(o.out, "pix_fmt");
    p.frameRate = qvchild::field(o.out, "r_frame_rate");
    p.frames = qvchild::field(o.out, "nb_read_frames");
    p.width = qvchild::field(o.out, "width");
    p.height = qvchild::field(o.out, "height");
    return p;
}

// A program that cannot be run gives a status other than 0, so tests can skip the part that needs
// it.
bool hasTool(const char* name) {
    return qvchild::run({name, "-version"}).status == 0;
}

// Holds the folder and the film's path for one test; GoogleTest builds a new fixture for each. dir
// must stay declared before path, since members are initialised in that order and path is built
// from dir.
class AviWriter : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    std::string path = dir.file("film.avi");

    // Files in the folder other than the finished film: temporary files left behind.
    std::vector<std::string> strayFiles() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename() != "film.avi")
                found.push_back(e.path().filename().string());
        return found;
    }
};

// Compares the headers, the frames and the index with the format given to open(). The frames are
// filled with 1, 2 and 3, so a lost or swapped frame shows in the data.
TEST_F(AviWriter, LaysOutHeadersMoviAndIndex) {
    const qvavi::StreamFormat f = format(5, 3, 24, 15);
    qvavi::Writer w;
    ASSERT_TRUE(w.open(path, f));
    for (uint8_t n = 1; n <= 3; ++n)
        ASSERT_TRUE(w.writeFrame(frameBytes(f, n).data(), f.frameBytes));
    EXPECT_EQ(w.frameCount(), 3u);
    ASSERT_TRUE(w.finish());

    const ParsedAvi p = parseAvi(qvtest::readFile(path));
    ASSERT_TRUE(p.riffOk);
    EXPECT_EQ(p.hdrlOrder, (std::vector<std::string>{"avih", "strl", "strh", "strf"}));
    ASSERT_EQ(p.avih.size(), 56u);
    // 1,000,000 / 15 = 66,666.67, rounded to the nearest whole number.
    EXPECT_EQ(le32At(p.avih, 0), 66667u); // microseconds a frame
    EXPECT_EQ(le32At(p.avih, 12), 0x10u); // has an index
    EXPECT_EQ(le32At(p.avih, 16), 3u);    // total frames
    EXPECT_EQ(le32At(p.avih, 24), 1u);    // one stream
    EXPECT_EQ(le32At(p.avih, 32), 5u);
    EXPECT_EQ(le32At(p.avih, 36), 3u);
    ASSERT_EQ(p.strh.size(), 56u);
    EXPECT_EQ(tag(p.strh, 0), "vids");
    EXPECT_EQ(le32At(p.strh, 4), 0u);   // no handler
    EXPECT_EQ(le32At(p.strh, 20), 1u);  // scale
    EXPECT_EQ(le32At(p.strh, 24), 15u); // rate
    EXPECT_EQ(le32At(p.strh, 32), 3u);  // length
    // The suggested buffer size, here one whole frame.
    EXPECT_EQ(le32At(p.strh, 36), f.frameBytes);
    // The stream's rectangle as 16-bit left, top, right and bottom.
    EXPECT_EQ(le16At(p.strh, 48), 0u);
    EXPECT_EQ(le16At(p.strh, 50), 0u);
    EXPECT_EQ(le16At(p.strh, 52), 5u);
    EXPECT_EQ(le16At(p.strh, 54), 3u);
    EXPECT_EQ(p.strf, f.bitmapInfo);

    // A 5-pixel row of 24 bits is padded to 16 bytes: 48 bytes a frame.
    ASSERT_EQ(p.movi.size(), 3u);
    ASSERT_EQ(p.index.size(), 3u);
    EXPECT_TRUE(p.indexAfterMovi);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.movi[i].id, "00db");
        EXPECT_EQ(p.movi[i].data, frameBytes(f, uint8_t(i + 1)));
        EXPECT_EQ(p.index[i].id, "00db");
        EXPECT_EQ(p.index[i].flags, 0x10u) << "key frame";
        // Both count from the movi type field: 4 for the first frame, then 8 header bytes and 48
        // data bytes further each time, so 60 and 116.
        EXPECT_EQ(p.index[i].offset, p.movi[i].offset);
        EXPECT_EQ(p.index[i].length, 48u);
    }
    EXPECT_TRUE(strayFiles().empty());
}

// Each depth the frames may have, as the independent reader sees it.
struct DepthCase {
    int32_t width, height;
    uint16_t bits;
    const char* pixelFormat;
};

// Narrow widths make row padding matter: 3 pixels of 24 bits are 9 bytes padded to 12, and 5
// pixels of 1 bit are one byte padded to 4.
TEST_F(AviWriter, IndependentReaderCountsFramesOfEveryDepth) {
    if (!hasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    const DepthCase cases[] = {
        {320, 240, 24, "bgr24"}, {3, 5, 24, "bgr24"}, {1, 1, 24, "bgr24"}, {7, 4, 32, "bgra"},
        {5, 2, 16, "rgb555le"},  {9, 3, 8, "pal8"},   {5, 3, 4, "pal8"},   {5, 3, 1, "pal8"},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                     std::to_string(c.bits));
        const qvavi::StreamFormat f = format(c.width, c.height, c.bits, 25);
        {
            // The block ends the writer's life before the film is probed. Each pass replaces the
            // film of the pass before at the same path.
            qvavi::Writer w;
            ASSERT_TRUE(w.open(path, f));
            for (uint8_t n = 0; n < 4; ++n)
                ASSERT_TRUE(w.writeFrame(frameBytes(f, n).data(), f.frameBytes));
            ASSERT_TRUE(w.finish());
        }
        const Probe p = probe(path);
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.codec, "rawvideo");
        EXPECT_EQ(p.pixelFormat, c.pixelFormat);
        EXPECT_EQ(p.width, std::to_string(c.width));
        EXPECT_EQ(p.height, std::to_string(c.height));
        EXPECT_EQ(p.frameRate, "25/1");
        EXPECT_EQ(p.frames, "4");
    }
}

// An empty frame takes a place in time but carries no picture: its index entry has length 0 and no
// key frame flag, yet it counts in the total. The fills 7 and 9 tell the two real pictures apart.
TEST_F(AviWriter, EmptyFramesHoldThePictureBeforeThem) {
    const qvavi::StreamFormat f = format(4, 4, 24, 10);
    qvavi::Writer w;
    ASSERT_TRUE(w.open(path, f));
    ASSERT_TRUE(w.writeFrame(frameBytes(f, 7).data(), f.frameBytes));
    ASSERT_TRUE(w.writeEmptyFrame());
    ASSERT_TRUE(w.writeEmptyFrame());
    ASSERT_TRUE(w.writeFrame(frameBytes(f, 9).data(), f.frameBytes));
    ASSERT_TRUE(w.finish());

    const ParsedAvi p = parseAvi(qvtest::readFile(path));
    ASSERT_EQ(p.index.size(), 4u);
    EXPECT_EQ(le32At(p.avih, 16), 4u);
    EXPECT_EQ(p.index[1].length, 0u);
    EXPECT_EQ(p.index[1].flags, 0u);
    EXPECT_EQ(p.index[3].flags, 0x10u);
    // The checks on the film's own bytes above run in either case; only the decoding below depends
    // on the tools.
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // The reader keeps the second picture at its own time (0.3 s); sampled at the stream's
    // rate, holding each picture until the next, the empty frames repeat the first one.
    const qvchild::Output packets =
        qvchild::run({"ffprobe", "-v", "error", "-show_packets", "-of", "csv", path});
    // The fields after the type are stream 0, timestamp 3 and time 3 / 10 s, so the two empty
    // frames have kept their places.
    EXPECT_NE(packets.out.find("packet,video,0,3,0.300000"), std::string::npos) << packets.out;
    const qvchild::Output decoded =
        qvchild::run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", "fps=10:round=down",
                      "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    ASSERT_EQ(decoded.status, 0);
    // A decoded row is 4 * 3 = 12 bytes and a picture 48, so picture n starts at n * 48. The first
    // bytes must read 7, 7, 7, 9.
    ASSERT_EQ(decoded.out.size(), 4u * 48u);
    for (std::size_t frame = 0; frame < 4; ++frame)
        EXPECT_EQ(uint8_t(decoded.out[frame * 48]), frame < 3 ? 7 : 9) << frame;
}

// The film grows in a temporary file in the target's folder. Until finish() a reader of the path
// still finds the old contents; afterwards it finds the film, and the temporary file is gone.
TEST_F(AviWriter, TargetIsReplacedOnlyWhenTheFilmIsFinished) {
    qvtest::writeText(path, "older film");
    const qvavi::StreamFormat f = format(2, 2, 24, 5);
    qvavi::Writer w;
    ASSERT_TRUE(w.open(path, f));
    ASSERT_TRUE(w.writeFrame(frameBytes(f, 1).data(), f.frameBytes));
    EXPECT_EQ(qvtest::readText(path), "older film");
    ASSERT_EQ(strayFiles().size(), 1u);
    EXPECT_TRUE(fs::exists(w.temporaryPath()));
    ASSERT_TRUE(w.finish());
    EXPECT_TRUE(parseAvi(qvtest::readFile(path)).riffOk);
    EXPECT_TRUE(strayFiles().empty());
}

// Covers both ways to give up a film: destroying an open writer and calling discard(). After
// discard() the writer counts as closed, so finish() must fail and leave the target as it was.
TEST_F(AviWriter, AbandonedFilmLeavesNothing) {
    qvtest::writeText(path, "older film");
    const qvavi::StreamFormat f = format(2, 2, 24, 5);
    {
        // Without finish() or discard() the destructor alone has to remove the temporary file.
        qvavi::Writer w;
        ASSERT_TRUE(w.open(path, f));
        ASSERT_TRUE(w.writeFrame(frameBytes(f, 1).data(), f.frameBytes));
    }
    EXPECT_EQ(qvtest::readText(path), "older film");
    EXPECT_TRUE(strayFiles().empty());

    qvavi::Writer w;
    ASSERT_TRUE(w.open(path, f));
    w.discard();
    EXPECT_FALSE(w.isOpen());
    EXPECT_FALSE(w.finish());
    EXPECT_EQ(qvtest::readText(path), "older film");
    EXPECT_TRUE(strayFiles().empty());
}

// A frame costs 768 bytes of data, 8 of chunk header and 16 of index entry, 792 in all, so at most
// five can fit in 4096. The index follows the frames but counts against the bound, so room for it
// has to be kept while frames arrive.
TEST_F(AviWriter, StopsAtTheSizeBoundAndKeepsTheFramesBefore) {
    const qvavi::StreamFormat f = format(16, 16, 24, 15); // 768 bytes a frame
    const uint64_t bound = 4096;
    qvavi::Writer w;
    ASSERT_TRUE(w.open(path, f, bound));
    uint32_t written = 0;
    while (w.roomFor(0) && w.writeFrame(frameBytes(f, 1).data(), f.frameBytes))
        ++written;
    ASSERT_GT(written, 0u);
    // The refusal lasts but does not spoil the film: finish() still succeeds, and the index and
    // the stream length both equal the number of frames accepted.
    EXPECT_FALSE(w.writeFrame(frameBytes(f, 1).data(), f.frameBytes));
    EXPECT_FALSE(w.roomFor(1000));
    ASSERT_TRUE(w.finish());
    const std::vector<uint8_t> bytes = qvtest::readFile(path);
    EXPECT_LE(bytes.size(), bound);
    const ParsedAvi p = parseAvi(bytes);
    EXPECT_TRUE(p.riffOk);
    EXPECT_EQ(p.index.size(), written);
    EXPECT_EQ(le32At(p.strh, 32), written);
    if (hasTool("ffprobe")) {
        EXPECT_EQ(probe(path).frames, std::to_string(written));
    }
}

TEST_F(AviWriter, RefusesUnusableFormatsFramesAndFolders) {
    const qvavi::StreamFormat good = format(4, 4, 24, 15);
    struct Bad {
        const char* what;
        qvavi::StreamFormat f;
    };
    // Each entry is the good format with a single field spoiled, so that a wrongly accepted one
    // points at that field.
    std::vector<Bad> bad;
    bad.push_back({"width 0", good});
    bad.back().f.width = 0;
    bad.push_back({"height 0", good});
    bad.back().f.height = 0;
    bad.push_back({"rate 0", good});
    bad.back().f.rate = 0;
    bad.push_back({"format shorter than a header", good});
    bad.back().f.bitmapInfo.resize(20);
    bad.push_back({"frames of no bytes", good});
    bad.back().f.frameBytes = 0;
    for (const Bad& b : bad) {
        qvavi::Writer w;
        EXPECT_FALSE(w.open(path, b.f)) << b.what;
    }
    // A refused open() must not leave a temporary file.
    EXPECT_TRUE(strayFiles().empty());

    qvavi::Writer missing;
    // The folder is not created on demand, and an empty path is refused as well.
    EXPECT_FALSE(missing.open(dir.file("no/such/folder/film.avi"), good));
    qvavi::Writer noName;
    EXPECT_FALSE(noName.open("", good));

    qvavi::Writer w;
    ASSERT_TRUE(w.open(path, good));
    // The refusal must leave the first film untouched: the writes and finish() below still belong
    // to it.
    EXPECT_FALSE(w.open(path, good)) << "one film at a time";
    const std::vector<uint8_t> frame = frameBytes(good, 1);
    // 47 of the 48 bytes, then a null pointer. Neither attempt may leave an index entry, so the
    // film ends with exactly one.
    EXPECT_FALSE(w.writeFrame(frame.data(), frame.size() - 1));
    EXPECT_FALSE(w.writeFrame(nullptr, frame.size()));
    EXPECT_TRUE(w.writeFrame(frame.data(), frame.size()));
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(parseAvi(qvtest::readFile(path)).index.size(), 1u);
}

// Calling finish() right after open() must still give complete headers. parseAvi leaves the index
// empty both for an idx1 chunk without entries and for a film without idx1, so either passes.
TEST_F(AviWriter, FilmWithoutFramesIsStillReadable) {
    const qvavi::StreamFormat f = format(8, 6, 24, 30);
    qvavi::Writer w;
    ASSERT_TRUE(w.open(path, f));
    ASSERT_TRUE(w.finish());
    const ParsedAvi p = parseAvi(qvtest::readFile(path));
    EXPECT_TRUE(p.riffOk);
    EXPECT_TRUE(p.index.empty());
    EXPECT_EQ(le32At(p.avih, 16), 0u);
    if (hasTool("ffprobe")) {
        const Probe pr = probe(path);
        EXPECT_EQ(pr.status, 0);
        EXPECT_EQ(pr.width, "8");
        // ffprobe may print N/A instead of 0 when it has read no frame.
        EXPECT_TRUE(pr.frames == "0" || pr.frames == "N/A") << pr.frames;
    }
}

// Motion JPEG: every depth the recorder takes, compressed frame by frame, read back by the
// independent reader as an MJPG stream of the same size, rate and frame count, and decoded to
// the colours that went in (within JPEG's loss), the top of the picture where it was.
TEST_F(AviWriter, MotionJpegFramesOfEveryDepthDecodeToTheirColours) {
    if (!hasTool("ffprobe") || !hasTool("ffmpeg"))
        GTEST_SKIP() << "ffprobe or ffmpeg is not installed";
    struct JpegCase {
        uint16_t bits;
        uint8_t topByte, bottomByte; // what every byte of a row holds
        uint8_t topGrey, bottomGrey; // the grey the reader must decode
    };
    // Bitmaps 16 x 16 whose top half and bottom half differ, so that a picture upside down shows;
    // palette frames index the grey table of the format, 16-bit ones hold 0x7FFF/0x0000.
    const JpegCase cases[] = {
        {24, 200, 40, 200, 40},  {32, 200, 40, 200, 40},  {8, 255, 0, 255, 0},
        {4, 0xFF, 0x00, 255, 0}, {1, 0xFF, 0x00, 255, 0}, {16, 0xFF, 0x00, 255, 0},
    };
    for (const JpegCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        // frameBytes stays the length of the raw bitmap, since writeFrame takes raw rows here too
        // and the compression happens behind it.
        qvavi::StreamFormat f = format(16, 16, c.bits, 12);
        f.compression = qvavi::Compression::MotionJpeg;
        f.quality = 90;
        // A 1-bit row is 4 bytes, of which 2 hold the 16 pixels; the padding gets the same fill as
        // the pixels.
        const std::size_t rowBytes = f.frameBytes / 16;
        std::vector<uint8_t> frame(f.frameBytes);
        for (std::size_t row = 0; row < 16; ++row) // stored bottom row first
            std::memset(frame.data() + row * rowBytes, row < 8 ? c.bottomByte : c.topByte,
                        rowBytes);
        // Pixels are little-endian, so the odd bytes are the high ones: 0xFF 0xFF becomes 0xFF
        // 0x7F, the value 0x7FFF, white in 5-5-5.
        if (c.bits == 16) // the high bit of each pixel is unused
            for (std::size_t i = 1; i < frame.size(); i += 2)
                frame[i] &= 0x7F;
        {
            qvavi::Writer w;
            ASSERT_TRUE(w.open(path, f));
            for (int n = 0; n < 3; ++n)
                ASSERT_TRUE(w.writeFrame(frame.data(), frame.size()));
            ASSERT_TRUE(w.writeEmptyFrame());
            ASSERT_TRUE(w.finish());
        }
        const ParsedAvi p = parseAvi(qvtest::readFile(path));
        ASSERT_EQ(p.index.size(), 4u);
        // Compressed frames carry the id 00dc, uncompressed ones 00db.
        EXPECT_EQ(p.index[0].id, "00dc");
        // A loose bound, because a JPEG picture brings its own headers and tables: a 1-bit frame
        // of 64 raw bytes can grow, and 64 * 3 + 4096 = 4288 is allowed.
        EXPECT_LT(p.index[0].length, f.frameBytes * 3 + 4096);
        // The code stands in two places: the handler of the stream header and the compression
        // field of the bitmap header, which format() left at 0.
        EXPECT_EQ(tag(p.strh, 4), "MJPG");
        EXPECT_EQ(tag(p.strf, 16), "MJPG");
        const Probe pr = probe(path);
        EXPECT_EQ(pr.status, 0);
        EXPECT_EQ(pr.codec, "mjpeg");
        EXPECT_EQ(pr.width, "16");
        EXPECT_EQ(pr.height, "16");
        EXPECT_EQ(pr.frameRate, "12/1");
        // One picture is enough, as the three written hold the same bytes.
        const qvchild::Output decoded =
            qvchild::run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "rgb24", "-"});
        ASSERT_EQ(decoded.status, 0);
        ASSERT_EQ(decoded.out.size(), 16u * 16u * 3u);
        // Row 2 of the decoded picture lies in its top half, row 13 in its bottom half.
        for (int channel = 0; channel < 3; ++channel) {
            // Byte (2 * 16 + 8) * 3 = 120 starts a pixel in the middle of row 2, byte 648 one in
            // row 13, both away from the edge between the halves. Each channel must come near the
            // same grey, so a colour cast fails as well as a flipped picture.
            EXPECT_NEAR(uint8_t(decoded.out[(2 * 16 + 8) * 3 + channel]), c.topGrey, 12);
            EXPECT_NEAR(uint8_t(decoded.out[(13 * 16 + 8) * 3 + channel]), c.bottomGrey, 12);
        }
    }
}

// 0 and 101 are the nearest values outside the range. The rest of the format is usable, so the
// quality alone decides, and open() must refuse it before any frame is written.
TEST_F(AviWriter, MotionJpegRefusesAQualityOutsideOneToHundred) {
    for (int32_t quality : {0, 101, -5}) {
        qvavi::StreamFormat f = format(4, 4, 24, 15);
        f.compression = qvavi::Compression::MotionJpeg;
        f.quality = quality;
        qvavi::Writer w;
        EXPECT_FALSE(w.open(path, f)) << quality;
    }
    EXPECT_TRUE(strayFiles().empty());
}

} // namespace
