#include "model/sensor.h"
#include "base/cnumber.h"

#include "base/filestream.h"
#include "base/glbackend.h"
#include "base/vrmlstream.h"
#include "geometry/handles.h"
#include "model/anchor.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/partstable.h"
#include "text/cp932.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void keepFirst(int32_t& first, int32_t result) {
    if (first == 0 && result < 0)
        first = result;
}

// Windows colour values (red in the low byte) by sensor type.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

} // namespace

Qvc_Sensor::Qvc_Sensor() {
    name[0] = '\0';
}

void Qvc_Sensor::setName(const char* text) {
    static const std::string fallback = qvtext::sj("センサー");
    copyText(name, text ? text : fallback.c_str(), 31);
}

void Qvc_Sensor::setCentre(float x, float y, float z) {
    centre = {x, y, z};
    rebuild = 1;
    handlesStale = true;
}

void Qvc_Sensor::setSize(float x, float y, float z) {
    size = {x, y, z};
    rebuild = 1;
    handlesStale = true;
}

// ---- Box --------------------------------------------------------------------------------------

int32_t Qvc_Sensor::contains(float x, float y, float z) const {
    return std::fabs(x - centre.x) <= size.x / 2 && std::fabs(y - centre.y) <= size.y / 2 &&
                   std::fabs(z - centre.z) <= size.z / 2
               ? 1
               : 0;
}

int32_t Qvc_Sensor::check(float x, float y, float z) {
    if (contains(x, y, z) == inside)
        return 0;
    inside = inside ? 0 : 1;
    return 1;
}

void Qvc_Sensor::updateGeometry() {
    if (rebuild != 1)
        return;
    lowCorner = {centre.x - size.x / 2, centre.y - size.y / 2, centre.z - size.z / 2};
    highCorner = {centre.x + size.x / 2, centre.y + size.y / 2, centre.z + size.z / 2};
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = {(i & 1) ? highCorner.x : lowCorner.x, (i & 2) ? highCorner.y : lowCorner.y,
                      (i & 4) ? highCorner.z : lowCorner.z};
    // Around the low-x face: each step gives an x edge, an edge of the low-x face and the
    // matching edge of the high-x face.
    static const int loop[5] = {0, 4, 6, 2, 0};
    int e = 0;
    for (int k = 0; k < 4; ++k) {
        const int a = loop[k];
        const int b = loop[k + 1];
        edges[e++] = corners[a];
        edges[e++] = corners[a + 1];
        edges[e++] = corners[a];
        edges[e++] = corners[b];
        edges[e++] = corners[a + 1];
        edges[e++] = corners[b + 1];
    }
    rebuild = 0;
}

Vector3 Qvc_Sensor::getCorner(int32_t which) {
    updateGeometry();
    return which == 0 ? lowCorner : highCorner;
}

void Qvc_Sensor::draw() {
    updateGeometry();
    pushMatrix();
    switch (type) {
    case kSensorOff:
        setColor(rgb(0x22, 0x22, 0x22));
        break;
    case kSensorAction:
        setColor(rgb(0xFF, 0xFF, 0x22));
        break;
    case kSensorShowInside:
        setColor(rgb(0x22, 0x22, 0xFF));
        break;
    case kSensorHideInside:
        setColor(rgb(0x22, 0xFF, 0x22));
        break;
    default:
        break;
    }
    drawLines(24, &edges[0].x);
    popMatrix();
}

void Qvc_Sensor::setupHandles() {
    setupBoxHandles(centre, size);
    drawInfo().handleControl = kSensorHandleControl;
    handlesStale = false;
}

void Qvc_Sensor::drawHandles() {
    if (rebuild == 1 || handlesStale) {
        updateGeometry();
        setupHandles();
    }
    ::drawHandles();
}

// ---- Scene file -------------------------------------------------------------------------------

int32_t Qvc_Sensor::writeRecord(Qvc_FileStream& stream) const {
    const int32_t n = static_cast<int32_t>(strnlen(name, sizeof name - 1));
    int32_t first = 0;
    keepFirst(first, stream.writeInt32(n));
    if (n > 0)
        keepFirst(first, stream.write(name, 1, n));
    keepFirst(first, stream.writeVector(centre));
    keepFirst(first, stream.writeVector(size));
    int32_t fileIndex = -1;
    if (target != -1 && target >= 0 && target < partsTable().capacity())
        fileIndex = getPartsIndexMap(target);
    if (fileIndex < 0)
        fileIndex = -1;
    keepFirst(first, stream.writeInt32(fileIndex));
    // A target that is not in the file cannot be acted on: the sensor is stored switched off.
    keepFirst(first, stream.writeInt32(target != -1 && fileIndex == -1 ? 0 : type));
    keepFirst(first, stream.writeInt32(-1));
    keepFirst(first, stream.writeInt32(-1));
    return first;
}

int32_t Qvc_Sensor::saveFile(Qvc_FileStream& stream) const {
    int32_t first = stream.beginBlock(9);
    stream.traceName("Qvc_Sensor::saveFile1");
    keepFirst(first, writeRecord(stream));
    stream.traceName("Qvc_Sensor::saveFile2");
    keepFirst(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_Sensor::saveFilePlain(Qvc_FileStream& stream) const {
    return writeRecord(stream);
}

int32_t Qvc_Sensor::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Sensor::loadFile1");
    int32_t n = 0;
    if (stream.readInt32(n) < 0 || n < 0 || n > 30 || n > stream.remainingBytes())
        return kErrRead;
    char text[32];
    if (n > 0 && stream.read(text, 1, n, 0) < 0)
        return kErrRead;
    text[n] = '\0';
    Vector3 c;
    Vector3 s;
    int32_t t = -1;
    int32_t kind = 0;
    int32_t spare = 0;
    if (stream.readVector(c) < 0 || stream.readVector(s) < 0 || stream.readInt32(t) < 0 ||
        stream.readInt32(kind) < 0 || stream.readInt32(spare) < 0 || stream.readInt32(spare) < 0)
        return kErrRead;
    std::memcpy(name, text, std::size_t(n) + 1);
    centre = c;
    size = s;
    target = t;
    type = kind;
    inside = 0;
    rebuild = 1;
    handlesStale = true;
    stream.traceName("Qvc_Sensor::loadFile2");
    stream.resync(1);
    return 0;
}

// ---- VRML -------------------------------------------------------------------------------------

void Qvc_Sensor::vrmlFileOut(Qvc_VrmlStream& stream, int32_t owner, int32_t index) const {
    if (type == kSensorOff || (vrmlOptionWord() & kVrmlOptionProximitySensor) == 0)
        return;
    char line[256];
    if (target < 0)
        qvnum::format(line, sizeof line, "DEF PSensor_M%d%d ProximitySensor {\n", int(owner),
                      int(index));
    else
        qvnum::format(line, sizeof line, "DEF PSensor_P%d%d ProximitySensor {\n", int(target),
                      int(index));
    stream.writeLine(line);
    stream.raiseDepth();
    qvnum::format(line, sizeof line, "center %g %g %g size %g %g %g\n", double(centre.x),
                  double(centre.y), double(centre.z), double(size.x), double(size.y),
                  double(size.z));
    stream.writeLine(line);
    stream.lowerDepth();
    stream.writeLine("}\n");
}

void Qvc_Sensor::vrmlScriptFileOut(Qvc_VrmlStream& stream, int32_t owner, int32_t index) const {
    if (type > kSensorAction && (vrmlOptionWord() & kVrmlOptionProximitySensor) != 0)
        stream.writeSwitchScript(target, owner, index, type);
}
