// Family 2100, selection: picks of parts, shapes and sensors with the stepping selection list,
// picks of the editing handles and the handle frame.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "base/mathutil.h"
#include "geometry/handles.h"
#include "model/engine.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "view/selection.h"

namespace {

// Bundles the caller's seven result pointers in the order the routines declare them. The routines
// fill it by position in braces, and six of the pointers share one type, so a swapped pair would
// compile and send results to the wrong places.
struct HitOutputs {
    int32_t* parts;
    int32_t* model;
    int32_t* shape;
    int32_t* mesh;
    int32_t* face;
    int32_t* corner;
    float* distance;

    // A hit just made; the routines reach it through answer, which calls it for a found hit alone.
    void write(const SelectionHit& hit) const {
        put(parts, hit.parts);
        put(model, hit.model);
        put(shape, hit.shape);
        put(mesh, hit.mesh);
        put(face, hit.face);
        put(corner, hit.corner);
        put(distance, hit.distance);
    }
    // A stepped-to record goes through the same output path. The hit is built by position, so
    // these values must stay in the member order of SelectionHit.
    void write(const Qvc_HitRecord& record) const {
        write(SelectionHit{record.parts, record.model, record.shape, record.mesh, record.face,
                           record.corner, record.distance});
    }
};

// The ray with a unit direction, so that every distance is one from the ray origin; false for
// a missing argument or a zero direction.
bool unitRay(const Vector3* origin, const Vector3* direction, Vector3& o, Vector3& d) {
    if (!origin || !direction)
        return false;
    o = *origin;
    return normalizeVector(*direction, d) != 0.0f;
}

// The tests Qvi_Select, Qvi_SelectWithin and Qvi_SelectWithout make on the given parts.
bool passesStartTests(int32_t parts, int32_t flags) {
    // Tested before the profile, so getParts below is dereferenced only for parts that passed
    // isPickable.
    if (!isPickable(parts))
        return false;
    // Flags of 0 accept any profile; otherwise one shared bit is enough. Flags 6 against profile 4
    // leave 4 and pass, against profile 1 they leave 0 and fail.
    return flags == 0 || (flags & getParts(parts)->checkProfile(0)) != 0;
}

// The pick functions report a hit as 0. On a miss the caller's variables keep their old values and
// the routine returns through done with -1, not through setEngineError.
int32_t answer(int32_t found, const SelectionHit& hit, const HitOutputs& out) {
    if (found == 0)
        out.write(hit);
    return done(found == 0 ? 0 : -1);
}

// Chooses the pick function selectFrom calls; the checks before it and the answer after it are the
// same for each kind.
enum class StartKind { Tree, Within, Without };

int32_t selectFrom(StartKind kind, int32_t parts, const Vector3* origin, const Vector3* direction,
                   int32_t flags, const HitOutputs& out) {
    // A bad index is an engine error, whereas a bad ray or parts that fail the start tests count
    // as a plain miss further down.
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    // Declared ahead of the ray and start tests, so a call that fails them has passed through it
    // as well, and it lives until answer has written the results.
    SelectionPick pick;
    Vector3 o, d;
    if (!unitRay(origin, direction, o, d) || !passesStartTests(parts, flags))
        return done(-1);
    SelectionHit hit;
    int32_t found = -1;
    switch (kind) {
    case StartKind::Tree:
        found = pickParts(parts, o, d, flags, hit);
        break;
    case StartKind::Within:
        found = pickPartsWithin(parts, o, d, flags, hit);
        break;
    case StartKind::Without:
        // The two -1 values stand where a model and shape would go: this call leaves out whole
        // parts. Qvi_SelectWithoutShape fills the same arguments the other way round.
        found = pickPartsWithout(parts, -1, -1, o, d, flags, hit);
        break;
    }
    return answer(found, hit, out);
}

} // namespace

