// The output stream of the DirectX X-file writer: texts, decimal integers and reals, line
// ends CR LF, and a step back by a number of bytes from the current position (so that a
// writer can replace the "," and line end it has just written). Reals are written in fixed
// notation with six decimals, as the X-file writer sets it, unless another precision is set.
#pragma once

#include "base/textstream.h"

#include <cstdint>

class Qvc_XFileStream : public Qvc_TextOutStream {
public:
    // Mode "wb" replaces a file; "wb+" also allows reading back. The caller tests isOpen().
    explicit Qvc_XFileStream(const char* fileName, const char* mode = "wb");
    ~Qvc_XFileStream() override;

    // The bytes written, or the negative code of a failed write; putText, putInt and endLine are
    // the text stream's.
    int32_t putReal(double value);
    // Moves the write position back by n bytes (never before the start); the next write
    // replaces them. 0, or -14 through the file stream.
    int32_t stepBack(int32_t bytes);

    // Digits after the point of the fixed notation (6 unless set; 0 to 17).
    void setRealDecimals(int32_t decimals);
    int32_t realDecimals() const { return decimals_; }

private:
    int32_t decimals_ = 6;
};
