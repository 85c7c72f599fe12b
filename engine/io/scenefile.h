// Scene and part files for the engine's own callers (the script reader loads part files).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Flags: 1 embed images, 2 embed sounds, 4 and 8 pack them, 0x10 write format 8. 0, or -2 (a
// bad part), -11, -12, -13, -14 (reported); the file is replaced only by a complete save.
int32_t saveSceneFile(int32_t parts, const char* fileName, const char* comment, int32_t offset,
                      int32_t flags);
// Parts -1 loads the whole scene into the root part (result 0); another part receives the
// file's top part as a new child (its index is the result). On failure the negative code, and
// the scene is as it was before the call.
int32_t loadSceneFile(int32_t parts, const char* fileName, std::string* comment, int32_t offset,
                      int32_t* flags);

// What the header of a scene file gives: whether the file opened, and the header text and the
// comment where they could be read.
struct FileComment {
    bool opened = false;
    std::optional<std::string> header;
    std::optional<std::string> comment;
};
// The header text and comment of the scene file at offset bytes into the file; its format
// number (0 to 10), -2300 for another number, -11 (reported) when the file cannot be
// opened, or the code of a failed seek or read (reported by the stream).
int32_t readFileComment(const char* fileName, int32_t offset, FileComment& found);
// Copies the thumbnail picture at the start of the source (as long as its size field says, or
// what there is) to the target; 0, or -11 (reported).
int32_t saveThumbnail(const char* source, const char* target);

// A failed load puts the scene it replaced back into a fresh engine state, which the top, where
// the engine is started, installs here (the start of the interface).
using FreshSceneStart = int32_t (*)();
void setFreshSceneStart(FreshSceneStart start);
