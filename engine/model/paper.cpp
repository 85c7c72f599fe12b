// The printer's paper list (paper.h).
#include "model/paper.h"

#include "printer/printer.h"

#include <vector>

int32_t paperSizeCount(const char* device) {
    std::vector<int16_t> codes;
    const int32_t count = qvprinter::paperCodes(device, &codes);
    // Any negative code becomes -1, while 0 remains a valid count.
    return count < 0 ? -1 : count;
}

int32_t paperSizeCode(const char* device, int32_t position) {
    std::vector<int16_t> codes;
    const int32_t count = qvprinter::paperCodes(device, &codes);
    // The position must lie inside both the reported count and the vector actually filled, since
    // it indexes the vector.
    if (position < 0 || count < 0 || position >= count || std::size_t(position) >= codes.size())
        return -1;
    return codes[std::size_t(position)];
}
