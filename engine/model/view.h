// A viewpoint: one camera (eye, unit view direction, field of view, bank, distance to the point
// looked at) with a name and, in a walk, the duration of the stretch to the next point. The
// engine keeps every camera in such a record: the current camera, the registered viewpoints,
// the points of the recorded walks and the camera each part remembers (view/viewtable.h).
//
// Angles are radians here and degrees at the exported interface. The target is never stored:
// it is eye + direction × distance.
//
// Scene-file record, little-endian: name length (int32 n) and n bytes without terminator; eye
// and direction (three floats each); field of view, bank, distance (floats); the engine-wide
// vertical-view heading at the time of writing (float, degrees); time (double); int32 -1. In a
// framed file one level-9 block, the name padded to 4 bytes by the block stream.
#pragma once

#include "vendra.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_VrmlStream;
class Qvc_RenderTextStream;
class Qvc_RenderBinaryStream;

// Bit of the VRML option word that lets the Viewpoint nodes be written.
constexpr int32_t kVrmlOptionView = 0x4;
// The longest name a viewpoint keeps, in CP932 bytes.
constexpr int32_t kViewNameMax = 31;

class Qvc_View {
public:
    // Looks at the origin from 6 units away, 45 degrees above the horizon, from azimuth -45
    // (the eye on the side of +x and -y); field of view 30 degrees, no bank, index -1.
    Qvc_View();

    void setIndex(int32_t n) { index = n; }
    // At most 31 bytes, never cutting a CP932 character; null gives an empty name.
    void setName(const char* text);
    // Stored normalised; a vector of length 1e-7 or less becomes (0, 0, 0).
    void setDirection(Vector3 v);
    // eye + direction × distance.
    void getTarget(Vector3& out) const;
    // The viewing direction turned by the panning offsets of the drawing settings; with both
    // offsets 0 the stored direction (for a direction that is not vertical).
    void getViewVector(Vector3& out) const;
    // Name, eye, direction, field of view, bank and distance; index and time stay.
    void copy(const Qvc_View& other);
    // A new record with this one's values by copy (so index -1 and time 0); null with -16
    // reported when memory runs out. The caller owns it.
    Qvc_View* clone() const;

    // 0, or the negative code of the first failed write (reported by the stream).
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    int32_t saveFile(Qvc_FileStream& stream) const;
    // Reads the record of either form and sets the vertical-view heading from it. A stored name
    // longer than 31 bytes keeps its first 31; a negative name length or one beyond the end of
    // the file is refused. 0, or -12 (reported) with the record unchanged.
    int32_t loadFile(Qvc_FileStream& stream);

    // A Viewpoint node (z-up turned into VRML's y-up), only when the option word holds
    // kVrmlOptionView.
    void vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) const;
    // The four value lines of a "#VIEW" record of the text render file: eye, direction, up
    // vector, then near and far clip, field of view in degrees, width and height.
    int32_t raytraceFileOut(Qvc_RenderTextStream& stream, int32_t width, int32_t height) const;
    // The same values in the binary render file, 4 bytes each.
    int32_t binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t width, int32_t height) const;

    char name[32] = {};
    int32_t index = -1; // position in its row of the view table, -1 in none
    Vector3 eye;
    Vector3 direction;
    float fieldOfView = 0.5235988f; // radians, vertical opening of the perspective view
    float bank = 0.0f;              // radians, roll about the viewing direction
    float distance = 6.0f;          // eye to the point looked at
    double time = 0.0;              // seconds; in a walk the stretch to the next point
};

// The heading (degrees) used wherever a direction is straight up or down and so has none of its
// own; one value for the engine, 0 at start.
float verticalViewHeading();
void setVerticalViewHeading(float degrees);

// direction = normalised (-cos e·cos a, -cos e·sin a, -sin e); eye = target - direction ×
// distance. Angles in degrees.
void viewFromAngles(float elevation, float azimuth, Vector3 target, float distance, Vector3& eye,
                    Vector3& direction);
// The same, and the azimuth becomes the vertical-view heading.
void viewFromAnglesSetHeading(float elevation, float azimuth, Vector3 target, float distance,
                              Vector3& eye, Vector3& direction);
// The inverse: elevation and azimuth in degrees (a direction whose horizontal length is 1e-6 or
// less takes the vertical-view heading) and the target.
void anglesFromView(Vector3 eye, Vector3 direction, float distance, float& elevation,
                    float& azimuth, Vector3& target);

// Fields of the view records in a scene file. A double is 8 little-endian bytes in one transfer
// (the framed stream pads each transfer to 4 bytes). The readers are true only when every byte
// came: the framed stream answers 0 at the end of the file and negative codes, not all of them
// reported, at the end of a block.
int32_t writeDoubleField(Qvc_FileStream& stream, double value);
bool readDoubleField(Qvc_FileStream& stream, double& value);
bool readInt32Field(Qvc_FileStream& stream, int32_t& value);
// Reports -12 unless the stream has just reported it; returns -12.
int32_t reportReadFailure();

// The camera of the current view, or null. The view layer keeps the view table and installs the
// lookup.
using CurrentCameraLookup = const Qvc_View* (*)();
void setCurrentCameraLookup(CurrentCameraLookup lookup);
const Qvc_View* currentViewCamera();
