/*
 * Turns a polygon outline, a grid of points or a list of faces into triangles whose masks tell
 * which edges are hidden. Vertices, outline entries and faces are fed one at a time into growing
 * arrays. After that triangulate() works on outline_ as mode_ directs, while addFaceTriangles()
 * works from faces_ and leaves the outline alone. Both append through addTriangle(), which drops
 * degenerate triangles, and the getters read the result by index. In the polygon modes the outline
 * is cleaned in place, cut along diagonals, and only then are the masks set. init() clears the
 * mode and grid sizes, so these must be set after it.
 */
#include "geometry/triangulator.h"

#include "geometry/triangulatorchain.h"

using namespace triwork;

void Qvc_Triangulator::failAllocationAfter(int32_t n) {
    failCountdown = n;
}

// ---- Feeding ------------------------------------------------------------------------------------

void Qvc_Triangulator::init() {
    release();
    gridRows_ = 0;
    gridColumns_ = 0;
    rowsClosed = 0;
    columnsClosed = 0;
    mode_ = 0;
    axis_ = kAxisNone;
}

bool Qvc_Triangulator::addIndex(uint16_t vertex) {
    if (!roomForOne(outline_, outlineCapacity_, outlineRoom_, outlineCount_, kIndexStep)) {
        return false;
    }
    outline_[outlineCount_++] = vertex;
    return true;
}

// Returns the new vertex's index, or -1 with the vertex count unchanged. Each vertex also becomes
// the next outline entry.
int32_t Qvc_Triangulator::addVertex(float x, float y, float z) {
    if (!roomForOne(vertices_, vertexCapacity_, vertexRoom_, vertexCount_, kVertexStep)) {
        return -1;
    }
    auto* vertex = allocationFails() ? nullptr : new (std::nothrow) TriVertex{x, y, z, 0};
    if (vertex == nullptr) {
        reportMemory();
        return -1;
    }
    // vertexCount_ is still the index the new vertex will get. Nothing after this call can fail,
    // so the outline never keeps an entry for a vertex that was not stored.
    if (!addIndex(vertexCount_)) {
        delete vertex;
        return -1;
    }
    vertices_[vertexCount_] = vertex;
    return vertexCount_++;
}

// Corner 0 opens a new face and corners 1 to 3 fill in the latest one, so corner 0 must come
// first. Values are vertex indices plus one, negative where the edge starting at that corner is
// hidden. Corners not given stay 0, and a 0 in corner 3 makes the face a triangle.
int32_t Qvc_Triangulator::addFaceCorner(int32_t corner, int32_t value) {
    if (corner < 0 || corner > 3) {
        return 0;
    }
    if (corner == 0) {
        if (!roomForOne(faces_, faceCapacity_, faceRoom_, faceCount_, kFaceStep)) {
            return 0;
        }
        faces_[faceCount_++] = TriFace{{value, 0, 0, 0}};
        return 1;
    }
    if (faceCount_ == 0) {
        return 0;
    }
    faces_[faceCount_ - 1].corners[corner] = value;
    return 1;
}

// ---- Reading ------------------------------------------------------------------------------------

int32_t Qvc_Triangulator::getTriangle(int32_t index, Vector3& a, Vector3& b, Vector3& c) const {
    if (index < 0 || index >= triangleCount_) {
        return 0;
    }
    const TriTriangle& t = triangles_[index];
    a = positionOf(*vertices_[t.corners[0]]);
    b = positionOf(*vertices_[t.corners[1]]);
    c = positionOf(*vertices_[t.corners[2]]);
    return 1;
}

// Bit k hides the edge from corner k to corner (k + 1) % 3. An index out of range also gives 0,
// which reads the same as a triangle with no hidden edge.
uint16_t Qvc_Triangulator::getEdgeMask(int32_t index) const {
    if (index < 0 || index >= triangleCount_) {
        return 0;
    }
    return triangles_[index].mask;
}

