// What a parts does beyond holding the tree: it runs its model's key-frame action and passes the
// start on along its action routes, and its sensors start actions and show or hide parts when
// the walking eye crosses their boxes.
#include "action.h"
#include "base/table.h"
#include "clock.h"
#include "engine.h"
#include "model.h"
#include "parts.h"
#include "partstable.h"
#include "sensor.h"

#include "base/mathutil.h"

#include <algorithm>
#include <vector>

namespace {

constexpr float kSmallestSensorSize = 0.00001f;

// Zero and negative sizes also come out as 0.00001, so a sensor set through setSensor has no flat
// or inverted side.
float atLeastSmallest(float v) {
    return v < kSmallestSensorSize ? kSmallestSensorSize : v;
}

// Routes read from a file may loop: one queue call follows each parts at most once.
void queueOnce(Qvc_Parts& parts, std::vector<bool>& visited) {
    // The visited mark is set before the routes are followed, so in a loop such as 3 to 5 to 3 the
    // second arrival at 3 returns here instead of switching its action twice.
    if (parts.ownIndex < 0 || std::size_t(parts.ownIndex) >= visited.size() ||
        visited[std::size_t(parts.ownIndex)])
        return;
    visited[std::size_t(parts.ownIndex)] = true;
    // draw only advances an action whose followFlag is 1. The flag and the routes are handled
    // before the model is looked at, so a parts without a model or action still passes the start
    // on.
    parts.followFlag = 1;
    for (int32_t i = 0; i < parts.routeCount; ++i)
        if (Qvc_Parts* routed = getParts(parts.routes[i]))
            queueOnce(*routed, visited);
    Qvc_Model* model = getModel(parts.modelIndex);
    if (!model || !model->action)
        return;
    // One queue call works as a toggle: an idle action starts forward, a running one in either
    // direction stops, and a waiting one starts back. The start time is taken anew for each run
    // because draw derives the displacement from it.
    switch (parts.actionState) {
    case kActionIdle:
        parts.actionState = kActionForward;
        parts.actionStartTime = displayTime();
        model->action->playSound(kSoundStart);
        break;
    case kActionForward:
    case kActionBack:
        parts.actionState = kActionIdle;
        model->action->playSound(kSoundStop);
        break;
    case kActionWaiting:
        parts.actionState = kActionBack;
        parts.actionStartTime = displayTime();
        model->action->playSound(kSoundStartBack);
        break;
    default:
        break;
    }
}

// The point in a child's frame: less the position, turned back by the rotation, divided by the
// size (a zero size component leaves that coordinate as it is).
Vector3 intoFrame(const Qvc_Offset& offset, Vector3 point) {
    // These steps undo a placement in reverse order. With location (10, 0, 0), no rotation and
    // size (2, 2, 2), the point (14, 0, 0) becomes (4, 0, 0) and then (2, 0, 0).
    point = subtractVectors(point, offset.location);
    Matrix3 rotation, back;
    rotationMatrix(offset.rotation.x, offset.rotation.y, offset.rotation.z, rotation);
    // The transpose of a pure rotation is its inverse, so no general matrix inversion is needed.
    transposeMatrix(rotation, back);
    Vector3 turned;
    transformVector(point, back, turned);
    auto divide = [](float v, float s) { return s != 0.0f ? v / s : v; };
    return {divide(turned.x, offset.size.x), divide(turned.y, offset.size.y),
            divide(turned.z, offset.size.z)};
}

} // namespace

// ---- Actions ------------------------------------------------------------------------------------

void Qvc_Parts::queAction() {
    // The marks last for one call only, so queuing the same parts again later toggles it again.
    std::vector<bool> visited(partsTable().capacity(), false);
    queueOnce(*this, visited);
}

// Stops this parts and its subtree through the children lists, not the routes. Unlike a stop in
// queueOnce it plays no sound, and it leaves actionDisplacement allocated.
void Qvc_Parts::stopAllActions() {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return;
    actionState = kActionIdle;
    followFlag = 1;
    for (uint16_t i = 0; i < childCount; ++i)
        if (Qvc_Parts* child = getParts(children[i]); child && child != this)
            child->stopAllActions();
}

