/*
 * Sends a profile to the engine through the setter that fits the caller's shape type, then has the
 * caller write its selection.
 */
#include "profiledata.h"

int32_t Shp_ApplyProfile(ProfileEditorCaller& caller, const std::vector<ProfilePoint>& points,
                         const std::vector<int32_t>& flags, int32_t count) {
    // Spare entries beyond count are allowed, but a count past either array is refused before
    // anything is read or sent.
    if (count < 0 || std::size_t(count) > points.size() || std::size_t(count) > flags.size())
        return -3;
    // The array headers below merely point at this storage, so the copies have to live until the
    // engine call returns.
    std::vector<ProfilePoint> p(points.begin(), points.begin() + count);
    std::vector<int32_t> f(flags.begin(), flags.begin() + count);
    QvSafeArray pointArray{sizeof(ProfilePoint), 0, uint32_t(count), p.data()};
    QvSafeArray flagArray{sizeof(int32_t), 0, uint32_t(count), f.data()};
    ProfileKindParameters k = caller.kindParameters();
    // Stays the result for a shape type without a case below.
    int32_t result = -1401;
    switch (caller.shapeType()) {
    case SHAPE_REVOLVE:
        result =
            Qvi_SetRevolveParameter(caller.model(), caller.shape(), k.segments, &k.start, &k.end,
                                    k.smoothing, k.sectType, count, &pointArray, &flagArray);
        break;
    case SHAPE_PULL:
        result = Qvi_SetPullParameter(caller.model(), caller.shape(), k.sectType, count,
                                      &pointArray, &flagArray);
        break;
    case SHAPE_SWEEP: {
        // The shorter list decides, so neither is read past its end: 5 points with 4 flags send 4.
        const uint32_t pathCount = uint32_t(std::min(k.pathPoints.size(), k.pathFlags.size()));
        QvSafeArray pathArray{sizeof(Vector3), 0, pathCount, k.pathPoints.data()};
        QvSafeArray pathFlagArray{sizeof(int32_t), 0, pathCount, k.pathFlags.data()};
        result =
            Qvi_SetSweepParameter(caller.model(), caller.shape(), k.sectType, int32_t(pathCount),
                                  &pathArray, &pathFlagArray, count, &pointArray, &flagArray);
        break;
    }
    default:
        break;
    }
    // Done whatever the engine answered, a refusal included.
    caller.writeSelection();
    return result;
}
