/*
 * Turns single values into bytes for the render file and passes them to putBytes or to the file
 * stream's own writes. Each put call hands back a failed write as its negative code.
 */
#include "renderstream.h"
#include "base/cnumber.h"

#include <cstdio>
#include <cstring>

// ---- Text form ----------------------------------------------------------------------------

Qvc_RenderTextStream::Qvc_RenderTextStream(const char* fileName, const char* mode)
    : Qvc_TextOutStream(fileName, mode) {}

Qvc_RenderTextStream::~Qvc_RenderTextStream() = default;

int32_t Qvc_RenderTextStream::putChar(char c) {
    return putBytes(*this, &c, 1);
}

int32_t Qvc_RenderTextStream::putReal(double value) {
    char text[64];
    // Six significant digits survive: 1234567 is written as 1.23457e+06.
    const int n = qvnum::format(text, sizeof text, "%g", value);
    return putBytes(*this, text, static_cast<std::size_t>(n));
}

// ---- Binary form --------------------------------------------------------------------------

Qvc_RenderBinaryStream::Qvc_RenderBinaryStream(const char* fileName, const char* mode)
    : Qvc_FileStream(fileName, mode) {}

Qvc_RenderBinaryStream::~Qvc_RenderBinaryStream() = default;

int32_t Qvc_RenderBinaryStream::putByte(uint8_t byte) {
    return write(&byte, 1, 1);
}

int32_t Qvc_RenderBinaryStream::putText(const char* text) {
    return text ? putBytes(*this, text, std::strlen(text)) : 0;
}

// A null text is written as length 0, so a reader still finds a count.
int32_t Qvc_RenderBinaryStream::putCountedText(const char* text) {
    const std::size_t length = text ? std::strlen(text) : 0;
    const int32_t written = writeInt32(static_cast<int32_t>(length));
    // Stops here so that no text follows a count that failed to go out.
    if (written < 0)
        return written;
    const int32_t bytes = putBytes(*this, text, length);
    return bytes < 0 ? bytes : written + bytes;
}
