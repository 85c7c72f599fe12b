/*
 * Keeps several ordered lists of search folders in memory and uses them in two directions. One
 * lookup finds the stored folder that a file name begins with; the other turns a file name into
 * the path of an existing file by joining it to each folder in turn. Both go through the lists in
 * order and stop at the first match, so the order of lists and entries decides the result. The
 * editing functions return the list's new count, and an invalid list number counts as an empty
 * list.
 */
#include "model/searchpath.h"

#include "base/filestream.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include <new>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> gSearchPaths[kSearchPathLists];

// Candidates were built in a buffer of 256 bytes: 255 characters and the terminator.
constexpr std::size_t kCandidateLimit = 255;

// Null for a list number out of range; the editing functions rely on this as their only check of
// it.
std::vector<std::string>* listOf(int32_t list) {
    return list >= 0 && list < kSearchPathLists ? &gSearchPaths[list] : nullptr;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// The last character is a single-byte separator (not the trail byte of a two-byte character).
bool endsWithSeparator(std::string_view s) {
    // In CP932 a two-byte character such as 0x95 0x5C ends in the backslash byte, so comparing the
    // last byte alone would take it for a separator. The empty test must come first, because
    // size() - 1 wraps around for an empty string.
    return !s.empty() && qvtext::findLastAny(s, "/\\") == s.size() - 1;
}

// A drive ("D:...") or network ("\\server\...") name stored by a Windows program.
bool isStoredAbsolute(std::string_view s) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return (s.size() >= 2 && letter(s[0]) && s[1] == ':') ||
           (s.size() >= 2 && s[0] == '\\' && s[1] == '\\');
}

// Callers may pass null for either result they do not need.
void setOut(int32_t* list, uint16_t* position, int32_t l, uint16_t p) {
    if (list)
        *list = l;
    if (position)
        *position = p;
}

// Tries one candidate; on success it becomes the name.
bool tryCandidate(const std::string& candidate, std::string& fileName) {
    // A candidate of 255 bytes is still tried; one of 256 is passed over and the search goes on.
    // The name changes only on success, so later candidates are still built from the name as
    // given.
    if (candidate.size() > kCandidateLimit)
        return false;
    const std::string path = qvpath::withSlashes(candidate);
    if (!fileExists(path.c_str()))
        return false;
    fileName = path;
    return true;
}

} // namespace

// ---- The lists ----------------------------------------------------------------------------

int32_t searchPathCount(int32_t list) {
    const auto* entries = listOf(list);
    return entries ? static_cast<int32_t>(entries->size()) : 0;
}

int32_t insertSearchPath(int32_t list, uint16_t position, const char* folder) {
    auto* entries = listOf(list);
    if (!entries)
        return 0;
    // Keeping the count at or below kSearchPathNone leaves that value free to mean "no position".
    if (entries->size() < kSearchPathNone) {
        // A position past the end appends: with 3 entries, position 9 inserts at 3.
        const std::size_t at = position < entries->size() ? position : entries->size();
        try {
            entries->insert(entries->begin() + static_cast<std::ptrdiff_t>(at),
                            std::string(folder ? folder : ""));
        } catch (const std::bad_alloc&) {
        }
    }
    // When memory runs out or the list is full the count comes back unchanged, which is the
    // caller's only sign that nothing was inserted.
    return static_cast<int32_t>(entries->size());
}

int32_t changeSearchPath(int32_t list, uint16_t position, const char* folder) {
    auto* entries = listOf(list);
    if (!entries)
        return 0;
    // A position past the end adds the folder as a new last entry, so the count can grow by one
    // here.
    if (position >= entries->size())
        return insertSearchPath(list, static_cast<uint16_t>(entries->size()), folder);
    try {
        (*entries)[position] = folder ? folder : "";
    } catch (const std::bad_alloc&) {
    }
    return static_cast<int32_t>(entries->size());
}

void swapSearchPaths(int32_t list, uint16_t a, uint16_t b) {
    auto* entries = listOf(list);
    if (!entries || a >= entries->size() || b >= entries->size() || a == b)
        return;
    (*entries)[a].swap((*entries)[b]);
}

int32_t removeSearchPath(int32_t list, uint16_t position) {
    auto* entries = listOf(list);
    if (!entries)
        return 0;
    if (position < entries->size())
        entries->erase(entries->begin() + position);
    return static_cast<int32_t>(entries->size());
}

