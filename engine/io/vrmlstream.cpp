#include "io/vrmlstream.h"

#include <cstring>
#include <new>

Qvc_VrmlStream::Qvc_VrmlStream(const char* fileName, const char* mode, int32_t number)
    : Qvc_FileStream(fileName, mode), number_(number) {}

// The file stream closes the file.
Qvc_VrmlStream::~Qvc_VrmlStream() = default;

// ---- Indented text output -----------------------------------------------------------------

void Qvc_VrmlStream::writeIndent() {
    if (!hasIndentText_ || vrmlIndentSwitch() != 1)
        return;
    for (int32_t i = 0; i < indentDepth_; ++i)
        writeText(indentText_.c_str());
}

int32_t Qvc_VrmlStream::writeLine(const char* text) {
    writeIndent();
    writeText(text);
    return 0;
}

int32_t Qvc_VrmlStream::writeLineAt(int32_t delta, const char* text) {
    if (delta >= 0) {
        const int64_t sum = static_cast<int64_t>(indentDepth_) + delta;
        indentDepth_ = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
        writeIndent();
    }
    writeText(text);
    return 0;
}

int32_t Qvc_VrmlStream::setIndentText(const char* text) {
    indentText_.clear();
    hasIndentText_ = false;
    if (!text)
        return 0;
    try {
        indentText_.assign(text);
    } catch (const std::bad_alloc&) {
        indentText_.clear();
        return 0;
    }
    hasIndentText_ = true;
    return static_cast<int32_t>(indentText_.size()) + 1;
}
