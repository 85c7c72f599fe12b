/*
 * Writes reals in fixed notation with a settable number of decimals, and moves the write position
 * back so that text just written can be replaced.
 */
#include "xfilestream.h"
#include "base/cnumber.h"

#include <algorithm>
#include <cstdio>

Qvc_XFileStream::Qvc_XFileStream(const char* fileName, const char* mode)
    : Qvc_TextOutStream(fileName, mode) {}

Qvc_XFileStream::~Qvc_XFileStream() = default;

int32_t Qvc_XFileStream::putReal(double value) {
    char text[400]; // fixed notation of the largest double
    const int n = qvnum::format(text, sizeof text, "%.*f", decimals_, value);
    if (n < 0)
        return 0;
    return putBytes(*this, text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}

int32_t Qvc_XFileStream::stepBack(int32_t bytes) {
    if (bytes <= 0)
        return 0;
    const int32_t position = tell();
    if (position < 0)
        return seek(0, 1);
    // Going back past the start stops at 0: 5 bytes back from position 3 gives 0, from position 8
    // gives 3.
    const int32_t target = bytes > position ? 0 : position - bytes;
    const int32_t result = seek(target, 0);
    return result < 0 ? result : 0;
}

void Qvc_XFileStream::setRealDecimals(int32_t decimals) {
    decimals_ = decimals < 0 ? 0 : (decimals > 17 ? 17 : decimals);
}
