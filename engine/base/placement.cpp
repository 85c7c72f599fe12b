/*
 * Turns a location, three angles and a size into a matrix, a transformed point or an OpenGL matrix
 * call, and moves the same three vectors to and from scene files and out to VRML text. The matrix
 * and the single point both come from offsetMatrix, so drawn and computed positions agree. Both
 * save forms share writeFields, whose field order loadFile repeats. The VRML writers let
 * eulerToAxisAngle merge the three angles into one turn.
 */
#include "base/placement.h"
#include "base/cnumber.h"

#include "base/filestream.h"
#include "base/mathutil.h"
#include "base/vrmlstream.h"

#include <GL/gl.h>
#include <cstdio>

namespace {

// The first negative result of a sequence of writes or reads.
void keepFirstError(int32_t& first, int32_t result) {
    // Successes leave first at 0, even when they return a positive count: results 12, -13, 12, -5
    // end as -13.
    if (first >= 0 && result < 0)
        first = result;
}

// A failed write does not stop the ones after it; the caller learns only the first code.
int32_t writeFields(const Qvc_Offset& placement, Qvc_FileStream& stream) {
    int32_t first = 0;
    keepFirstError(first, stream.writeVector(placement.location));
    keepFirstError(first, stream.writeVector(placement.rotation));
    keepFirstError(first, stream.writeVector(placement.size));
    keepFirstError(first, stream.writeInt32(-1));
    keepFirstError(first, stream.writeInt32(-1));
    return first;
}

// A zero size (of either sign) would flatten the thing to nothing.
float unflattened(float s) {
    return s == 0.0f ? 0.0001f : s;
}

void writeLine(Qvc_VrmlStream& stream, const char* format, float a, float b, float c) {
    char line[160];
    qvnum::format(line, sizeof line, format, static_cast<double>(cleanFloat(a)),
                  static_cast<double>(cleanFloat(b)), static_cast<double>(cleanFloat(c)));
    stream.writeLine(line);
}

void writeAxisAngleLine(Qvc_VrmlStream& stream, const char* format, const Vector3& axis,
                        float angle) {
    char line[200];
    qvnum::format(line, sizeof line, format, static_cast<double>(cleanFloat(axis.x)),
                  static_cast<double>(cleanFloat(axis.y)), static_cast<double>(cleanFloat(axis.z)),
                  static_cast<double>(cleanFloat(angle)));
    stream.writeLine(line);
}

} // namespace

void Qvc_Offset::reset() {
    location = {0.0f, 0.0f, 0.0f};
    rotation = {0.0f, 0.0f, 0.0f};
    size = {1.0f, 1.0f, 1.0f};
}

void Qvc_Offset::scaleSize(float x, float y, float z) {
    size.x *= x;
    size.y *= y;
    size.z *= z;
}

// ---- Transform ----------------------------------------------------------------------------

void Qvc_Offset::matrix(float out[16]) const {
    Matrix4 m;
    offsetMatrix(location, rotation, size, m);
    // Row 3 holds the move, so it lands in out[12] to out[14], where OpenGL expects a translation.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row * 4 + column] = m.m[row][column];
}

Vector3 Qvc_Offset::transformPoint(const Vector3& q) const {
    Matrix4 m;
    offsetMatrix(location, rotation, size, m);
    Vector3 out;
    transformPoint4(q, m, out);
    return out;
}

// Stored row by row with row vectors, the matrix is exactly the column-major array OpenGL
// multiplies by: translate, turn about z, y, x, then scale, applied to the drawing matrix.
void Qvc_Offset::applyToMatrix() const {
    float m[16];
    matrix(m);
    // glMultMatrixf changes the matrix of the current mode in place, so a caller that needs the
    // old one again saves it first, for example with glPushMatrix.
    glMultMatrixf(m);
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_Offset::saveFilePlain(Qvc_FileStream& stream) const {
    return writeFields(*this, stream);
}

// The block is closed with the level it was opened with, and closed even after a failed field
// write. An error from beginBlock takes precedence over later ones.
int32_t Qvc_Offset::saveFile(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.beginBlock(9));
    stream.traceName("Qvc_Offset::saveFile1");
    keepFirstError(first, writeFields(*this, stream));
    stream.traceName("Qvc_Offset::saveFile2");
    keepFirstError(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_Offset::loadFile(Qvc_FileStream& stream) {
    int32_t first = 0;
    stream.resync(1);
    stream.traceName("Qvc_Offset::loadFile1");
    keepFirstError(first, stream.readVector(location));
    keepFirstError(first, stream.readVector(rotation));
    keepFirstError(first, stream.readVector(size));
    // Runs before a matrix can be built from the loaded size: (1, 0, 2) becomes (1, 0.0001, 2).
    size = {unflattened(size.x), unflattened(size.y), unflattened(size.z)};
    int32_t spare = -1;
    // Both words are read and dropped to move the stream past the record's last 8 bytes.
    keepFirstError(first, stream.readInt32(spare));
    keepFirstError(first, stream.readInt32(spare));
    stream.traceName("Qvc_Offset::loadFile2");
    stream.resync(1);
    return first;
}

// ---- VRML ---------------------------------------------------------------------------------

void Qvc_Offset::vrmlFileOut(Qvc_VrmlStream& stream) const {
    if (location.x != 0.0f || location.y != 0.0f || location.z != 0.0f)
        writeLine(stream, "translation %g %g %g\n", location.x, location.y, location.z);
    if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f) {
        Vector3 axis;
        float angle;
        // The angle comes back in radians: 0.5 degrees about x gives 0.0087 and no line, 1 degree
        // gives 0.01745 and a line.
        eulerToAxisAngle(rotation.x, rotation.y, rotation.z, axis, angle);
        // A turn below 0.01 radians is left out of a Transform.
        if (angle >= 0.01f)
            writeAxisAngleLine(stream, "rotation %g %g %g %g\n", axis, angle);
    }
    if (size.x != 1.0f || size.y != 1.0f || size.z != 1.0f)
        writeLine(stream, "scale %g %g %g\n", size.x, size.y, size.z);
}

void Qvc_Offset::vrmlKeyFileOut(Qvc_VrmlStream& stream, int32_t kind) const {
    static const char* const kNoTurn = "0.0 0.0 1.0 0.0,\n";
    if (kind == 0) {
        writeLine(stream, "%g %g %g,\n", location.x, location.y, location.z);
    } else if (kind == 1) {
        // eulerToAxisAngle returns a zero axis for three zero angles, which is no valid VRML
        // rotation axis; the fixed text supplies a unit one.
        if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f) {
            stream.writeLine(kNoTurn);
            return;
        }
        Vector3 axis;
        float angle;
        eulerToAxisAngle(rotation.x, rotation.y, rotation.z, axis, angle);
        // A key always gets a value: a turn too small to carry an axis is no turn.
        if (angle >= 0.0001f || angle <= -0.0001f)
            writeAxisAngleLine(stream, "%g %g %g %g,\n", axis, angle);
        else
            stream.writeLine(kNoTurn);
    } else {
        writeLine(stream, "%g %g %g,\n", size.x, size.y, size.z);
    }
}
