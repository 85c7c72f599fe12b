// The printer's paper list: the paper routines report no error and leave the last error 0.
#include "engine.h"

#include "printer/printer.h"

#include <vector>

namespace {

// The device name (CP932) names the printer; the port plays no part.
int32_t paperList(QvBasicString* device, std::vector<int16_t>* codes) {
    return qvprinter::paperCodes(basicText(device), codes);
}

} // namespace

extern "C" {

int32_t Qvi_GetPaperSizeNum(QvBasicString* device, QvBasicString* /*port*/) {
    std::vector<int16_t> codes;
    const int32_t count = paperList(device, &codes);
    clearEngineError();
    return count < 0 ? -1 : count;
}

int32_t Qvi_GetPaperSizeIndex(QvBasicString* device, QvBasicString* /*port*/, int32_t position) {
    std::vector<int16_t> codes;
    const int32_t count = paperList(device, &codes);
    clearEngineError();
    if (position < 0 || count < 0 || position >= count || std::size_t(position) >= codes.size())
        return -1;
    return codes[std::size_t(position)];
}

} // extern "C"
