// Basic strings and safe arrays (declared in qvplatform.h) for the engine's own use.
#pragma once

#include "qvplatform.h"

#include <string>
#include <string_view>

namespace qvole {

inline std::string_view view(QvBasicString s) {
    return s ? std::string_view(s, qvBasicStringLength(s)) : std::string_view();
}

// The element at Basic index i (lowerBound .. lowerBound + count - 1), or null outside.
void* element(const QvSafeArray* a, int32_t i);

} // namespace qvole
