// LHA archives in place of the outside archiver library: the operations the suite needs, as plain
// calls with no command strings and no shell. Reading goes through liblhasa. Paths are CP932.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvlha {

enum class ExtractResult {
    Ok,
    CannotOpen,    // the archive cannot be opened
    NotArchive,    // no LHA header in it
    BadName,       // the expected name is not a plain base name
    MemberMissing, // no regular file of that base name in the archive
    Damaged,       // the member does not decode to its stored length and CRC
    TooLarge,      // the member is longer than the caller allows
    WriteFailed,   // the target folder does not take the file
};

// True when the file holds an LHA archive with at least one member header liblhasa can read.
bool isArchive(std::string_view path);

// True for a name that can only mean a file in the folder it is joined to: not empty, not "."
// or "..", no '/' or '\' (CP932-aware), no ':' (drive letters, streams), no control bytes, at
// most 255 bytes.
bool isPlainBaseName(std::string_view name);

// Extracts the one member whose base name equals `memberName` (ASCII letters compared without
// regard to case, as the archivers of the system stored them) into `folder`, under the name
// `memberName` itself; the member's stored folder is never used. The data is written to a
// temporary file in the folder and renamed when it is complete and its CRC matches, so that a
// damaged archive leaves no partial file. Directory and link members are never extracted.
ExtractResult extractMember(std::string_view archivePath, std::string_view memberName,
                            std::string_view folder, uint64_t maxLength = uint64_t(1) << 31);

const char* describe(ExtractResult result);

enum class PackResult {
    Ok,
    CannotOpen,  // the file cannot be opened or read
    BadName,     // its base name cannot be stored (not a plain name, or over 200 bytes)
    TooLarge,    // longer than kMaxPackedLength
    WriteFailed, // the archive cannot be written
};

constexpr uint64_t kMaxPackedLength = uint64_t(1) << 31;

// Writes a new archive at `archivePath` holding the one file `filePath` under its base name
// (-lh5-, or stored when empty); an archive already there is replaced, never added to, so that
// it holds exactly that file. Written under a temporary name and renamed when complete. Our calls
// leave no mode pending between them, so the old archiver's "clear the pending mode" step has
// nothing to do here.
PackResult packFile(std::string_view archivePath, std::string_view filePath);

const char* describe(PackResult result);

} // namespace qvlha
