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

} // namespace qvlha
