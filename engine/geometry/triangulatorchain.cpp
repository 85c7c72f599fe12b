#include "geometry/triangulator.h"

#include "geometry/triangulatorchain.h"

using namespace triwork;

// A candidate passes when its midpoint lies inside and it meets no side that does not end at
// one of its own ends: the two sides just before each far end are tested too, and a side on
// the candidate's line rejects it wherever it comes, so that no diagonal runs along or across
// the outline.
int32_t Qvc_Triangulator::findDiagonal(const uint16_t* list, uint16_t count, uint16_t*& first,
                                       uint16_t& firstCount, uint16_t*& second,
                                       uint16_t& secondCount) {
    chainedCut_ = false;
    const int32_t n = count;
    Scratch<TriPoint> points(n);
    Scratch<uint16_t> marked(n);
    if (!points || !marked) {
        return -1;
    }
    int32_t markedCount = 0;
    for (int32_t p = 0; p < n; ++p) {
        points[p] = project(*vertices_[list[p]]);
        if (vertices_[list[p]]->concave != 0) {
            marked[markedCount++] = uint16_t(p);
        }
    }
    if (markedCount == 0) {
        return 0;
    }
    const TriPoint* pts = points.get();
    Scratch<CornerWedge> wedgeRoom(n);
    if (!wedgeRoom) {
        return -1;
    }
    // The index pays for itself only when a piece tests many candidates: it is built once the
    // piece has tested a few side by side.
    SideGrid index;
    int32_t fullTests = 0;
    bool indexed = false;
    auto buildIndex = [&] {
        try {
            std::vector<SideGrid::Side> sides;
            sides.reserve(size_t(n));
            for (int32_t m = 0; m < n; ++m) {
                sides.push_back(SideGrid::Side{m, m + 1 < n ? m + 1 : 0});
            }
            return index.build(pts, sides);
        } catch (const std::bad_alloc&) {
            return false; // outside the fault injection: the index only saves time
        }
    };
    auto passesIndexed = [&](int32_t i, int32_t j) {
        const int32_t lo = std::min(i, j), hi = std::max(i, j);
        // The sides at the candidate's ends are the ones left out of the full test.
        const bool crossed = index.anyNear(pts[lo], pts[hi], [&](int32_t m, int32_t) {
            if (m == lo || m == hi || m == hi - 1 || m == (lo + n - 1) % n) {
                return false;
            }
            return segmentsCross(pts[lo], pts[hi], pts[m], pts[(m + 1) % n]) != 0;
        });
        if (crossed) {
            return false;
        }
        const TriPoint middle{(pts[i].u + pts[j].u) * 0.5f, (pts[i].v + pts[j].v) * 0.5f};
        return index.pointInPolygon(middle) == 1;
    };
    auto passes = [&](int32_t i, int32_t j) {
        if (!indexed && n >= kIndexedPiece && ++fullTests > kFullTestsBeforeIndex) {
            indexed = buildIndex();
            fullTests = indexed ? fullTests : std::numeric_limits<int32_t>::min();
        }
        if (indexed) {
            return passesIndexed(i, j);
        }
        const int32_t lo = std::min(i, j), hi = std::max(i, j);
        for (int32_t m = lo + 1; m <= hi - 2; ++m) {
            if (segmentsCross(pts[lo], pts[hi], pts[m], pts[m + 1]) != 0) {
                return false;
            }
        }
        for (int32_t m = hi + 1; m <= lo + n - 2; ++m) {
            if (segmentsCross(pts[lo], pts[hi], pts[m % n], pts[(m + 1) % n]) != 0) {
                return false;
            }
        }
        const TriPoint middle{(pts[i].u + pts[j].u) * 0.5f, (pts[i].v + pts[j].v) * 0.5f};
        return windingPointInPolygon(middle, pts, n) == 1;
    };
    int32_t bestI = -1, bestJ = -1;
    const int32_t found =
        chainSearch(list, n, pts, marked.get(), markedCount, passes, bestI, bestJ);
    const bool chained = found != -2;
    if (found == -2) { // the piece is searched on its own
        LazyWedges wedges(pts, n, wedgeRoom.get());
        DiagonalSearch search(pts, n, marked.get(), markedCount, wedges);
        const int32_t alone = search.run(passes, bestI, bestJ);
        if (alone <= 0) {
            return alone;
        }
    } else if (found <= 0) {
        return found;
    }
    const int32_t lo = std::min(bestI, bestJ), hi = std::max(bestI, bestJ);
    const bool cut = noteCut(list, n, lo, hi);
    chainedCut_ = cut && chained;
    const bool ring = chainedCut_ && enterRing(list, n, lo, hi);
    const int32_t sizeFirst = hi - lo + 1, sizeSecond = n - hi + lo + 1;
    auto* a = static_cast<uint16_t*>(tryMalloc(sizeof(uint16_t) * sizeFirst));
    auto* b = ring ? nullptr : static_cast<uint16_t*>(tryMalloc(sizeof(uint16_t) * sizeSecond));
    if (a == nullptr || (b == nullptr && !ring)) {
        if (ring) {
            chain_->ring = false;
        }
        std::free(a);
        std::free(b);
        reportMemory();
        return -1;
    }
    for (int32_t p = 0; p < sizeFirst; ++p) {
        a[p] = list[lo + p];
    }
    for (int32_t p = 0; b != nullptr && p < sizeSecond; ++p) {
        b[p] = list[(hi + p) % n];
    }
    first = a;
    firstCount = uint16_t(sizeFirst);
    second = b;
    secondCount = uint16_t(sizeSecond);
    return 1;
}

