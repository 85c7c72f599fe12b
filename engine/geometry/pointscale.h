// Points scaled about a centre in place, as the meshes and outlines of a shape are when its unit
// changes: every coordinate becomes (p - centre) × factor + centre × factor.
#pragma once

#include "vendra.h"

#include <cstddef>
#include <cstring>

namespace qvmesh {

// The count points stored as x, y, z floats one after the other. Four points are taken at a time
// as three vectors of four floats, each lane with the operations of a single coordinate; a
// shape's rebuild scales every point it makes.
inline void scalePointsAbout(float* values, std::size_t count, const Vector3& centre,
                             float factor) {
    using Floats = float __attribute__((vector_size(16)));
    const float c[3] = {centre.x, centre.y, centre.z};
    const Floats lanes[3] = {
        {c[0], c[1], c[2], c[0]}, {c[1], c[2], c[0], c[1]}, {c[2], c[0], c[1], c[2]}};
    const std::size_t n = count * 3;
    std::size_t k = 0;
    for (; k + 12 <= n; k += 12) {
        for (int part = 0; part < 3; ++part) {
            Floats v;
            std::memcpy(&v, values + k + 4 * part, sizeof v);
            v = (v - lanes[part]) * factor + lanes[part] * factor;
            std::memcpy(values + k + 4 * part, &v, sizeof v);
        }
    }
    for (; k < n; k += 3)
        for (int a = 0; a < 3; ++a)
            values[k + a] = (values[k + a] - c[a]) * factor + c[a] * factor;
}

} // namespace qvmesh