int32_t Qvc_Triangulator::getVertex(int32_t index, Vector3& out) const {
    if (index < 0 || index >= vertexCount_) {
        return 0;
    }
    out = positionOf(*vertices_[index]);
    return 1;
}

// ---- Release ------------------------------------------------------------------------------------

void Qvc_Triangulator::release() {
    releaseVertices();
    releaseIndices();
    releaseTriangles();
    releaseFaces();
}

void Qvc_Triangulator::releaseVertices() {
    // The vertices are separate objects made with new, so they have to go before the pointer array
    // that leads to them.
    for (uint16_t i = 0; i < vertexCount_; ++i) {
        delete vertices_[i];
    }
    std::free(vertices_);
    vertices_ = nullptr;
    vertexRoom_ = 0;
    vertexCount_ = 0;
    vertexCapacity_ = 0;
}

void Qvc_Triangulator::releaseIndices() {
    std::free(outline_);
    outline_ = nullptr;
    outlineRoom_ = 0;
    outlineCount_ = 0;
    outlineCapacity_ = 0;
}

void Qvc_Triangulator::releaseTriangles() {
    std::free(triangles_);
    triangles_ = nullptr;
    triangleRoom_ = 0;
    triangleCount_ = 0;
    triangleCapacity_ = 0;
}

void Qvc_Triangulator::releaseFaces() {
    std::free(faces_);
    faces_ = nullptr;
    faceRoom_ = 0;
    faceCount_ = 0;
    faceCapacity_ = 0;
}

// ---- Work ---------------------------------------------------------------------------------------

int32_t Qvc_Triangulator::triangulate() {
    // The steps below return no error of their own, so a change in this counter is what tells that
    // memory ran short. Triangles made before a failure stay in the list. Earlier triangles are
    // not cleared either: a second call appends to them.
    const uint32_t failuresBefore = memoryFailures;
    if (mode_ == kModePolygon || mode_ == kModePolygonAlt) {
        // Both steps shorten outline_ in place but leave vertices_ alone, so vertex indices held
        // elsewhere stay valid.
        removeRepeatedPoints();
        removeCollinearPoints();
        axis_ = kAxisNone;
        // The side direction cache lives for one pass (the projection axis is chosen in it).
        // Without room for it every direction is worked out afresh.
        sideTo_ = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (vertexCount_ + 1u)));
        // The extra element keeps the request above zero bytes when there are no vertices; malloc
        // may return null for zero bytes, which would look like a failure.
        sideDirection_ = static_cast<double*>(std::malloc(sizeof(double) * (vertexCount_ + 1u)));
        // The corners as last worked out, for the ring; without room the pieces stay lists.
        cornerFlag_ = static_cast<uint8_t*>(std::malloc(vertexCount_ + 1u));
        // The two arrays are used as a pair, so one without the other is given up as well.
        if (sideTo_ == nullptr || sideDirection_ == nullptr) {
            std::free(sideTo_);
            std::free(sideDirection_);
            sideTo_ = nullptr;
            sideDirection_ = nullptr;
        } else {
            // -1 is no vertex index. sideDirection_ is left unfilled, so its entries mean nothing
            // while the matching entry here is -1.
            std::fill(sideTo_, sideTo_ + vertexCount_, -1);
        }
        splitPolygon(outline_, outlineCount_);
        std::free(cornerFlag_);
        cornerFlag_ = nullptr;
        std::free(sideTo_);
        std::free(sideDirection_);
        sideTo_ = nullptr;
        sideDirection_ = nullptr;
        // Needs the finished triangles and the cleaned outline, so it has to follow the split.
        markOutlineEdges();
    } else if (mode_ == kModeGrid) {
        triangulateGrid();
    }
    return memoryFailures == failuresBefore ? 0 : kErrMemory;
}