bool Qvc_Triangulator::startChain(const uint16_t* list, int32_t n, const TriPoint* pts) {
    TriChain& c = *chain_;
    try {
        c.at.resize(vertexCount_);
        for (int32_t v = 0; v < vertexCount_; ++v) {
            c.at[v] = project(*vertices_[v]);
        }
        c.alive.assign(vertexCount_, 0);
        c.wedgeKnown.assign(vertexCount_, 0);
        c.previous.assign(vertexCount_, -1);
        c.next.assign(vertexCount_, -1);
        c.position.assign(vertexCount_, -1);
        c.wedges.resize(vertexCount_);
        c.rings.assign(vertexCount_, 0);
        c.reach2.resize(vertexCount_);
        c.nearOf.resize(vertexCount_);
        c.nearHead.assign(vertexCount_, 0);
        c.forgetWaiting();

    } catch (const std::bad_alloc&) {
        return false;
    }
    double uMin = pts[0].u, uMax = uMin, vMin = pts[0].v, vMax = vMin;
    for (int32_t p = 0; p < n; ++p) {
        if (!std::isfinite(pts[p].u) || !std::isfinite(pts[p].v)) {
            return false;
        }
        uMin = std::min<double>(uMin, pts[p].u);
        uMax = std::max<double>(uMax, pts[p].u);
        vMin = std::min<double>(vMin, pts[p].v);
        vMax = std::max<double>(vMax, pts[p].v);
    }
    c.vertices = vertices_;
    c.uMin = uMin;
    c.vMin = vMin;
    c.width = uMax - uMin;
    c.height = vMax - vMin;
    const double extent = std::max(c.width, c.height);
    if (!(extent > 0.0) || !std::isfinite(c.width * c.width + c.height * c.height)) {
        return false;
    }
    for (int32_t p = 0; p < n; ++p) {
        c.alive[list[p]] = 1;
        c.next[list[p]] = list[(p + 1) % n];
        c.previous[list[p]] = list[(p + n - 1) % n];
    }
    c.baseCell = extent / std::ceil(2.0 * std::sqrt(double(n)));
    c.corners.clear();
    c.widestRing = 0;
    c.gathered = false;
    try {
        c.buildGrid(list, n, c.baseCell * kCornerCells);
        c.startFailed();
    } catch (const std::bad_alloc&) {
        return false;
    }
    c.regather = false;
    return true;
}

