// The face walks that both concrete meshes share: the face hit test and the seam fix. A face
// is given as a FaceView (its corners either from an index list or as a run of consecutive
// vertices), so one walk serves the indexed mesh's face list and the strip mesh's runs.
#pragma once

#include "base/mathutil.h"

#include <cstdint>
#include <vector>

namespace qvmesh {

struct FaceView {
    const uint16_t* indexes = nullptr; // the face's indexes, or null for a run
    uint16_t first = 0;                // a run's first vertex
    uint16_t count = 0;
    uint16_t at(uint16_t k) const { return indexes ? indexes[k] : uint16_t(first + k); }
};

// The nearest triangle of a fan around each face's first vertex that the ray (the origin of
// the ray frame, looking along +z) meets in front of the origin. Faces naming a vertex beyond
// vertexCount are passed over. 1 with face, corner and distance; 0 with the outputs untouched.
template <class ForEachFace>
int32_t hitFaces(ForEachFace forEachFace, const Vector3* frame, uint16_t vertexCount, int32_t& face,
                 int32_t& corner, float& distance) {
    if (!frame)
        return 0;
    bool hit = false;
    float best = 0.0f;
    forEachFace([&](int32_t f, const FaceView& view) {
        if (view.count < 3)
            return;
        for (uint16_t k = 0; k < view.count; ++k)
            if (view.at(k) >= vertexCount)
                return;
        const Vector3& q1 = frame[view.at(0)];
        for (uint16_t k = 0; k + 2 < view.count; ++k) {
            const Vector3& q2 = frame[view.at(uint16_t(k + 1))];
            const Vector3& q3 = frame[view.at(uint16_t(k + 2))];
            Vector3 w{};
            if (!rayTriangleTest(q1, q2, q3, w))
                continue;
            const float depth = w.x * q1.z + w.y * q2.z + w.z * q3.z;
            if (!(depth > 0.0f) || (hit && !(depth < best)))
                continue;
            hit = true;
            best = depth;
            face = f;
            // The corner of the triangle's vertex with the largest weight.
            if (w.x <= w.y)
                corner = w.y > w.z ? k + 1 : k + 2;
            else
                corner = w.z >= w.x ? k + 2 : 0;
        }
    });
    if (hit)
        distance = best;
    return hit ? 1 : 0;
}

// Adds the period to u coordinates that wrapped around inside a face: each further corner is
// compared with the first, whose value may change during the walk.
template <class ForEachFace>
void fixSeams(ForEachFace forEachFace, Vector3* texCoords, uint16_t count, float period) {
    if (!texCoords)
        return;
    const float half = period / 2.0f;
    forEachFace([&](int32_t, const FaceView& view) {
        if (view.count < 2 || view.at(0) >= count)
            return;
        Vector3& q1 = texCoords[view.at(0)];
        for (uint16_t k = 1; k < view.count; ++k) {
            if (view.at(k) >= count)
                continue;
            Vector3& qk = texCoords[view.at(k)];
            if (q1.x - qk.x > half)
                qk.x += period;
            else if (qk.x - q1.x > half)
                q1.x += period;
        }
    });
}

// A mesh's triangle list for drawing, kept from draw to draw: `fill` appends the triangles to
// the emptied list (false when memory runs out). Made again when `made` was cleared or the
// vertex count changed; null, with the list freed, when it could not be made.
template <class Fill>
const std::vector<uint16_t>* keptTriangles(std::vector<uint16_t>& list, bool& made,
                                           uint16_t& madeFor, uint16_t vertexCount, Fill fill) {
    if (made && madeFor == vertexCount)
        return &list;
    list.clear();
    if (!fill(list)) {
        std::vector<uint16_t>().swap(list);
        made = false;
        return nullptr;
    }
    made = true;
    madeFor = vertexCount;
    return &list;
}

} // namespace qvmesh