// Keeps the first of every run of entries at exactly the same position; the last and the first
// entry are not compared.
void Qvc_Triangulator::removeRepeatedPoints() {
    if (outlineCount_ < 2) {
        return;
    }
    uint16_t kept = 1;
    for (uint16_t p = 1; p < outlineCount_; ++p) {
        // Compares with the last entry kept, not the last one read, so a run of any length shrinks
        // to its first entry: positions A A A B become A B.
        if (!samePosition(*vertices_[outline_[kept - 1]], *vertices_[outline_[p]])) {
            outline_[kept++] = outline_[p];
        }
    }
    outlineCount_ = kept;
}

// Removes the first entry (from the start) whose neighbours, taken cyclically, make a zero cross
// product with it, and searches again, until none is left or one entry remains. The search is
// resumed at the removed entry's predecessor: the entries before it kept their neighbours.
void Qvc_Triangulator::removeCollinearPoints() {
    const int32_t n = outlineCount_;
    if (n <= 1) {
        return;
    }
    Scratch<int32_t> before(n), after(n);
    // Without room for the links the outline simply stays uncleaned.
    if (!before || !after) {
        return;
    }
    for (int32_t p = 0; p < n; ++p) {
        // Positions in the outline are linked both ways, with -1 at the two ends. The cyclic
        // neighbours are found through first and last instead.
        before[p] = p - 1;
        after[p] = p + 1 < n ? p + 1 : -1;
    }
    int32_t first = 0, last = n - 1, alive = n, at = 0;
    while (alive > 1 && at >= 0) {
        const int32_t previous = at == first ? last : before[at];
        const int32_t following = at == last ? first : after[at];
        const Vector3 here = positionOf(*vertices_[outline_[at]]);
        Vector3 cross;
        crossProduct(subtractVectors(positionOf(*vertices_[outline_[following]]), here),
                     subtractVectors(positionOf(*vertices_[outline_[previous]]), here), cross);
        // Example: with (0,0), (1,0), (2,0), (2,2) entry 0 passes, entry 1 lies between its
        // neighbours and is removed, and the search goes back to entry 0, leaving 0, 2, 3. When
        // two entries remain both neighbours are the same point, the product is zero, and one more
        // goes.
        if (vectorLength(cross) != 0.0f) {
            at = at == last ? -1 : after[at];
            continue;
        }
        const bool wasFirst = at == first, wasLast = at == last;
        if (before[at] >= 0) {
            after[before[at]] = after[at];
        }
        if (after[at] >= 0) {
            before[after[at]] = before[at];
        }
        if (wasFirst) {
            first = after[at];
        }
        if (wasLast) {
            last = before[at];
        }
        --alive;
        // Removing either end changes a neighbour of the entry across the wrap, so the search
        // starts over from the first entry. It still ends, because each removal lowers alive.
        at = (wasFirst || wasLast) ? first : before[at];
    }
    uint16_t kept = 0;
    // The links keep the rising order, so the write position never overtakes the read position and
    // the list can be packed in place.
    for (int32_t p = first; p >= 0; p = after[p]) {
        outline_[kept++] = outline_[p];
    }
    outlineCount_ = kept;
}

// Sums an area vector over all sides and picks the axis of its largest component, so that dropping
// this coordinate leaves the widest view of the outline. The unit square in the xy plane gives nx
// = ny = 0 and nz = 2, hence kAxisZ. A tie with z goes to z, one between x and y to y, and an
// all-zero sum to z.
int16_t Qvc_Triangulator::chooseProjectionAxis(const uint16_t* list, int32_t count) const {
    if (count < 2) {
        return kAxisX;
    }
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (int32_t p = 0; p < count; ++p) {
        const TriVertex& a = *vertices_[list[p]];
        const TriVertex& b = *vertices_[list[(p + 1) % count]];
        nx += (double(a.z) + b.z) * (double(a.y) - b.y);
        ny += (double(a.x) + b.x) * (double(a.z) - b.z);
        nz += (double(a.y) + b.y) * (double(a.x) - b.x);
    }
    nx = std::fabs(nx);
    ny = std::fabs(ny);
    nz = std::fabs(nz);
    if (nx > ny && nz < nx) {
        return kAxisX;
    }
    if (nz < ny) {
        return kAxisY;
    }
    return kAxisZ;
}