// ---- Routes -------------------------------------------------------------------------------------

int32_t Qvc_Parts::addRoute(int32_t p) {
    // A route already present is not added twice. The unchanged count is returned both then and
    // when memory runs out; only the latter sets the engine error.
    if (std::find(routes, routes + routeCount, p) != routes + routeCount)
        return routeCount;
    // The longer list is allocated before the old one is released, so a failure leaves the
    // existing routes intact.
    int32_t* list = qvtable::newArray<int32_t>(std::size_t(routeCount) + 1).release();
    if (!list) {
        setEngineError(kErrMemory);
        return routeCount;
    }
    std::copy(routes, routes + routeCount, list);
    list[routeCount] = p;
    delete[] routes;
    routes = list;
    return ++routeCount;
}

// Removes the first match only; setActionRoute does not check for duplicates, so a later equal
// entry can remain.
int32_t Qvc_Parts::removeRouteTo(int32_t p) {
    int32_t* end = routes + routeCount;
    int32_t* found = std::find(routes, end, p);
    if (found == end)
        return routeCount;
    return removeRouteAt(int32_t(found - routes));
}

// Later routes move down one place: removing index 1 from {4, 7, 9} leaves {4, 9} and returns 2. A
// bad index changes nothing.
int32_t Qvc_Parts::removeRouteAt(int32_t n) {
    if (n < 0 || n >= routeCount)
        return routeCount;
    // Removing only shrinks the list: it stays in place, so no allocation can fail here.
    std::copy(routes + n + 1, routes + routeCount, routes + n);
    if (--routeCount == 0) {
        delete[] routes;
        routes = nullptr;
    }
    return routeCount;
}

void Qvc_Parts::setActionRoute(int32_t n, int32_t p) {
    if (n >= 0 && n < routeCount)
        routes[n] = p;
}

// A result of -1 means a bad index, unless -1 was itself stored as the route.
int32_t Qvc_Parts::getActionRoute(int32_t n) const {
    return n >= 0 && n < routeCount ? routes[n] : -1;
}

void Qvc_Parts::clearRoutes() {
    delete[] routes;
    routes = nullptr;
    routeCount = 0;
}

// ---- Sensors ------------------------------------------------------------------------------------

int32_t Qvc_Parts::addSensor(int32_t position, const char* sensorName, const Vector3& centre,
                             const Vector3& size, int32_t kind, int32_t target) {
    // A position outside the list is moved to its nearest end: with three sensors, -5 inserts at 0
    // and 9 appends at 3.
    const int32_t at = std::clamp(position, 0, sensorCount);
    Qvc_Sensor* sensor = qvtable::newRecord<Qvc_Sensor>();
    Qvc_Sensor** list = qvtable::newArray<Qvc_Sensor*>(std::size_t(sensorCount) + 1).release();
    // Nothing in the parts has changed yet, so a failure of either allocation only has to release
    // the other one.
    if (!sensor || !list) {
        delete sensor;
        delete[] list;
        setEngineError(kErrMemory);
        return -1;
    }
    std::copy(sensors, sensors + at, list);
    list[at] = sensor;
    std::copy(sensors + at, sensors + sensorCount, list + at + 1);
    delete[] sensors;
    sensors = list;
    // The count must grow before setSensor is called. Otherwise an appended sensor would have an
    // index equal to the count, and setSensor would call addSensor again without end.
    ++sensorCount;
    return setSensor(at, sensorName, centre, size, kind, target);
}

int32_t Qvc_Parts::setSensor(int32_t n, const char* sensorName, const Vector3& centre,
                             const Vector3& size, int32_t kind, int32_t target) {
    if (n < 0)
        return 0;
    // An index past the end appends directly after the last sensor, leaving no gap, however large
    // the index is.
    if (n >= sensorCount) {
        if (addSensor(sensorCount, sensorName, centre, size, kind, target) < 0)
            return -1;
        return sensorCount;
    }
    Qvc_Sensor* sensor = sensors[n];
    sensor->setCentre(centre.x, centre.y, centre.z);
    sensor->setSize(atLeastSmallest(size.x), atLeastSmallest(size.y), atLeastSmallest(size.z));
    sensor->setType(kind);
    sensor->setTarget(target);
    sensor->setName(sensorName);
    return sensorCount;
}

