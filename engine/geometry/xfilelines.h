// The lines of an X file's Mesh that the shape definition and the box both write: a line of
// text, a count, and a vector.
#pragma once

#include "base/mathutil.h"
#include "base/xfilestream.h"

#include <cstdint>

namespace xfilelines {

inline void putXLine(Qvc_XFileStream& stream, const char* text) {
    stream.putText(text);
    stream.endLine();
}

inline void putXCount(Qvc_XFileStream& stream, int32_t count) {
    stream.putInt(count);
    stream.putText(";");
    stream.endLine();
}

// "x;y;z;" followed by "," or, on the last line, ";".
inline void putXVector(Qvc_XFileStream& stream, const Vector3& v, bool last) {
    for (float c : {v.x, v.y, v.z}) {
        stream.putReal(c);
        stream.putText(";");
    }
    stream.putText(last ? ";" : ",");
    stream.endLine();
}

} // namespace xfilelines
