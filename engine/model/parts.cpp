#include "parts.h"

#include "engine.h"
#include "model.h"
#include "partstable.h"
#include "text/cp932.h"

#include "geometry/mathutil.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace {

int32_t gDrawingSelected = 0;

} // namespace

int32_t drawingSelectedParts() {
    return gDrawingSelected;
}

void setDrawingSelectedParts(int32_t on) {
    gDrawingSelected = on;
}

Qvc_Parts::Qvc_Parts() {
    reset(-1);
}

Qvc_Parts::~Qvc_Parts() {
    delete[] children;
}

void Qvc_Parts::reset(int32_t index) {
    name[0] = '\0';
    ownIndex = index;
    placement.reset();
    modelIndex = -1;
    delete[] children;
    children = nullptr;
    childCount = 0;
    boundaryStale = 1;
    sceneMin = sceneMax = localMin = localMax = {0.0f, 0.0f, 0.0f};
}

void Qvc_Parts::setName(const char* text) {
    if (text) {
        copyText(name, text, 31);
        return;
    }
    if (ownIndex == 0) {
        static const std::string root = qvtext::sj("ルート");
        copyText(name, root.c_str(), 31);
        return;
    }
    static const std::string format = qvtext::sj("パーツ階層 %d");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format.c_str(), ownIndex);
    copyText(name, buffer, 31);
}

// ---- Children -----------------------------------------------------------------------------

int32_t Qvc_Parts::addChild(int32_t p) {
    setModified();
    if (childCount == UINT16_MAX) {
        setEngineError(kErrMemory);
        return -1;
    }
    int32_t* list = qvtable::newArray<int32_t>(childCount + 1u).release();
    if (!list) {
        setEngineError(kErrMemory);
        return -1;
    }
    std::copy(children, children + childCount, list);
    list[childCount] = p;
    delete[] children;
    children = list;
    return childCount++;
}

int32_t Qvc_Parts::removeChild(int32_t p) {
    setModified();
    int32_t* end = children + childCount;
    int32_t* found = std::find(children, end, p);
    if (!children || found == end)
        return setEngineError(kErrBadIndex);
    std::copy(found + 1, end, found);
    if (--childCount == 0) {
        delete[] children;
        children = nullptr;
    }
    return 0;
}

// ---- Boundary -----------------------------------------------------------------------------

void Qvc_Parts::setModified() {
    boundaryStale = 1;
    // The parent links of a sound tree end in -1; the step count bounds a damaged one.
    int32_t p = getPartsParent(ownIndex);
    for (int32_t steps = 0; p >= 0 && steps < partsTable().capacity(); ++steps) {
        Qvc_Parts* parent = getParts(p);
        if (!parent)
            break;
        parent->boundaryStale = 1;
        p = getPartsParent(p);
    }
}

Vector3 Qvc_Parts::getBoundary(int32_t corner, int32_t mode) {
    if (boundaryStale)
        computeBoundary(mode);
    switch (corner) {
    case 0:
        return sceneMin;
    case 1:
        return sceneMax;
    case 2:
        return localMin;
    default:
        return localMax;
    }
}

int32_t Qvc_Parts::computeBoundary(int32_t mode) {
    int32_t found = 0;
    Vector3 lo{}, hi{};
    auto extend = [&](const Vector3& a, const Vector3& b) {
        if (found == 0) {
            lo = a;
            hi = b;
        } else {
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
            hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
        }
        ++found;
    };
    if (Qvc_Model* model = getModel(modelIndex); model && model->shapeCount > 0)
        extend(model->getBoundary(0, mode), model->getBoundary(1, mode));
    for (uint16_t i = 0; i < childCount; ++i) {
        Qvc_Parts* child = getParts(children[i]);
        if (!child || child == this)
            continue;
        if (child->computeBoundary(mode) > 0)
            extend(child->sceneMin, child->sceneMax);
    }
    if (found == 0) {
        sceneMin = sceneMax = localMin = localMax = {0.0f, 0.0f, 0.0f};
        return 0;
    }
    localMin = lo;
    localMax = hi;
    transformBox(localMin, localMax, placement.location, placement.rotation, placement.size,
                 sceneMin, sceneMax);
    boundaryStale = 0;
    return found;
}
