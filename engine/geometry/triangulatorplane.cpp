/*
 * Answers the plane-geometry questions of cutting an outline into triangles: which corners are
 * convex, whether a point lies inside, and whether two segments cross. Convexity goes through one
 * template that finds the outline's winding and then compares the turn at each corner, with side
 * directions either computed afresh or taken from a cache keyed by vertex. The crossing test runs
 * from cheap to exact: boxes first, then the infinite lines, then the place of their common point
 * on each segment. Points and segments are plain values, while the marking step writes its results
 * into the shared vertices and members.
 */
#include "geometry/triangulator.h"

#include "geometry/triangulatorwork.h"

using namespace triwork;

namespace {

// The convex flags of the points, the direction in degrees of side i (from point i to point
// i + 1) given by direction(i).
template <class Direction>
bool convexFlagsFrom(const TriPoint* p, int32_t n, uint8_t* flags, Direction direction) {
    if (n <= 0) {
        return false;
    }
    // Nothing lies below the lowest point, so the directions to its two neighbours span at most a
    // half turn and comparing them gives the winding. For the square (0,0), (1,0), (1,1), (0,1)
    // the next point lies at 0 degrees and the previous at 90, hence counterclockwise.
    int32_t lowest = 0;
    float lowestV = 1.0e30f;
    for (int32_t i = 0; i < n; ++i) {
        if (p[i].v < lowestV) {
            lowestV = p[i].v;
            lowest = i;
        }
    }
    const TriPoint b = p[lowest];
    const TriPoint next = p[(lowest + 1) % n];
    const TriPoint previous = p[(lowest + n - 1) % n];
    const bool counterClockwise = directionDegrees(previous.u - b.u, previous.v - b.v) >
                                  directionDegrees(next.u - b.u, next.v - b.v);
    // The turn at a point is the change from the side before it to the side after it.
    double before = direction(n - 1);
    for (int32_t i = 0; i < n; ++i) {
        const double after = direction(i);
        double turn = after - before;
        // Brings the difference back to the short way round, since directions jump by 360 at one
        // place: a raw -340 is really a left turn of 20.
        if (turn < -180.0) {
            turn += 360.0;
        }
        if (turn > 180.0) {
            turn -= 360.0;
        }
        // A straight corner (turn 0) is not convex whichever way the outline runs: a piece of a
        // clockwise outline with straight corners would otherwise be cut as a zigzag whose
        // flat triangles are dropped, leaving T-junctions and hiding sides of the outline.
        flags[i] = counterClockwise ? (turn > 0.0) : (turn < 0.0);
        before = after;
    }
    return counterClockwise;
}

} // namespace

// Returns how many corners are not convex, straight ones included, or -1 when the scratch arrays
// are not available. A piece of fewer than four points returns 0 and leaves the marks, the corner
// flags and the stored winding as they were.
int32_t Qvc_Triangulator::markConcaveVertices(const uint16_t* list, uint16_t count) {
    if (count < 4) {
        return 0;
    }
    Scratch<TriPoint> points(count);
    Scratch<uint8_t> flags(count);
    if (!points || !flags) {
        return -1;
    }
    for (uint16_t p = 0; p < count; ++p) {
        points[p] = project(*vertices_[list[p]]);
    }
    if (sideTo_ != nullptr) {
        lastCounterClockwise_ = cachedConvexFlags(list, points.get(), count, flags.get());
    } else {
        lastCounterClockwise_ = convexFlagsFrom(points.get(), count, flags.get(), [&](int32_t i) {
            const int32_t j = i + 1 < count ? i + 1 : 0;
            return directionDegrees(points[j].u - points[i].u, points[j].v - points[i].v);
        });
    }
    int32_t concave = 0;
    newMarksInside_ = false;
    for (uint16_t p = 0; p < count; ++p) {
        if (cornerFlag_ != nullptr) {
            cornerFlag_[list[p]] = flags[p];
        }
        if (flags[p] == 0) {
            // Tested before the mark is set below, so only a vertex that was unmarked until now
            // counts, and the two ends of the list are left out.
            if (vertices_[list[p]]->concave == 0 && p != 0 && p != count - 1) {
                newMarksInside_ = true;
            }
            // Marks are only ever set here: a vertex marked for an earlier piece stays marked even
            // if its corner in this one is convex.
            vertices_[list[p]]->concave = 1;
            ++concave;
        }
    }
    return concave;
}

