// The profile that the revolve, extrusion and sweep dialogs and the profile editor share: the
// points in order, a parallel flag per point (1 smooth, 0 corner) and the number in use (the
// arrays may be longer).
#pragma once

#include "vendra.h"

#include <cstdint>
#include <vector>

inline std::vector<ProfilePoint> ProfilePoints;
inline std::vector<int32_t> ProfileFlags;
inline int32_t ProfileCount = 0;

// What the profile editor needs of the dialog that opened it.
struct ProfileKindParameters {
    int32_t segments = 0; // revolve: division count
    float start = 0, end = 0;
    int32_t smoothing = 0;
    int32_t sectType = 0;
    std::vector<Vector3> pathPoints; // sweep
    std::vector<int32_t> pathFlags;
};

class ProfileEditorCaller {
public:
    virtual ~ProfileEditorCaller() = default;
    // 6 solid of revolution, 7 extrusion, 8 sweep.
    virtual int32_t shapeType() const = 0;
    virtual int32_t model() const = 0;
    virtual int32_t shape() const = 0;
    // The kind's other parameters as the dialog's controls stand.
    virtual ProfileKindParameters kindParameters() const = 0;
    // Writes the selection's name and placement to the engine.
    virtual void writeSelection() {}
    virtual void hideCaller() = 0;
    // Shows the dialog again, modeless and on top.
    virtual void showCallerOnTop() = 0;
};

// Sends the profile to the engine for the caller's shape with the kind's other parameters, in
// safe arrays of the modeller's own; then the selection's name and placement. The engine's
// result.
int32_t Shp_ApplyProfile(ProfileEditorCaller& caller, const std::vector<ProfilePoint>& points,
                         const std::vector<int32_t>& flags, int32_t count);
