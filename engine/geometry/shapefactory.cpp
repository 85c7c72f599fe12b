/*
 * Turns a shape type code into a new primitive: createShapeDef picks the class by a switch and
 * make allocates it, so both failures come back as null and only the error value tells them apart.
 */
#include "geometry/shapefactory.h"

#include "base/error.h"
#include "base/table.h"
#include "geometry/cube.h"
#include "geometry/cylinder.h"
#include "geometry/pole.h"
#include "geometry/polygon.h"
#include "geometry/polygonex.h"
#include "geometry/pull.h"
#include "geometry/revolve.h"
#include "geometry/ring.h"
#include "geometry/roof.h"
#include "geometry/sphere.h"
#include "geometry/sweep.h"
#include "geometry/wall.h"

namespace {

// Hands the record back as its base, whose virtual destructor lets the caller delete it without
// knowing the class.
template <class Primitive> Qvc_ShapeDef* make(int32_t* error) {
    Qvc_ShapeDef* primitive = qvtable::newRecord<Primitive>();
    if (!primitive) {
        setEngineError(kErrMemory);
        if (error)
            *error = kErrMemory;
    }
    return primitive;
}

} // namespace

Qvc_ShapeDef* createShapeDef(int32_t type, int32_t* error) {
    // Cleared first because make writes the error only on failure.
    if (error)
        *error = 0;
    switch (type) {
    case kShapePolygon:
        return make<Qvc_Polygon>(error);
    case kShapeSphere:
        return make<Qvc_Sphere>(error);
    case kShapeCube:
        return make<Qvc_Cube>(error);
    case kShapeCylinder:
        return make<Qvc_Cylinder>(error);
    case kShapePole:
        return make<Qvc_Pole>(error);
    case kShapeRing:
        return make<Qvc_Ring>(error);
    case kShapeRevolve:
        return make<Qvc_Revolve>(error);
    case kShapeWall:
        return make<Qvc_Wall>(error);
    case kShapeRoof:
        return make<Qvc_Roof>(error);
    case kShapePull:
        return make<Qvc_Pull>(error);
    case kShapeSweep:
        return make<Qvc_Sweep>(error);
    case kShapePolygonEx:
        return make<Qvc_PolygonEx>(error);
    default:
        break;
    }
    // Reached by codes outside 0 to 11, such as 12 or -1; unlike running out of memory, this
    // leaves the engine error untouched.
    if (error)
        *error = kErrShapeType;
    return nullptr;
}
