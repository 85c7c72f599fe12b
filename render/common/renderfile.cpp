/*
 * Holds the groundwork for reading render files: tag names, a read-only file mapping, a bounded
 * cursor over binary data, and the header with the archives behind it. readBinaryHeader comes
 * first, and its archive count goes to readArchives on the same reader. A failure in BinaryReader
 * sticks: the position stays put and later reads are refused, so a caller may test once after
 * several reads.
 */
#include "renderfile.h"

#include "unpackfolder.h"

#include "lha/lha.h"
#include "paths/paths.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <sys/mman.h>
#include <sys/stat.h>

namespace qvrender {

// ---- Tags -----------------------------------------------------------------------------------

namespace {

// In the order of RenderTag.
constexpr std::string_view kTextTags[] = {
    "#VIEW",  "#BACKCOLOR", "#BACKIMAGE",   "#FOG",        "#IMAGE",    "#TEXSHADE", "#MATERIAL",
    "#LIGHT", "#POLYGON",   "#POLYGON-END", "#ANTI-LEVEL", "#RAY-CAST", "#VOXEL",    "#GAIN",
};
// Catches a tag added on one side only, as Unknown must equal the number of texts. It does not
// catch a wrong order, which would swap tags silently.
static_assert(std::size(kTextTags) == std::size_t(RenderTag::Unknown));

} // namespace

std::string_view textTag(RenderTag tag) {
    return tag < RenderTag::Unknown ? kTextTags[std::size_t(tag)] : std::string_view("#");
}

// The name comes without '#' and must match whole, unlike in textTagOf.
RenderTag binaryTagOf(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kTextTags); ++i)
        if (kTextTags[i].substr(1) == name)
            return RenderTag(i);
    return RenderTag::Unknown;
}

RenderTag textTagOf(std::string_view word) {
    if (word.empty() || word[0] != '#')
        return RenderTag::Unknown;
    RenderTag found = RenderTag::Unknown;
    std::size_t longest = 0;
    // The longest match wins because one tag can begin another: "#POLYGON-END" also starts with
    // "#POLYGON". Text behind the tag is ignored, so "#FOGGY" gives the tag of "#FOG".
    for (std::size_t i = 0; i < std::size(kTextTags); ++i)
        if (kTextTags[i].size() > longest && word.substr(0, kTextTags[i].size()) == kTextTags[i]) {
            found = RenderTag(i);
            longest = kTextTags[i].size();
        }
    return found;
}

// ---- Mapped file ----------------------------------------------------------------------------

MappedFile::~MappedFile() {
    close();
}

void MappedFile::close() {
    if (mapped_)
        ::munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

bool MappedFile::open(std::string_view cp932Path) {
    // The old mapping goes even if the new file then fails to open, so views into it end here.
    close();
    FILE* file = qvpath::openFile(cp932Path, "rb");
    if (!file)
        return false;
    struct stat st;
    bool ok = ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    // mmap refuses a length of 0, so an empty regular file is not mapped: open succeeds with null
    // data and size 0.
    if (ok && st.st_size > 0) {
        void* p =
            ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, ::fileno(file), 0);
        ok = p != MAP_FAILED;
        if (ok) {
            data_ = static_cast<const char*>(p);
            size_ = std::size_t(st.st_size);
            mapped_ = true;
        }
    }
    // The mapping outlives the descriptor, so the file can be closed at once.
    std::fclose(file);
    return ok;
}

// ---- Binary reader --------------------------------------------------------------------------

bool BinaryReader::seek(std::size_t offset) {
    if (failed_ || offset > data_.size()) {
        failed_ = true;
        return false;
    }
    pos_ = offset;
    return true;
}

bool BinaryReader::read(void* out, std::size_t n) {
    // Comparing n with the bytes left, instead of adding it to pos_, cannot overflow. It relies on
    // pos_ never passing the end, which seek and the reads keep.
    if (failed_ || n > data_.size() - pos_) {
        failed_ = true;
        return false;
    }
    if (n > 0)
        std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool BinaryReader::skip(uint64_t n) {
    if (failed_ || n > data_.size() - pos_) {
        failed_ = true;
        return false;
    }
    pos_ += std::size_t(n);
    return true;
}

bool BinaryReader::bytes(std::size_t n, std::string_view& out) {
    if (failed_ || n > data_.size() - pos_) {
        failed_ = true;
        return false;
    }
    // No bytes are copied: the view points into the reader's data and is valid only as long as
    // that is.
    out = data_.substr(pos_, n);
    pos_ += n;
    return true;
}

bool BinaryReader::readFloats(float* v, int n) {
    // The room for all n floats is tested up front, so a short file leaves v untouched.
    if (failed_ || n < 0 || data_.size() - pos_ < std::size_t(n) * 4) {
        failed_ = true;
        return false;
    }
    for (int i = 0; i < n; ++i)
        readFloat(v[i]);
    return true;
}

bool BinaryReader::readCounted(std::string& out, std::size_t maxLength) {
    out.clear();
    int32_t length = 0;
    if (!readInt(length))
        return false;
    // The sign is tested first, since a negative length would turn into a huge one in the unsigned
    // comparisons.
    if (length < 0 || std::size_t(length) > maxLength || uint64_t(length) > remaining()) {
        failed_ = true;
        return false;
    }
    out.assign(data_.data() + pos_, std::size_t(length));
    pos_ += std::size_t(length);
    return true;
}

// ---- Header and archives --------------------------------------------------------------------

bool readBinaryHeader(BinaryReader& in, BinaryHeader& h) {
    // An archive record holds at least two 4-byte numbers, the name length and the size, so 100
    // archives need 800 bytes. This refuses absurd counts before any loop runs. On failure h may
    // be partly filled.
    char magic[4];
    if (!in.read(magic, 4) || std::memcmp(magic, "#RAY", 4) != 0 || !in.readInt(h.format) ||
        !in.readInt(h.views) || !in.readInt(h.archives) || h.views < 0 || h.archives < 0 ||
        uint64_t(h.archives) * 8 > in.remaining()) {
        in.fail();
        return false;
    }
    return true;
}

bool readArchives(BinaryReader& in, int32_t count, bool unpack) {
    // The folder is emptied even when count is 0, so pictures of an earlier file do not remain.
    // With unpack false the records are still checked and stepped over, leaving the reader behind
    // them.
    if (unpack && clearUnpackFolder().empty()) {
        in.fail();
        return false;
    }
    std::string name;
    for (int32_t i = 0; i < count; ++i) {
        int32_t size = 0;
        std::string_view archive;
        // The archive's member is the picture's name with ".lzh": a name without '.' has none.
        if (!in.readCounted(name, kMaxBinaryName) || name.find('.') == std::string::npos ||
            !qvlha::isPlainBaseName(name) || !in.readInt(size) || size < 0 ||
            !in.bytes(std::size_t(size), archive) ||
            (unpack && unpackArchivedFile(name, archive.data(), archive.size()).empty())) {
            // The conditions run in order: the name must pass as a plain base name before anything
            // is unpacked under it. One bad record fails the whole reader.
            in.fail();
            return false;
        }
    }
    return true;
}

} // namespace qvrender
