// Helpers shared by the writers of render files and X files: the image folder beside the written
// file, copies of the pictures into it, and the output that is written under a temporary name
// and put in place only when complete, so that a failed export never leaves a half file.
#pragma once

#include "paths/paths.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The folder of the file name (up to its last separator, relative names taken from the current
// folder) followed by the name without its extension: "/data/room.qza" gives "/data/room". ""
// when the name has no extension (no '.' behind its last separator) or the current folder
// cannot be had.
std::string exportImageFolder(const std::string& fileName);

// Writes the parts' subtree as a render file for a picture of width x height: binary for a name
// ending in the binary extension, else text with its pictures in the folder named after the
// file; under a temporary name put in place when complete. 0, or a negative code (reported).
int32_t writeRenderFile(int32_t parts, const char* fileName, int32_t width, int32_t height);
// 1 while the render program runs, else 0.
int32_t renderProgramRunning();

// The folder exists afterwards (made with its parents when missing); false when it cannot be.
// The process's current folder is never changed.
bool prepareImageFolder(const std::string& folder);

// Copies the picture into the folder under its own base name, replacing a file of that name
// through a temporary copy; a copy onto the picture itself is skipped. Failures are ignored by
// the callers (the renderers draw no picture they cannot read), so only success is reported.
bool copyImageInto(const std::string& imagePath, const std::string& folder);

// The replacement of an output file (qvpath::ReplacingFile) that a writer fills by its CP932
// name: `name` is empty when no temporary could be made beside the target.
struct OutputFile {
    explicit OutputFile(const std::string& target);
    qvpath::ReplacingFile file;
    std::string name;
};

// An output stream (render text or binary, X file) opened for writing, with a last check that
// everything buffered reached the file.
template <typename Stream> class CheckedStream : public Stream {
public:
    explicit CheckedStream(const std::string& name) : Stream(name.c_str(), "wb") {}
    bool flushed() {
        return this->file_ && std::fflush(this->file_) == 0 && !std::ferror(this->file_);
    }
};