void Qvc_Triangulator::convexFlags(const TriPoint* p, int32_t n, uint8_t* flags) {
    convexFlagsFrom(p, n, flags, [&](int32_t i) {
        const int32_t j = i + 1 < n ? i + 1 : 0;
        return directionDegrees(p[j].u - p[i].u, p[j].v - p[i].v);
    });
}

// convexFlags with the direction of every side kept by its first vertex: a piece keeps the sides
// of the piece it was cut from but the diagonal, so most directions come from the cache.
bool Qvc_Triangulator::cachedConvexFlags(const uint16_t* list, const TriPoint* p, int32_t n,
                                         uint8_t* flags) {
    return convexFlagsFrom(p, n, flags, [&](int32_t i) {
        const int32_t j = i + 1 < n ? i + 1 : 0;
        const uint16_t from = list[i], to = list[j];
        // Each vertex keeps one side, so a different end vertex means the entry is stale and is
        // replaced. The key holds indices only, so the projected positions must not change while
        // the entries are in use.
        if (sideTo_[from] != int32_t(to)) {
            sideTo_[from] = to;
            sideDirection_[from] = directionDegrees(p[j].u - p[i].u, p[j].v - p[i].v);
        }
        return sideDirection_[from];
    });
}

// Returns 0 on the outline, 1 inside and 2 outside, by adding up the angles the sides subtend at
// the point. From the centre of a square four quarter turns add up to a full turn; from outside
// they cancel out. Either winding works, as the size of the sum decides.
int32_t Qvc_Triangulator::pointInPolygon(TriPoint point, const TriPoint* polygon, int32_t n) {
    if (n <= 0) {
        return 2;
    }
    auto angleOf = [&](int32_t i, bool& atPoint) {
        const float du = polygon[i].u - point.u, dv = polygon[i].v - point.v;
        atPoint = du == 0.0f && dv == 0.0f;
        return std::atan2(double(dv), double(du));
    };
    bool atPoint = false;
    double from = angleOf(0, atPoint);
    if (atPoint) {
        return 0;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double to = angleOf((i + 1) % n, atPoint);
        if (atPoint) {
            return 0;
        }
        double d = to - from;
        // Seen from a point on a side, its two ends lie in opposite directions. This has to come
        // before the wrap, which could not tell which way such a half turn goes.
        if (std::fabs(d - kTriPi) < 0.001 || std::fabs(d + kTriPi) < 0.001) {
            return 0;
        }
        if (d > kTriPi) {
            d -= kTriTwoPi;
        } else if (d < -kTriPi) {
            d += kTriTwoPi;
        }
        sum += d;
        from = to;
    }
    return std::fabs(sum) < kOutsideSum ? 2 : 1;
}

bool Qvc_Triangulator::boxesOverlap(TriPoint a, TriPoint b, TriPoint c, TriPoint d) {
    const float abU0 = std::min(a.u, b.u), abU1 = std::max(a.u, b.u);
    const float abV0 = std::min(a.v, b.v), abV1 = std::max(a.v, b.v);
    const float cdU0 = std::min(c.u, d.u), cdU1 = std::max(c.u, d.u);
    const float cdV0 = std::min(c.v, d.v), cdV1 = std::max(c.v, d.v);
    // Boxes that merely touch count as overlapping, so segments meeting at an end go on to the
    // exact tests.
    return !(abU1 < cdU0 || cdU1 < abU0 || abV1 < cdV0 || cdV1 < abV0);
}