// The kept coordinates follow the cycle x, y, z, so each view has the same handedness. The sign of
// the normal was dropped when the axis was chosen, so an outline may still turn either way here.
TriPoint Qvc_Triangulator::project(const TriVertex& v) const {
    switch (axis_) {
    case kAxisX:
        return TriPoint{v.y, v.z};
    case kAxisY:
        return TriPoint{v.z, v.x};
    default:
        return TriPoint{v.x, v.y};
    }
}

// Pieces wait on an explicit stack, the first part above the second, so that the order of the
// triangles is that of the recursion and a long outline cannot exhaust the call stack. The whole
// outline and every large first part begin a chain of their own: its second parts come as its
// ring. A chain is taken back once no piece on the stack goes on with it.
void Qvc_Triangulator::splitPolygon(uint16_t* list, uint16_t count) {
    // A piece with owned set holds a malloc'd list that is freed once it has been handled. A ring
    // piece has null entries, as its entries live in its chain.
    struct Piece {
        uint16_t* entries;
        uint16_t count;
        bool owned;
        bool ring;       // the chain's ring, no entries of its own
        TriChain* chain; // the chain the piece goes on with, if any
    };
    // Owns every chain until this method returns; idle and the pieces only borrow pointers. The
    // chains are separate heap objects, so these pointers survive growth of the vector.
    std::vector<std::unique_ptr<TriChain>> chains;
    std::vector<TriChain*> idle;
    auto acquire = [&]() -> TriChain* {
        if (!idle.empty()) {
            TriChain* chain = idle.back();
            idle.pop_back();
            return chain;
        }
        try {
            chains.push_back(std::make_unique<TriChain>());
        } catch (const std::bad_alloc&) {
            return nullptr; // the piece is searched on its own
        }
        return chains.back().get();
    };
    // Inside this method the name hides the member release(), which would free the whole
    // triangulator. Both flags are cleared so the next piece to take the chain starts without a
    // ring.
    auto release = [&](TriChain* chain) {
        chain->pending = false;
        chain->ring = false;
        try {
            idle.push_back(chain);
        } catch (const std::bad_alloc&) {
            // kept by chains all the same
        }
    };
    Piece* stack = nullptr;
    size_t depth = 0, room = 0;
    auto push = [&](Piece piece) {
        if (depth == room) {
            const size_t grown = std::max<size_t>(16, room * 2);
            // The result goes to a separate pointer because the old stack is still valid, and
            // still needed, when growing fails. Room goes 16, 32, 64 and so on.
            auto* larger = static_cast<Piece*>(tryRealloc(stack, grown * sizeof(Piece)));
            if (larger == nullptr) {
                reportMemory();
                return false;
            }
            stack = larger;
            room = grown;
        }
        stack[depth++] = piece;
        return true;
    };
    // The caller's list is not owned: it is outline_, which markOutlineEdges() still reads
    // afterwards. If this push fails the loop does not run and no triangles are made.
    push(Piece{list, count, false, false, nullptr});
    bool whole = true;
    while (depth > 0) {
        // Taken by value, since the pushes below may overwrite this slot or move the stack.
        Piece piece = stack[--depth];
        chain_ = piece.chain;
        bool goesOn = false; // a piece pushed now goes on with chain_
        if (piece.ring) {
            uint16_t* first = nullptr;
            uint16_t firstCount = 0;
            const RingStep step = ringStep(first, firstCount);
            if (step == RingStep::kCut) {
                // The rest of the ring goes in first so that the cut-off part is handled before
                // it. If the rest cannot be pushed, the cut-off part is dropped too and its list
                // freed here.
                if (!push(Piece{nullptr, uint16_t(chain_->ringCount), false, true, chain_})) {
                    std::free(first);
                } else {
                    goesOn = true;
                    if (!push(Piece{first, firstCount, true, false, nullptr})) {
                        std::free(first);
                    }
                }
            } else if (step == RingStep::kList) {
                // Examined as a list from here on.
                chain_->ring = false;
                piece = Piece{ringList(), uint16_t(chain_->ringCount), true, false, chain_};
            }
            // Only a piece turned back into a list goes on to the examination below. Otherwise the
            // chain is given back, unless the rest of its ring was just pushed.
            if (step != RingStep::kList || piece.entries == nullptr) {
                if (!goesOn) {
                    release(chain_);
                }
                continue;
            }
        }
        // A null chain_ is allowed from here on: when none can be had, the piece is still
        // examined.
        if (chain_ == nullptr && (whole || piece.count >= kChainedPiece)) {
            chain_ = acquire();
        }
        whole = false;
        if (piece.count == 3) {
            addTriangle(piece.entries[0], piece.entries[1], piece.entries[2]);
        } else if (piece.count > 3) {
            // Chosen once, by the first piece of more than three entries, and kept for the rest.
            // Pieces of one outline are thus all judged in the same projection.
            if (axis_ == kAxisNone) {
                axis_ = chooseProjectionAxis(piece.entries, piece.count);
            }
            // A piece whose examination ran out of memory gets no triangles: taken as convex,
            // or cut by its first triangle, it could be covered outside the outline.
            const int32_t concave = markConcaveVertices(piece.entries, piece.count);
            if (concave == 0) {
                if (!triangulateConvex(piece.entries, piece.count)) {
                    addFirstTriangle(piece.entries);
                }
            } else if (concave > 0) {
                uint16_t *first = nullptr, *second = nullptr;
                uint16_t firstCount = 0, secondCount = 0;
                // On success both lists belong to this loop: they pass to the pushed pieces, or
                // are freed at once if a push fails. A null second list means that the second part
                // stayed in the chain.
                const int32_t found = findDiagonal(piece.entries, piece.count, first, firstCount,
                                                   second, secondCount);
                if (found > 0) {
                    // No second list: the second part is the chain's ring.
                    TriChain* next = chainedCut_ ? chain_ : nullptr;
                    const Piece after = second != nullptr
                                            ? Piece{second, secondCount, true, false, next}
                                            : Piece{nullptr, secondCount, false, true, chain_};
                    if (!push(after)) {
                        std::free(second);
                        std::free(first);
                    } else {
                        goesOn = after.chain != nullptr;
                        if (!push(Piece{first, firstCount, true, false, nullptr})) {
                            std::free(first);
                        }
                    }
                } else if (found == 0) {
                    // No diagonal was found, so the piece gets just this one triangle and is not
                    // cut further.
                    addFirstTriangle(piece.entries);
                }
            }
        }
        // A chain still named by a waiting piece must not go back to idle, or another piece could
        // take it over and change it in between.
        if (chain_ != nullptr && !goesOn) {
            release(chain_);
        }
        if (piece.owned) {
            std::free(piece.entries);
        }
    }
    // The chains are destroyed on return, so the member must not keep pointing at one.
    chain_ = nullptr;
    std::free(stack);
}

