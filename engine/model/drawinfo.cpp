/*
 * Keeps the one record of drawing and walking settings and turns it into clip distances,
 * scene-file fields and export text. drawInfo() owns the record, and its address is handed to the
 * base layer during static initialisation. Saving and loading rely on writeSettings and loadFile
 * going through the same fields in the same order. The clip distances come from the current parts'
 * box, the camera, the grid and the current light, and renderFogDensity carries the far one into
 * both render files. Failures travel as negative codes, of which the first is returned.
 */
#include "drawinfo.h"
#include "base/cnumber.h"

#include "base/filestream.h"
#include "base/mathutil.h"
#include "base/renderstream.h"
#include "base/units.h"
#include "base/vrmlstream.h"
#include "colour.h"
#include "engine.h"
#include "model/light.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "paths/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A function-local static is built on the first call, so kDrawStateInstalled below can ask for the
// record during static initialisation, whatever the order in which source files are initialised.
Qvc_DrawInfo& drawInfo() {
    static Qvc_DrawInfo info;
    return info;
}

namespace {

// The browser walker's collision distance and step height, in metres, with the eye height.
constexpr float kAvatarCollisionMetres = 1.0f;
constexpr float kAvatarStepMetres = 0.45f;
constexpr int32_t kMetreUnit = 2;

// The layers below read the settings they need through the base's drawing state.
const bool kDrawStateInstalled = (setDrawState(&drawInfo()), true);

} // namespace

// The entries go first because clearGuides looks through each list's array, which the loop then
// frees. The lists own both the arrays and what the slots point to.
Qvc_DrawInfo::~Qvc_DrawInfo() {
    clearGuides();
    for (GuideList& list : guides)
        delete[] list.entries;
}

