#include "geometry.h"
#include "angles/angles.h"

#include <algorithm>

namespace zbuf {

void ZMatrix::multiply(const ZMatrix& b) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = m[4 * i + 0] * b.m[0 + j] + m[4 * i + 1] * b.m[4 + j] +
                           m[4 * i + 2] * b.m[8 + j] + m[4 * i + 3] * b.m[12 + j];
    std::copy(r, r + 16, m);
}

// Translation to the eye, then three turns: about x and y to bring the view direction onto +z,
// about z to bring the up vector onto -y.
void buildViewMatrix(RenderView& view) {
    ZMatrix t;
    t.m[12] = -view.eye.x;
    t.m[13] = -view.eye.y;
    t.m[14] = -view.eye.z;

    ZVector d = view.direction;
    if (d.length() != 1.0f)
        d.normalise();

    // Looking exactly along the world x axis leaves no turn about x to make.
    ZMatrix r1;
    const float s = std::sqrt(d.y * d.y + d.z * d.z);
    if (s != 0.0f) {
        const float c1 = d.z / s, s1 = d.y / s;
        r1.m[5] = c1;
        r1.m[6] = s1;
        r1.m[9] = -s1;
        r1.m[10] = c1;
    }
    ZMatrix r2;
    r2.m[0] = s;
    r2.m[2] = d.x;
    r2.m[8] = -d.x;
    r2.m[10] = s;

    ZMatrix turn = r1;
    turn.multiply(r2);
    // Only the part of the up vector across the view direction turns the picture; an up vector
    // that leans along the direction must not shrink x and y (a rotation keeps lengths).
    const ZVector u = turn.transformDirection(view.up);
    const float l = std::sqrt(u.x * u.x + u.y * u.y);
    ZMatrix r3;
    if (l != 0.0f) {
        r3.m[0] = -u.y / l;
        r3.m[1] = -u.x / l;
        r3.m[4] = u.x / l;
        r3.m[5] = -u.y / l;
    }

    ZMatrix m;
    m.multiply(t);
    m.multiply(r1);
    m.multiply(r2);
    m.multiply(r3);
    view.viewMatrix = m;
}

void computeWindow(RenderView& view) {
    view.windowWidth = std::tan(view.fov * qvangle::kPiF * (1.0f / 360)) * view.nearDistance * 2.0f;
    view.windowHeight = view.windowWidth / float(view.width) * float(view.height);
    view.pixelWidth = view.windowWidth / float(view.width);
    view.pixelHeight = view.windowHeight / float(view.height);
}

ZVector projectToNear(const ZVector& v, float nearDistance) {
    return ZLine(ZVector(0, 0, 0), v).pointAtZ(nearDistance);
}

bool pixelOf(const RenderView& view, const ZVector& p, PixelPosition& out) {
    out.column = std::trunc((view.windowWidth * 0.5f + p.x) / view.pixelWidth + 0.5f);
    out.row = std::trunc((view.windowHeight * 0.5f + p.y) / view.pixelHeight + 0.5f);
    return std::isfinite(out.column) && std::isfinite(out.row);
}

} // namespace zbuf