template <class Passes>
int32_t Qvc_Triangulator::chainSearch(const uint16_t* list, int32_t n, const TriPoint* pts,
                                      const uint16_t* marked, int32_t markedCount, Passes passes,
                                      int32_t& bestI, int32_t& bestJ) {
    if (chain_ == nullptr) {
        return -2;
    }
    TriChain& c = *chain_;
    // The piece continues the chain when it is the ring the last cut left.
    bool continued = c.pending && !newMarksInside_;
    for (int32_t p = 0; p < n && continued; ++p) {
        continued = c.alive[list[p]] != 0 && c.next[list[p]] == list[(p + 1) % n];
    }
    if (c.pending && !continued) {
        // Another piece while the chain waits for its second part: searched on its own, the
        // chain left as it is, unless the part has been spoilt (new concave corners inside).
        bool inChain = true;
        for (int32_t p = 0; p < n && inChain; ++p) {
            inChain = c.alive[list[p]] != 0;
        }
        if (!inChain || !newMarksInside_) {
            return -2;
        }
        c.pending = false;
    }
    if (!continued && !startChain(list, n, pts)) {
        return -2;
    }
    c.n = n;
    for (int32_t p = 0; p < n; ++p) {
        c.position[list[p]] = p;
    }
    const int32_t turning = turningOf(pts, n);
    if (continued && turning != c.turning) {
        std::fill(c.wedgeKnown.begin(), c.wedgeKnown.end(), uint8_t(0));
        c.forgetCandidates();
    }
    c.turning = turning;
    int32_t vi = -1, vj = -1;
    const int32_t found = chainRun(
        n, continued, [&](int32_t v) { return c.position[v]; },
        [&](auto each) {
            for (int32_t m = 0; m < markedCount; ++m) {
                each(int32_t(list[marked[m]]));
            }
        },
        [&](int32_t, int32_t, int32_t pi, int32_t pj) {
            return passes(pi, pj) ? kPassed : kFailedNearCut;
        },
        vi, vj);
    if (found == 1) {
        bestI = c.position[vi];
        bestJ = c.position[vj];
    }
    return found;
}

