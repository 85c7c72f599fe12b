#include "drawinfo.h"

#include "colour.h"
#include "engine.h"

Qvc_DrawInfo& drawInfo() {
    static Qvc_DrawInfo info;
    return info;
}

Qvc_DrawInfo::~Qvc_DrawInfo() {
    clearGuides();
    for (GuideList& list : guides)
        delete[] list.entries;
}

void Qvc_DrawInfo::setDefaults() {
    drawEnabled = 1;
    shadingMode = 1;
    textureMode = 1;
    baseSizeMode = 0;
    currentView = -1;
    setCurrentPartsIndex(-1);
    selectedParts = -1;
    selectedShape = -1;
    baseSize = 1000.0f;
    for (int v = 0; v < 4; ++v) {
        viewNear[v] = v == 3 ? 0.085f : 0.0f;
        viewFar[v] = v == 3 ? 42.5f : 0.0f;
        viewWidth[v] = 2.0f;
        viewHeight[v] = 2.0f;
        windowWidth[v] = 0;
        windowHeight[v] = 0;
    }
    centre = {0.0f, 0.0f, 0.0f};
    unitLength = 2.0f;
    unitFactor = 1.0f;
    clippingMode = 0;
    cameraMode = 0;
    panPitch = 0.0f;
    panHeading = 0.0f;
    eyeHeight = 1.5f;
    stepHeight = 0.45f;
    collision = 1;
    walkMode = 1;
    lengthUnit = 0;
    walkFallbackDistance = 1000.0f;
    backImageSwitch = 0;
    dragMode = 0;
    perspectiveBackColor = 0x00FF8080;
    orthoBackColor = 0xFFA0A0A0;
    backZoomX = 1.0f;
    backZoomY = 1.0f;
    gridInterval = 50.0f;
    gridMode = 7;
    angleStep = 5.0f;
    fogMode = 0;
    fogDensity = 0.0f;
    fogP1 = 3.0f;
    fogP2 = 2.0f;
    sensorDefineMode = 0;
    selectedSensor = -1;
    partsDisplayMode = 0;
    setCurrentColorIndex(0);
}

float Qvc_DrawInfo::guideX(int32_t i) const {
    return *guides[0].entries[i];
}

float Qvc_DrawInfo::guideY(int32_t i) const {
    return *guides[1].entries[i];
}

void Qvc_DrawInfo::clearGuides() {
    for (GuideList& list : guides) {
        for (uint16_t i = 0; i < list.capacity; ++i) {
            if (list.entries[i]) {
                delete list.entries[i];
                list.entries[i] = nullptr;
                if (list.count > 0)
                    --list.count;
            }
        }
    }
}