// Treats both segments as infinite lines: -1 when one has no length, 0 when parallel, 2 when they
// coincide, 1 when they meet. Only 1 sets x, which may lie beyond either segment.
int32_t Qvc_Triangulator::intersectLines(TriPoint a, TriPoint b, TriPoint c, TriPoint d,
                                         TriPoint& x) {
    const float e = kLineTolerance;
    if ((a.u == b.u && a.v == b.v) || (c.u == d.u && c.v == d.v)) {
        return -1;
    }
    const bool abVertical = std::fabs(b.u - a.u) < e;
    const bool abHorizontal = std::fabs(b.v - a.v) < e;
    const bool cdVertical = std::fabs(d.u - c.u) < e;
    const bool cdHorizontal = std::fabs(d.v - c.v) < e;
    // Upright and level lines are handled first, so that the slope formulas further down never
    // divide by a zero run or a zero slope.
    if (abVertical) {
        if (cdVertical) {
            return std::fabs(a.u - c.u) < e ? 2 : 0;
        }
        if (cdHorizontal) {
            x = TriPoint{a.u, c.v};
        } else {
            x = TriPoint{a.u, c.v + slopeOf(c, d) * (a.u - c.u)};
        }
        return 1;
    }
    if (abHorizontal) {
        if (cdVertical) {
            x = TriPoint{c.u, a.v};
        } else if (cdHorizontal) {
            return std::fabs(a.v - c.v) < e ? 2 : 0;
        } else {
            const float slopeCD = slopeOf(c, d);
            x = TriPoint{(c.u * slopeCD - c.v + a.v) / slopeCD, a.v};
        }
        return 1;
    }
    const float slopeAB = slopeOf(a, b);
    if (cdVertical) {
        x = TriPoint{c.u, a.v + slopeAB * (c.u - a.u)};
        return 1;
    }
    if (cdHorizontal) {
        x = TriPoint{(a.u * slopeAB - a.v + c.v) / slopeAB, c.v};
        return 1;
    }
    const float slopeCD = slopeOf(c, d);
    if (std::fabs(slopeAB - slopeCD) < e) {
        const float interceptAB = a.v - a.u * (b.v - a.v) / (b.u - a.u);
        const float interceptCD = c.v - c.u * (d.v - c.v) / (d.u - c.u);
        return std::fabs(interceptAB - interceptCD) < e ? 2 : 0;
    }
    // Setting both line equations equal and solving for u. With a = (0,0), slope 1 and c = (0,2),
    // slope -1, this gives 2 / 2 = 1, and then v = 1.
    x.u = ((c.v - a.v) - c.u * slopeCD + a.u * slopeAB) / (slopeAB - slopeCD);
    x.v = (x.u - a.u) * slopeAB + a.v;
    return 1;
}

// Expects x on the line through s and e; returns -1 strictly between them, 0 at an end, 1 beyond.
// The offsets to the ends have opposite signs only between them: for (0,0) to (4,2), x = (2,1)
// gives products -4 and -1, while (6,3) gives 24 and 3.
int32_t Qvc_Triangulator::pointOnSegment(TriPoint x, TriPoint s, TriPoint e) {
    const float tolerance = kLineTolerance;
    auto clean = [&](float value) { return std::fabs(value) < tolerance ? 0.0f : value; };
    const float su = clean(s.u - x.u), sv = clean(s.v - x.v);
    const float eu = clean(e.u - x.u), ev = clean(e.v - x.v);
    const float pu = su * eu, pv = sv * ev;
    // On an upright segment the u offsets are close to zero and say nothing, so v alone decides.
    if (std::fabs(s.u - e.u) < tolerance) {
        return signOf(pv);
    }
    if (std::fabs(s.v - e.v) < tolerance) {
        return signOf(pu);
    }
    if (pu < 0.0f && pv < 0.0f) {
        return -1;
    }
    if (pu != 0.0f && pv != 0.0f) {
        return 1;
    }
    return 0;
}

int32_t Qvc_Triangulator::segmentsCross(TriPoint a, TriPoint b, TriPoint c, TriPoint d) {
    if (!boxesOverlap(a, b, c, d)) {
        return 0;
    }
    TriPoint x{};
    const int32_t lines = intersectLines(a, b, c, d, x);
    if (lines == -1 || lines == 0) {
        return 0;
    }
    if (lines == 2) {
        return 2;
    }
    const int32_t onEdge = pointOnSegment(x, c, d);
    // The two segments are not interchangeable: the crossing must be strictly inside ab but may be
    // an end of cd. So ab from (0,0) to (2,0) crosses cd from (1,0) to (1,1), but with the pairs
    // swapped the answer is 0.
    return pointOnSegment(x, a, b) == -1 && (onEdge == -1 || onEdge == 0) ? 1 : 0;
}