extern "C" {

QV_API int32_t Qvi_Select(int32_t parts, const Vector3* origin, const Vector3* direction,
                          int32_t flags, int32_t* outParts, int32_t* outModel, int32_t* outShape,
                          int32_t* outMesh, int32_t* outFace, int32_t* outCorner,
                          float* outDistance) try {
    return selectFrom(StartKind::Tree, parts, origin, direction, flags,
                      {outParts, outModel, outShape, outMesh, outFace, outCorner, outDistance});
} QV_GUARD

QV_API int32_t Qvi_SelectWithin(int32_t parts, const Vector3* origin, const Vector3* direction,
                                int32_t flags, int32_t* outParts, int32_t* outModel,
                                int32_t* outShape, int32_t* outMesh, int32_t* outFace,
                                int32_t* outCorner, float* outDistance) try {
    return selectFrom(StartKind::Within, parts, origin, direction, flags,
                      {outParts, outModel, outShape, outMesh, outFace, outCorner, outDistance});
} QV_GUARD

QV_API int32_t Qvi_SelectWithout(int32_t parts, const Vector3* origin, const Vector3* direction,
                                 int32_t flags, int32_t* outParts, int32_t* outModel,
                                 int32_t* outShape, int32_t* outMesh, int32_t* outFace,
                                 int32_t* outCorner, float* outDistance) try {
    return selectFrom(StartKind::Without, parts, origin, direction, flags,
                      {outParts, outModel, outShape, outMesh, outFace, outCorner, outDistance});
} QV_GUARD

QV_API int32_t Qvi_SelectWithoutShape(int32_t model, int32_t shape, const Vector3* origin,
                                      const Vector3* direction, int32_t flags, int32_t* outParts,
                                      int32_t* outModel, int32_t* outShape, int32_t* outMesh,
                                      int32_t* outFace, int32_t* outCorner,
                                      float* outDistance) try {
    SelectionPick pick;
    Vector3 o, d;
    if (!unitRay(origin, direction, o, d))
        return done(-1);
    SelectionHit hit;
    // The -1 takes the place of the parts index, as the exclusion is one shape of one model. The
    // start tests of selectFrom are not made here, there being no start parts.
    const int32_t found = pickPartsWithout(-1, model, shape, o, d, flags, hit);
    return answer(found, hit,
                  {outParts, outModel, outShape, outMesh, outFace, outCorner, outDistance});
} QV_GUARD

QV_API int32_t Qvi_SelectNum(void) try { return done(selectionList().count()); } QV_GUARD

QV_API int32_t Qvi_NextSelection(int32_t* outParts, int32_t* outModel, int32_t* outShape,
                                 int32_t* outMesh, int32_t* outFace, int32_t* outCorner,
                                 float* outDistance) try {
    // Moves the list's position as well as reading it, so each call answers with a further record.
    // At the end there is no record: the code is kErrNone and the outputs stay untouched.
    const Qvc_HitRecord* record = selectionList().next();
    if (!record)
        return setEngineError(kErrNone);
    HitOutputs{outParts, outModel, outShape, outMesh, outFace, outCorner, outDistance}.write(
        *record);
    return done();
} QV_GUARD

QV_API int32_t Qvi_PrevSelection(int32_t* outParts, int32_t* outModel, int32_t* outShape,
                                 int32_t* outMesh, int32_t* outFace, int32_t* outCorner,
                                 float* outDistance) try {
    // The same step backwards, on the same list position that Qvi_NextSelection moves.
    const Qvc_HitRecord* record = selectionList().previous();
    if (!record)
        return setEngineError(kErrNone);
    HitOutputs{outParts, outModel, outShape, outMesh, outFace, outCorner, outDistance}.write(
        *record);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SelectSensor(const Vector3* origin, const Vector3* direction,
                                int32_t* sensor) try {
    SelectionPick pick;
    Vector3 o, d;
    // Sensors are looked for in the current parts alone, and there may be none, hence the null
    // test before the pick.
    Qvc_Parts* current = getParts(currentPartsIndex());
    int32_t nearest = -1;
    if (current && unitRay(origin, direction, o, d))
        nearest = current->pickSensor(o, d, selectionList());
    // Unlike the other picks, this one writes its output on a miss too: the caller then finds -1
    // in sensor.
    put(sensor, nearest);
    return done(nearest >= 0 ? 0 : -1);
} QV_GUARD

QV_API int32_t Qvi_SelectHandle(const Vector3* origin, const Vector3* direction, int32_t kinds,
                                int32_t* kind, int32_t* number) try {
    if (!origin || !direction)
        return done(-1);
    int32_t k = 0, n = 0;
    // The direction goes in as given, without unitRay, since no distance is handed back. Locals
    // take the result so that a miss leaves kind and number alone.
    if (pickHandle(*origin, *direction, kinds, k, n) != 0)
        return done(-1);
    put(kind, k);
    put(number, n);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetHandleInfo(Vector3* min, Vector3* max, Vector3* axisX, Vector3* axisY,
                                 Vector3* axisZ) try {
    // Copies out the frame as it stands at the moment of the call, with the three axes in X, Y, Z
    // order.
    const HandleGeometry& g = handleGeometry();
    put(min, g.boxLow);
    put(max, g.boxHigh);
    put(axisX, g.axes[0]);
    put(axisY, g.axes[1]);
    put(axisZ, g.axes[2]);
    return done();
} QV_GUARD

} // extern "C"