const char* getSearchPath(int32_t list, uint16_t position) {
    const auto* entries = listOf(list);
    if (!entries || position >= entries->size())
        return nullptr;
    // The pointer leads into the stored entry, so it must not be kept across a change to the list.
    return (*entries)[position].c_str();
}

void clearSearchPaths(int32_t list) {
    // Swapping with an empty vector also gives back the storage, which clear() would keep.
    if (auto* entries = listOf(list))
        std::vector<std::string>().swap(*entries);
}

// ---- Lookups ------------------------------------------------------------------------------

int32_t findSearchPathPrefix(const char* fileName, int32_t* list, uint16_t* position,
                             int32_t* length) {
    setOut(list, position, -1, kSearchPathNone);
    if (length)
        *length = 0;
    if (!fileName)
        return 0;
    // Both sides are lowered for ASCII letters only, so "C:\Tex" matches "c:\tex\a.bmp" while
    // other characters must agree byte for byte.
    const std::string name = qvtext::toLowerAscii(fileName);
    for (int32_t l = 0; l < kSearchPathLists; ++l) {
        const auto& entries = gSearchPaths[l];
        for (std::size_t p = 0; p < entries.size(); ++p) {
            const std::string& entry = entries[p];
            // An empty entry would begin every name and make nothing relative.
            if (entry.empty() || entry.size() > name.size())
                continue;
            if (name.compare(0, entry.size(), qvtext::toLowerAscii(entry)) != 0)
                continue;
            setOut(list, position, l, static_cast<uint16_t>(p));
            if (length)
                *length = static_cast<int32_t>(entry.size());
            // The first match wins, not the longest: with "C:\data" stored before "C:\data\tex",
            // the name "C:\data\tex\a.bmp" reports the first entry and length 7.
            return 1;
        }
    }
    return 0;
}

// Returns 1 with fileName set to the path found. A file found by its own absolute name leaves list
// at -1, since no entry was used. On failure fileName is cut down to its base name, so a caller
// that needs the original must keep a copy.
int32_t resolveOnSearchPath(std::string& fileName, int32_t* list, uint16_t* position) {
    setOut(list, position, -1, kSearchPathNone);
    if (fileName.empty())
        return 0;
    const std::string base = qvpath::baseName(fileName);

    // A name that names its folder from the root is kept when it exists.
    if (fileName[0] == '/' && fileExists(fileName.c_str()))
        return 1;
    if (isStoredAbsolute(fileName)) {
        const std::string native = qvpath::fromStored(fileName);
        // Only a converted name that starts at the root is accepted; a relative one would depend
        // on the working directory.
        if (!native.empty() && native[0] == '/' && fileExists(native.c_str())) {
            fileName = native;
            return 1;
        }
    }

    const bool nameStartsWithSeparator = isSeparator(fileName[0]);
    for (int32_t l = 0; l < kSearchPathLists; ++l) {
        const auto& entries = gSearchPaths[l];
        for (std::size_t p = 0; p < entries.size(); ++p) {
            const std::string& entry = entries[p];
            // Set before the tries, so a hit can return at once with the right entry; a search
            // that fails resets both at the end.
            setOut(list, position, l, static_cast<uint16_t>(p));
            const bool entryEndsWithSeparator = endsWithSeparator(entry);

            // The entry directly followed by the whole name, one separator dropped where both
            // bring one; no separator is added between them.
            std::string whole = entry;
            // "D:\tex\" and "\wood\a.bmp" give "D:\tex\wood\a.bmp", the name's own separator being
            // skipped. "D:\tex" and "a.bmp" give "D:\texa.bmp", and the file in the folder is left
            // to the second candidate.
            whole.append(fileName, entryEndsWithSeparator && nameStartsWithSeparator ? 1 : 0);
            if (tryCandidate(whole, fileName))
                return 1;

            // The second candidate drops the name's own folders, so a file moved straight into a
            // search folder is still found.
            std::string inFolder = entry;
            if (!entryEndsWithSeparator)
                inFolder += '/';
            inFolder += base;
            if (tryCandidate(inFolder, fileName))
                return 1;
        }
    }
    fileName = base;
    setOut(list, position, -1, kSearchPathNone);
    return 0;
}
