// What a parts subtree writes into the export formats: its nodes in a VRML world (three passes
// over the same subtree: geometry, scripts, routes), its shapes in the text and binary render
// files, and its frames in an X file.
#include "base/cnumber.h"
#include "model/parts.h"

#include "model/action.h"
#include "model/anchor.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/light.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/sensor.h"

#include "base/renderstream.h"
#include "base/vrmlstream.h"
#include "base/xfilestream.h"

#include <cstdio>
#include <memory>

namespace {

// The passes nest; the outermost geometry pass into the world file starts a new export.
int32_t gGeometryDepth = 0;

struct DepthCount {
    explicit DepthCount(int32_t& depth) : depth_(depth) { ++depth_; }
    ~DepthCount() { --depth_; }
    int32_t& depth_;
};

void writeFormatted(Qvc_VrmlStream& v, const char* format, int a, int b = 0, int c = 0) {
    char line[160];
    qvnum::format(line, sizeof line, format, a, b, c);
    v.writeLine(line);
}

void openLine(Qvc_VrmlStream& v, const char* text) {
    v.writeLine(text);
    v.raiseDepth();
}

void closeLine(Qvc_VrmlStream& v, const char* text) {
    v.lowerDepth();
    v.writeLine(text);
}

Qvc_Model* modelOf(const Qvc_Parts& parts) {
    return getModel(parts.modelIndex);
}

// ---- The inline decision --------------------------------------------------------------------

// True when a route or a sensor of a parts aims at a parts outside the subtree of top (a sensor
// aimed at -1 aims at its own parts).
bool aimsOutside(const Qvc_Parts& parts, int32_t top) {
    for (int32_t i = 0; i < parts.routeCount; ++i)
        if (isPartsIndex(parts.routes[i]) && !isContainedIn(parts.routes[i], top))
            return true;
    for (int32_t i = 0; i < parts.sensorCount; ++i) {
        const Qvc_Sensor* sensor = parts.sensors[i];
        if (sensor && sensor->target >= 0 && isPartsIndex(sensor->target) &&
            !isContainedIn(sensor->target, top))
            return true;
    }
    return false;
}

bool aimsAt(const Qvc_Parts& parts, int32_t target) {
    for (int32_t i = 0; i < parts.routeCount; ++i)
        if (parts.routes[i] == target)
            return true;
    for (int32_t i = 0; i < parts.sensorCount; ++i)
        if (parts.sensors[i] && parts.sensors[i]->target == target)
            return true;
    return false;
}

bool subtreeAimsOutside(int32_t p, int32_t top) {
    PartsRecursionGuard guard;
    const Qvc_Parts* parts = getParts(p);
    if (!parts || guard.tooDeep())
        return false;
    if (aimsOutside(*parts, top))
        return true;
    for (uint16_t i = 0; i < parts->childCount; ++i)
        if (subtreeAimsOutside(parts->children[i], top))
            return true;
    return false;
}

// Parts of the subtree of p that lie outside the subtree of top and aim at top.
bool othersAimAt(int32_t p, int32_t top) {
    PartsRecursionGuard guard;
    const Qvc_Parts* parts = getParts(p);
    if (!parts || guard.tooDeep() || p == top)
        return false;
    if (aimsAt(*parts, top))
        return true;
    for (uint16_t i = 0; i < parts->childCount; ++i)
        if (othersAimAt(parts->children[i], top))
            return true;
    return false;
}

// A subtree tied to the rest of the scene by routes or sensors is always written in place.
bool isLinkedOutside(int32_t top) {
    return subtreeAimsOutside(top, top) || othersAimAt(currentPartsIndex(), top);
}

// 0 or 1, the export flag of the model's active inline, or 2: no inline, written in place.
int32_t inlineMode(const Qvc_Parts& parts) {
    const Qvc_Model* model = modelOf(parts);
    if (!model || !model->inlineLink || !model->inlineLink->isActive())
        return 2;
    if (isLinkedOutside(parts.ownIndex))
        return 2;
    return model->inlineLink->flag == 0 ? 0 : 1;
}

// The stream a mode-1 parts writes into: its inline file, created for the geometry of a model
// not yet written in any file of this export, else appended to. Null when it cannot be opened.
std::unique_ptr<Qvc_VrmlStream> openInline(const Qvc_Parts& parts, Qvc_VrmlStream& stream,
                                           bool geometry) {
    const Qvc_Model* model = modelOf(parts);
    const int32_t m = parts.modelIndex;
    const bool create = geometry && (!modelTable().inRange(m) || getModelIndexMap(m) < 0);
    return std::unique_ptr<Qvc_VrmlStream>(
        stream.openInlineFile(model->inlineLink->url, create ? 1 : 0));
}

// The first sensor of kind 2 or 3 aimed at the target (-1: the parts itself), or -1.
int32_t switchSensorFor(const Qvc_Parts& parts, int32_t target) {
    for (int32_t i = 0; i < parts.sensorCount; ++i) {
        const Qvc_Sensor* sensor = parts.sensors[i];
        if (sensor && (sensor->type == 2 || sensor->type == 3) && sensor->target == target)
            return i;
    }
    return -1;
}

bool lastKeyNotPositive(const Qvc_Action& action) {
    float time = 0.0f;
    Qvc_Offset placement;
    const uint16_t last = action.keyCount() > 0 ? uint16_t(action.keyCount() - 1) : 0;
    action.getKey(last, time, placement);
    return !(time > 0.0f);
}

// ---- World matrices for the render and X files ------------------------------------------------

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

// ---- VRML geometry pass
// ---------------------------------------------------------------------------

void Qvc_Parts::vrmlFileOut(Qvc_VrmlStream& stream) {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return;
    if (gGeometryDepth == 0 && stream.number() == 0)
        resetVrmlExport();
    DepthCount depth(gGeometryDepth);

    Qvc_Model* model = modelOf(*this);
    Qvc_Anchor* anchor = model ? model->anchor : nullptr;
    if (anchor)
        anchor->vrmlBegin(stream);

    const int32_t mode = inlineMode(*this);
    Qvc_VrmlStream* out = &stream;
    std::unique_ptr<Qvc_VrmlStream> file;
    if (mode == 0) {
        stream.writeLine("Transform { rotation 1 0 0 1.5708 children [\n");
        model->inlineLink->vrmlFileOut(stream);
        stream.writeLine("]}\n");
        out = nullptr;
    } else if (mode == 1) {
        model->inlineLink->vrmlFileOut(stream); // names the file the export writes
        file = openInline(*this, stream, true);
        out = file.get();
    }

    if (out) {
        Qvc_VrmlStream& v = *out;
        const bool current = ownIndex == currentPartsIndex();
        openLine(v, "Transform {\n");
        if (current)
            v.writeLine("rotation -1 0 0 1.5708\n");
        else
            placement.vrmlFileOut(v);
        openLine(v, "children [ # Parts\n");
        if (current)
            lightIndex().vrmlFileOut(v, vrmlOptionWord());

        const int32_t ownSwitch = switchSensorFor(*this, -1);
        if (ownSwitch >= 0) {
            writeFormatted(v, "DEF PSwitch_M%d%d Switch { whichChoice %d choice [\n", ownIndex,
                           ownSwitch, sensors[ownSwitch]->type - 2);
            v.raiseDepth();
            v.writeLine("Transform {},\n");
        }

        writeFormatted(v, "DEF PARTS_%d Transform { children [\n", ownIndex);
        v.raiseDepth();
        for (int32_t i = 0; i < sensorCount; ++i)
            if (sensors[i])
                sensors[i]->vrmlFileOut(v, ownIndex, i);

        if (model)
            model->vrmlFileOut(v, vrmlOptionWord());
        if (model && model->action)
            model->action->vrmlFileOut(v, ownIndex);
        else if (routeCount > 0) // the route pass starts the routes from it, model or none
            writeFormatted(v, "DEF Clicker_P%d TouchSensor { }\n", ownIndex);

        for (uint16_t i = 0; i < childCount; ++i) {
            const int32_t c = children[i];
            Qvc_Parts* child = getParts(c);
            if (!child)
                continue;
            const int32_t sensor = switchSensorFor(*this, c);
            if (sensor >= 0) {
                writeFormatted(v, "DEF PSwitch_P%d%d Switch { whichChoice %d choice [\n", ownIndex,
                               sensor, sensors[sensor]->type - 2);
                v.raiseDepth();
                v.writeLine("Transform {},\n");
                child->vrmlFileOut(v);
                closeLine(v, "] }\n");
            } else {
                child->vrmlFileOut(v);
            }
        }

        closeLine(v, "] },\n");
        if (ownSwitch >= 0)
            closeLine(v, "] }\n");
        closeLine(v, "]\n");
        closeLine(v, "}\n");
    }

    file.reset();
    if (anchor)
        anchor->vrmlEnd(stream);
}

// ---- VRML script pass
// -----------------------------------------------------------------------------

void Qvc_Parts::vrmlActionFileOut(Qvc_VrmlStream& stream) {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return;
    if (ownIndex == currentPartsIndex())
        stream.resetPrototypeFlags();
    const int32_t mode = inlineMode(*this);
    if (mode == 0)
        return;
    std::unique_ptr<Qvc_VrmlStream> file;
    if (mode == 1) {
        file = openInline(*this, stream, false);
        if (!file)
            return;
    }
    Qvc_VrmlStream& v = file ? *file : stream;

    for (int32_t i = 0; i < sensorCount; ++i)
        if (sensors[i])
            sensors[i]->vrmlScriptFileOut(v, ownIndex, i);

    const bool linked = routeCount > 0 || sensorCount > 0;
    Qvc_Model* model = modelOf(*this);
    if (model)
        model->vrmlActionFileOut(v, ownIndex);
    if (model && model->action) {
        if (lastKeyNotPositive(*model->action) && linked) {
            v.writeRoutedActionScript(ownIndex);
            if ((vrmlOptionWord() & kVrmlOptionAction) != 0)
                writeFormatted(v, "ROUTE Clicker_P%d.isActive TO DoAnim_P%d.routed\n", ownIndex,
                               ownIndex);
        }
        v.writeRoutedActionScripts(ownIndex);
    } else if (linked) {
        v.writeRoutedActionScripts(ownIndex);
        v.writeRoutedActionScript(ownIndex);
    }

    for (uint16_t i = 0; i < childCount; ++i)
        if (Qvc_Parts* child = getParts(children[i]))
            child->vrmlActionFileOut(v);
}

// ---- VRML route pass
// ------------------------------------------------------------------------------

void Qvc_Parts::vrmlRouteFileOut(Qvc_VrmlStream& stream) {
    PartsRecursionGuard guard;
    if (guard.tooDeep() || (vrmlOptionWord() & kVrmlOptionAction) == 0)
        return;
    const int32_t mode = inlineMode(*this);
    if (mode == 0)
        return;
    std::unique_ptr<Qvc_VrmlStream> file;
    if (mode == 1) {
        file = openInline(*this, stream, false);
        if (!file)
            return;
    }
    Qvc_VrmlStream& v = file ? *file : stream;

    for (int32_t i = 0; i < routeCount; ++i)
        if (routes[i] != 0)
            v.writeClickRoutes(routes[i], ownIndex, modelIndex, i);
    for (int32_t i = 0; i < sensorCount; ++i)
        if (sensors[i])
            v.writeSensorRoutes(sensors[i]->target, ownIndex, modelIndex, i, sensors[i]->type);
    for (uint16_t i = 0; i < childCount; ++i)
        if (Qvc_Parts* child = getParts(children[i]))
            child->vrmlRouteFileOut(v);
}

// ---- Render files
// ---------------------------------------------------------------------------------

namespace {

// The style of the subtree and whether the parts' model and children are written at all: a
// hidden parts is left out with its subtree in display mode 2 and written in the hidden style in
// mode 1.
struct RenderDecision {
    int32_t style;
    bool model;
    bool children;
};

RenderDecision renderDecision(const Qvc_Parts& parts, int32_t hiddenStyle) {
    const int32_t mode = drawInfo().partsDisplayMode;
    const bool hidden = parts.effectiveDisplay == 0;
    RenderDecision d;
    d.style = hidden && mode == 1 ? 1 : hiddenStyle;
    d.model = !hidden || mode != 2;
    d.children = !(hidden && mode == 2);
    return d;
}

} // namespace

void Qvc_Parts::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t topIndex, int32_t hiddenStyle,
                                int32_t computeMatrices) {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return;
    if (computeMatrices == 1)
        if (Qvc_Parts* top = getParts(topIndex))
            top->calcWorldMatrices(nullptr);
    const RenderDecision d = renderDecision(*this, hiddenStyle);
    Qvc_Model* model = modelOf(*this);
    if (model && d.model)
        model->raytraceFileOut(stream, worldMatrix ? worldMatrix : kIdentity, d.style);
    if (d.children)
        for (uint16_t i = 0; i < childCount; ++i)
            if (Qvc_Parts* child = getParts(children[i]))
                child->raytraceFileOut(stream, topIndex, d.style, 0);
}

