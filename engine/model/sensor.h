// Sensors: axis-aligned boxes in a parts' frame that react when the walking eye crosses their
// border, by starting the action of a target parts or showing or hiding it. The parts keeps the
// list; this record keeps only the box and whether the eye was inside at the last test.
#pragma once

#include "vendra.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_VrmlStream;

// What a crossing does.
enum SensorEvent : int32_t {
    kSensorOff = 0,
    kSensorAction = 1,     // starts the target's action
    kSensorShowInside = 2, // the target shown while inside
    kSensorHideInside = 3, // the target hidden while inside
};

constexpr int32_t kVrmlOptionProximitySensor = 0x100;
// Handles of a sensor box: move and size on all three axes, no rotation.
constexpr uint32_t kSensorHandleControl = 0x707;

class Qvc_Sensor {
public:
    Qvc_Sensor();
    ~Qvc_Sensor() = default;

    // At most 30 bytes; null gives "センサー".
    void setName(const char* name);
    void setCentre(float x, float y, float z);
    void setSize(float x, float y, float z);
    void setType(int32_t type) { this->type = type; }
    void setTarget(int32_t target) { this->target = target; }

    // 1 when the point lies in the box, border included.
    int32_t contains(float x, float y, float z) const;
    // 1 when the point is on the other side of the border than at the last test (the inside
    // flag flips), else 0.
    int32_t check(float x, float y, float z);

    // Rebuilds corners and edges when centre or size changed.
    void updateGeometry();
    // 0 the low corner, 1 the high corner.
    Vector3 getCorner(int32_t which);
    // The 12 edges in the type's colour, in the current drawing frame.
    void draw();
    void setupHandles();
    void drawHandles();

    // ---- Scene file -----------------------------------------------------------------------

    // The target is written as its entry in the parts index map of the save in progress (-1
    // beyond the map); a target without an entry stores the sensor switched off.
    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // The record of either form into this sensor (target left as a file index for the parts
    // loader to map). 0, or -12 for a damaged record.
    int32_t loadFile(Qvc_FileStream& stream);

    // ---- VRML -----------------------------------------------------------------------------

    // The ProximitySensor of sensor i of owner number o.
    void vrmlFileOut(Qvc_VrmlStream& stream, int32_t owner, int32_t index) const;
    void vrmlScriptFileOut(Qvc_VrmlStream& stream, int32_t owner, int32_t index) const;

    // ---- Fields ---------------------------------------------------------------------------

    char name[32];
    Vector3 centre{0.0f, 0.0f, 0.0f};
    Vector3 size{1.0f, 1.0f, 1.0f};
    int32_t type = kSensorOff;
    int32_t target = -1; // parts index; -1 the sensor's own parts
    int32_t inside = 0;
    Vector3 edges[24]{};
    int32_t rebuild = 1;
    // The handles go with the box they were set up for: a box drawn (and rebuilt) before its
    // handles must not leave them on its old place.
    bool handlesStale = true;
    Vector3 lowCorner{};
    Vector3 highCorner{};

private:
    int32_t writeRecord(Qvc_FileStream& stream) const;
};
