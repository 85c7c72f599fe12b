// A placement says where a thing stands and how it is turned and sized: of a shape within its
// model, of a shape definition's unit cube, of a part relative to its parent, of a key frame,
// of the light symbols. It scales, turns about x, then y, then z (degrees), then moves.
//
// Scene-file record, little-endian: location, rotation and size (three 32-bit floats each) and
// two spare int32 -1 words, 44 bytes; in a framed file one level-9 block of 60 bytes.
#pragma once

#include "vendra.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_VrmlStream;

class Qvc_Offset {
public:
    Vector3 location{0.0f, 0.0f, 0.0f}; // scene units, in the parent's frame
    Vector3 rotation{0.0f, 0.0f, 0.0f}; // degrees about X, Y and Z
    Vector3 size{1.0f, 1.0f, 1.0f};     // factors along the thing's own X, Y and Z

    Qvc_Offset() = default;
    Qvc_Offset(const Vector3& location, const Vector3& rotation, const Vector3& size)
        : location(location), rotation(rotation), size(size) {}

    // Location 0, rotation 0, size 1 on every axis.
    void reset();
    void setLocation(float x, float y, float z) { location = {x, y, z}; }
    void setRotation(float x, float y, float z) { rotation = {x, y, z}; }
    void setSize(float x, float y, float z) { size = {x, y, z}; }
    void setLocation(const Vector3& v) { location = v; }
    void setRotation(const Vector3& v) { rotation = v; }
    void setSize(const Vector3& v) { size = v; }
    // Multiplies the size component by component.
    void scaleSize(float x, float y, float z);

    // The transform as a 4x4 matrix, row by row with row vectors: a point times it is scaled,
    // turned and moved.
    void matrix(float out[16]) const;
    // A point of the placed thing in its parent's frame.
    Vector3 transformPoint(const Vector3& q) const;
    // Multiplies the current OpenGL modelview matrix (the current view's drawing matrix) by
    // the placement.
    void applyToMatrix() const;

    // 0, or the negative code of the first failed write (already reported by the stream).
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    int32_t saveFile(Qvc_FileStream& stream) const;
    // Reads the record of either form; a size component of zero becomes 0.0001. Lengths are not
    // converted here: a caller reading into a part converts the location afterwards. 0, or the
    // negative code of the first failed read.
    int32_t loadFile(Qvc_FileStream& stream);

    // The translation, rotation and scale lines of a VRML Transform, each left out at rest.
    void vrmlFileOut(Qvc_VrmlStream& stream) const;
    // One key value of an interpolator: kind 0 the location, 1 the orientation, other the size.
    void vrmlKeyFileOut(Qvc_VrmlStream& stream, int32_t kind) const;
};
