// The two search path lists of the engine: folders along which a file name that is not found as
// given (a texture image, a sound, an inline world) is looked up. List 1 holds the user's search
// paths; list 0 holds temporary entries that a caller puts in front for one operation. Every
// lookup searches list 0 before list 1, each from its first entry. Entries are native '/'
// folders of CP932 bytes, with or without a trailing separator; names stored by Windows
// programs may carry '\', which is taken as a separator too.
#pragma once

#include <cstdint>
#include <string>

// Lists other than 0 and 1 do not exist: operations on them change nothing, counts are 0 and
// entries none.
constexpr int32_t kSearchPathLists = 2;
// Positions are 16-bit; a list holds at most this many entries.
constexpr uint16_t kSearchPathNone = 65535;

int32_t searchPathCount(int32_t list);
// Inserts a copy at the position (past the end appends); the new count. A full list, or memory
// running out, leaves the list as it was.
int32_t insertSearchPath(int32_t list, uint16_t position, const char* folder);
// Replaces the entry by a copy (past the end inserts at the end instead); the count.
int32_t changeSearchPath(int32_t list, uint16_t position, const char* folder);
// Exchanges two entries; nothing when either is past the end or both are the same.
void swapSearchPaths(int32_t list, uint16_t a, uint16_t b);
// Removes the entry; the new count (past the end: unchanged).
int32_t removeSearchPath(int32_t list, uint16_t position);
// The entry, owned by the list, or null past the end.
const char* getSearchPath(int32_t list, uint16_t position);
void clearSearchPaths(int32_t list);

// The first non-empty entry that begins the file name (list 0 before list 1), the letters A-Z
// compared without case and every other byte as it stands: 1 with its list, position and
// length. 0 with list -1, position 65535 and length 0 when none does. Outs may be null.
int32_t findSearchPathPrefix(const char* fileName, int32_t* list, uint16_t* position,
                             int32_t* length);

// Looks the name up: an absolute name that exists is kept; otherwise, for each entry, the
// entry followed by the whole name, then the entry, a separator and the base name. 1 when an
// existing file was found (the name becomes it, with '/' separators; list and position name
// the entry, or -1 and 65535 for an absolute name kept); 0 when none exists (the name becomes
// its base name; list -1, position 65535). A candidate longer than 255 bytes is not tried.
int32_t resolveOnSearchPath(std::string& fileName, int32_t* list, uint16_t* position);
