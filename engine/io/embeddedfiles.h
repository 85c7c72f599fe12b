// The embedded-file lists of scene files: copies of the pictures and sounds a saved subtree uses,
// each entry a base name and the file's bytes (or an LHA archive of them), read back into the
// first folder of search list 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Qvc_FileStream;

// The flag bits of a scene file that concern the lists.
constexpr int32_t kSceneImages = 0x1;
constexpr int32_t kSceneSounds = 0x2;
constexpr int32_t kScenePackImages = 0x4;
constexpr int32_t kScenePackSounds = 0x8;

// True when the flags ask for packing (then every entry of both lists is packed).
bool scenePacksEntries(int32_t flags);

// Writes the count and one entry per name. Names are looked up along the search paths; a name
// found nowhere is stored with data length 0. 0, or -11 (a found file cannot be opened), -12 (a
// name without "." to pack, or a short read), -13 (packing or a write failed), reported.
int32_t writeEmbeddedList(Qvc_FileStream& stream, const std::vector<std::string>& names,
                          bool framed, bool pack);

// Reads a list: each entry's data becomes a file in the first folder of search list 0 (an LHA
// archive is extracted there instead). 0, or -12 for a damaged list (a count, name or length
// beyond the file, a name that is not a plain base name, an archive that does not extract),
// reported; -11, reported, for an entry that cannot be written (no folder in list 0, a folder
// that takes no file).
int32_t readEmbeddedList(Qvc_FileStream& stream);
