// The 1400 family: one shape's name, type, placement, colour, box, meshes, the parameters of its
// primitive, plug-in data and handle switches. The parameter routines only read or store
// values (the primitives hold their own limits); a setter marks the shape changed when some
// value really differs, so that Qvi_SetShapeOffset remakes texture coordinates only then.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "geometry/shapeparams.h"

#include "base/error.h"
#include "geometry/cylinder.h"
#include "geometry/mesh.h"
#include "geometry/pole.h"
#include "geometry/polygon.h"
#include "geometry/polygonex.h"
#include "geometry/pull.h"
#include "geometry/revolve.h"
#include "geometry/ring.h"
#include "geometry/roof.h"
#include "geometry/shapefactory.h"
#include "geometry/sphere.h"
#include "geometry/sweep.h"
#include "geometry/wall.h"
#include "model/colour.h"
#include "model/model.h"
#include "model/shape.h"
#include "oleauto/oleauto.h"
#include "paths/paths.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// A shape may have no primitive at all; that counts as being of no type, so callers need no null
// test of their own.
bool isOfType(const Qvc_ShapeDef* primitive, int32_t type) {
    return primitive && primitive->getType() == type;
}

// The shape and its primitive as the class of the routine's type (the polygon routines take
// the plug-in polygon too, being a polygon), or null with the code: -2, -3, or -1401 for a
// primitive of another type.
template <class Primitive>
Primitive* findPrimitive(int32_t model, int32_t n, int32_t type, Qvc_Shape*& shape,
                         int32_t& error) {
    // Sets shape as well as the result, so a caller gets both from one lookup. When the shape
    // exists but its primitive is of another type, shape is set although null is returned; callers
    // must go by the returned pointer.
    shape = findShape(model, n, error);
    if (!shape)
        return nullptr;
    // Widens the test for the polygon routines only. A routine asking for kShapePolygonEx itself
    // would not be given a plain polygon.
    const bool polygonKind = type == kShapePolygon && isOfType(shape->primitive, kShapePolygonEx);
    if (!isOfType(shape->primitive, type) && !polygonKind) {
        error = kErrShapeType;
        return nullptr;
    }
    // An unchecked cast: the type test above is what makes it valid. Primitive and type must
    // therefore name the same class at each call, since the compiler does not compare them.
    return static_cast<Primitive*>(shape->primitive);
}

// The frame of every routine of one shape: body(shape) on shape n of a valid model, or the
// failed lookup's code (-2 or -3).
template <class Body> int32_t onShape(int32_t model, int32_t n, Body body) {
    // The body runs only with a shape that exists, and its return value becomes the routine's, so
    // each path through a body must end in done or an error code.
    int32_t error = 0;
    Qvc_Shape* shape = findShape(model, n, error);
    if (!shape)
        return setEngineError(error);
    return body(shape);
}

// The frame of every parameter routine: body(shape, primitive) when the shape's primitive is of
// the routine's type, or the failed lookup's code (-2, -3 or -1401).
template <class Primitive, class Body>
int32_t onPrimitive(int32_t model, int32_t n, int32_t type, Body body) {
    // Both out-values are filled by findPrimitive. The body receives the shape besides the
    // primitive because the changed mark is kept on the shape, not on the primitive.
    int32_t error = 0;
    Qvc_Shape* shape = nullptr;
    Primitive* primitive = findPrimitive<Primitive>(model, n, type, shape, error);
    if (!primitive)
        return setEngineError(error);
    return body(shape, primitive);
}

// A float by reference: the stored value when none is given.
float valueOr(const float* value, float stored) {
    // Passing the stored value back makes an omitted argument compare equal in the setters, so it
    // neither marks the shape nor alters the field. With 0.5 stored, null gives 0.5 and a pointer
    // to 0.8 gives 0.8.
    return value ? *value : stored;
}

// ---- Safe arrays ----------------------------------------------------------------------------

// Whether the array holds count elements of the record's size from its lower bound on, so that
// every element the routine touches lies inside the caller's array.
template <class T> bool holds(const QvSafeArray* array, int32_t count) {
    // No element is touched for a count of 0, so even a null array will do.
    if (count == 0)
        return true;
    // The negative test has to come before the unsigned conversion, which would turn -1 into
    // 4294967295. The element size must match exactly, because elements are copied as raw bytes of
    // T.
    if (count < 0 || !array || !array->data || array->elementSize != sizeof(T) ||
        uint32_t(count) > array->count)
        return false;
    // Keeps lowerBound + i within 32 bits in the copy loops. A lower bound of 2147483640 with 10
    // elements would end at 2147483649, above the limit of 2147483647, and is refused; the sum is
    // made in 64 bits so that it cannot overflow itself.
    return int64_t(array->lowerBound) + count - 1 <= std::numeric_limits<int32_t>::max();
}

// Copies count elements out of the caller's array; 0, -3 when the array does not hold them, -16
// when memory runs out.
template <class T>
int32_t readElements(const QvSafeArray* array, int32_t count, std::vector<T>& out) {
    // Must precede the resize: a negative count would become a huge size_t there.
    if (!holds<T>(array, count))
        return kErrBadSubIndex;
    try {
        // Memory failure is turned into a code here, so the calling setter can return before it
        // has stored anything.
        out.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return kErrMemory;
    }
    // Indices follow the caller's lower bound while the vector starts at 0: with lower bound 1 and
    // count 3, elements 1, 2 and 3 go to out[0], out[1] and out[2].
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&out[size_t(i)], qvole::element(array, array->lowerBound + i), sizeof(T));
    return 0;
}

// Writes the first n elements of the values into the caller's array (which holds them).
template <class T> void writeElements(QvSafeArray* array, const std::vector<T>& values, int32_t n) {
    // Makes no checks: the caller must have called holds for at least n elements, and n must not
    // exceed the size of values.
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(qvole::element(array, array->lowerBound + i), &values[size_t(i)], sizeof(T));
}

// ---- Point lists ----------------------------------------------------------------------------