void Qvc_Parts::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t topIndex, int32_t hiddenStyle,
                              int32_t computeMatrices) {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return;
    if (computeMatrices == 1)
        if (Qvc_Parts* top = getParts(topIndex))
            top->calcWorldMatrices(nullptr);
    const RenderDecision d = renderDecision(*this, hiddenStyle);
    Qvc_Model* model = modelOf(*this);
    if (model && d.model)
        model->binaryFileOut(stream, worldMatrix ? worldMatrix : kIdentity, d.style);
    if (d.children)
        for (uint16_t i = 0; i < childCount; ++i)
            if (Qvc_Parts* child = getParts(children[i]))
                child->binaryFileOut(stream, topIndex, d.style, 0);
}

void Qvc_Parts::prepareFileOut() {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return;
    if (Qvc_Model* model = modelOf(*this))
        model->prepareFileOut();
    for (uint16_t i = 0; i < childCount; ++i)
        if (Qvc_Parts* child = getParts(children[i]))
            child->prepareFileOut();
}

// ---- X file -------------------------------------------------------------------------------------

void Qvc_Parts::xFileOut(Qvc_XFileStream& stream, int32_t flag) {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return;
    char line[48];
    qvnum::format(line, sizeof line, "Frame part%d {", int(ownIndex));
    stream.putText(line);
    stream.endLine();
    stream.putText("FrameTransformMatrix {");
    stream.endLine();
    float m[16];
    localMatrix(m);
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t col = 0; col < 4; ++col) {
            stream.putReal(m[row * 4 + col]);
            stream.putText(",");
        }
        stream.endLine();
    }
    // The last "," and its line end become the closing ";;".
    stream.stepBack(3);
    stream.putText(";;");
    stream.endLine();
    stream.putText("}");
    stream.endLine();
    // The frames carry the placements, so the meshes stay in their own part's frame; the world
    // matrix on top of the frame matrices would place every nested part twice.
    if (Qvc_Model* model = modelOf(*this))
        model->xFileOut(stream, nullptr);
    for (uint16_t i = 0; i < childCount; ++i)
        if (Qvc_Parts* child = getParts(children[i]))
            child->xFileOut(stream, flag);
    stream.putText("}");
    stream.endLine();
}
