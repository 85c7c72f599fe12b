// The one parser of Windows bitmap (BMP) headers and rows that the engine's readers and the
// renderers share. It holds no state and opens no file: a reader hands it the first bytes of a
// file and the file's length, and gets back where everything lies, every count and offset
// checked against that length first, or the fault that stops it. What a reader accepts (depths,
// compression, top-down rows, the largest sides, how the colour table is counted) is the
// reader's choice, given as Rules; what a fault means to its caller (an error code, a status) is
// the caller's too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvbmp {

inline constexpr int64_t kFileHeaderBytes = 14;
inline constexpr int64_t kInfoHeaderBytes = 40; // the Windows information header
inline constexpr int64_t kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;

// The 14-byte file header, as stored.
struct FileHeader {
    uint8_t type[2] = {0, 0}; // "BM"
    uint32_t fileSize = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t pixelOffset = 0;
};

// The 40-byte information header, as stored (longer headers begin with the same fields).
struct InfoHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0; // negative for a file that stores its rows top row first
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

// Both headers from the first kHeaderBytes bytes of a file, little-endian, nothing checked.
void decodeHeaders(const uint8_t* bytes, FileHeader& file, InfoHeader& info);

// Why a file is refused, in the order the parser checks.
enum class Fault {
    None,
    NotBmp,      // the first bytes are not "BM"
    ShortHeader, // fewer bytes than the two headers
    CoreHeader,  // an information header under 40 bytes (the OS/2 layout)
    InfoPastEnd, // the information header runs past the end of the file
    Compressed,  // a compression the rules refuse
    Depth,       // bits per pixel the rules refuse
    Size,        // a side not positive, above the rules' largest, or top-down where refused
    TooLarge,    // more pixels than the rules take
    PixelOffset, // the pixel offset lies inside the headers or past the end of the file
    Palette,     // the colour table runs past the end of the file
    Rows,        // the rows run past the end of the file (the last may lack its padding)
};

// How many colour entries a palette depth (1 to 8 bits) keeps; deeper images keep none.
enum class PaletteRule {
    Declared,        // the colours-used count, or 2 to the depth when it is 0; at most 2^depth
    Room,            // 2 to the depth, at most what fits between the headers and the rows
    DeclaredAndRoom, // the colours-used count bounded both ways
};

// Where the rows begin.
enum class RowStart {
    PixelOffset, // at the file header's pixel offset
    // Right behind the colour table, the offset field ignored: the table holds the colours-used
    // count of entries (2^depth when 0 for palette depths), none for 24 and 32 bits.
    BehindTable,
};

constexpr uint64_t depthBit(int bits) {
    return bits >= 0 && bits < 64 ? uint64_t(1) << bits : 0;
}
// The depths decodeRow decodes.
inline constexpr uint64_t kDecodableDepths =
    depthBit(1) | depthBit(4) | depthBit(8) | depthBit(16) | depthBit(24) | depthBit(32);
// Every bit count, as a header-only reader reports it.
inline constexpr uint64_t kAnyDepth = ~uint64_t(0);

constexpr bool acceptsDepth(uint64_t depths, uint32_t bits) {
    return depths == kAnyDepth || (bits < 64 && (depths >> bits) & 1u);
}

struct Rules {
    uint64_t depths = kDecodableDepths; // bit n set: n bits a pixel accepted
    bool compressed = false;            // accept a compression field other than 0
    bool topDown = true;                // accept a negative height
    int32_t maxSide = 0;                // the largest width and height; 0 for no limit
    int64_t maxPixels = 0;              // the most width x height; 0 for no limit
    PaletteRule palette = PaletteRule::DeclaredAndRoom;
    RowStart rowStart = RowStart::PixelOffset;
    bool checkRows = true; // check that every row lies in the file
};

// Where a checked file keeps its parts; offsets count from the file's first byte.
struct Layout {
    FileHeader file;
    InfoHeader info;
    int32_t width = 0;
    int32_t height = 0; // always positive
    bool topDown = false;
    int32_t bitCount = 0;
    int64_t tableOffset = 0;     // where the colour table begins: behind the information header
    uint32_t paletteEntries = 0; // the entries kept, by the rules' palette rule
    int64_t pixelOffset = 0;     // where the rows begin
    int64_t rowBytes = 0;        // one file row, padded to 4 bytes
    int64_t rowDataBytes = 0;    // the pixels of one file row, without the padding
};

// Checks the headers in the first headBytes bytes of a file of fileSize bytes (headBytes may be
// fewer than kHeaderBytes when the file is shorter) against the rules. On Fault::None the layout
// is complete; on another fault it is not to be used.
Fault parse(const uint8_t* head, std::size_t headBytes, int64_t fileSize, const Rules& rules,
            Layout& layout);

// Whether every row of the layout lies in a file of fileSize bytes; the last row may lack its
// padding. Computed without overflow whatever the sides.
bool rowsFit(const Layout& layout, int64_t fileSize);

// The file offset of the picture's row rowFromTop (0 is the top row), top-down or bottom-up.
int64_t rowOffset(const Layout& layout, int32_t rowFromTop);

// The pixels of one file row of 1, 4 or 8 bits as one index byte each (high bits first).
void widenIndexes(const uint8_t* row, int32_t width, int32_t bits, uint8_t* out);

// One file row of a decodable depth as red, green, blue (channels 3) or red, green, blue, 255
// (channels 4). table holds entries colours of blue, green, red, reserved; an index without an
// entry reads black. 16-bit pixels are 5-5-5, widened to 8 bits a channel.
void decodeRow(const uint8_t* row, int32_t width, int32_t bits, const uint8_t* table,
               uint32_t entries, int channels, uint8_t* out);

} // namespace qvbmp
