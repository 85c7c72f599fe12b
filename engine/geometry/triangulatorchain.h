// The triangulator's search state carried along a chain of pieces, from a piece to the second
// part of its cut, and the constants of the search.
#pragma once

#include "geometry/triangulatorsearch.h"

namespace triwork {

// ---- The search along a chain of pieces
// ----------------------------------------------------------
//
// Cutting a piece along its diagonal leaves the second part with every side of the piece but
// those of the first part, and the first part is finished before the second comes. A candidate
// of the second part whose box stays clear of the first part's box (widened as the side index
// widens sides) meets the same sides, has its midpoint inside or outside alike and the same
// corners at its ends: it fails again where it failed, and the search of the second part goes
// on from where that of the piece stopped. Only candidates near the first part are gathered
// again. Each marked corner gathers its own candidates, nearest first, only as far as the
// shortest candidate taken so far reaches: a long first cut needs every corner to look that far,
// but no corner looks farther than the cut. The candidates come out by length from the corners
// and from one heap of those waiting again; equal lengths are ordered by the enumeration order of
// the piece at hand when they come out, so that the diagonal chosen is always the one the search
// of the piece alone would choose.

struct TriChain {
    TriVertex** vertices = nullptr; // the triangulator's, for their concave marks
    bool markedAt(int32_t v) const { return vertices[v]->concave != 0; }
    struct Waiting {
        double length2;
        uint16_t i, j; // vertex indexes, i marked when gathered
    };
    struct After {
        bool operator()(const Waiting& a, const Waiting& b) const { return a.length2 > b.length2; }
    };

    bool pending = false; // a second part is expected
    int32_t n = 0;        // entries of the piece at hand
    int32_t turning = 0;
    std::vector<TriPoint> at; // every vertex projected
    std::vector<uint8_t> alive, wedgeKnown;
    std::vector<int32_t> previous, next, position;
    std::vector<CornerWedge> wedges;
    std::vector<Waiting> heap;
    double baseCell = 0.0;
    double uMin = 0.0, vMin = 0.0, width = 0.0, height = 0.0;
    // The piece's vertices in the cells of a uniform grid over its box.
    double gridCell = 0.0, gridMargin = 0.0, cornerSlack = 0.0;
    int32_t columns = 0, rows = 0;
    // Each cell's live vertices from cellStart to cellEnd: a vertex cut away leaves its cell the
    // next time the cell is read.
    std::vector<int32_t> cellStart, cellEnd;
    std::vector<uint16_t> cellVertex;
    // Each entry's coordinates beside it, so that a ring's walk reads its cells in order.
    std::vector<double> cellU, cellV;
    // The columns of the cells that hold vertices in each row from rowStart, the rows of those
    // in each column from columnStart.
    std::vector<int32_t> rowStart, rowCells, columnStart, columnCells;
    // Each marked corner gathers its candidates nearest cells first, as the search needs them:
    // rings[v] squares of cells around v's cell have been gathered (0: none), which holds every
    // candidate from v no longer than reach2[v], the distance to the cells beyond. What a
    // corner gathered waits in its own heap; the corners wait in one heap by the sooner of their
    // shortest candidate that is sure to be their shortest and their reach (the next ring is
    // due), so that every candidate as short as the one taken waits and a corner cut away takes
    // its candidates with it.
    struct Near {
        double length2;
        int32_t j;
    };
    // A corner's candidates lie by length from nearHead[v] on (those before it have been taken
    // or dropped): a ring's come mostly beyond those gathered before, so that they are sorted
    // and merged in from the end, and taking the shortest is a step.
    struct ShorterNear {
        bool operator()(const Near& a, const Near& b) const { return a.length2 < b.length2; }
    };
    struct Corner {
        double key;
        int32_t v;
        bool due; // the next ring is due at key, else its shortest candidate has that length
    };
    struct LaterCorner {
        bool operator()(const Corner& a, const Corner& b) const { return a.key > b.key; }
    };
    // Room for a corner's first rings at once.
    static constexpr size_t kNearRoom = 32;
    std::vector<int32_t> rings;
    std::vector<double> reach2;
    std::vector<std::vector<Near>> nearOf;
    std::vector<int32_t> nearHead;
    std::vector<Near> ringNear; // the ring being gathered
    int32_t widestRing = 0;
    std::vector<Corner> corners;
    bool gathered = false; // the corners of the piece wait
    // The box of the first part of the last cut, widened.
    double boxU0 = 0, boxU1 = 0, boxV0 = 0, boxV1 = 0;
    bool regather = false;

