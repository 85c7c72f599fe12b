/*
 * Extracts one member of an LHA archive into a folder through liblhasa, and tells whether a file
 * is such an archive. The requested name is checked first, then the headers are walked in order
 * until a regular file of that name turns up. Its data goes in blocks to a temporary file in the
 * target folder while the bytes are counted and their CRC computed. Only when both agree with the
 * header is the temporary file renamed to the requested name, so a partial or damaged file never
 * appears under it. The reader moves forwards only, and a read takes data of the header fetched
 * last.
 */
#include "lha.h"

#include "paths/paths.h"
#include "text/cp932.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <lhasa.h>
}

namespace qvlha {

namespace {

// The 16-bit CRC of LHA members (polynomial 0x8005, reflected, initial value 0).
struct Crc16 {
    uint16_t table[256];
    Crc16() {
        // Each entry is the CRC of the single byte i, and 0xA001 is 0x8005 with its bits reversed.
        // For i = 1 the first step gives 0xA001 and the remaining seven lead to 0xC0C1.
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
            table[i] = c;
        }
    }
    // Takes the CRC so far and returns the new one, so data can be fed in blocks, starting from 0.
    uint16_t update(uint16_t crc, const uint8_t* data, std::size_t n) const {
        for (std::size_t i = 0; i < n; ++i)
            crc = uint16_t((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
        return crc;
    }
};

const Crc16& crc16() {
    static const Crc16 instance;
    return instance;
}

// One open archive: the file, liblhasa's stream over it and its reader, released together.
class ArchiveReader {
public:
    // Each step needs the one before it, so after a failure the later pointers stay null; opened
    // and ready tell the caller how far it came.
    explicit ArchiveReader(std::string_view path) {
        file_ = qvpath::openFile(path, "rb");
        if (!file_)
            return;
        stream_ = lha_input_stream_from_FILE(file_);
        if (stream_)
            reader_ = lha_reader_new(stream_);
        if (reader_)
            lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
    }
    // Released in reverse order, because the reader uses the stream and the stream uses the file.
    ~ArchiveReader() {
        if (reader_)
            lha_reader_free(reader_);
        if (stream_)
            lha_input_stream_free(stream_);
        if (file_)
            std::fclose(file_);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool opened() const { return file_ != nullptr; }
    bool ready() const { return reader_ != nullptr; }
    LHAFileHeader* next() { return reader_ ? lha_reader_next_file(reader_) : nullptr; }
    // Unlike next, this does not check for a null reader, so call it only when ready is true and
    // next has given a header.
    std::size_t read(void* buffer, std::size_t size) {
        return lha_reader_read(reader_, buffer, size);
    }

private:
    FILE* file_ = nullptr;
    LHAInputStream* stream_ = nullptr;
    LHAReader* reader_ = nullptr;
};

bool sameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && qvtext::toLowerAscii(a) == qvtext::toLowerAscii(b);
}

// Leaves out links and directories, so that one sharing the requested name is passed over.
bool isRegularFileMember(const LHAFileHeader* header) {
    return header->filename != nullptr && header->symlink_target == nullptr &&
           std::strncmp(header->compress_method, LHA_COMPRESS_TYPE_DIR, 5) != 0;
}

// A write may take fewer bytes than asked, so it repeats with the rest; an interrupted call is
// tried again. On false, part of the data may already be in the file.
bool writeAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

bool isPlainBaseName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    // The bytes are read as unsigned: as signed chars, those from 0x80 up would be negative and be
    // refused as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return false;
    return qvtext::findAny(name, "/\\:") == std::string_view::npos;
}

bool isArchive(std::string_view path) {
    ArchiveReader archive(path);
    return archive.ready() && archive.next() != nullptr;
}

ExtractResult extractMember(std::string_view archivePath, std::string_view memberName,
                            std::string_view folder, uint64_t maxLength) {
    if (!isPlainBaseName(memberName))
        return ExtractResult::BadName;
    ArchiveReader archive(archivePath);
    if (!archive.opened())
        return ExtractResult::CannotOpen;
    if (!archive.ready())
        return ExtractResult::NotArchive;

    LHAFileHeader* header = archive.next();
    // No header at the start means this is no archive; running out of headers later means that the
    // member is missing.
    if (!header)
        return ExtractResult::NotArchive;
    for (; header; header = archive.next()) {
        if (!isRegularFileMember(header))
            continue;
        // The member's own name may carry a folder in some archivers; only its last part counts.
        const std::string stored = qvpath::baseName(header->filename);
        if (sameNameIgnoringAsciiCase(stored, memberName))
            break;
    }
    if (!header)
        return ExtractResult::MemberMissing;
    if (uint64_t(header->length) > maxLength)
        return ExtractResult::TooLarge;

    const std::string folderFs = qvpath::toFileSystem(folder);
    // In the same folder as the target, so that the rename stays within one file system.
    std::string temporary = folderFs + "/.~lha-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return ExtractResult::WriteFailed;
    ::fchmod(fd, 0600);

    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t total = 0;
    uint16_t crc = 0;
    bool written = true;
    for (;;) {
        const std::size_t n = archive.read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        total += n;
        // Checked before the block is written, so the file never grows past the header's length,
        // which is within maxLength.
        if (total > uint64_t(header->length)) {
            written = false;
            break;
        }
        crc = crc16().update(crc, buffer.data(), n);
        if (!writeAll(fd, buffer.data(), n)) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return ExtractResult::WriteFailed;
        }
    }
    // Some write errors are reported only at the close, so its result counts as well.
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        return ExtractResult::WriteFailed;
    }
    // The read loop ends on 0 bytes, whatever the cause; a total below the header's length reveals
    // data that stopped early.
    if (!written || total != uint64_t(header->length) || crc != header->crc) {
        ::unlink(temporary.c_str());
        return ExtractResult::Damaged;
    }
    // The file gets the requested spelling: asking for data.bin when the archive holds DATA.BIN
    // writes data.bin. The rename replaces an existing file of that name.
    const std::string target = folderFs + "/" + qvpath::toFileSystem(memberName);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ExtractResult::WriteFailed;
    }
    return ExtractResult::Ok;
}

const char* describe(ExtractResult result) {
    switch (result) {
    case ExtractResult::Ok:
        return "extracted";
    case ExtractResult::CannotOpen:
        return "the archive cannot be opened";
    case ExtractResult::NotArchive:
        return "not an LHA archive";
    case ExtractResult::BadName:
        return "not a plain file name";
    case ExtractResult::MemberMissing:
        return "the archive does not hold that file";
    case ExtractResult::Damaged:
        return "the archived file is damaged";
    case ExtractResult::TooLarge:
        return "the archived file is too large";
    case ExtractResult::WriteFailed:
        return "the file cannot be written";
    }
    // Reached only by a value that is none of the cases above.
    return "unknown";
}

} // namespace qvlha