// A zigzag strip from the entry whose two sides are shortest together: (s, s+1, s-1), then
// alternately a step of the back and of the front, every triangle keeping the orientation.
bool Qvc_Triangulator::triangulateConvex(const uint16_t* list, uint16_t count) {
    // With five entries and start 0 the triangles are (0,1,4), (4,1,3), (1,2,3): n - 2 in all.
    // Returns false for fewer than four entries or when a triangle finds no room, and then the
    // triangles already added stay.
    const int32_t n = count;
    if (n < 4) {
        return false;
    }
    // Positions run below 0 and past n as the strip grows, so they are wrapped; the second
    // addition is there because % keeps the sign of a negative position.
    auto at = [&](int32_t p) { return positionOf(*vertices_[list[((p % n) + n) % n]]); };
    auto sideLength = [&](int32_t p) { return vectorLength(subtractVectors(at(p + 1), at(p))); };
    int32_t start = 0;
    float shortest = std::numeric_limits<float>::infinity();
    float sideBefore = sideLength(n - 1);
    for (int32_t p = 0; p < n; ++p) {
        const float sideAfter = sideLength(p);
        const float sum = sideBefore + sideAfter;
        // The strict comparison lets the earliest entry win a tie.
        if (sum < shortest) {
            shortest = sum;
            start = p;
        }
        sideBefore = sideAfter;
    }
    auto entry = [&](int32_t p) { return list[((p % n) + n) % n]; };
    int32_t front = start + 1, back = start - 1;
    // Only kFailed stops the strip. A dropped degenerate triangle is passed over, and the strip
    // goes on as if it had been added.
    if (addTriangle(entry(start), entry(front), entry(back)) == AddResult::kFailed) {
        return false;
    }
    for (int32_t made = 1, step = 1; made < n - 2; ++made, ++step) {
        AddResult result;
        if (step % 2 == 1) {
            result = addTriangle(entry(back), entry(front), entry(back - 1));
            --back;
        } else {
            result = addTriangle(entry(front), entry(front + 1), entry(back));
            ++front;
        }
        if (result == AddResult::kFailed) {
            return false;
        }
    }
    return true;
}