    // Held as a ring: the second part of the last cut is the ring itself, its entries from
    // start along next, so that no piece is copied, projected or examined whole. The ends of
    // the last cut are the only corners that changed.
    bool ring = false;
    int32_t ringCount = 0, start = -1;
    bool counterClockwise = false;
    // The ring's own corner flags (the pieces cut off in between work out theirs) and the
    // number of corners that are not convex.
    std::vector<uint8_t> flag;
    int32_t concave = 0;
    // The position of a vertex in the piece is the number of live entries from start to it
    // along the list the ring began with: counted by a Fenwick tree over that list.
    std::vector<int32_t> order, tree;
    std::vector<uint16_t> byHeight; // the ring's vertices by v, for the lowest corner
    size_t lowestAt = 0;
    SideGrid sides;
    std::vector<int32_t> sideOf; // the live side from each vertex
    // The doubled area of the ring, kept up to date, and the sum of the sizes of every term
    // ever added to it and updates made, which bound its rounding.
    double area2 = 0.0, areaTerms = 0.0;
    int32_t areaUpdates = 0;

    void treeAdd(int32_t x, int32_t d) {
        for (size_t k = size_t(x) + 1; k < tree.size(); k += k & (~k + 1)) {
            tree[k] += d;
        }
    }
    // Live entries whose place in the starting list is before x.
    int32_t treeBefore(int32_t x) const {
        int32_t sum = 0;
        for (size_t k = size_t(x); k > 0; k -= k & (~k + 1)) {
            sum += tree[k];
        }
        return sum;
    }
    int32_t positionOf(int32_t v) const {
        const int32_t d = treeBefore(order[v]) - treeBefore(order[start]);
        return d < 0 ? d + ringCount : d;
    }
    double term(int32_t a, int32_t b) const {
        return double(at[a].u) * at[b].v - double(at[b].u) * at[a].v;
    }