// The member initialisers in the header serve only a newly built record, so a default changed
// there has to be changed here too. drawEnabled differs on purpose of use: 0 in a new record, 1
// after this call.
void Qvc_DrawInfo::setDefaults() {
    drawEnabled = 1;
    shadingMode = 1;
    textureMode = 1;
    baseSizeMode = 0;
    currentView = -1;
    setCurrentPartsIndex(-1);
    selectedParts = -1;
    selectedShape = -1;
    // calcGridInterval(1000) gives 50, the grid interval set further down, so the two defaults
    // agree.
    baseSize = 1000.0f;
    for (int v = 0; v < 4; ++v) {
        // Entry 3 is the perspective view. Its distances are positive because clipDistancesForBox
        // falls back on them when it cannot compute usable ones.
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
    backImage.reset();
    setCurrentColorIndex(0);
}

// The slot is dereferenced without a test, so it must be filled; after clearGuides no slot is. The
// same holds for guideY.
float Qvc_DrawInfo::guideX(int32_t i) const {
    return *guides[0].entries[i];
}

float Qvc_DrawInfo::guideY(int32_t i) const {
    return *guides[1].entries[i];
}

void Qvc_DrawInfo::clearGuides() {
    for (GuideList& list : guides) {
        // Walks the whole capacity rather than count, since the null test allows for gaps between
        // filled slots. Nulling each slot lets a second call, such as the destructor's, find
        // nothing left to free.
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

// ---- Helpers -------------------------------------------------------------------------------

namespace {

constexpr float kNearScale = 0.26179938775f; // π/12: a field of view of 15 degrees keeps it

// Starting from 0, the results 0, -13, -12 leave first at -13, so a later failure cannot hide the
// one that came before it.
void keepFirstError(int32_t& first, int32_t result) {
    if (first >= 0 && result < 0)
        first = result;
}

Vector3 minVector(Vector3 a, Vector3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 maxVector(Vector3 a, Vector3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

float distanceBetween(Vector3 a, Vector3 b) {
    return vectorLength(subtractVectors(a, b));
}

// Red, green and blue of a Windows colour value (bits 0-7 red), each 0 to 1.
void colourComponents(uint32_t colour, float rgb[3]) {
    // Bits 24 to 31 are not read, so 0x00FF8080 gives about 0.502, 0.502 and 1 whatever its top
    // byte holds.
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<float>((colour >> (8 * i)) & 0xFFu) / 255.0f;
}

// Tells whether this one write succeeded, not whether the earlier ones did. Callers that ignore
// the answer keep writing and rely on first for the outcome.
bool writeAll(int32_t& first, int32_t result) {
    keepFirstError(first, result);
    return result >= 0;
}

// The folder as an absolute path without a trailing separator; relative names lie below the
// process's current folder, which is never changed.
std::string absoluteFolder(const char* folder) {
    std::string path = folder;
    if (!qvpath::isAbsolute(path)) {
        // Given a null buffer, getcwd allocates the text itself, so it is released with free once
        // the joined path has its own copy. An empty result stands for failure, and
        // raytraceFileOut refuses it.
        char* cwd = getcwd(nullptr, 0);
        if (!cwd)
            return {};
        path = qvpath::join(qvpath::fromFileSystem(cwd), path);
        std::free(cwd);
    }
    // Stops at one character, so the root "/" stays as it is while "/out//" becomes "/out".
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

// Copies the file over the target through a temporary file in the target's folder, so that a
// failed copy leaves the target as it was. A copy onto the file itself is skipped. Failures are
// left to the renderer, which draws no picture it cannot read.
void copyReplacing(const std::string& source, const std::string& target) {
    qvpath::copyFileAtomically(qvpath::toFileSystem(source), qvpath::toFileSystem(target));
}

} // namespace

// ---- Grid interval and boundaries ----------------------------------------------------------

float calcGridInterval(float extent) {
    // The negated comparison also turns away a NaN, for which a plain test for zero or less would
    // be false.
    if (!(extent > 0.0f) || !std::isfinite(extent))
        return 0.0f;
    const float v = extent * 0.01f;
    const int e = static_cast<int>(std::log10(v)); // truncated toward zero
    const float power = std::pow(10.0f, static_cast<float>(e));
    // Truncation makes m run from 1 up to 10 when v is 1 or more, but from 0.1 to 1 when v is
    // smaller. Extent 1000 gives v 10, e 1, m 1 and an interval of 50; extent 30 gives v 0.3, e 0,
    // m 0.3 and an interval of 1. Rounding e down instead would break the thresholds for small
    // extents.
    const float m = v / power;
    if (m < 0.2f)
        return 0.5f * power;
    if (m < 0.5f)
        return power;
    if (m < 1.0f)
        return 2.5f * power;
    if (e >= 0 && m < 2.0f)
        return 5.0f * power;
    if (e >= 0 && m < 5.0f)
        return 10.0f * power;
    return 25.0f * power;
}

// The box of the current parts (corners 2 and 3: its own frame); the clip distances and the
// depth of the orthographic views come from here alone.
Vector3 currentPartsBoundary(int32_t corner, int32_t mode) {
    // Without current parts both corners come back as the origin, so the clip code gets an empty
    // box instead of a failure.
    Qvc_Parts* parts = getParts(currentPartsIndex());
    return parts ? parts->getBoundary(corner, mode) : Vector3{0.0f, 0.0f, 0.0f};
}

// ---- Clip distances ------------------------------------------------------------------------

ClipDistances Qvc_DrawInfo::clipDistancesForBox(const Qvc_View& view, Vector3 lo,
                                                Vector3 hi) const {
    const Vector3 eye = view.eye;
    // g is half the visible width at the camera's distance, which takes fieldOfView in radians.
    // The box grows to one and a half times that around centre on the plane z = 0, so the depth
    // range takes in the grid. While the window has no width, the vertical reach equals the
    // horizontal one.
    if (gridMode & GRID_SHOW) {
        const float g = std::tan(view.fieldOfView / 2.0f) * view.distance;
        const float gy =
            windowWidth[3] != 0 ? g * static_cast<float>(windowHeight[3]) / windowWidth[3] : g;
        lo = minVector(lo, {centre.x - 1.5f * g, centre.y - 1.5f * gy, 0.0f});
        hi = maxVector(hi, {centre.x + 1.5f * g, centre.y + 1.5f * gy, 0.0f});
    }
    const Vector3 middle = scaleVector(addVectors(lo, hi), 0.5f);
    const float d = distanceBetween(middle, eye);
    // Half the box's diagonal: the radius of a sphere about middle that holds the whole box.
    float r = distanceBetween(hi, middle);
    const float fixedNear = viewNear[3];

    ClipDistances clip;
    const Qvc_LightIndex& lights = lightIndex();
    if (const Qvc_Light* light = lights.light(lights.currentLight())) {
        const Vector3 location = {light->location[0], light->location[1], light->location[2]};
        const float l = distanceBetween(middle, location);
        // A light outside that sphere supplies the radius instead, and this branch skips the
        // one-percent floor and the field-of-view scaling below. With d 10, r 2 and l 4 the
        // distances are 6 and 14. A camera nearer to the middle than the light, or exactly as far,
        // gets the fixed near distance.
        if (l > r) {
            clip.nearDistance = d < l ? fixedNear : d - l;
            if (!(clip.nearDistance > 0.0f))
                clip.nearDistance = fixedNear;
            clip.farDistance = d + l;
            return clip;
        }
    }
    clip.farDistance = d + r;
    // With d 10 and r 2 the far distance is 12 and the near one 8. A camera inside the sphere has
    // no positive d - r and starts from the fixed distance.
    float nearDistance = r <= d ? d - r : fixedNear;
    // A near plane very close to the eye wastes depth precision, so near is raised to a hundredth
    // of far. The scaling that follows can still lower it.
    nearDistance = std::max(nearDistance, (d + r) * 0.01f);
    // Wider fields pull the near plane closer: 8 stays 8 at 15 degrees and becomes 4 at 30. A
    // field of view of 0 skips the step, which avoids a division by zero.
    if (view.fieldOfView > 0.0f)
        nearDistance = nearDistance / view.fieldOfView * kNearScale;
    // A camera at the centre of an empty box would give no depth at all.
    clip.nearDistance =
        nearDistance > 0.0f && std::isfinite(nearDistance) ? nearDistance : fixedNear;
    // A narrow field can push near past far: at 7.5 degrees the 8 becomes 16 against a far
    // distance of 12, and the fixed far distance is used.
    if (!(clip.farDistance > clip.nearDistance))
        clip.farDistance = viewFar[3];
    return clip;
}

float Qvc_DrawInfo::calcNearClip(int32_t useFixed, const Qvc_View* view) const {
    // The fixed distance needs both a nonzero useFixed and clipping mode 1; passing 0 gets the
    // computed value in either mode.
    if (useFixed != 0 && clippingMode == 1)
        return viewNear[3];
    // Stands in when neither the caller nor the current view supplies a camera, so the calculation
    // still has a view to work on.
    const Qvc_View fallback;
    const Qvc_View* camera = view ? view : currentViewCamera();
    return clipDistancesForBox(camera ? *camera : fallback, currentPartsBoundary(2, 0),
                               currentPartsBoundary(3, 0))
        .nearDistance;
}

// Repeats the calculation of calcNearClip, so the two results match as a pair only while the box,
// camera, grid and light stay the same between the calls.
float Qvc_DrawInfo::calcFarClip(int32_t useFixed, const Qvc_View* view) const {
    if (useFixed != 0 && clippingMode == 1)
        return viewFar[3];
    const Qvc_View fallback;
    const Qvc_View* camera = view ? view : currentViewCamera();
    return clipDistancesForBox(camera ? *camera : fallback, currentPartsBoundary(2, 0),
                               currentPartsBoundary(3, 0))
        .farDistance;
}

// ---- Scene file ----------------------------------------------------------------------------

namespace {

// The order of these writes is the file format. loadFile reads the fields in the same order, so a
// field added or moved on one side only would shift the values after it. A failed write does not
// stop the rest.
int32_t writeSettings(const Qvc_DrawInfo& info, Qvc_FileStream& stream, bool framed) {
    int32_t first = 0;
    auto i32 = [&](int32_t v) { keepFirstError(first, stream.writeInt32(v)); };
    auto f32 = [&](float v) { keepFirstError(first, stream.writeFloat(v)); };
    i32(info.shadingMode);
    i32(info.textureMode);
    f32(info.unitLength);
    f32(info.unitFactor);
    i32(info.clippingMode);
    f32(info.eyeHeight);
    i32(info.collision);
    i32(info.walkMode);
    i32(info.backImageSwitch);
    // The colour's 32 bits go out as a signed integer, and loadFile casts them back.
    i32(static_cast<int32_t>(info.perspectiveBackColor));
    keepFirstError(first,
                   framed ? info.backImage.saveFile(stream) : info.backImage.saveFilePlain(stream));
    f32(info.backZoomX);
    f32(info.backZoomY);
    f32(info.gridInterval);
    // The old format knows only grid lines, snapping and the automatic interval.
    i32(framed ? info.gridMode : info.gridMode & 7);
    f32(info.angleStep);
    i32(info.fogMode);
    f32(info.fogDensity);
    f32(info.fogP1);
    f32(info.fogP2);
    f32(info.baseSize);
    f32(info.viewNear[3]);
    f32(info.viewFar[3]);
    // loadFile does not read this closing -1 as a setting; it calls resync after its last field.
    i32(-1);
    return first;
}

} // namespace

int32_t Qvc_DrawInfo::saveFile(Qvc_FileStream& stream) const {
    int32_t first = 0;
    // The base size mode has a block of its own ahead of the settings, and loadFile looks for it
    // only in streams of version 10 or later.
    keepFirstError(first, stream.beginBlock(10));
    keepFirstError(first, stream.writeInt32(baseSizeMode));
    keepFirstError(first, stream.endBlock(10));
    keepFirstError(first, stream.beginBlock(9));
    stream.traceName("Qvc_DrawInfo::saveFile1");
    keepFirstError(first, writeSettings(*this, stream, true));
    stream.traceName("Qvc_DrawInfo::saveFile2");
    keepFirstError(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_DrawInfo::saveFilePlain(Qvc_FileStream& stream) const {
    return writeSettings(*this, stream, false);
}

int32_t Qvc_DrawInfo::loadFile(Qvc_FileStream& stream) {
    // Each field is read into a temporary, so a failed read leaves the setting as it was; the
    // first failure ends the record (the stream has reported it once).
    int32_t first = 0;
    // Once first is negative each further call returns at once, so the run of reads below needs no
    // checks in between.
    auto readInt = [&](int32_t& field, int32_t flag = 0) {
        if (first < 0)
            return;
        int32_t value = field;
        const int32_t result = stream.readInt32(value, flag);
        if (result < 0)
            first = result;
        else
            field = value;
    };
    auto readReal = [&](float& field, int32_t flag = 0) {
        if (first < 0)
            return;
        float value = field;
        const int32_t result = stream.readFloat(value, flag);
        if (result < 0)
            first = result;
        else
            field = value;
    };
    // A clip distance from the file counts only when it can be one.
    auto readDistance = [&](float& field) {
        // Starting from the current value means that a skipped or failed read leaves the distance
        // alone. A zero, negative or infinite distance is dropped without an error code.
        float value = field;
        readReal(value, 1);
        if (value > 0.0f && std::isfinite(value))
            field = value;
    };

    const int32_t version = stream.version();
    stream.resync(1);
    if (version >= 10)
        readInt(baseSizeMode);
    stream.resync(1);
    stream.traceName("Qvc_DrawInfo::loadFile1");
    readInt(shadingMode);
    readInt(textureMode);
    readReal(unitLength);
    readReal(unitFactor);
    readInt(clippingMode);
    readReal(eyeHeight);
    readInt(collision);
    readInt(walkMode);
    readInt(backImageSwitch);
    int32_t colour = static_cast<int32_t>(perspectiveBackColor);
    readInt(colour);
    perspectiveBackColor = static_cast<uint32_t>(colour);
    // loadRecord uses the stream directly and does not look at first, so an earlier failure has to
    // stop here, before it reads from a wrong position.
    if (first < 0)
        return first;

    const int32_t record = backImage.loadRecord(stream);
    if (record < 0) {
        backImageSwitch = 0;
        return record;
    }
    // The name is copied so that the argument stays valid whatever loadImage does to the bitmap. A
    // picture that cannot be loaded only switches the background off; the remaining settings are
    // still read.
    const std::string name = backImage.fileName();
    if (backImage.loadImage(name.c_str()) < 0)
        backImageSwitch = 0;

    readReal(backZoomX);
    readReal(backZoomY);
    readReal(gridInterval);
    // Streams before version 4 hold no base size, so it is derived from the interval: 50 gives
    // 250. Later versions overwrite it below.
    if (first >= 0)
        baseSize = 5.0f * gridInterval;
    readInt(gridMode);
    readReal(angleStep);
    readInt(fogMode);
    readReal(fogDensity);
    readReal(fogP1);
    readReal(fogP2);
    if (version >= 4)
        readReal(baseSize, 1);
    if (version >= 8) {
        readDistance(viewNear[3]);
        readDistance(viewFar[3]);
    }
    stream.traceName("Qvc_DrawInfo::loadFile2");
    stream.resync(1);
    return first;
}

// ---- VRML ----------------------------------------------------------------------------------

void Qvc_DrawInfo::vrmlFileOut(Qvc_VrmlStream& stream) const {
    float rgb[3];
    colourComponents(perspectiveBackColor, rgb);
    char line[200];

    stream.writeLine("Background {\n");
    stream.raiseDepth();
    stream.writeLine("skyAngle 1.5\n");
    // The same colour is given for straight up and for the angle 1.5, just short of the horizon at
    // about 1.57 radians, so the sky is one flat colour. Two significant digits turn 128/255 into
    // 0.5.
    qvnum::format(line, sizeof line, "skyColor [%.2g %.2g %.2g, %.2g %.2g %.2g]\n", rgb[0], rgb[1],
                  rgb[2], rgb[0], rgb[1], rgb[2]);
    stream.writeLine(line);
    if (backImageSwitch == 1 && backImage.fileName()[0] != '\0')
        backImage.vrmlFileOut(stream);
    stream.lowerDepth();
    stream.writeLine("}\n");

    // A VRML browser starts with the first NavigationInfo it meets, so the one with the walker's
    // sizes has to come before the FLY and EXAMINE nodes.
    stream.writeLine("NavigationInfo {\n");
    stream.raiseDepth();
    // The walker's sizes are kept in metres; the world is written in the scene's own unit.
    const float metre = lengthFactorToCurrent(kMetreUnit);
    // VRML expects collision distance, eye height and step height in this order. With a factor of
    // 1000 an eye height of 1.5 is written as 1500.
    qvnum::format(line, sizeof line, "avatarSize [%g %g %g] headlight FALSE\n",
                  kAvatarCollisionMetres * metre, eyeHeight * metre, kAvatarStepMetres * metre);
    stream.writeLine(line);
    stream.lowerDepth();
    stream.writeLine("}\n");
    stream.writeLine("NavigationInfo { type \"FLY\" headlight FALSE }\n");
    stream.writeLine("NavigationInfo { type \"EXAMINE\" headlight FALSE }\n");
    stream.writeLine("WorldInfo { title \"VRML2.0 World (Tolvane V2.0)\" }\n");

    if (fogMode != 0) {
        stream.writeLine("Fog {\n");
        stream.raiseDepth();
        qvnum::format(line, sizeof line, "color %g %g %g\n", rgb[0], rgb[1], rgb[2]);
        stream.writeLine(line);
        stream.lowerDepth();
        stream.writeLine("}\n");
    }
}

// ---- Render files --------------------------------------------------------------------------

float Qvc_DrawInfo::renderFogDensity() const {
    // Takes the current camera and honours the fixed distances, so the result depends on the view
    // at the time of export. In mode 2, density 0.5, fogP1 3 and a far distance of 42.5 give about
    // 0.035.
    const float farClip = calcFarClip(1, nullptr);
    if (farClip == 0.0f)
        return fogDensity;
    if (fogMode == 2)
        return fogDensity * fogP1 / farClip;
    // Raising a negative fogP2 to 0 keeps the square root from giving a NaN. Density 0.5 and fogP2
    // 2 over 42.5 give about 0.017.
    if (fogMode == 3)
        return fogDensity * std::sqrt(std::max(fogP2, 0.0f)) / farClip;
    return fogDensity;
}

void Qvc_DrawInfo::getBackImageName(char* buffer, std::size_t size) const {
    if (!buffer || size == 0)
        return;
    // An empty result is how both render writers learn that there is no picture section to write.
    if (backImageSwitch == 1 && backImage.fileName()[0] != '\0')
        copyText(buffer, backImage.fileName(), size);
    else
        buffer[0] = '\0';
}

int32_t Qvc_DrawInfo::raytraceFileOut(Qvc_RenderTextStream& stream, const char* imageFolder) const {
    int32_t first = 0;
    float rgb[3];
    colourComponents(perspectiveBackColor, rgb);
    if (!writeAll(first, stream.putText("#BACKCOLOR")) || !writeAll(first, stream.endLine()))
        return first;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            writeAll(first, stream.putChar(' '));
        writeAll(first, stream.putReal(rgb[i]));
    }
    if (!writeAll(first, stream.endLine()))
        return first;

    char name[256];
    getBackImageName(name, sizeof name);
    if (name[0] != '\0') {
        // The folder is made before anything of the picture is written, so that a file never
        // holds the section without its picture.
        const std::string folder = imageFolder && *imageFolder ? absoluteFolder(imageFolder) : "";
        // An empty path, from an absent imageFolder or a failed getcwd, is refused along with a
        // folder that cannot be made. The colour section has already been written by then.
        if (folder.empty() || (!qvpath::isDirectory(folder) && !qvpath::makeDirectories(folder)))
            return setEngineError(kErrWrite);
        const std::string base = qvpath::baseName(name);
        copyReplacing(name, qvpath::join(folder, base));
        writeAll(first, stream.putText("#BACKIMAGE"));
        writeAll(first, stream.endLine());
        // Gives the full path of the copy in quotes: the picture "pics/sky.bmp" with the folder
        // "/work/out" becomes "/work/out/sky.bmp".
        writeAll(first, stream.putChar('"'));
        writeAll(first, stream.putText(folder.c_str()));
        writeAll(first, stream.putChar('/'));
        writeAll(first, stream.putText(base.c_str()));
        writeAll(first, stream.putText("\" "));
        if (!writeAll(first, stream.endLine()))
            return first;
    }

    if (fogMode != 0) {
        writeAll(first, stream.putText("#FOG"));
        writeAll(first, stream.endLine());
        // The mode and three reals share one line. Mode 2 with the numbers used in
        // renderFogDensity gives 2, about 0.035, 3 and 2.
        writeAll(first, stream.putInt(fogMode));
        const float values[3] = {renderFogDensity(), fogP1, fogP2};
        for (float v : values) {
            writeAll(first, stream.putChar(' '));
            writeAll(first, stream.putReal(v));
        }
        writeAll(first, stream.endLine());
    }
    return first;
}

int32_t Qvc_DrawInfo::binaryFileOut(Qvc_RenderBinaryStream& stream) const {
    int32_t first = 0;
    float rgb[3];
    colourComponents(perspectiveBackColor, rgb);
    // Each record is a '#' byte, a counted name and its values, without line ends. Nothing returns
    // early here, so later records are still attempted after a failed write.
    writeAll(first, stream.putByte('#'));
    writeAll(first, stream.putCountedText("BACKCOLOR"));
    for (float c : rgb)
        writeAll(first, stream.writeFloat(c));

    char name[256];
    getBackImageName(name, sizeof name);
    if (name[0] != '\0') {
        writeAll(first, stream.putByte('#'));
        writeAll(first, stream.putCountedText("BACKIMAGE"));
        // Only the name without its folder is stored, and unlike raytraceFileOut this method does
        // not copy the picture.
        writeAll(first, stream.putCountedText(qvpath::baseName(name).c_str()));
    }
    if (fogMode != 0) {
        writeAll(first, stream.putByte('#'));
        writeAll(first, stream.putCountedText("FOG"));
        writeAll(first, stream.writeInt32(fogMode));
        writeAll(first, stream.writeFloat(renderFogDensity()));
        writeAll(first, stream.writeFloat(fogP1));
        writeAll(first, stream.writeFloat(fogP2));
    }
    return first;
}