// The search of a chain piece from where the last one stopped: 1 with the vertices of the
// diagonal (i the marked end), 0 when no candidate passes, -2 when memory ran out (the piece is
// then searched on its own). position(v) is v's entry in the piece, eachMarked calls its
// function on the piece's marked vertices, passes(i, j, pi, pj) tests a candidate by its
// vertices and their positions.
template <class Position, class EachMarked, class Passes>
int32_t Qvc_Triangulator::chainRun(int32_t n, bool continued, Position position,
                                   EachMarked eachMarked, Passes passes, int32_t& bestI,
                                   int32_t& bestJ) {
    TriChain& c = *chain_;
    try {
        if (!c.gathered) {
            // Every marked corner of the piece gathers from its own cell on.
            c.corners.clear();
            c.widestRing = 0;
            eachMarked([&](int32_t i) { c.addCorner(i); });
            c.gathered = true;
        } else if (continued && c.regather) {
            // Candidates near the part cut off, whatever their length so far. A cut changes
            // the corners at its ends only (the only corners that can become concave), and the
            // sides near it.
            c.retryNearCut();
            c.gatherAround(c.ends[0], c.ends[1].v);
            c.gatherAround(c.ends[1], c.ends[0].v);
        }
        c.regather = false;
        std::vector<TriChain::Waiting> group;
        std::vector<std::pair<uint32_t, size_t>> ordered;
        for (;;) {
            // The shortest candidate waiting, once the corners whose gathering falls short of it
            // have gathered their next rings of cells.
            double length = std::numeric_limits<double>::infinity();
            for (;;) {
                const double first = c.nothingWaits() ? length : c.shortestWaiting();
                if (c.corners.empty()) {
                    length = first;
                    break;
                }
                const TriChain::Corner& top = c.corners.front();
                if (c.alive[top.v] && (!top.due || top.key > first)) {
                    length = std::min(first, top.key);
                    break;
                }
                c.stepTop(group); // a ring, or a corner cut away leaves
            }
            if (!(length < std::numeric_limits<double>::infinity())) {
                return 0;
            }
            // The candidates of that length, in the enumeration order of this piece.
            group.clear();
            while (!c.nothingWaits() && c.shortestWaiting() == length) {
                group.push_back(c.takeShortest());
            }
            while (!c.corners.empty() && c.corners.front().key <= length) {
                c.stepTop(group);
            }
            ordered.clear();
            for (size_t g = 0; g < group.size(); ++g) {
                const int32_t i = group[g].i, j = group[g].j;
                if (!c.alive[i] || !c.alive[j] || vertices_[i]->concave == 0) {
                    continue;
                }
                const int32_t pi = position(i);
                const int32_t k = farEndRank(pi, position(j), n);
                if (k < 0) {
                    continue;
                }
                const double du = double(c.at[j].u) - c.at[i].u;
                const double dv = double(c.at[j].v) - c.at[i].v;
                const double ld = std::sqrt(length);
                if (leavesOutside(c.wedgeOf(i), du, dv, ld) ||
                    leavesOutside(c.wedgeOf(j), -du, -dv, ld)) {
                    continue;
                }
                ordered.push_back({uint32_t(pi) * uint32_t(n) + uint32_t(k), g});
            }
            std::sort(ordered.begin(), ordered.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            for (size_t o = 0; o < ordered.size(); ++o) {
                const TriChain::Waiting& w = group[ordered[o].second];
                const int32_t outcome =
                    passes(int32_t(w.i), int32_t(w.j), position(w.i), position(w.j));
                if (outcome == kPassed) {
                    bestI = w.i;
                    bestJ = w.j;
                    // Those not tried yet wait for the next piece.
                    for (size_t rest = o + 1; rest < ordered.size(); ++rest) {
                        const TriChain::Waiting& r = group[ordered[rest].second];
                        c.push(r.length2, r.i, r.j);
                    }
                    return 1;
                }
                if (outcome >= 0) {
                    c.failOnSide(w, outcome);
                } else if (outcome == kFailedNearCut) {
                    c.fail(w);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        c.pending = false;
        return -2;
    }
}

// The chain goes on with the second part of the cut: the first part's entries between the
// diagonal's ends leave it, the ends become neighbours, their corners change.
bool Qvc_Triangulator::noteCut(const uint16_t* list, int32_t n, int32_t lo, int32_t hi) {
    if (chain_ == nullptr || chain_->n != n || chain_->position[list[0]] != 0) {
        return false;
    }
    TriChain& c = *chain_;
    if (c.position[list[n - 1]] != n - 1) {
        return false;
    }
    c.noteEnds(list[lo], list[hi]);
    double u0 = c.at[list[lo]].u, u1 = u0, v0 = c.at[list[lo]].v, v1 = v0;
    for (int32_t p = lo; p <= hi; ++p) {
        const TriPoint q = c.at[list[p]];
        u0 = std::min<double>(u0, q.u);
        u1 = std::max<double>(u1, q.u);
        v0 = std::min<double>(v0, q.v);
        v1 = std::max<double>(v1, q.v);
        if (p != lo && p != hi) {
            c.alive[list[p]] = 0;
        }
    }
    c.join(list[lo], list[hi], u0, u1, v0, v1);
    return true;
}

// ---- The ring -----------------------------------------------------------------------------------
//
// The second part of a chain cut is all but the first part's inside of the piece it was cut from,
// and only the corners at the ends of the cut change: its concave corners are those of the piece
// with these two worked out again, its sides those of the piece with the first part's taken away
// and the diagonal brought in, its area that of the piece less the first part's. The ring keeps
// these up to date instead of examining each piece whole, and gives each test exactly what the
// piece's own list would: positions from the starting list, the lowest corner for the way the
// outline runs, the corners by the same arithmetic. Whatever it cannot tell for certain (the way
// round or the sign of the area change) makes the piece a list again, examined as before.

bool Qvc_Triangulator::enterRing(const uint16_t* list, int32_t n, int32_t lo, int32_t hi) {
    if (cornerFlag_ == nullptr || chain_ == nullptr) {
        return false;
    }
    TriChain& c = *chain_;
    c.ring = false;
    const int32_t count = n - hi + lo + 1;
    if (count < 3) {
        return false;
    }
    try {
        c.ringCount = count;
        c.start = list[hi];
        c.counterClockwise = lastCounterClockwise_;
        c.demoteRingFailures();
        c.order.assign(vertexCount_, -1);
        c.tree.assign(size_t(n) + 1, 0);
        c.byHeight.clear();
        c.sideOf.assign(vertexCount_, -1);
        c.flag.assign(vertexCount_, 1);
        std::vector<SideGrid::Side> sides;
        sides.reserve(size_t(count));
        for (int32_t p = 0; p < n; ++p) {
            c.order[list[p]] = p;
        }
        c.concave = 0;
        c.area2 = 0.0;
        c.areaTerms = 0.0;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t v = list[(hi + k) % n];
            c.tree[size_t(c.order[v]) + 1] = 1;
            c.byHeight.push_back(uint16_t(v));
            c.flag[v] = cornerFlag_[v];
            c.concave += c.flag[v] == 0 ? 1 : 0;
            c.sideOf[v] = int32_t(sides.size());
            sides.push_back(SideGrid::Side{v, c.next[v]});
            const double t = c.term(v, c.next[v]);
            c.area2 += t;
            c.areaTerms += std::fabs(t);
        }
        c.areaUpdates = count;
        for (size_t k = 1; k < c.tree.size(); ++k) { // the Fenwick sums, built in place
            const size_t up = k + (k & (~k + 1));
            if (up < c.tree.size()) {
                c.tree[up] += c.tree[k];
            }
        }
        std::sort(c.byHeight.begin(), c.byHeight.end(),
                  [&](uint16_t a, uint16_t b) { return c.at[a].v < c.at[b].v; });
        c.lowestAt = 0;
        if (!c.sides.build(c.at.data(), sides)) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    c.ring = true;
    return true;
}

uint16_t* Qvc_Triangulator::ringList() {
    const TriChain& c = *chain_;
    auto* list = static_cast<uint16_t*>(tryMalloc(sizeof(uint16_t) * size_t(c.ringCount)));
    if (list == nullptr) {
        reportMemory();
        return nullptr;
    }
    int32_t v = c.start;
    for (int32_t p = 0; p < c.ringCount; ++p) {
        list[p] = uint16_t(v);
        v = c.next[v];
    }
    return list;
}

// The corner at v in the ring as convexFlags finds it: the turn from the side before it to the
// side after it, in degrees.
uint8_t Qvc_Triangulator::ringCornerFlag(int32_t v, bool counterClockwise) const {
    const TriChain& c = *chain_;
    auto side = [&](int32_t a, int32_t b) {
        return directionDegrees(c.at[b].u - c.at[a].u, c.at[b].v - c.at[a].v);
    };
    double turn = side(v, c.next[v]) - side(c.previous[v], v);
    if (turn < -180.0) {
        turn += 360.0;
    }
    if (turn > 180.0) {
        turn -= 360.0;
    }
    return counterClockwise ? (turn > 0.0) : (turn < 0.0);
}

// markConcaveVertices of the ring: the number of concave corners, or -1 when the way round is not
// the one the ring's corners were worked out for.
int32_t Qvc_Triangulator::ringConcave() {
    TriChain& c = *chain_;
    // The lowest corner, the first of the piece among equals.
    while (c.lowestAt < c.byHeight.size() && !c.alive[c.byHeight[c.lowestAt]]) {
        ++c.lowestAt;
    }
    if (c.lowestAt == c.byHeight.size()) {
        return -1;
    }
    int32_t lowest = c.byHeight[c.lowestAt];
    const float lowestV = c.at[lowest].v;
    if (!(lowestV < 1.0e30f)) {
        return -1;
    }
    int32_t lowestPosition = -1;
    for (size_t k = c.lowestAt + 1; k < c.byHeight.size() && c.at[c.byHeight[k]].v == lowestV;
         ++k) {
        const int32_t w = c.byHeight[k];
        if (!c.alive[w]) {
            continue;
        }
        if (lowestPosition < 0) {
            lowestPosition = c.positionOf(lowest);
        }
        const int32_t p = c.positionOf(w);
        if (p < lowestPosition) {
            lowest = w;
            lowestPosition = p;
        }
    }
    const TriPoint b = c.at[lowest], next = c.at[c.next[lowest]],
                   previous = c.at[c.previous[lowest]];
    const bool counterClockwise = directionDegrees(previous.u - b.u, previous.v - b.v) >
                                  directionDegrees(next.u - b.u, next.v - b.v);
    if (counterClockwise != c.counterClockwise) {
        return -1;
    }
    for (const int32_t v : {c.ends[0].v, c.ends[1].v}) {
        if (c.flag[v] == 0) {
            --c.concave;
        }
        c.flag[v] = ringCornerFlag(v, counterClockwise);
        if (c.flag[v] == 0) {
            ++c.concave;
            vertices_[v]->concave = 1;
        }
    }
    // New marks can only be at the ends of the piece: the ends of the cut.
    newMarksInside_ = false;
    return c.concave;
}

// turningOf the ring's points in the order of the piece: from the area kept up to date when its
// sign is certain beyond its rounding and that of the sum over the piece, else summed afresh.
int32_t Qvc_Triangulator::ringTurning() const {
    const TriChain& c = *chain_;
    const double bound = 4.0 * double(c.areaUpdates + c.ringCount + 4) *
                         std::numeric_limits<double>::epsilon() * c.areaTerms;
    if (std::isfinite(c.area2) && std::isfinite(bound) && std::fabs(c.area2) > 4.0 * bound) {
        return c.area2 > 0.0 ? 1 : -1;
    }
    double area2 = 0.0;
    int32_t v = c.start;
    for (int32_t p = 0; p < c.ringCount; ++p) {
        area2 += c.term(v, c.next[v]);
        v = c.next[v];
    }
    if (!std::isfinite(area2) || area2 == 0.0) {
        return 0;
    }
    return area2 > 0.0 ? 1 : -1;
}

Qvc_Triangulator::RingStep Qvc_Triangulator::ringStep(uint16_t*& first, uint16_t& firstCount) {
    TriChain& c = *chain_;
    const int32_t n = c.ringCount;
    auto firstThree = [&] {
        const int32_t a = c.start, b = c.next[a];
        addTriangle(a, b, c.next[b]);
        c.ring = false;
        return RingStep::kDone;
    };
    if (n == 3) {
        return firstThree();
    }
    const int32_t concave = ringConcave();
    if (concave < 0) {
        return RingStep::kList;
    }
    if (concave == 0) {
        uint16_t* list = ringList();
        c.ring = false;
        if (list != nullptr) {
            if (!triangulateConvex(list, uint16_t(n))) {
                addFirstTriangle(list);
            }
            std::free(list);
        }
        return RingStep::kDone;
    }
    if (ringTurning() != c.turning) {
        return RingStep::kList;
    }
    c.n = n;
    auto passes = [&](int32_t vi, int32_t vj, int32_t pi, int32_t pj) {
        const int32_t lo = pi < pj ? vi : vj, hi = pi < pj ? vj : vi;
        const int32_t beforeLo = c.previous[lo], beforeHi = c.previous[hi];
        const TriPoint a = c.at[lo], b = c.at[hi];
        const bool crossed = c.sides.anyNear(a, b, [&](int32_t from, int32_t to) {
            if (from == lo || from == hi || from == beforeHi || from == beforeLo) {
                return false;
            }
            return segmentsCross(a, b, c.at[from], c.at[to]) != 0;
        });
        if (crossed) {
            return c.sides.hit();
        }
        const TriPoint middle{(c.at[vi].u + c.at[vj].u) * 0.5f, (c.at[vi].v + c.at[vj].v) * 0.5f};
        // Off the outline and outside: a part of the piece is never larger than the piece.
        const int32_t inside = c.sides.pointInPolygon(middle);
        return inside == 1 ? kPassed : inside == 2 ? kFailedForGood : kFailedNearCut;
    };
    auto eachEntry = [&](auto each) {
        int32_t v = c.start;
        for (int32_t p = 0; p < n; ++p) {
            each(v);
            v = c.next[v];
        }
    };
    auto eachMarked = [&](auto each) {
        eachEntry([&](int32_t v) {
            if (vertices_[v]->concave != 0) {
                each(v);
            }
        });
    };
    int32_t vi = -1, vj = -1;
    const int32_t found = chainRun(
        n, true, [&](int32_t v) { return c.positionOf(v); }, eachMarked, passes, vi, vj);
    if (found == -2) {
        return RingStep::kList;
    }
    if (found == 0) {
        return firstThree();
    }
    if (found < 0) {
        c.ring = false;
        return RingStep::kDone;
    }
    return ringCut(vi, vj, first, firstCount) ? RingStep::kCut : RingStep::kDone;
}

// noteCut on the ring: the first part's list, its inside taken out of the ring, its sides and
// area with it, the diagonal in.
bool Qvc_Triangulator::ringCut(int32_t vi, int32_t vj, uint16_t*& first, uint16_t& firstCount) {
    TriChain& c = *chain_;
    const int32_t pi = c.positionOf(vi), pj = c.positionOf(vj);
    const int32_t lo = pi < pj ? vi : vj, hi = pi < pj ? vj : vi;
    const int32_t size = std::abs(pj - pi) + 1;
    auto* list = static_cast<uint16_t*>(tryMalloc(sizeof(uint16_t) * size_t(size)));
    if (list == nullptr) {
        reportMemory();
        c.ring = false;
        return false;
    }
    c.noteEnds(lo, hi);
    double u0 = c.at[lo].u, u1 = u0, v0 = c.at[lo].v, v1 = v0;
    int32_t v = lo;
    try {
        for (int32_t p = 0; p < size; ++p) {
            list[p] = uint16_t(v);
            const TriPoint q = c.at[v];
            u0 = std::min<double>(u0, q.u);
            u1 = std::max<double>(u1, q.u);
            v0 = std::min<double>(v0, q.v);
            v1 = std::max<double>(v1, q.v);
            const int32_t after = c.next[v];
            if (p + 1 < size) {
                c.sides.remove(c.sideOf[v]);
                if (size_t(c.sideOf[v]) < c.blockedBy.size()) {
                    c.retry(c.blockedBy[size_t(c.sideOf[v])]);
                }
                const double t = c.term(v, after);
                c.area2 -= t;
                ++c.areaUpdates;
            }
            if (p != 0 && p + 1 != size) {
                c.alive[v] = 0;
                c.treeAdd(c.order[v], -1);
                c.concave -= c.flag[v] == 0 ? 1 : 0;
            }
            v = after;
        }
        c.sideOf[lo] = c.sides.add(lo, hi);
    } catch (const std::bad_alloc&) {
        // The ring is spoilt half cut: both parts are lost, and that is recorded.
        reportMemory();
        c.ring = false;
        c.pending = false;
        std::free(list);
        return false;
    }
    c.join(lo, hi, u0, u1, v0, v1);
    const double t = c.term(lo, hi);
    c.area2 += t;
    c.areaTerms += std::fabs(t);
    ++c.areaUpdates;
    c.ringCount -= size - 2;
    c.start = hi;
    first = list;
    firstCount = uint16_t(size);
    return true;
}