Qvc_Sensor* Qvc_Parts::getSensor(int32_t n) const {
    return n >= 0 && n < sensorCount ? sensors[n] : nullptr;
}

// The parts owns its sensors, so the record is freed here. Sensors behind it move down one index,
// and the result is the number left, or -1 for a bad index.
int32_t Qvc_Parts::deleteSensor(int32_t n) {
    if (n < 0 || n >= sensorCount)
        return -1;
    delete sensors[n];
    std::copy(sensors + n + 1, sensors + sensorCount, sensors + n);
    if (--sensorCount == 0) {
        delete[] sensors;
        sensors = nullptr;
    }
    return sensorCount;
}

// Only the pointers change places. The order matters because checkSensors works through the list
// in sequence.
int32_t Qvc_Parts::swapSensors(int32_t n, int32_t m) {
    if (n < 0 || n >= sensorCount || m < 0 || m >= sensorCount)
        return -1;
    std::swap(sensors[n], sensors[m]);
    return 0;
}

// Compares the stored target as it is, so a sensor that means its own parts by -1 is matched only
// when p is -1. The target is kept; only the type changes.
int32_t Qvc_Parts::disableSensorsAimedAt(int32_t p) {
    int32_t count = 0;
    for (int32_t i = 0; i < sensorCount; ++i)
        if (sensors[i]->target == p) {
            sensors[i]->setType(kSensorOff);
            ++count;
        }
    return count;
}

void Qvc_Parts::checkSensors(const Vector3& point, int32_t mode) {
    PartsRecursionGuard guard;
    // The point is expected in this parts' own frame. Without kProfileSensors the walk ends here,
    // so the children's sensors are not tested either.
    if (guard.tooDeep() || !(profileFlags & kProfileSensors))
        return;
    if (mode == 1) {
        if (Qvc_Parts* root = getParts(0))
            root->stopAllActions();
    }
    for (int32_t k = 0; k < sensorCount; ++k) {
        // Mode 1 runs backwards, so when several sensors of this parts show or hide one target,
        // the first in the list is applied last.
        const int32_t i = mode == 1 ? sensorCount - 1 - k : k;
        Qvc_Sensor* sensor = sensors[i];
        // Mode 1 forgets the earlier inside state before the check, and does so even for sensors
        // that are switched off.
        if (mode == 1)
            sensor->inside = 0;
        if (sensor->type == kSensorOff)
            continue;
        Qvc_Parts* target = sensor->target == -1 ? this : getParts(sensor->target);
        if (!target)
            continue;
        if (sensor->check(point.x, point.y, point.z) == 1) {
            switch (sensor->type) {
            case kSensorAction:
                target->queAction();
                break;
            case kSensorShowInside:
                target->setEffectiveDisplay(sensor->inside == 1 ? 1 : 0);
                break;
            case kSensorHideInside:
                target->setEffectiveDisplay(sensor->inside == 1 ? 0 : 1);
                break;
            default:
                break;
            }
        } else if (mode == 1) {
            // With no crossing reported, mode 1 still sets the display for an eye outside: a
            // show-inside target is hidden and a hide-inside target is shown.
            if (sensor->type == kSensorShowInside)
                target->setEffectiveDisplay(0);
            else if (sensor->type == kSensorHideInside)
                target->setEffectiveDisplay(1);
        }
    }
    for (uint16_t i = 0; i < childCount; ++i) {
        Qvc_Parts* child = getParts(children[i]);
        if (!child || child == this)
            continue;
        // The placement is undone before the displacement because draw applies them in that order,
        // each inside the frame of the one before.
        Vector3 local = intoFrame(child->placement, point);
        // The status is tested as well as the pointer, since stopAllActions leaves the last
        // displacement behind.
        if (child->getActionStatus() != 0 && child->actionDisplacement)
            local = intoFrame(*child->actionDisplacement, local);
        child->checkSensors(local, mode);
    }
}