    // The candidates that were taken out and failed, entered in the cells of a fine grid along
    // their path: after a cut only those that pass near it are worth trying again (a
    // candidate that stays clear of the cut's box by more than the tolerances of the tests
    // meets the same sides, has its midpoint inside or outside alike and the same corners at its
    // ends), the others wait in the heap already.
    struct Failed {
        Waiting w;
        bool live;
    };
    std::vector<Failed> failed;
    std::vector<std::vector<int32_t>> failedCells;
    int32_t failedColumns = 0, failedRows = 0;
    double failedCell = 1.0, nearCut = 0.0;
    void forgetCandidates() {
        forgetWaiting();
        failed.clear();
        for (std::vector<int32_t>& list : blockedBy) {
            list.clear();
        }
        ringFailures = false;
        for (std::vector<int32_t>& cell : failedCells) {
            cell.clear();
        }
        corners.clear();
        gathered = false;
    }
    void startFailed() {
        failed.clear();
        blockedBy.clear();
        ringFailures = false;
        failedCell = baseCell;
        failedColumns = int32_t(width / failedCell) + 1;
        failedRows = int32_t(height / failedCell) + 1;
        failedCells.assign(size_t(failedColumns) * failedRows, {});
        // Beyond the tests' absolute tolerance and the rounding of their arithmetic.
        nearCut = 8.0 * kLineTolerance +
                  1e-4 * std::max({std::fabs(uMin), std::fabs(vMin), std::fabs(uMin + width),
                                   std::fabs(vMin + height)});
    }
    int32_t failedColumnOf(double u) const {
        return std::clamp(int32_t(std::floor((u - uMin) / failedCell)), 0, failedColumns - 1);
    }
    int32_t failedRowOf(double v) const {
        return std::clamp(int32_t(std::floor((v - vMin) / failedCell)), 0, failedRows - 1);
    }
    void fail(const Waiting& w) {
        const int32_t k = int32_t(failed.size());
        failed.push_back(Failed{w, true});
        cellsAlong(
            at[w.i], at[w.j], nearCut, vMin, failedCell, [&](double v) { return failedRowOf(v); },
            [&](double u) { return failedColumnOf(u); },
            [&](int32_t r, int32_t c) { failedCells[size_t(r) * failedColumns + c].push_back(k); });
    }
    // In the ring a failure can say what must change first: the side it crosses must go, or
    // a corner at one of its ends must change (it left that corner outside).
    std::vector<std::vector<int32_t>> blockedBy; // by side of the ring
    bool ringFailures = false;
    void failOnSide(const Waiting& w, int32_t side) {
        const int32_t k = int32_t(failed.size());
        failed.push_back(Failed{w, true});
        if (blockedBy.size() <= size_t(side)) {
            blockedBy.resize(size_t(side) + 1);
        }
        blockedBy[size_t(side)].push_back(k);
        ringFailures = true;
    }
    void retry(std::vector<int32_t>& list) {
        for (const int32_t k : list) {
            Failed& f = failed[size_t(k)];
            if (f.live && alive[f.w.i] && alive[f.w.j]) {
                push(f.w.length2, f.w.i, f.w.j);
            }
            f.live = false;
        }
        list.clear();
    }
    // Before the ring's sides are numbered afresh: what waits on them waits for a cut near it
    // (the corners keep their vertices).
    void demoteRingFailures() {
        if (!ringFailures) {
            return;
        }
        for (std::vector<int32_t>& list : blockedBy) {
            for (const int32_t k : list) {
                if (failed[size_t(k)].live) {
                    failed[size_t(k)].live = false;
                    fail(failed[size_t(k)].w);
                }
            }
            list.clear();
        }
        ringFailures = false;
    }
    // Whether the candidate's path comes within nearCut of the cut's box (clipped against it).
    bool passesNearCut(const Waiting& w) const {
        const double au = at[w.i].u, av = at[w.i].v;
        const double du = double(at[w.j].u) - au, dv = double(at[w.j].v) - av;
        const double m = nearCut;
        double t0 = 0.0, t1 = 1.0;
        auto clip = [&](double p, double q) {
            if (p == 0.0) {
                return q >= 0.0;
            }
            const double t = q / p;
            if (p < 0.0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
            return t0 <= t1;
        };
        return clip(-du, au - (boxU0 - m)) && clip(du, (boxU1 + m) - au) &&
               clip(-dv, av - (boxV0 - m)) && clip(dv, (boxV1 + m) - av);
    }
    // The failed candidates that pass near the cut, back into the heap.
    void retryNearCut() {
        const int32_t c0 = failedColumnOf(boxU0 - nearCut), c1 = failedColumnOf(boxU1 + nearCut);
        const int32_t r0 = failedRowOf(boxV0 - nearCut), r1 = failedRowOf(boxV1 + nearCut);
        for (int32_t r = r0; r <= r1; ++r) {
            for (int32_t col = c0; col <= c1; ++col) {
                std::vector<int32_t>& cell = failedCells[size_t(r) * failedColumns + col];
                size_t kept = 0;
                for (const int32_t k : cell) {
                    Failed& f = failed[size_t(k)];
                    if (!f.live || !alive[f.w.i] || !alive[f.w.j]) {
                        f.live = false; // never again
                        continue;
                    }
                    if (!passesNearCut(f.w)) {
                        cell[kept++] = k;
                        continue;
                    }
                    f.live = false;
                    push(f.w.length2, f.w.i, f.w.j);
                }
                cell.resize(kept);
            }
        }
    }

    int32_t columnOf(double u) const {
        return std::clamp(int32_t((u - uMin) / gridCell), 0, columns - 1);
    }
    int32_t rowOf(double v) const {
        return std::clamp(int32_t((v - vMin) / gridCell), 0, rows - 1);
    }
    // The vertices of the piece that starts the chain: no other vertex joins it later.
    void buildGrid(const uint16_t* list, int32_t n, double cell) {
        gridCell = cell;
        columns = int32_t(width / cell) + 1;
        rows = int32_t(height / cell) + 1;
        // Far above the rounding of a vertex's cell and of the cells' edges.
        gridMargin = 1e-9 * (std::fabs(uMin) + std::fabs(vMin) + width + height + cell);
        cornerSlack = 1e-12 * (std::fabs(uMin) + std::fabs(vMin) + width + height);
        const size_t cells = size_t(columns) * rows;
        cellStart.assign(cells + 1, 0);
        cellVertex.resize(size_t(n));
        cellU.resize(size_t(n));
        cellV.resize(size_t(n));
        auto cellAt = [&](int32_t v) {
            return size_t(rowOf(at[v].v)) * columns + columnOf(at[v].u);
        };
        for (int32_t p = 0; p < n; ++p) {
            ++cellStart[cellAt(list[p]) + 1];
        }
        for (size_t c = 0; c < cells; ++c) {
            cellStart[c + 1] += cellStart[c];
        }
        cellEnd.assign(cellStart.begin(), cellStart.end() - 1);
        for (int32_t p = 0; p < n; ++p) {
            const int32_t e = cellEnd[cellAt(list[p])]++;
            cellVertex[size_t(e)] = list[p];
            cellU[size_t(e)] = at[list[p]].u;
            cellV[size_t(e)] = at[list[p]].v;
        }
        // An outline leaves most cells empty: the cells that hold vertices, row by row and
        // column by column.
        rowStart.assign(size_t(rows) + 1, 0);
        columnStart.assign(size_t(columns) + 1, 0);
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t col = 0; col < columns; ++col) {
                if (cellEnd[size_t(row) * columns + col] > cellStart[size_t(row) * columns + col]) {
                    ++rowStart[size_t(row) + 1];
                    ++columnStart[size_t(col) + 1];
                }
            }
        }
        for (int32_t row = 0; row < rows; ++row) {
            rowStart[size_t(row) + 1] += rowStart[size_t(row)];
        }
        for (int32_t col = 0; col < columns; ++col) {
            columnStart[size_t(col) + 1] += columnStart[size_t(col)];
        }
        rowCells.resize(size_t(rowStart[size_t(rows)]));
        columnCells.resize(rowCells.size());
        std::vector<int32_t> rowFill(rowStart.begin(), rowStart.end() - 1);
        std::vector<int32_t> columnFill(columnStart.begin(), columnStart.end() - 1);
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t col = 0; col < columns; ++col) {
                if (cellEnd[size_t(row) * columns + col] > cellStart[size_t(row) * columns + col]) {
                    rowCells[size_t(rowFill[size_t(row)]++)] = col;
                    columnCells[size_t(columnFill[size_t(col)]++)] = row;
                }
            }
        }
    }
    // Calls each(x, d, e) for every live vertex x (entry e) of the cells d rings of cells around
    // (c, r), d from d0 to d1, but those of the cells that skip(row, column) passes by.
    template <class Skip, class Each>
    void eachInRings(int32_t c, int32_t r, int32_t d0, int32_t d1, Skip skip, Each each) {
        auto visit = [&](int32_t row, int32_t col, int32_t d) {
            const size_t cell = size_t(row) * columns + col;
            int32_t end = cellEnd[cell];
            if (end == cellStart[cell] || skip(row, col)) {
                return;
            }
            // each() leaves the cells and the live marks as they are.
            uint16_t* const vertex = cellVertex.data();
            double* const u = cellU.data();
            double* const v = cellV.data();
            const uint8_t* const live = alive.data();
            for (int32_t e = cellStart[cell]; e < end;) {
                const int32_t x = vertex[e];
                if (!live[x]) {
                    --end;
                    vertex[e] = vertex[end];
                    u[e] = u[end];
                    v[e] = v[end];
                    continue;
                }
                each(x, d, e);
                ++e;
            }
            cellEnd[cell] = end;
        };
        // The held cells of a run of a row (or a column) from lo to hi.
        auto run = [&](const std::vector<int32_t>& start, const std::vector<int32_t>& held,
                       int32_t line, int32_t lo, int32_t hi, auto cellAt) {
            const auto first = held.begin() + start[size_t(line)];
            const auto last = held.begin() + start[size_t(line) + 1];
            for (auto at = std::lower_bound(first, last, lo); at != last && *at <= hi; ++at) {
                cellAt(*at);
            }
        };
        for (int32_t d = d0; d <= d1; ++d) {
            const int32_t c0 = std::max(c - d, 0), c1 = std::min(c + d, columns - 1);
            const int32_t r0 = std::max(r - d + 1, 0), r1 = std::min(r + d - 1, rows - 1);
            // The rows above and below, whole, then the columns left and right between them;
            // ring 0 is the cell itself.
            for (int32_t side = 0; side < (d > 0 ? 2 : 1); ++side) {
                const int32_t row = side == 0 ? r - d : r + d;
                if (row >= 0 && row < rows) {
                    run(rowStart, rowCells, row, c0, c1, [&](int32_t col) { visit(row, col, d); });
                }
                const int32_t col = side == 0 ? c - d : c + d;
                if (d > 0 && col >= 0 && col < columns) {
                    run(columnStart, columnCells, col, r0, r1,
                        [&](int32_t row) { visit(row, col, d); });
                }
            }
        }
    }
    // How the directions from a into the cell (widened by the grid's margin) meet the corner w,
    // as leavesOutside tells for each vertex in it: the cross products are linear in the
    // direction, so that their extremes lie at the cell's corners, and the tolerance is taken at
    // the cell's farthest corner, with margins far above their rounding.
    enum class CellSide { kMixed, kOutside, kInside };
    CellSide cellSide(const CornerWedge& w, TriPoint a, int32_t row, int32_t col) const {
        if (w.kind == 0) {
            return CellSide::kInside;
        }
        const double u0 = uMin + col * gridCell - gridMargin - a.u;
        const double v0 = vMin + row * gridCell - gridMargin - a.v;
        const double u1 = uMin + (col + 1) * gridCell + gridMargin - a.u;
        const double v1 = vMin + (row + 1) * gridCell + gridMargin - a.v;
        double eHigh = -std::numeric_limits<double>::infinity(), fHigh = eHigh;
        double eLow = std::numeric_limits<double>::infinity(), fLow = eLow, far2 = 0.0;
        for (const double du : {u0, u1}) {
            for (const double dv : {v0, v1}) {
                const double fromE = cross2(w.ex, w.ey, du, dv);
                const double toF = cross2(du, dv, w.fx, w.fy);
                eHigh = std::max(eHigh, fromE);
                eLow = std::min(eLow, fromE);
                fHigh = std::max(fHigh, toF);
                fLow = std::min(fLow, toF);
                far2 = std::max(far2, du * du + dv * dv);
            }
        }
        const double slack = 1e-9 * std::sqrt(far2) + cornerSlack;
        const double limit = -kWedgeTolerance * std::sqrt(far2) - slack;
        const bool eOut = eHigh < limit, fOut = fHigh < limit;
        const bool eIn = eLow > slack, fIn = fLow > slack;
        if (w.kind > 0) { // convex: inside only between e and f
            return eOut || fOut ? CellSide::kOutside
                                : (eIn && fIn ? CellSide::kInside : CellSide::kMixed);
        }
        return eOut && fOut ? CellSide::kOutside
                            : (eIn || fIn ? CellSide::kInside : CellSide::kMixed);
    }
    void addCorner(int32_t v) {
        rings[v] = 0;
        reach2[v] = -1.0;
        nearOf[v].clear();
        nearOf[v].reserve(kNearRoom);
        nearHead[v] = 0;
        Corner next;
        if (nextOf(v, next)) {
            corners.push_back(next);
            std::push_heap(corners.begin(), corners.end(), LaterCorner());
        }
    }
    // What the corner waits for now (its candidates to a vertex cut away are dropped); false
    // for a corner that gathered everything and has nothing left.
    bool nextOf(int32_t v, Corner& next) {
        const std::vector<Near>& near = nearOf[v];
        size_t head = size_t(nearHead[v]);
        while (head < near.size() && !alive[near[head].j]) {
            ++head;
        }
        nearHead[v] = int32_t(head);
        if (head < near.size() && near[head].length2 <= reach2[v]) {
            next = Corner{near[head].length2, v, false};
        } else if (reach2[v] < std::numeric_limits<double>::infinity()) {
            next = Corner{reach2[v], v, true};
        } else {
            return false;
        }
        return true;
    }
    // The corner at the top of the heap of corners goes on to what it waits for next: it sinks
    // to its place, or leaves the heap.
    void requeueTop(int32_t v) {
        Corner next;
        if (!nextOf(v, next)) {
            dropTop();
            return;
        }
        const size_t count = corners.size();
        size_t at = 0;
        for (;;) {
            size_t child = 2 * at + 1;
            if (child >= count) {
                break;
            }
            if (child + 1 < count && corners[child + 1].key < corners[child].key) {
                ++child;
            }
            if (!(corners[child].key < next.key)) {
                break;
            }
            corners[at] = corners[child];
            at = child;
        }
        corners[at] = next;
    }
    void dropTop() {
        std::pop_heap(corners.begin(), corners.end(), LaterCorner());
        corners.pop_back();
    }
    // The corner at the top of the heap of corners takes its next step: its next ring of cells,
    // or its shortest candidate into the group.
    void stepTop(std::vector<Waiting>& group) {
        const Corner top = corners.front();
        if (!alive[top.v]) {
            nearOf[top.v].clear();
            nearHead[top.v] = 0;
            dropTop();
            return;
        }
        if (top.due) {
            gatherRing(top.v);
        } else {
            const Near taken = nearOf[top.v][size_t(nearHead[top.v]++)];
            group.push_back(Waiting{taken.length2, uint16_t(top.v), uint16_t(taken.j)});
        }
        requeueTop(top.v);
    }
    // The next ring of cells around the marked vertex v, and its reach.
    void gatherRing(int32_t v) {
        const TriPoint a = at[v];
        const int32_t c = columnOf(a.u), r = rowOf(a.v), k = rings[v];
        const CornerWedge& w = wedgeOf(v);
        ringNear.clear();
        CellSide side = CellSide::kMixed;
        auto outside = [&](int32_t row, int32_t col) {
            side = cellSide(w, a, row, col);
            return side == CellSide::kOutside;
        };
        const double* const cu = cellU.data();
        const double* const cv = cellV.data();
        // The walk's own values held in the closure, not read again after every store.
        eachInRings(c, r, k, k, outside,
                    [&, cu, cv, au = double(a.u), av = double(a.v),
                     own = k == 0 ? v : -1](int32_t j, int32_t, int32_t e) {
                        if (j == own) {
                            return;
                        }
                        const double du = cu[e] - au, dv = cv[e] - av;
                        const double d2 = du * du + dv * dv;
                        // The search tries a candidate only once it keeps both corners inside, as
                        // leavesOutside tells; most of the others leave v's corner outside.
                        if (side == CellSide::kInside || !clearlyLeavesOutside(w, du, dv, d2)) {
                            ringNear.push_back(Near{d2, j});
                        }
                    });
        mergeNear(v);
        rings[v] = k + 1;
        widestRing = std::max(widestRing, k + 1);
        // A vertex of a cell not gathered lies beyond an edge of the square inside the grid.
        double reach = std::numeric_limits<double>::infinity();
        if (c - k > 0) {
            reach = std::min(reach, a.u - (uMin + (c - k) * gridCell));
        }
        if (c + k < columns - 1) {
            reach = std::min(reach, uMin + (c + k + 1) * gridCell - a.u);
        }
        if (r - k > 0) {
            reach = std::min(reach, a.v - (vMin + (r - k) * gridCell));
        }
        if (r + k < rows - 1) {
            reach = std::min(reach, vMin + (r + k + 1) * gridCell - a.v);
        }
        if (reach < std::numeric_limits<double>::infinity()) {
            reach -= gridMargin;
            reach = reach > 0.0 ? reach * reach : -1.0;
        }
        reach2[v] = reach;
    }
    // The ring just gathered into v's candidates, by length.
    void mergeNear(int32_t v) {
        if (ringNear.empty()) {
            return;
        }
        std::vector<Near>& near = nearOf[v];
        size_t head = size_t(nearHead[v]);
        if (head > 0 && 2 * head >= near.size()) {
            near.erase(near.begin(), near.begin() + std::ptrdiff_t(head));
            head = 0;
            nearHead[v] = 0;
        }
        std::sort(ringNear.begin(), ringNear.end(), ShorterNear());
        const size_t old = near.size();
        near.resize(old + ringNear.size());
        // From the end: the longest of both goes last.
        size_t a = old, b = ringNear.size(), out = near.size();
        while (b > 0) {
            if (a > head && ringNear[b - 1].length2 < near[a - 1].length2) {
                near[--out] = near[--a];
            } else {
                near[--out] = ringNear[--b];
            }
        }
    }
    const CornerWedge& wedgeOf(int32_t v) {
        if (!wedgeKnown[v]) {
            const TriPoint three[3] = {at[previous[v]], at[v], at[next[v]]};
            wedges[v] = wedgeAt(three, 3, turning, 1);
            wedgeKnown[v] = 1;
        }
        return wedges[v];
    }
    // A candidate that leaves the corner at its marked end outside waits in no heap (one that
    // leaves only its far corner outside is dropped when taken): only a change of that corner
    // can let it pass, and a cut gathers the candidates of the corners it changes.
    // The ends of the last cut as they were before it: their corners and concave marks. A
    // candidate waits in the heap (or has been tried) when it kept its corners inside as they
    // were; a cut changes the corners at its ends only.
    struct CutEnd {
        int32_t v = -1;
        bool marked = false;
        CornerWedge before{};
    };
    CutEnd ends[2];
    void noteEnds(int32_t a, int32_t b) {
        ends[0] = CutEnd{a, markedAt(a), wedgeOf(a)};
        ends[1] = CutEnd{b, markedAt(b), wedgeOf(b)};
    }
    // The candidates gathered with the end at one end that now keep their corners inside and
    // did not before; an end marked by the cut gathers its own as every corner does.
    void gatherAround(const CutEnd& end, int32_t other) {
        const int32_t v = end.v;
        if (v < 0 || !alive[v]) {
            return;
        }
        const TriPoint b = at[v];
        const CornerWedge& now = wedgeOf(v);
        // Entering means no corner outside now, and the corner at v outside before (unless v
        // was not marked): the far corner has not changed, so it cannot have been the one.
        auto entering = [&](int32_t i, int32_t j, double d2, bool fresh) {
            const bool atI = i == v;
            const double du = double(at[j].u) - at[i].u;
            const double dv = double(at[j].v) - at[i].v;
            const double ld = std::sqrt(d2);
            // (su, sv): the direction leaving v.
            const double su = atI ? du : -du, sv = atI ? dv : -dv;
            if (!fresh && !leavesOutside(end.before, su, sv, ld)) {
                return;
            }
            if (leavesOutside(now, su, sv, ld) ||
                leavesOutside(wedgeOf(atI ? j : i), -su, -sv, ld)) {
                return;
            }
            push(d2, i, j);
        };
        const bool markedNow = markedAt(v);
        const bool fresh = markedNow && !end.marked;
        if (fresh) {
            addCorner(v);
        }
        // A corner the cut only narrowed lets nothing in.
        if (cornerOnlyNarrowed(end.before, now)) {
            return;
        }
        // (v, x) has been gathered when x's cell lies within v's rings, (x, v) when v's lies
        // within x's.
        const int32_t own = markedNow && !fresh ? rings[v] : 0;
        const int32_t reach = std::max(own, widestRing) - 1;
        if (reach < 0) {
            return;
        }
        auto none = [](int32_t, int32_t) { return false; };
        eachInRings(columnOf(b.u), rowOf(b.v), 0, reach, none, [&](int32_t x, int32_t d, int32_t) {
            if (x == v || x == other) {
                return;
            }
            if (d < own) {
                entering(v, x, length2(b, at[x]), false);
            }
            if (markedAt(x) && d < rings[x]) {
                entering(x, v, length2(at[x], b), false);
            }
        });
    }
    // The ends of a cut become neighbours; the first part's box (from u0 to u1, v0 to v1) is
    // widened as the side grid widens sides.
    void join(int32_t lo, int32_t hi, double u0, double u1, double v0, double v1) {
        const double widen =
            kNearSide * ((u1 - u0) + (v1 - v0)) +
            1e-6 * std::max({std::fabs(u0), std::fabs(u1), std::fabs(v0), std::fabs(v1)});
        boxU0 = u0 - widen;
        boxU1 = u1 + widen;
        boxV0 = v0 - widen;
        boxV1 = v1 + widen;
        next[lo] = hi;
        previous[hi] = lo;
        wedgeKnown[lo] = 0;
        wedgeKnown[hi] = 0;
        pending = true;
        regather = true;
    }
    void push(double d2, int32_t i, int32_t j) {
        heap.push_back(Waiting{d2, uint16_t(i), uint16_t(j)});
        std::push_heap(heap.begin(), heap.end(), After());
    }
    bool nothingWaits() const { return heap.empty(); }
    // The shortest length waiting; nothingWaits() must be false.
    double shortestWaiting() const { return heap.front().length2; }
    Waiting takeShortest() {
        std::pop_heap(heap.begin(), heap.end(), After());
        const Waiting w = heap.back();
        heap.pop_back();
        return w;
    }
    void forgetWaiting() { heap.clear(); }
};

// Pieces smaller than this are tested side by side, and so are the first candidates of a piece.
constexpr int32_t kIndexedPiece = 48;
// What a candidate's test found (a number from 0 on: the side of the ring that it crosses, which
// must go before the candidate can pass).
constexpr int32_t kPassed = -1;
constexpr int32_t kFailedNearCut = -2; // tried again when a cut comes near it
constexpr int32_t kFailedForGood = -3; // its midpoint lies outside, as it will in every part
// First parts from this size on are searched as chains of their own.
constexpr int32_t kChainedPiece = 32;
constexpr int32_t kFullTestsBeforeIndex = 4;
// The cells the corners gather from, in cells of a chain's failed-candidate grid (about four
// vertices a cell on average).
constexpr double kCornerCells = 1.5;

} // namespace triwork