bool samePoint(const ProfilePoint& a, const ProfilePoint& b) {
    // Exact comparison with no tolerance, so the smallest change of a coordinate counts. A NaN
    // coordinate differs even from itself and makes the list count as changed.
    return a.x == b.x && a.y == b.y;
}
// The overload for path points; with both in place PointList can serve profiles and paths through
// the same template.
bool samePoint(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A point list as a primitive holds it, fetched for comparing and for the getters.
template <class Point> struct PointList {
    // Two parallel arrays, flags[i] belonging to points[i]. Only the first count entries are
    // meaningful, and count stays 0 until load has run.
    std::vector<Point> points;
    std::vector<int32_t> flags;
    int32_t count = 0;

    // fetch(count, points, flags, capacity) as the primitives' getProfile / getPath.
    template <class Fetch> bool load(int32_t storedCount, Fetch fetch) {
        try {
            // A negative stored count is treated as an empty list, since the conversion to size_t
            // would otherwise ask for an enormous block.
            points.resize(size_t(std::max(storedCount, 0)));
            flags.resize(size_t(std::max(storedCount, 0)));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // For an empty list data() may be null, so a fetch must cope with null pointers when the
        // capacity is 0.
        fetch(count, points.data(), flags.data(), storedCount);
        // The fetch sets count itself. Capping it at the allocated length keeps differs and the
        // getters inside the vectors, whatever number the primitive reports.
        count = std::min(count, storedCount);
        return true;
    }

    // Whether the incoming list differs: the count first, then point by point with its flag
    // (a missing flag array counts as all 0).
    bool differs(int32_t n, const Point* incoming, const int32_t* incomingFlags) const {
        // Comparing counts first also bounds the loop: past this test n equals count, so both the
        // stored and the incoming arrays are read within their length.
        if (n != count)
            return true;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t flag = incomingFlags ? incomingFlags[i] : 0;
            // Stops at the first difference. A point that keeps its coordinates but changes its
            // flag, say from 0 to 1, makes the lists differ too.
            if (!samePoint(points[size_t(i)], incoming[i]) || flags[size_t(i)] != flag)
                return true;
        }
        return false;
    }
};

// The getters' part: the arrays must hold count elements; the first of the stored points (up
// to count) go into them. 0, -3 or -16.
template <class Point, class Fetch>
int32_t getPoints(int32_t storedCount, Fetch fetch, int32_t count, QvSafeArray* points,
                  QvSafeArray* flags) {
    // Both arrays are checked before the fetch, so an unfit flags array leaves the points array
    // unwritten as well.
    if (!holds<Point>(points, count) || !holds<int32_t>(flags, count))
        return kErrBadSubIndex;
    PointList<Point> list;
    if (!list.load(storedCount, fetch))
        return kErrMemory;
    // Takes the smaller of what is asked for and what is stored. With 4 points stored, a count of
    // 10 writes 4 and leaves the other 6 elements alone, and a count of 2 writes the first 2. The
    // result does not tell how many were written; the point-number routines give the stored count.
    const int32_t n = std::min(count, list.count);
    writeElements(points, list.points, n);
    writeElements(flags, list.flags, n);
    return 0;
}

// The setters' part: both arrays read whole before anything is stored.
template <class Point>
int32_t readPoints(int32_t count, const QvSafeArray* points, const QvSafeArray* flags,
                   std::vector<Point>& outPoints, std::vector<int32_t>& outFlags) {
    // Points and flags must both hold count elements; here, unlike in the plain-array forms, a
    // missing flags array is refused unless the count is 0. Failure of the first read skips the
    // second.
    int32_t result = readElements(points, count, outPoints);
    if (result == 0)
        result = readElements(flags, count, outFlags);
    return result;
}

// The profile of an extrusion or a sweep, fetched.
template <class Primitive> auto profileFetch(const Primitive& primitive) {
    // Gives getProfile the call form that PointList::load expects, for the solid of revolution as
    // well. The lambda keeps a reference, so the primitive must outlive it; it is used up within
    // the same call.
    return [&primitive](int32_t& n, ProfilePoint* p, int32_t* f, int32_t capacity) {
        primitive.getProfile(n, p, f, capacity);
    };
}

// Marks the shape changed when the incoming list differs from the stored one; 0, or -16 when
// memory runs out.
template <class Point, class Fetch>
int32_t markIfDiffers(Qvc_Shape& shape, int32_t storedCount, Fetch fetch, int32_t count,
                      const Point* points, const int32_t* flags) {
    // Has to run before the new list is stored, as it compares against what the primitive holds at
    // this moment.
    PointList<Point> stored;
    if (!stored.load(storedCount, fetch))
        return kErrMemory;
    // The mark is only ever set here, not cleared: an equal list leaves a mark made earlier, by
    // this call or another, in place.
    if (stored.differs(count, points, flags))
        shape.changed = 1;
    return 0;
}

// ---- Point-list setters, shared by the safe-array routines and the plain forms -------------

// The factor that takes a sweep's lengths into the scene's unit, as the placement's are; a
// factor of 0 would make every length infinite, and such a sweep keeps lengths as given.
float sceneFactor(const Qvc_Sweep& sweep) {
    return sweep.unitFactor != 0.0f ? sweep.unitFactor : 1.0f;
}

// The path of a sweep, fetched in the scene's unit.
auto pathFetch(const Qvc_Sweep& sweep) {
    return [&sweep](int32_t& n, Vector3* p, int32_t* f, int32_t capacity) {
        // The primitive writes lengths in its own unit; the loop below scales them in place, so
        // whoever compares or reads the path sees scene lengths.
        sweep.getPath(n, p, f, capacity);
        const float factor = sceneFactor(sweep);
        // Scales only the points that are really in the buffer: n may be larger than the capacity,
        // and p may be null for an empty path.
        for (int32_t i = 0; p && i < std::min(n, capacity); ++i)
            p[i] = scaleVector(p[i], factor);
    };
}

// The path given in the scene's unit.
int32_t setSweepPath(Qvc_Shape& shape, Qvc_Sweep& sweep, int32_t count, const Vector3* points,
                     const int32_t* flags) {
    // The stored path comes through pathFetch in the scene's unit, the same unit as the incoming
    // points, so like is compared with like. A negative result here leaves the sweep's path
    // unaltered.
    const int32_t result =
        markIfDiffers(shape, sweep.pathCount(), pathFetch(sweep), count, points, flags);
    if (result < 0)
        return result;
    // The sweep refuses what it cannot hold before anything is copied.
    if (count <= 0 || !points || count > Qvc_Sweep::kMaxPathPoints)
        return sweep.setPath(count, points, flags);
    // The points are const and belong to the caller, so the conversion works on a copy. The count
    // has been found to lie between 1 and kMaxPathPoints, which bounds the allocation.
    std::vector<Vector3> own;
    try {
        own.assign(points, points + count);
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    // The inverse of the scaling in pathFetch. With a factor of 0.01, a scene length of 2.5 is
    // stored as 250, and reading it back gives 250 * 0.01 = 2.5.
    const float factor = sceneFactor(sweep);
    for (Vector3& p : own)
        p = scaleVector(p, 1.0f / factor);
    return sweep.setPath(count, own.data(), flags);
}

// Shared by the full sweep getter and the path-only getter, so both hand out the path in the
// scene's unit.
int32_t getSweepPath(const Qvc_Sweep& sweep, int32_t count, QvSafeArray* points,
                     QvSafeArray* flags) {
    return getPoints<Vector3>(sweep.pathCount(), pathFetch(sweep), count, points, flags);
}

} // namespace

// ---- Plain-array forms --------------------------------------------------------------------

int32_t setRevolveParameterForC(int32_t model, int32_t n, int32_t segments, float start, float end,
                                int32_t smoothing, int32_t sectType, int32_t count,
                                const ProfilePoint* points, const int32_t* flags) {
    // Qvi_SetRevolveParameter ends up here too, after copying its arrays. The order is check,
    // compare with the stored state, then store; comparing later would find the new values already
    // in place.
    return onPrimitive<Qvc_Revolve>(
        model, n, kShapeRevolve, [&](Qvc_Shape* shape, Qvc_Revolve* revolve) {
            // A null points pointer is acceptable for a count of 0, which is what an empty vector
            // may pass. Flags may be null at any count and then compare as all 0.
            if (count < 0 || (count > 0 && !points))
                return setEngineError(kErrBadSubIndex);
            // The cheap fields go first: one difference settles the matter, and the stored profile
            // need not be fetched. The values are compared as given, before the primitive's
            // setters see them.
            if (segments != revolve->segments || start != revolve->startAngle ||
                end != revolve->endAngle || smoothing != revolve->smoothing ||
                sectType != revolve->sectType || count != revolve->pointCount()) {
                shape->changed = 1;
            } else {
                // Reached only when all the single values and the count agree, so the profile
                // alone decides. If memory runs out here, nothing has been stored yet.
                const int32_t result = markIfDiffers(*shape, revolve->pointCount(),
                                                     profileFetch(*revolve), count, points, flags);
                if (result < 0)
                    return setEngineError(result);
            }
            revolve->setAngleRange(start, end);
            revolve->smoothing = smoothing;
            revolve->sectType = sectType;
            // The result is kept rather than returned at once, so that the segments are set even
            // when the profile is refused.
            const int32_t result = revolve->setProfile(count, points, flags);
            // The segment limit depends on the new point count.
            revolve->setSegments(segments);
            return result < 0 ? setEngineError(result) : done(0);
        });
}

// The extrusion follows the same course as the solid of revolution: check the arguments, compare
// with what is stored, then store. Qvi_SetPullParameter calls it with its copied arrays.
int32_t setPullParameterForC(int32_t model, int32_t n, int32_t sectType, int32_t count,
                             const ProfilePoint* points, const int32_t* flags) {
    return onPrimitive<Qvc_Pull>(model, n, kShapePull, [&](Qvc_Shape* shape, Qvc_Pull* pull) {
        if (count < 0 || (count > 0 && !points))
            return setEngineError(kErrBadSubIndex);
        // The same shortcut: the point-by-point comparison is needed only when section type and
        // count both agree.
        if (sectType != pull->sectType || count != pull->pointCount()) {
            shape->changed = 1;
        } else {
            const int32_t result = markIfDiffers(*shape, pull->pointCount(), profileFetch(*pull),
                                                 count, points, flags);
            if (result < 0)
                return setEngineError(result);
        }
        pull->sectType = sectType;
        // Replaces the whole list; there is no form that changes single points, so a caller has to
        // pass the points it wants to keep as well.
        const int32_t result = pull->setProfile(count, points, flags);
        return result < 0 ? setEngineError(result) : done(0);
    });
}

// Two lists with different units: the path points are in the scene's unit and converted on
// storing, while the profile points are passed on as they come.
int32_t setSweepParameterForC(int32_t model, int32_t n, int32_t sectType, int32_t pathCount,
                              const Vector3* pathPoints, const int32_t* pathFlags,
                              int32_t profileCount, const ProfilePoint* profilePoints,
                              const int32_t* profileFlags) {
    return onPrimitive<Qvc_Sweep>(model, n, kShapeSweep, [&](Qvc_Shape* shape, Qvc_Sweep* sweep) {
        // Both lists are checked before the first change, so a bad profile argument cannot leave a
        // new path beside the old profile.
        if (pathCount < 0 || profileCount < 0 || (pathCount > 0 && !pathPoints) ||
            (profileCount > 0 && !profilePoints))
            return setEngineError(kErrBadSubIndex);
        // Covers the section type and profile only; setSweepPath below makes the comparison for
        // the path and may set the same mark.
        if (sectType != sweep->sectType || profileCount != sweep->profileCount()) {
            shape->changed = 1;
        } else {
            const int32_t result =
                markIfDiffers(*shape, sweep->profileCount(), profileFetch(*sweep), profileCount,
                              profilePoints, profileFlags);
            if (result < 0)
                return setEngineError(result);
        }
        sweep->sectType = sectType;
        // The path goes first, and a refused path stops the routine before the profile is
        // replaced.
        int32_t result = setSweepPath(*shape, *sweep, pathCount, pathPoints, pathFlags);
        if (result >= 0)
            result = sweep->setProfile(profileCount, profilePoints, profileFlags);
        return result < 0 ? setEngineError(result) : done(0);
    });
}

// Sets the path alone; section type and profile stay as they are, and the changed mark then
// depends on the path only.
int32_t setSweepPointForC(int32_t model, int32_t n, int32_t count, const Vector3* points,
                          const int32_t* flags) {
    return onPrimitive<Qvc_Sweep>(model, n, kShapeSweep, [&](Qvc_Shape* shape, Qvc_Sweep* sweep) {
        if (count < 0 || (count > 0 && !points))
            return setEngineError(kErrBadSubIndex);
        const int32_t result = setSweepPath(*shape, *sweep, count, points, flags);
        return result < 0 ? setEngineError(result) : done(0);
    });
}

extern "C" {

// ---- The shape ------------------------------------------------------------------------------

QV_API int32_t Qvi_GetShapeName(int32_t model, int32_t n, QvBasicString* name) try {
    return onShape(model, n, [&](const Qvc_Shape* shape) {
        // When the string cannot be set, the code already recorded by the engine is handed on
        // instead of a new one.
        if (!setBasicString(name, shape->name))
            return engineLastError();
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetShapeName(int32_t model, int32_t n, QvBasicString* name) try {
    return onShape(model, n, [&](Qvc_Shape* shape) {
        // A null argument, a null string and an empty string are all treated alike and reach
        // setName as null. The tests run in this order because each one makes the next dereference
        // valid.
        shape->setName(name && *name && **name ? *name : nullptr);
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_GetShapeType(int32_t model, int32_t n) try {
    return onShape(model, n, [&](const Qvc_Shape* shape) {
        // A shape without a primitive has no type to give. The code is reported through
        // setEngineError, since the return value carries type and status together.
        if (!shape->primitive)
            return setEngineError(kErrNone);
        return done(shape->primitive->getType());
    });
} QV_GUARD

QV_API int32_t Qvi_GetShapeOffset(int32_t model, int32_t n, Vector3* location, Vector3* rotation,
                                  Vector3* size) try {
    return onShape(model, n, [&](const Qvc_Shape* shape) {
        if (!shape->primitive)
            return setEngineError(kErrNone);
        const Qvc_Offset& p = shape->primitive->placement;
        // Lengths are kept in the primitive's own unit and given out in the scene's: with a factor
        // of 0.01, a stored location of 250 comes out as 2.5. The rotation is no length and is not
        // scaled.
        const float f = shape->primitive->unitFactor;
        put(location, Vector3{p.location.x * f, p.location.y * f, p.location.z * f});
        put(rotation, p.rotation);
        put(size, Vector3{p.size.x * f, p.size.y * f, p.size.z * f});
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetShapeOffset(int32_t model, int32_t n, Vector3* location, Vector3* rotation,
                                  Vector3* size) try {
    return onShape(model, n, [&](Qvc_Shape* shape) {
        // Nothing can be placed without a primitive, as the placement record belongs to it and not
        // to the shape.
        if (!shape->primitive)
            return setEngineError(kErrNone);
        Qvc_ShapeDef& primitive = *shape->primitive;
        Qvc_Offset& p = primitive.placement;
        // A factor of 0 would make every length infinite; such a primitive keeps lengths as given.
        const float f = primitive.unitFactor != 0.0f ? primitive.unitFactor : 1.0f;
        // Each of the three arguments may be null, and its part of the placement then stays as it
        // is. The division undoes the multiplication in Qvi_GetShapeOffset, so 2.5 at a factor of
        // 0.01 is stored as 250.
        if (location)
            p.location = {location->x / f, location->y / f, location->z / f};
        if (rotation)
            p.rotation = *rotation;
        if (size) {
            constexpr float kSmallest = 0.00001f;
            // NaN is not below the limit either, so it is raised too.
            auto raised = [](float v) { return v >= kSmallest ? v : kSmallest; };
            // The limit is applied before the conversion, so it holds in the scene's unit. A size
            // of 0 is raised to 0.00001 and, with a factor of 0.01, stored as 0.001. Negative
            // sizes are raised in the same way.
            p.size = {raised(size->x) / f, raised(size->y) / f, raised(size->z) / f};
        }
        // The lookup of the shape has already shown the model index to be valid, so the pointer is
        // used without a test.
        getModel(model)->setModified();
        // A wall is marked on each call that gets this far, without comparing old and new
        // placement; for other types this routine leaves the mark alone.
        if (primitive.getType() == kShapeWall)
            shape->changed = 1;
        // The box computed from the former placement no longer fits, so it is declared stale
        // before the shape is placed anew.
        shape->placedBoxState = kBoxStale;
        shape->place();
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_GetShapeColor(int32_t model, int32_t n) try {
    // The colour index itself is the return value, so a caller tells it from a failed lookup by
    // the sign of the code.
    return onShape(model, n, [&](const Qvc_Shape* shape) { return done(shape->colour); });
} QV_GUARD

QV_API int32_t Qvi_SetShapeColor(int32_t model, int32_t n, int32_t colour) try {
    return onShape(model, n, [&](Qvc_Shape* shape) {
        // Only an index in use is stored, so the shape cannot be given an unused one through this
        // routine. The colour is no parameter of the primitive, and setting it does not mark the
        // shape changed.
        if (!isUsedColorIndex(colour))
            return setEngineError(kErrBadIndex);
        shape->colour = colour;
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_GetShapeBoundary(int32_t model, int32_t n, int32_t corner, Vector3* point) try {
    return onShape(model, n, [&](Qvc_Shape* shape) {
        // Valid corners are 0 to 3; any other number returns an error and leaves point unwritten.
        if (corner < 0 || corner > 3)
            return setEngineError(kErrBadSubIndex);
        put(point, shape->getBoundary(corner, 0));
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_GetPrimitiveListNum(int32_t model, int32_t n) try {
    // The count bounds the mesh argument of Qvi_GetPrimitiveName: with 3 meshes, the numbers 0, 1
    // and 2 may be asked for.
    return onShape(model, n, [&](const Qvc_Shape* shape) { return done(shape->meshCount); });
} QV_GUARD

QV_API int32_t Qvi_GetPrimitiveName(int32_t model, int32_t n, int32_t mesh,
                                    QvBasicString* name) try {
    return onShape(model, n, [&](const Qvc_Shape* shape) {
        // The range is tested before the slot is read. A slot inside the range may still be null
        // and is refused with the same code as a number outside it.
        if (mesh < 0 || mesh >= shape->meshCount || !shape->meshes[mesh])
            return setEngineError(kErrBadSubIndex);
        if (!setBasicString(name, shape->meshes[mesh]->name()))
            return engineLastError();
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetShapeHandleControlSW(int32_t model, int32_t n, int32_t move, int32_t rotate,
                                           int32_t size) try {
    return onShape(model, n, [&](Qvc_Shape* shape) {
        // Packs three 3-bit switches into one word: move in bits 0 to 2, rotate in bits 4 to 6,
        // size in bits 8 to 10. Move 5, rotate 3 and size 1 give 5 + 48 + 256 = 309, or 0x135.
        // Higher bits of an argument are cut off, so a move of 9 is kept as 1.
        shape->handleControl =
            uint32_t((move & 7) + ((rotate * 16) & 0x70) + ((size * 256) & 0x700));
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_GetShapeHandleControlSW(int32_t model, int32_t n, int32_t* move, int32_t* rotate,
                                           int32_t* size) try {
    return onShape(model, n, [&](const Qvc_Shape* shape) {
        // Unpacks with the same layout: from 0x135 the low three bits give 5, a shift by 4 gives 3
        // and a shift by 8 gives 1. Both routines must change together if the layout does.
        const uint32_t word = shape->handleControl;
        put(move, int32_t(word & 7));
        put(rotate, int32_t((word >> 4) & 7));
        put(size, int32_t((word >> 8) & 7));
        return done(0);
    });
} QV_GUARD

// ---- Plug-in data -------------------------------------------------------------------------

QV_API int32_t Qvi_SetPlugin(int32_t model, int32_t n, int32_t id, QvBasicString* name,
                             QvBasicString* secondName, QvBasicString* dataFile) try {
    return onShape(model, n, [&](Qvc_Shape* shape) {
        // Any other type, or no primitive, is passed over with success and nothing stored, so a
        // result of 0 does not prove that the data was taken.
        if (!isOfType(shape->primitive, kShapePolygonEx))
            return done(0);
        // Brings a null pointer, a null string and an empty string down to null, so that setPlugin
        // has a single form of "not given" to deal with.
        auto textOrNone = [](const QvBasicString* s) -> const char* {
            return s && *s && **s ? *s : nullptr;
        };
        // A parameter file too large to keep is refused before the shape's record changes:
        // the id, the names and the stored parameters stay as they were.
        if (const char* file = textOrNone(dataFile);
            file && qvpath::fileSize(file) > Qvc_PolygonEx::kMaxBytes)
            return setEngineError(kErrRead);
        // The type test at the top makes this cast valid; setPlugin then takes the id, both names
        // and the file in one call.
        auto* polygon = static_cast<Qvc_PolygonEx*>(shape->primitive);
        const int32_t result =
            polygon->setPlugin(id, textOrNone(name), textOrNone(secondName), textOrNone(dataFile));
        return result < 0 ? setEngineError(result) : done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_GetPlugin(int32_t model, int32_t n, int32_t* id, QvBasicString* name,
                             QvBasicString* secondName, QvBasicString* dataFile) try {
    return onShape(model, n, [&](const Qvc_Shape* shape) {
        // Success again for other types, with the outputs left as the caller had them.
        // Qvi_GetPluginID tells such shapes apart by answering -1.
        if (!isOfType(shape->primitive, kShapePolygonEx))
            return done(0);
        const auto* polygon = static_cast<const Qvc_PolygonEx*>(shape->primitive);
        // Holds -1 until getPlugin supplies an id, the same value Qvi_GetPluginID uses for a shape
        // without plug-in data.
        int32_t pluginId = -1;
        const char* first = nullptr;
        const char* second = nullptr;
        // An input despite its pointer type: the file name is read and passed on to getPlugin, and
        // the caller's string is not replaced. Without a name, null is passed.
        const char* file = dataFile && *dataFile && **dataFile ? *dataFile : nullptr;
        const int32_t result = polygon->getPlugin(pluginId, first, second, file);
        // The id and names are handed over before the result is looked at, so the caller receives
        // them even when getPlugin reports a failure. A failure to set a string takes precedence
        // over that code.
        put(id, pluginId);
        if (!setBasicString(name, first) || !setBasicString(secondName, second))
            return engineLastError();
        return result < 0 ? setEngineError(result) : done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_GetPluginID(int32_t model, int32_t n) try {
    return onShape(model, n, [&](const Qvc_Shape* shape) {
        // The answer for another type goes through done and not setEngineError: having no plug-in
        // is an ordinary reply here.
        if (!isOfType(shape->primitive, kShapePolygonEx))
            return done(-1);
        return done(static_cast<const Qvc_PolygonEx*>(shape->primitive)->pluginId);
    });
} QV_GUARD

// ---- Polygon ------------------------------------------------------------------------------

QV_API int32_t Qvi_GetPolygonParameter(int32_t model, int32_t n, int32_t* smooth,
                                       int32_t* backFace) try {
    // Serves plug-in polygons too, since findPrimitive lets them through for this type.
    return onPrimitive<Qvc_Polygon>(model, n, kShapePolygon,
                                    [&](Qvc_Shape*, const Qvc_Polygon* polygon) {
                                        put(smooth, polygon->smooth);
                                        put(backFace, polygon->backFace);
                                        return done(0);
                                    });
} QV_GUARD

QV_API int32_t Qvi_SetPolygonParameter(int32_t model, int32_t n, int32_t smooth,
                                       int32_t backFace) try {
    return onPrimitive<Qvc_Polygon>(
        model, n, kShapePolygon, [&](Qvc_Shape* shape, Qvc_Polygon* polygon) {
            // Compared before the two setters run. The mark is made on a difference only, so
            // repeating a call with the same values leaves the shape unmarked.
            if (smooth != polygon->smooth || backFace != polygon->backFace)
                shape->changed = 1;
            polygon->setSmooth(smooth);
            polygon->setBackFace(backFace);
            return done(0);
        });
} QV_GUARD

// ---- Sphere -------------------------------------------------------------------------------

QV_API int32_t Qvi_GetSphereParameter(int32_t model, int32_t n, int32_t* latitudes,
                                      int32_t* longitudes, float* top, float* bottom, float* start,
                                      float* end, int32_t* sectType) try {
    // Every output comes straight from a stored field, so what is read is the value the primitive
    // kept, which may differ from the one passed in if its setters limited it.
    return onPrimitive<Qvc_Sphere>(model, n, kShapeSphere,
                                   [&](Qvc_Shape*, const Qvc_Sphere* sphere) {
                                       put(latitudes, sphere->latitudeDivisions);
                                       put(longitudes, sphere->longitudeDivisions);
                                       put(top, sphere->topLatitude);
                                       put(bottom, sphere->bottomLatitude);
                                       put(start, sphere->startLongitude);
                                       put(end, sphere->endLongitude);
                                       put(sectType, sphere->sectType);
                                       return done(0);
                                   });
} QV_GUARD

QV_API int32_t Qvi_SetSphereParameter(int32_t model, int32_t n, int32_t latitudes,
                                      int32_t longitudes, float* top, float* bottom, float* start,
                                      float* end, int32_t sectType) try {
    return onPrimitive<Qvc_Sphere>(
        model, n, kShapeSphere, [&](Qvc_Shape* shape, Qvc_Sphere* sphere) {
            // The four angles may be omitted one by one, while the divisions and section type are
            // always taken. With 60 stored for the top and only a bottom of 0 given, t is 60 and b
            // is 0.
            const float t = valueOr(top, sphere->topLatitude);
            const float b = valueOr(bottom, sphere->bottomLatitude);
            const float s = valueOr(start, sphere->startLongitude);
            const float e = valueOr(end, sphere->endLongitude);
            // Any single difference is enough for the mark. The angles are compared after the
            // stored values have been filled in, so an omitted angle cannot cause one.
            if (latitudes != sphere->latitudeDivisions ||
                longitudes != sphere->longitudeDivisions || t != sphere->topLatitude ||
                b != sphere->bottomLatitude || s != sphere->startLongitude ||
                e != sphere->endLongitude || sectType != sphere->sectType)
                shape->changed = 1;
            // The first argument picks the direction: 0 for latitudes, 1 for longitudes.
            sphere->setDivision(0, latitudes);
            sphere->setDivision(1, longitudes);
            // Each range is set as a pair, which is why a missing end had to be replaced by its
            // stored value first.
            sphere->setLatitudeRange(t, b);
            sphere->setLongitudeRange(s, e);
            sphere->sectType = sectType;
            return done(0);
        });
} QV_GUARD

// ---- Cylinder -----------------------------------------------------------------------------

QV_API int32_t Qvi_GetCylinderParameter(int32_t model, int32_t n, float* topRatio,
                                        int32_t* segments, float* start, float* end,
                                        int32_t* sectType) try {
    // The getter leaves the shape untouched; the const primitive in the body's parameters holds it
    // to that.
    return onPrimitive<Qvc_Cylinder>(model, n, kShapeCylinder,
                                     [&](Qvc_Shape*, const Qvc_Cylinder* cylinder) {
                                         put(topRatio, cylinder->topRatio);
                                         put(segments, cylinder->segments);
                                         put(start, cylinder->startAngle);
                                         put(end, cylinder->endAngle);
                                         put(sectType, cylinder->sectType);
                                         return done(0);
                                     });
} QV_GUARD

QV_API int32_t Qvi_SetCylinderParameter(int32_t model, int32_t n, float* topRatio, int32_t segments,
                                        float* start, float* end, int32_t sectType) try {
    return onPrimitive<Qvc_Cylinder>(
        model, n, kShapeCylinder, [&](Qvc_Shape* shape, Qvc_Cylinder* cylinder) {
            // The ratio and both angles may be left out by passing null; segments and section type
            // come by value and must be given on each call.
            const float r = valueOr(topRatio, cylinder->topRatio);
            const float s = valueOr(start, cylinder->startAngle);
            const float e = valueOr(end, cylinder->endAngle);
            if (r != cylinder->topRatio || segments != cylinder->segments ||
                s != cylinder->startAngle || e != cylinder->endAngle ||
                sectType != cylinder->sectType)
                shape->changed = 1;
            // Ratio, segments and angles go through the primitive's setters, which hold the
            // limits; the section type is stored directly as given.
            cylinder->setTopRatio(r);
            cylinder->setSegments(segments);
            cylinder->setAngleRange(s, e);
            cylinder->sectType = sectType;
            return done(0);
        });
} QV_GUARD

// ---- Pole ---------------------------------------------------------------------------------

QV_API int32_t Qvi_GetPoleParameter(int32_t model, int32_t n, float* topRatio, int32_t* sides,
                                    int32_t* sectType) try {
    // The outputs are written only when the shape is really a pole; a failed lookup leaves them as
    // they were.
    return onPrimitive<Qvc_Pole>(model, n, kShapePole, [&](Qvc_Shape*, const Qvc_Pole* pole) {
        put(topRatio, pole->topRatio);
        put(sides, pole->sides);
        put(sectType, pole->sectType);
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetPoleParameter(int32_t model, int32_t n, float* topRatio, int32_t sides,
                                    int32_t sectType) try {
    return onPrimitive<Qvc_Pole>(model, n, kShapePole, [&](Qvc_Shape* shape, Qvc_Pole* pole) {
        // The ratio is the one value that may be omitted. It is resolved first, so the comparison
        // and the setter both work with the same number.
        const float r = valueOr(topRatio, pole->topRatio);
        if (r != pole->topRatio || sides != pole->sides || sectType != pole->sectType)
            shape->changed = 1;
        pole->setTopRatio(r);
        pole->setSides(sides);
        pole->sectType = sectType;
        return done(0);
    });
} QV_GUARD

// ---- Ring ---------------------------------------------------------------------------------

QV_API int32_t Qvi_GetRingParameter(int32_t model, int32_t n, float* innerRatio,
                                    int32_t* tubeDivisions, int32_t* revolutionDivisions,
                                    float* tubeStart, float* tubeEnd, float* revolutionStart,
                                    float* revolutionEnd, int32_t* sectType) try {
    // Tube values and revolution values are separate sets, each with its own division and start
    // and end; the two pairs must not be crossed when the list is edited.
    return onPrimitive<Qvc_Ring>(model, n, kShapeRing, [&](Qvc_Shape*, const Qvc_Ring* ring) {
        put(innerRatio, ring->innerRatio);
        put(tubeDivisions, ring->tubeDivisions);
        put(revolutionDivisions, ring->revolutionDivisions);
        put(tubeStart, ring->tubeStart);
        put(tubeEnd, ring->tubeEnd);
        put(revolutionStart, ring->revolutionStart);
        put(revolutionEnd, ring->revolutionEnd);
        put(sectType, ring->sectType);
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetRingParameter(int32_t model, int32_t n, float* innerRatio,
                                    int32_t tubeDivisions, int32_t revolutionDivisions,
                                    float* tubeStart, float* tubeEnd, float* revolutionStart,
                                    float* revolutionEnd, int32_t sectType) try {
    return onPrimitive<Qvc_Ring>(model, n, kShapeRing, [&](Qvc_Shape* shape, Qvc_Ring* ring) {
        // Five values may be omitted here. Each falls back on its own stored field, so one end of
        // a range can be changed while the other stays.
        const float r = valueOr(innerRatio, ring->innerRatio);
        const float ts = valueOr(tubeStart, ring->tubeStart);
        const float te = valueOr(tubeEnd, ring->tubeEnd);
        const float rs = valueOr(revolutionStart, ring->revolutionStart);
        const float re = valueOr(revolutionEnd, ring->revolutionEnd);
        if (r != ring->innerRatio || tubeDivisions != ring->tubeDivisions ||
            revolutionDivisions != ring->revolutionDivisions || ts != ring->tubeStart ||
            te != ring->tubeEnd || rs != ring->revolutionStart || re != ring->revolutionEnd ||
            sectType != ring->sectType)
            shape->changed = 1;
        ring->setInnerRatio(r);
        // Index 0 is the tube and index 1 the revolution, matching the order of the parameters.
        ring->setDivision(0, tubeDivisions);
        ring->setDivision(1, revolutionDivisions);
        ring->setTubeRange(ts, te);
        ring->setRevolutionRange(rs, re);
        ring->sectType = sectType;
        return done(0);
    });
} QV_GUARD

// ---- Solid of revolution ------------------------------------------------------------------

QV_API int32_t Qvi_GetRevolvePointNum(int32_t model, int32_t n, int32_t* count) try {
    // A caller asks for this number first, to size the two arrays it passes to
    // Qvi_GetRevolveParameter.
    return onPrimitive<Qvc_Revolve>(model, n, kShapeRevolve,
                                    [&](Qvc_Shape*, const Qvc_Revolve* revolve) {
                                        put(count, revolve->pointCount());
                                        return done(0);
                                    });
} QV_GUARD

QV_API int32_t Qvi_GetRevolveParameter(int32_t model, int32_t n, int32_t* segments, float* start,
                                       float* end, int32_t* smoothing, int32_t* sectType,
                                       int32_t count, QvSafeArray* points, QvSafeArray* flags) try {
    return onPrimitive<Qvc_Revolve>(
        model, n, kShapeRevolve, [&](Qvc_Shape*, const Qvc_Revolve* revolve) {
            // The arrays come first: if they do not fit or memory runs out, the single values
            // below are not written, and the caller does not get half an answer.
            const int32_t result = getPoints<ProfilePoint>(
                revolve->pointCount(), profileFetch(*revolve), count, points, flags);
            if (result < 0)
                return setEngineError(result);
            put(segments, revolve->segments);
            put(start, revolve->startAngle);
            put(end, revolve->endAngle);
            put(smoothing, revolve->smoothing);
            put(sectType, revolve->sectType);
            return done(0);
        });
} QV_GUARD

QV_API int32_t Qvi_SetRevolveParameter(int32_t model, int32_t n, int32_t segments, float* start,
                                       float* end, int32_t smoothing, int32_t sectType,
                                       int32_t count, QvSafeArray* points, QvSafeArray* flags) try {
    return onPrimitive<Qvc_Revolve>(
        model, n, kShapeRevolve, [&](Qvc_Shape*, const Qvc_Revolve* revolve) {
            // The caller's arrays are copied whole before the shape is touched, so an array that
            // does not fit leaves the solid as it was.
            std::vector<ProfilePoint> p;
            std::vector<int32_t> f;
            const int32_t result = readPoints(count, points, flags, p, f);
            if (result < 0)
                return setEngineError(result);
            // Omitted angles are filled in here because the plain form takes them by value. That
            // form looks the shape up again and does the comparing, marking and storing.
            return setRevolveParameterForC(model, n, segments, valueOr(start, revolve->startAngle),
                                           valueOr(end, revolve->endAngle), smoothing, sectType,
                                           count, p.data(), f.data());
        });
} QV_GUARD

// ---- Extrusion ----------------------------------------------------------------------------

QV_API int32_t Qvi_GetPullPointNum(int32_t model, int32_t n, int32_t* count) try {
    // Gives the stored number of profile points, the same number that bounds what
    // Qvi_GetPullParameter can write.
    return onPrimitive<Qvc_Pull>(model, n, kShapePull, [&](Qvc_Shape*, const Qvc_Pull* pull) {
        put(count, pull->pointCount());
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_GetPullParameter(int32_t model, int32_t n, int32_t* sectType, int32_t count,
                                    QvSafeArray* points, QvSafeArray* flags) try {
    return onPrimitive<Qvc_Pull>(model, n, kShapePull, [&](Qvc_Shape*, const Qvc_Pull* pull) {
        // As with the solid of revolution, the section type is written only after the points have
        // been delivered.
        const int32_t result =
            getPoints<ProfilePoint>(pull->pointCount(), profileFetch(*pull), count, points, flags);
        if (result < 0)
            return setEngineError(result);
        put(sectType, pull->sectType);
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetPullParameter(int32_t model, int32_t n, int32_t sectType, int32_t count,
                                    QvSafeArray* points, QvSafeArray* flags) try {
    return onPrimitive<Qvc_Pull>(model, n, kShapePull, [&](Qvc_Shape*, const Qvc_Pull*) {
        // The primitive is needed here only for the type test, so a shape of another type is
        // refused before any array is read.
        std::vector<ProfilePoint> p;
        std::vector<int32_t> f;
        const int32_t result = readPoints(count, points, flags, p, f);
        if (result < 0)
            return setEngineError(result);
        return setPullParameterForC(model, n, sectType, count, p.data(), f.data());
    });
} QV_GUARD

// ---- Sweep --------------------------------------------------------------------------------

QV_API int32_t Qvi_GetSweepPointNum(int32_t model, int32_t n, int32_t* pathCount,
                                    int32_t* profileCount) try {
    // Path and profile have independent lengths, so the caller needs both numbers to size four
    // arrays.
    return onPrimitive<Qvc_Sweep>(model, n, kShapeSweep, [&](Qvc_Shape*, const Qvc_Sweep* sweep) {
        put(pathCount, sweep->pathCount());
        put(profileCount, sweep->profileCount());
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_GetSweepParameter(int32_t model, int32_t n, int32_t* sectType, int32_t pathCount,
                                     QvSafeArray* pathPoints, QvSafeArray* pathFlags,
                                     int32_t profileCount, QvSafeArray* profilePoints,
                                     QvSafeArray* profileFlags) try {
    return onPrimitive<Qvc_Sweep>(model, n, kShapeSweep, [&](Qvc_Shape*, const Qvc_Sweep* sweep) {
        // Both lists checked before either is written.
        if (!holds<Vector3>(pathPoints, pathCount) || !holds<int32_t>(pathFlags, pathCount) ||
            !holds<ProfilePoint>(profilePoints, profileCount) ||
            !holds<int32_t>(profileFlags, profileCount))
            return setEngineError(kErrBadSubIndex);
        // Both lists have passed the size test, so what can still fail is memory. The section type
        // is written last, after both lists have been delivered.
        int32_t result = getSweepPath(*sweep, pathCount, pathPoints, pathFlags);
        if (result >= 0)
            result = getPoints<ProfilePoint>(sweep->profileCount(), profileFetch(*sweep),
                                             profileCount, profilePoints, profileFlags);
        if (result < 0)
            return setEngineError(result);
        put(sectType, sweep->sectType);
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetSweepParameter(int32_t model, int32_t n, int32_t sectType, int32_t pathCount,
                                     QvSafeArray* pathPoints, QvSafeArray* pathFlags,
                                     int32_t profileCount, QvSafeArray* profilePoints,
                                     QvSafeArray* profileFlags) try {
    return onPrimitive<Qvc_Sweep>(model, n, kShapeSweep, [&](Qvc_Shape*, const Qvc_Sweep*) {
        std::vector<Vector3> path;
        std::vector<int32_t> pathF;
        std::vector<ProfilePoint> profile;
        std::vector<int32_t> profileF;
        // All four arrays are copied before the sweep is touched; an unfit profile array therefore
        // leaves the stored path as it was too.
        int32_t result = readPoints(pathCount, pathPoints, pathFlags, path, pathF);
        if (result >= 0)
            result = readPoints(profileCount, profilePoints, profileFlags, profile, profileF);
        if (result < 0)
            return setEngineError(result);
        // The vectors stay alive until the plain form returns, which is as long as their pointers
        // are needed. Path points are passed on in the scene's unit; the conversion is made in
        // setSweepPath.
        return setSweepParameterForC(model, n, sectType, pathCount, path.data(), pathF.data(),
                                     profileCount, profile.data(), profileF.data());
    });
} QV_GUARD

QV_API int32_t Qvi_GetSweepPoint(int32_t model, int32_t n, int32_t count, QvSafeArray* points,
                                 QvSafeArray* flags) try {
    return onPrimitive<Qvc_Sweep>(model, n, kShapeSweep, [&](Qvc_Shape*, const Qvc_Sweep* sweep) {
        // The path-only getter: fewer points than stored may be asked for, and the points come out
        // in the scene's unit.
        const int32_t result = getSweepPath(*sweep, count, points, flags);
        return result < 0 ? setEngineError(result) : done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetSweepPoint(int32_t model, int32_t n, int32_t count, QvSafeArray* points,
                                 QvSafeArray* flags) try {
    return onPrimitive<Qvc_Sweep>(model, n, kShapeSweep, [&](Qvc_Shape*, const Qvc_Sweep*) {
        std::vector<Vector3> p;
        std::vector<int32_t> f;
        // Once both arrays are copied, the plain form compares and stores; points read with
        // Qvi_GetSweepPoint are already in the unit it expects.
        const int32_t result = readPoints(count, points, flags, p, f);
        if (result < 0)
            return setEngineError(result);
        return setSweepPointForC(model, n, count, p.data(), f.data());
    });
} QV_GUARD

// ---- Wall ---------------------------------------------------------------------------------

QV_API int32_t Qvi_GetWallParameter(int32_t model, int32_t n, int32_t* openingType, float* width,
                                    float* height, float* left, float* sill, int32_t* section,
                                    int32_t* innerOffset) try {
    // The four opening sizes are given out as stored, with no unit factor applied, unlike the
    // lengths of Qvi_GetShapeOffset.
    return onPrimitive<Qvc_Wall>(model, n, kShapeWall, [&](Qvc_Shape*, const Qvc_Wall* wall) {
        put(openingType, wall->openingType);
        put(width, wall->openingWidth);
        put(height, wall->openingHeight);
        put(left, wall->openingLeft);
        put(sill, wall->openingSill);
        put(section, wall->sectionFlag);
        put(innerOffset, wall->innerOffsetFlag);
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetWallParameter(int32_t model, int32_t n, int32_t openingType, float* width,
                                    float* height, float* left, float* sill, int32_t section,
                                    int32_t innerOffset) try {
    return onPrimitive<Qvc_Wall>(model, n, kShapeWall, [&](Qvc_Shape* shape, Qvc_Wall* wall) {
        // The four opening sizes may be omitted one by one; the type and the two flags must be
        // given on each call, so a caller that wants to keep them reads them first.
        const float w = valueOr(width, wall->openingWidth);
        const float h = valueOr(height, wall->openingHeight);
        const float l = valueOr(left, wall->openingLeft);
        const float d = valueOr(sill, wall->openingSill);
        // Wall parameters raise a mark of their own, wallChanged, and leave changed alone. A new
        // placement of a wall sets changed instead.
        if (openingType != wall->openingType || w != wall->openingWidth ||
            h != wall->openingHeight || l != wall->openingLeft || d != wall->openingSill ||
            section != wall->sectionFlag || innerOffset != wall->innerOffsetFlag)
            shape->wallChanged = 1;
        // Stored directly as given, without setters, so this routine applies no limits to the
        // opening.
        wall->openingType = openingType;
        wall->openingWidth = w;
        wall->openingHeight = h;
        wall->openingLeft = l;
        wall->openingSill = d;
        wall->sectionFlag = section;
        wall->innerOffsetFlag = innerOffset;
        return done(0);
    });
} QV_GUARD

// ---- Roof ---------------------------------------------------------------------------------

QV_API int32_t Qvi_GetRoofParameter(int32_t model, int32_t n, int32_t* type, float* width,
                                    float* height, float* thickness, int32_t* direction) try {
    // As for the wall, the values are the stored ones, with no unit factor applied.
    return onPrimitive<Qvc_Roof>(model, n, kShapeRoof, [&](Qvc_Shape*, const Qvc_Roof* roof) {
        put(type, roof->roofType);
        put(width, roof->width);
        put(height, roof->height);
        put(thickness, roof->thickness);
        put(direction, roof->direction);
        return done(0);
    });
} QV_GUARD

QV_API int32_t Qvi_SetRoofParameter(int32_t model, int32_t n, int32_t type, float* width,
                                    float* height, float* thickness, int32_t direction) try {
    return onPrimitive<Qvc_Roof>(model, n, kShapeRoof, [&](Qvc_Shape* shape, Qvc_Roof* roof) {
        // Width, height and thickness fall back on the stored values when null. With 4 stored as
        // width and only a height given, w is 4 and cannot make the comparison below differ.
        const float w = valueOr(width, roof->width);
        const float h = valueOr(height, roof->height);
        const float t = valueOr(thickness, roof->thickness);
        // A roof uses the ordinary changed mark. Type and direction count as well, so turning the
        // direction alone marks the shape.
        if (type != roof->roofType || w != roof->width || h != roof->height ||
            t != roof->thickness || direction != roof->direction)
            shape->changed = 1;
        // Direct stores after the comparison; in the reverse order each field would equal its new
        // value and no change could be seen.
        roof->roofType = type;
        roof->width = w;
        roof->height = h;
        roof->thickness = t;
        roof->direction = direction;
        return done(0);
    });
} QV_GUARD

} // extern "C"
