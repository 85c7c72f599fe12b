#include "triangles.h"

#include <algorithm>

namespace zbuf {

bool isDegenerate(const RenderTriangle& t) {
    return t.worldPos[0] == t.worldPos[1] || t.worldPos[1] == t.worldPos[2] ||
           t.worldPos[0] == t.worldPos[2];
}

void TriangleList::removeClipProducts() {
    const auto first = std::find_if(triangles_.begin(), triangles_.end(),
                                    [](const RenderTriangle& t) { return t.clipped != 0; });
    triangles_.erase(first, triangles_.end());
}

void transformTriangles(TriangleList& list, const ZMatrix& m) {
    for (RenderTriangle& t : list.items()) {
        for (int k = 0; k < 3; ++k) {
            t.viewPos[k] = m.transformPoint(t.worldPos[k]);
            t.viewNormal[k] =
                (m.transformPoint(t.worldPos[k] + t.worldNormal[k]) - t.viewPos[k]).normalised();
        }
    }
}

namespace {

// Normal and texture coordinate at the point x of the edge from the vertex in front (p) to the
// replaced vertex (q), weighted by the distances along the edge.
void interpolateAt(const RenderTriangle& source, int p, int q, const ZVector& x,
                   RenderTriangle& product, int slot) {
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
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        RenderTriangle& t = list[i];
        t.draw = 1;
        bool front[3];
        int inFront = 0;
        for (int k = 0; k < 3; ++k) {
            front[k] = t.viewPos[k].z >= n;
            inFront += front[k] ? 1 : 0;
        }
        if (inFront == 3)
            continue;
        if (inFront == 0) {
            t.draw = 0;
            continue;
        }
        const RenderTriangle source = t; // appending may move the list's storage
        t.draw = 0;
        if (inFront == 1) {
            const int a = front[0] ? 0 : (front[1] ? 1 : 2);
            const int p = a == 0 ? 1 : 0;
            const int q = a == 2 ? 1 : 2;
            const ZVector x1 = ZLine(source.viewPos[a], source.viewPos[p]).pointAtZ(n);
            const ZVector x2 = ZLine(source.viewPos[a], source.viewPos[q]).pointAtZ(n);
            RenderTriangle product = productOf(source);
            interpolateAt(source, a, p, x1, product, p);
            interpolateAt(source, a, q, x2, product, q);
            list.appendTriangle(product);
        } else {
            const int c = !front[0] ? 0 : (!front[1] ? 1 : 2);
            const int a = c == 0 ? 1 : 0;
            const int b = c == 2 ? 1 : 2;
            const ZVector x1 = ZLine(source.viewPos[c], source.viewPos[a]).pointAtZ(n);
            const ZVector x2 = ZLine(source.viewPos[c], source.viewPos[b]).pointAtZ(n);
            RenderTriangle first = productOf(source);
            interpolateAt(source, a, c, x1, first, c);
            RenderTriangle second = productOf(source);
            interpolateAt(source, a, c, x1, second, a);
            interpolateAt(source, b, c, x2, second, c);
            list.appendTriangle(first);
            list.appendTriangle(second);
        }
    }
}

void trianglePlane(RenderTriangle& t) {
    const ZVector n = (t.viewPos[1] - t.viewPos[0]).cross(t.viewPos[2] - t.viewPos[0]);
    t.plane[0] = n.x;
    t.plane[1] = n.y;
    t.plane[2] = n.z;
    t.plane[3] = n.dot(t.viewPos[0]);
}

} // namespace zbuf
