// The output streams of the render file: the text form (".qza" and any name not ending in
// ".qzb") and the binary form (".qzb"). Both write through the file stream, which opens the
// file by its CP932 name and reports failed writes (-13).
#pragma once

#include "base/filestream.h"
#include "base/textstream.h"

#include <cstdint>

// Texts as they stand, single characters, reals as "%g" does (six significant digits), int32
// in decimal, and line ends CR LF. The file is opened in binary mode so that the line ends
// are the bytes written.
class Qvc_RenderTextStream : public Qvc_TextOutStream {
public:
    // Mode "wb" replaces a file; the caller tests isOpen().
    explicit Qvc_RenderTextStream(const char* fileName, const char* mode = "wb");
    ~Qvc_RenderTextStream() override;

    // Each returns the bytes written, or the negative code of a failed write; putText, putInt
    // and endLine are the text stream's.
    int32_t putChar(char c);
    int32_t putReal(double value);
};

// Raw bytes: single bytes, little-endian 4-byte values (writeInt32 and writeFloat of the file
// stream) and texts without terminator, no separators.
class Qvc_RenderBinaryStream : public Qvc_FileStream {
public:
    explicit Qvc_RenderBinaryStream(const char* fileName, const char* mode = "wb");
    ~Qvc_RenderBinaryStream() override;

    int32_t putByte(uint8_t byte);
    // The text's bytes without terminator.
    int32_t putText(const char* text);
    // An int32 byte length followed by the bytes (the file's counted text).
    int32_t putCountedText(const char* text);
};