void Qvc_Triangulator::addFirstTriangle(const uint16_t* list) {
    addTriangle(list[0], list[1], list[2]);
}

// kDropped means an unusable triangle and is no error; kFailed means that there was no room. The
// arguments are 64 bits wide so that -1, from an empty face corner, and values too large for
// uint16_t meet the range check before they are narrowed.
Qvc_Triangulator::AddResult Qvc_Triangulator::addTriangle(int64_t a, int64_t b, int64_t c) {
    if (a == b || b == c || a == c) {
        return AddResult::kDropped;
    }
    if (a < 0 || b < 0 || c < 0 || a >= vertexCount_ || b >= vertexCount_ || c >= vertexCount_) {
        return AddResult::kDropped;
    }
    const Vector3 p0 = positionOf(*vertices_[a]);
    const Vector3 p1 = positionOf(*vertices_[b]);
    const Vector3 p2 = positionOf(*vertices_[c]);
    const Vector3 e10 = subtractVectors(p1, p0);
    const Vector3 e02 = subtractVectors(p0, p2);
    const Vector3 e21 = subtractVectors(p2, p1);
    // Has to come before the normalizing, which has no meaningful direction for an edge of almost
    // no length.
    if (tinyEdge(e10) || tinyEdge(e02) || tinyEdge(e21)) {
        return AddResult::kDropped;
    }
    Vector3 n10, n02, n21;
    normalizeVector(e10, n10);
    normalizeVector(e02, n02);
    normalizeVector(e21, n21);
    // The edges run round the triangle, p0 to p1 to p2 and back, so two equal directions mean
    // three corners on one line. With x at 0, 1 and 3, the first two edges both point along +x and
    // the triangle is dropped.
    if (vectorsEqual(n02, n10) || vectorsEqual(n21, n02) || vectorsEqual(n21, n10)) {
        return AddResult::kDropped;
    }
    if (!roomForOne(triangles_, triangleCapacity_, triangleRoom_, triangleCount_, kTriangleStep)) {
        return AddResult::kFailed;
    }
    triangles_[triangleCount_++] = TriTriangle{{uint16_t(a), uint16_t(b), uint16_t(c)}, 0};
    return AddResult::kAdded;
}

