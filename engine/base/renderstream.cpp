#include "renderstream.h"
#include "base/cnumber.h"

#include <cstdio>
#include <cstring>

namespace {

int32_t putBytes(Qvc_FileStream& stream, const char* bytes, std::size_t length) {
    if (length == 0)
        return 0;
    return stream.write(bytes, 1, static_cast<int32_t>(length));
}

} // namespace

// ---- Text form ----------------------------------------------------------------------------

Qvc_RenderTextStream::Qvc_RenderTextStream(const char* fileName, const char* mode)
    : Qvc_FileStream(fileName, mode) {}

Qvc_RenderTextStream::~Qvc_RenderTextStream() = default;

int32_t Qvc_RenderTextStream::putText(const char* text) {
    return text ? putBytes(*this, text, std::strlen(text)) : 0;
}

int32_t Qvc_RenderTextStream::putChar(char c) {
    return putBytes(*this, &c, 1);
}

int32_t Qvc_RenderTextStream::putReal(double value) {
    char text[64];
    const int n = qvnum::format(text, sizeof text, "%g", value);
    return putBytes(*this, text, static_cast<std::size_t>(n));
}

int32_t Qvc_RenderTextStream::putInt(int32_t value) {
    char text[16];
    const int n = qvnum::format(text, sizeof text, "%d", value);
    return putBytes(*this, text, static_cast<std::size_t>(n));
}

int32_t Qvc_RenderTextStream::endLine() {
    return putBytes(*this, "\r\n", 2);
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

int32_t Qvc_RenderBinaryStream::putCountedText(const char* text) {
    const std::size_t length = text ? std::strlen(text) : 0;
    const int32_t written = writeInt32(static_cast<int32_t>(length));
    if (written < 0)
        return written;
    const int32_t bytes = putBytes(*this, text, length);
    return bytes < 0 ? bytes : written + bytes;
}
