#include "oleauto.h"

#include <cstdlib>
#include <cstring>
#include <new>

// A Basic string is one heap block: the 32-bit byte length, the bytes, a zero byte. The string
// value points behind the length, so that it reads as a C string.
QvBasicString qvAllocBasicString(const char* bytes, uint32_t length) {
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + std::size_t(length) + 1));
    if (!block)
        return nullptr;
    std::memcpy(block, &length, sizeof length);
    char* text = block + sizeof(uint32_t);
    if (bytes && length)
        std::memcpy(text, bytes, length);
    else if (length)
        std::memset(text, 0, length);
    text[length] = '\0';
    return text;
}

void qvFreeBasicString(QvBasicString s) {
    if (s)
        std::free(s - sizeof(uint32_t));
}

uint32_t qvBasicStringLength(QvBasicString s) {
    if (!s)
        return 0;
    uint32_t length;
    std::memcpy(&length, s - sizeof(uint32_t), sizeof length);
    return length;
}

namespace qvole {

void* element(const QvSafeArray* a, int32_t i) {
    if (!a || !a->data)
        return nullptr;
    const int64_t offset = int64_t(i) - a->lowerBound;
    if (offset < 0 || offset >= int64_t(a->count))
        return nullptr;
    return static_cast<char*>(a->data) + std::size_t(offset) * a->elementSize;
}

} // namespace qvole
