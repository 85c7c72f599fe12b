// The render file as both renderers read it: the one list of its section tags (text heads
// "#VIEW" ..., binary records '#' and a counted "VIEW" ...), and the binary form's frame: the
// bytes of the file, its header, its archived pictures and its records, each read checked
// against what the file still holds. What a section's values mean is each renderer's own; a
// renderer reads them from the reader it is handed and builds its own structures from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qvrender {

// ---- Tags -----------------------------------------------------------------------------------

// The sections in the order the engine writes them, then the ray tracer's settings of the text
// form; Unknown for a tag that is none of them.
enum class RenderTag : uint8_t {
    View,
    BackColour,
    BackImage,
    Fog,
    Image,
    TexShade,
    Material,
    Light,
    Polygon,
    PolygonEnd,
    AntiLevel,
    RayCast,
    Voxel,
    Gain,
    Unknown,
};

// The head of a section in the text form: '#' and the tag ("#VIEW").
std::string_view textTag(RenderTag tag);
// The tag of a binary record, which counts it without its '#' ("VIEW").
inline std::string_view binaryTag(RenderTag tag) {
    return textTag(tag).substr(1);
}
// The tag a binary record's counted name is exactly.
RenderTag binaryTagOf(std::string_view name);
// The tag a text word begins with, the longest that fits ("#POLYGON-END" before "#POLYGON").
RenderTag textTagOf(std::string_view word);

// ---- The binary form ------------------------------------------------------------------------

// A binary file's bytes, mapped read-only; empty (and open() false) for a file that cannot be
// opened or is not a regular file.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool open(std::string_view cp932Path);
    std::string_view bytes() const { return {data_, size_}; }

private:
    void close();
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

// Little-endian values of the binary form. Every read is checked against the bytes left: one
// that does not fit fails the reader, and a failed reader reads nothing more, so that no value
// behind a damaged one is taken.
class BinaryReader {
public:
    BinaryReader() = default;
    explicit BinaryReader(std::string_view data) : data_(data) {}

    bool good() const { return !failed_; }
    void fail() { failed_ = true; }
    bool atEnd() const { return pos_ >= data_.size(); }
    uint64_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    std::size_t size() const { return data_.size(); }
    std::size_t position() const { return pos_; }
    // Moves to an offset of the file (within it), which a later call reads from.
    bool seek(std::size_t offset);

    bool read(void* out, std::size_t n);
    bool skip(uint64_t n);
    // n bytes as they stand in the file.
    bool bytes(std::size_t n, std::string_view& out);
    // The values of a large file's meshes: inline, so that they are read without a call each.
    bool readByte(uint8_t& b) {
        if (failed_ || pos_ >= data_.size())
            return failWith(false);
        b = static_cast<uint8_t>(data_[pos_++]);
        return true;
    }
    bool readInt(int32_t& v) {
        if (failed_ || data_.size() - pos_ < 4)
            return failWith(false);
        const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
        v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                    uint32_t(p[3]) << 24);
        pos_ += 4;
        return true;
    }
    bool readFloat(float& v) {
        int32_t bits;
        if (!readInt(bits))
            return false;
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }
    bool readFloats(float* v, int n);
    // An int32 length and that many bytes; fails for a negative length or one above maxLength.
    bool readCounted(std::string& out, std::size_t maxLength);

private:
    bool failWith(bool result) {
        failed_ = true;
        return result;
    }
    std::string_view data_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// The longest name of a section, an archived picture, a view or a kind that the binary form
// holds; tags of records are at most 251 bytes.
inline constexpr std::size_t kMaxBinaryName = 255;
inline constexpr std::size_t kMaxBinaryTag = 251;
// The fewest bytes a view record takes ('#', "VIEW" counted, an empty name, 12 floats, 2 int32):
// a file of n bytes holds at most n / 66 views.
inline constexpr uint64_t kMinBinaryViewBytes = 66;

struct BinaryHeader {
    int32_t format = 0, views = 0, archives = 0;
};

// "#RAY", the format, the number of views and of archived pictures. False (the reader failed)
// for a file that does not begin so, a negative count, or more archives than the rest of the
// file can hold (each takes at least 8 bytes). The view count is the renderer's to bound: the
// z-buffer draws a file that announces more views than it holds.
bool readBinaryHeader(BinaryReader& in, BinaryHeader& header);

// The archived pictures after the header: per picture a counted plain base name with an
// extension (its archive's member), an int32 size and that many bytes of an LHA archive. With
// `unpack` the process's unpack folder is emptied and each picture unpacked into it; without,
// the archives are passed over. False (the reader failed) for a name that is not such a base
// name, a size the file cannot hold, an archive that does not hold that picture intact, or an
// unpack folder that cannot be had.
bool readArchives(BinaryReader& in, int32_t count, bool unpack);

// How the records ended: at the end of the file or a byte other than '#' (End), at a tag that
// cannot be read (Damaged, the reader failed), or when the visitor said so (Stopped).
enum class RecordsEnd { End, Damaged, Stopped };

// The records after the archives, each '#', a counted tag and its values: visit(tag, in)
// reads one record's values from `in` and returns whether reading goes on.
template <class Visit> RecordsEnd readBinaryRecords(BinaryReader& in, Visit&& visit) {
    std::string name;
    for (;;) {
        uint8_t mark = 0;
        if (!in.readByte(mark) || mark != '#')
            return RecordsEnd::End;
        if (!in.readCounted(name, kMaxBinaryTag))
            return RecordsEnd::Damaged;
        if (!visit(binaryTagOf(name), in))
            return RecordsEnd::Stopped;
    }
}

} // namespace qvrender