Qvc_Triangulator::AddResult Qvc_Triangulator::addTriangleMasked(int64_t a, int64_t b, int64_t c,
                                                                uint16_t mask) {
    const AddResult result = addTriangle(a, b, c);
    // After any other result the last triangle is an older one, or there is none, and its mask
    // must not be touched.
    if (result == AddResult::kAdded) {
        triangles_[triangleCount_ - 1].mask = mask;
    }
    return result;
}

// A triangle edge that is no side of the cleaned outline is hidden, and so is a side whose
// first entry's vertex the faces mark invisible (its first corner found is negative).
void Qvc_Triangulator::markOutlineEdges() {
    const int32_t n = outlineCount_;
    if (triangleCount_ == 0 || n == 0) {
        return;
    }
    Scratch<int32_t> entryOf(vertexCount_), cornerOf(vertexCount_);
    // Without room for the tables the masks stay as they are, so no inner edge gets hidden.
    if (!entryOf || !cornerOf) {
        return;
    }
    for (int32_t v = 0; v < vertexCount_; ++v) {
        entryOf[v] = -1;
        cornerOf[v] = 0;
    }
    // Runs backwards so that a vertex listed more than once ends up with its earliest position.
    // Vertices cleaned out of the outline keep -1.
    for (int32_t p = n - 1; p >= 0; --p) {
        entryOf[outline_[p]] = p;
    }
    for (uint16_t f = 0; f < faceCount_; ++f) {
        for (const int32_t corner : faces_[f].corners) {
            // Face values count from one: -3 refers to vertex 2, and an unused 0 becomes -1 and is
            // skipped.
            const int64_t vertex = std::llabs(int64_t(corner)) - 1;
            if (vertex >= 0 && vertex < vertexCount_ && cornerOf[vertex] == 0) {
                cornerOf[vertex] = corner;
            }
        }
    }
    for (uint16_t t = 0; t < triangleCount_; ++t) {
        TriTriangle& triangle = triangles_[t];
        for (int32_t k = 0; k < 3; ++k) {
            const uint16_t from = triangle.corners[k], to = triangle.corners[(k + 1) % 3];
            const int32_t pf = entryOf[from], pt = entryOf[to];
            int32_t side = -1;
            // A triangle may run along a side in either direction, so both are tried, with % n
            // joining the last entry to the first. For outline 0 1 2 3, triangle (0,1,3) has sides
            // on its first and third edges; 1 to 3 is none, giving mask 2 if no face hides a side.
            if (pf >= 0 && pt == (pf + 1) % n) {
                side = pf;
            }
            if (pt >= 0 && pf == (pt + 1) % n && (side < 0 || pt < side)) {
                side = pt;
            }
            if (side < 0 || cornerOf[outline_[side]] < 0) {
                triangle.mask |= uint16_t(1u << k);
            }
        }
    }
}

