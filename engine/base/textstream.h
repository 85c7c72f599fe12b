// The text output that the render file's text form and the X file share: texts as they stand,
// int32 in decimal and line ends CR LF, through the file stream, which opens the file by its
// CP932 name and reports failed writes (-13). Each form writes its reals in its own notation.
#pragma once

#include "base/filestream.h"

#include <cstddef>
#include <cstdint>

// The bytes as they stand: 0 for none, else what the stream's write returns.
int32_t putBytes(Qvc_FileStream& stream, const char* bytes, std::size_t length);

class Qvc_TextOutStream : public Qvc_FileStream {
public:
    Qvc_TextOutStream(const char* fileName, const char* mode);
    ~Qvc_TextOutStream() override;

    // Each returns the bytes written, or the negative code of a failed write.
    int32_t putText(const char* text);
    int32_t putInt(int32_t value);
    int32_t endLine();
};
