/*
 * Keeps triangles as index records over a shared corner array, carries the corners into view
 * coordinates and cuts the triangles at the plane z = n. For each view transformTriangles has to
 * run before clipNear, which decides by viewPos.z alone. Clipping leaves the corner array as it
 * is: it sets draw flags and puts the cut pieces, as complete triangles, into a separate product
 * array. clipNear only appends there, so the products of one view have to be dropped before the
 * next is clipped.
 */
#include "triangles.h"

namespace zbuf {

// Only pairs of corners are compared, so three distinct corners on one line do not count as
// degenerate.
bool isDegenerate(const RenderTriangle& t) {
    return t.worldPos[0] == t.worldPos[1] || t.worldPos[1] == t.worldPos[2] ||
           t.worldPos[0] == t.worldPos[2];
}

// Equal corners are not merged here; sharing comes from the caller using a returned number again.
// The view values stay unset until transformTriangles runs.
uint32_t TriangleList::appendVertex(const ZVector& position, const ZVector& normal,
                                    const ZVector& texCoord) {
    TriangleVertex v;
    v.worldPos = position;
    v.worldNormal = normal;
    v.texCoord = texCoord;
    vertices_.push_back(v);
    return uint32_t(vertices_.size() - 1);
}

// The corner numbers are stored unchecked and must refer to corners already appended by the time
// the triangle is assembled.
void TriangleList::appendIndexed(int32_t material, int32_t texture, uint32_t a, uint32_t b,
                                 uint32_t c) {
    IndexedTriangle t;
    t.vertex[0] = a;
    t.vertex[1] = b;
    t.vertex[2] = c;
    t.material = material;
    t.texture = texture;
    triangles_.push_back(t);
}

void TriangleList::appendTriangle(const RenderTriangle& t) {
    if (t.clipped != 0) {
        products_.push_back(t);
        return;
    }
    uint32_t corner[3];
    for (int k = 0; k < 3; ++k) {
        corner[k] = appendVertex(t.worldPos[k], t.worldNormal[k], t.texCoord[k]);
        // back() is the corner appendVertex has just added, which takes no view values of its own.
        vertices_.back().viewPos = t.viewPos[k];
        vertices_.back().viewNormal = t.viewNormal[k];
    }
    appendIndexed(t.material, t.texture, corner[0], corner[1], corner[2]);
    triangles_.back().draw = t.draw;
}

// Fills only what the list stores: opacity, plane and vertexColour of out keep what they held.
void TriangleList::assemble(std::size_t i, RenderTriangle& out) const {
    const IndexedTriangle& t = triangles_[i];
    out.material = t.material;
    out.texture = t.texture;
    out.draw = t.draw;
    out.clipped = 0;
    for (int k = 0; k < 3; ++k) {
        const TriangleVertex& v = vertices_[t.vertex[k]];
        out.worldPos[k] = v.worldPos;
        out.worldNormal[k] = v.worldNormal;
        out.texCoord[k] = v.texCoord;
        out.viewPos[k] = v.viewPos;
        out.viewNormal[k] = v.viewNormal;
    }
}

// Builds a copy, so changes to the result do not reach the list. Indices past the file's triangles
// run on into the products: with 10 file triangles, i = 12 gives products_[2]. i must be below
// size().
RenderTriangle TriangleList::operator[](std::size_t i) const {
    if (i >= triangles_.size())
        return products_[i - triangles_.size()];
    RenderTriangle t;
    assemble(i, t);
    return t;
}

void transformTriangles(TriangleList& list, const ZMatrix& m) {
    for (TriangleVertex& v : list.vertices()) {
        v.viewPos = m.transformPoint(v.worldPos);
        // The normal is the difference of two transformed points, so the translation in m cancels
        // out; normalising then removes any change of length that m brings in.
        v.viewNormal = (m.transformPoint(v.worldPos + v.worldNormal) - v.viewPos).normalised();
    }
}

namespace {

// Normal and texture coordinate at the point x of the edge from the vertex in front (p) to the
// replaced vertex (q), weighted by the distances along the edge.
void interpolateAt(const RenderTriangle& source, int p, int q, const ZVector& x,
                   RenderTriangle& product, int slot) {
    // A point at distance 1 from p and 3 from q gets wp = 3/4 and wq = 1/4, the nearer end
    // weighing more. When both distances are zero, p's values are taken instead of dividing by
    // zero. The blended normal is not normalised again, and the slot's world values stay as copied
    // from the source.
    const float toP = (x - source.viewPos[p]).length();
    const float toQ = (source.viewPos[q] - x).length();
    const float sum = toP + toQ;
    const float wp = sum != 0.0f ? toQ / sum : 1.0f;
    const float wq = sum != 0.0f ? toP / sum : 0.0f;
    product.viewPos[slot] = x;
    product.viewNormal[slot] = source.viewNormal[p] * wp + source.viewNormal[q] * wq;
    product.texCoord[slot] = source.texCoord[p] * wp + source.texCoord[q] * wq;
}

RenderTriangle productOf(const RenderTriangle& t) {
    RenderTriangle product = t;
    product.draw = 1;
    product.clipped = 1;
    return product;
}

} // namespace

void clipNear(TriangleList& list, float n) {
    GrowingArray<IndexedTriangle>& triangles = list.fileTriangles();
    const GrowingArray<TriangleVertex>& vertices = list.vertices();
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        // This reference stays valid through the pass because products go into their own array,
        // which also keeps them from being clipped again by this loop.
        IndexedTriangle& t = triangles[i];
        t.draw = 1;
        bool front[3];
        int inFront = 0;
        for (int k = 0; k < 3; ++k) {
            // A corner exactly on the plane counts as in front. A cut edge therefore joins z >= n
            // to z < n and cannot run parallel to the plane.
            front[k] = vertices[t.vertex[k]].viewPos.z >= n;
            inFront += front[k] ? 1 : 0;
        }
        if (inFront == 3)
            continue;
        // A triangle that crosses the plane is hidden as well, since its products are drawn in its
        // place.
        t.draw = 0;
        if (inFront == 0)
            continue;
        RenderTriangle source;
        list.assemble(i, source);
        source.draw = 0;
        if (inFront == 1) {
            // a is the corner in front, p and q the other two in ascending order: with only corner
            // 1 in front, a = 1, p = 0, q = 2. The cut points go into the slots of the corners
            // they replace, which keeps the winding.
            const int a = front[0] ? 0 : (front[1] ? 1 : 2);
            const int p = a == 0 ? 1 : 0;
            const int q = a == 2 ? 1 : 2;
            const ZVector x1 = ZLine(source.viewPos[a], source.viewPos[p]).pointAtZ(n);
            const ZVector x2 = ZLine(source.viewPos[a], source.viewPos[q]).pointAtZ(n);
            RenderTriangle product = productOf(source);
            interpolateAt(source, a, p, x1, product, p);
            interpolateAt(source, a, q, x2, product, q);
            list.appendProduct(product);
        } else {
            // c is the corner behind, a and b the two in front. What remains is the quadrilateral
            // a, b, x2, x1, split along the line from b to x1.
            const int c = !front[0] ? 0 : (!front[1] ? 1 : 2);
            const int a = c == 0 ? 1 : 0;
            const int b = c == 2 ? 1 : 2;
            const ZVector x1 = ZLine(source.viewPos[c], source.viewPos[a]).pointAtZ(n);
            const ZVector x2 = ZLine(source.viewPos[c], source.viewPos[b]).pointAtZ(n);
            RenderTriangle first = productOf(source);
            interpolateAt(source, a, c, x1, first, c);
            // The first product holds a, b, x1 and the second x1, b, x2, each in the slots a, b,
            // c, so both keep the source's winding. Interpolation reads the untouched source, so
            // overwriting slot a does no harm.
            RenderTriangle second = productOf(source);
            interpolateAt(source, a, c, x1, second, a);
            interpolateAt(source, b, c, x2, second, c);
            list.appendProduct(first);
            list.appendProduct(second);
        }
    }
}

void trianglePlane(RenderTriangle& t) {
    // Needs the view positions. For (0,0,5), (1,0,5), (0,1,5) the normal is (0,0,1) and the
    // constant 5; corners on one line give a zero normal.
    const ZVector n = (t.viewPos[1] - t.viewPos[0]).cross(t.viewPos[2] - t.viewPos[0]);
    t.plane[0] = n.x;
    t.plane[1] = n.y;
    t.plane[2] = n.z;
    t.plane[3] = n.dot(t.viewPos[0]);
}

} // namespace zbuf
