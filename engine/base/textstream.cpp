/*
 * Writes texts, decimal integers and CR LF line ends through one helper that hands the bytes to
 * the file stream.
 */
#include "textstream.h"
#include "base/cnumber.h"

#include <cstdio>
#include <cstring>

// An empty piece returns 0 without reaching the stream's write.
int32_t putBytes(Qvc_FileStream& stream, const char* bytes, std::size_t length) {
    if (length == 0)
        return 0;
    return stream.write(bytes, 1, static_cast<int32_t>(length));
}

Qvc_TextOutStream::Qvc_TextOutStream(const char* fileName, const char* mode)
    : Qvc_FileStream(fileName, mode) {}

Qvc_TextOutStream::~Qvc_TextOutStream() = default;

int32_t Qvc_TextOutStream::putText(const char* text) {
    return text ? putBytes(*this, text, std::strlen(text)) : 0;
}

int32_t Qvc_TextOutStream::putInt(int32_t value) {
    char text[16];
    // The longest value, -2147483648, takes 11 characters and a terminator.
    const int n = qvnum::format(text, sizeof text, "%d", value);
    return putBytes(*this, text, static_cast<std::size_t>(n));
}

int32_t Qvc_TextOutStream::endLine() {
    return putBytes(*this, "\r\n", 2);
}