// Reads outline_ as rows laid end to end, so entry (r, c) is at r * columns + c. A grid with too
// few entries makes nothing, and surplus entries are ignored. The product is taken in 64 bits so
// that large sizes cannot overflow the check.
void Qvc_Triangulator::triangulateGrid() {
    const int32_t rows = gridRows_, columns = gridColumns_;
    if (rows < 2 || columns < 2 || int64_t(rows) * columns > outlineCount_) {
        return;
    }
    auto v = [&](int32_t r, int32_t c) { return outline_[r * columns + c]; };
    const int32_t lastRow = rows - 1, last = columns - 1;
    for (int32_t r = 0; r < lastRow; ++r) {
        for (int32_t c = 0; c < last; ++c) {
            // Bit 2 hides the diagonal. The left side shows only in column 0 and the top only in
            // row 0, because elsewhere the neighbouring cell draws that line as its right or
            // bottom side. Every grid line is thus drawn once.
            const uint16_t mask = r == 0 ? (c == 0 ? 2 : 3) : (c == 0 ? 6 : 7);
            if (addTriangleMasked(v(r, c), v(r + 1, c), v(r, c + 1), mask) == AddResult::kFailed ||
                addTriangleMasked(v(r, c + 1), v(r + 1, c), v(r + 1, c + 1), 1) ==
                    AddResult::kFailed) {
                return;
            }
        }
    }
    // Joins the last column to the first. Those two columns are already drawn by the ordinary
    // cells, so they are hidden here; only the linking sides show, the top one just in row 0.
    if (columnsClosed == 1) {
        for (int32_t r = 0; r < lastRow; ++r) {
            if (addTriangleMasked(v(r, last), v(r + 1, last), v(r, 0), r == 0 ? 3 : 7) ==
                    AddResult::kFailed ||
                addTriangleMasked(v(r, 0), v(r + 1, last), v(r + 1, 0), 5) == AddResult::kFailed) {
                return;
            }
        }
    }
    // The same for the last and first rows: the rows themselves are hidden, and the link at column
    // c shows in the first triangle only for c == 0, since later ones are drawn by the cell
    // before.
    if (rowsClosed == 1) {
        for (int32_t c = 0; c < last; ++c) {
            if (addTriangleMasked(v(lastRow, c), v(0, c), v(lastRow, c + 1), c == 0 ? 6 : 7) ==
                    AddResult::kFailed ||
                addTriangleMasked(v(lastRow, c + 1), v(0, c), v(0, c + 1), 3) ==
                    AddResult::kFailed) {
                return;
            }
        }
    }
    // The corner cell of a grid closed both ways: all its sides are drawn by the closing cells
    // beside it and its diagonal is a cell diagonal, so every edge is hidden.
    if (columnsClosed == 1 && rowsClosed == 1) {
        if (addTriangleMasked(v(lastRow, last), v(0, last), v(lastRow, 0), 7) ==
            AddResult::kFailed) {
            return;
        }
        addTriangleMasked(v(lastRow, 0), v(0, last), v(0, 0), 7);
    }
}

// Appends one triangle for each face of three corners and two for each of four, whatever mode_ is.
// Faces that name a missing vertex lose the triangles concerned, while lack of room ends the loop.
int32_t Qvc_Triangulator::addFaceTriangles() {
    const uint32_t failuresBefore = memoryFailures;
    for (uint16_t f = 0; f < faceCount_; ++f) {
        const int32_t* corner = faces_[f].corners;
        auto vertex = [&](int32_t k) { return std::llabs(int64_t(corner[k])) - 1; };
        const int32_t a = corner[0], b = corner[1], c = corner[2], d = corner[3];
        // A four-cornered face is cut from corner 1 to corner 3, and the 2 and the 4 hide that cut
        // in its two triangles. Corners 1, -2, 3, 4 give vertices (0,1,3) with mask 2 and (1,2,3)
        // with mask 5, where the added 1 hides the side starting at the negative corner.
        if (d != 0) {
            const uint16_t first = uint16_t(2 | (a < 0 ? 1 : 0) | (d < 0 ? 4 : 0));
            if (addTriangleMasked(vertex(0), vertex(1), vertex(3), first) == AddResult::kFailed) {
                break;
            }
            const uint16_t second = uint16_t(4 | (b < 0 ? 1 : 0) | (c < 0 ? 2 : 0));
            if (addTriangleMasked(vertex(1), vertex(2), vertex(3), second) == AddResult::kFailed) {
                break;
            }
        } else {
            const uint16_t mask = uint16_t((a < 0 ? 1 : 0) | (b < 0 ? 2 : 0) | (c < 0 ? 4 : 0));
            if (addTriangleMasked(vertex(0), vertex(1), vertex(2), mask) == AddResult::kFailed) {
                break;
            }
        }
    }
    return memoryFailures == failuresBefore ? 0 : kErrMemory;
}
