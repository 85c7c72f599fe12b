/*
 * Keeps the scene's lights, saves and loads them, writes them to render and VRML streams, draws
 * their symbols and turns mouse steps into changes of position, direction or spot angle.
 * Qvc_LightIndex holds a table of Qvc_Light records and shares a fixed number of OpenGL light
 * slots among them: slots_ names the light in each slot, the light's own slot field points back,
 * and lightsOn_ counts the lit ones. Switching goes through onLight and offLight so that these
 * three agree. The index changes OpenGL's lights only while view 3 is the current view.
 */
#include "light.h"
#include "base/cnumber.h"

#include "base/filestream.h"
#include "base/placement.h"
#include "drawinfo.h"
#include "engine.h"
#include "text/cp932.h"

#include "base/glbackend.h"
#include "base/mathutil.h"
#include "base/renderstream.h"
#include "base/vrmlstream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kPerspectiveView = 3;
constexpr uint32_t kLightOnColour = 0x0000FFFF;  // yellow
constexpr uint32_t kLightOffColour = 0x00FF0000; // blue
// A name record longer than this comes only from a damaged file.
constexpr int32_t kLongestStoredName = 4096;

void set3(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

Vector3 vec(const float* v) {
    return {v[0], v[1], v[2]};
}

// Lets a run of reads or writes go on to its end and still report the failure that came first:
// with results 0, -12, -16 the value kept is -12. Positive results are ignored, so a start of 0
// stays 0 on success.
void keepFirstError(int32_t& first, int32_t result) {
    if (first >= 0 && result < 0)
        first = result;
}

float sinDeg(double degrees) {
    return static_cast<float>(std::sin(degrees * kRadiansPerDegree));
}

float cosDeg(double degrees) {
    return static_cast<float>(std::cos(degrees * kRadiansPerDegree));
}

// OpenGL lights live in the perspective view's context; the back end acts only while that view
// is the current one.
void setSlotLight(int32_t slot, const Qvc_Light& light) {
    // The view test comes first, so makeView3Current is not called while another view is current.
    // The light's fields and slots_ already hold the state by then, and applyLights(1) sends it
    // once view 3 is current.
    if (drawInfo().currentView != kPerspectiveView || !makeView3Current())
        return;
    setLight(slot, light);
    enableLight(slot);
}

void disableSlot(int32_t slot) {
    if (drawInfo().currentView != kPerspectiveView || !makeView3Current())
        return;
    disableLight(slot);
}

// ---- Symbols ------------------------------------------------------------------------------

void drawStrip(const std::vector<float>& points) {
    // The vector holds x, y, z triples; 39 floats make a strip of 13 points.
    drawLineStrip(static_cast<uint16_t>(points.size() / 3), points.data());
}

void addPoint(std::vector<float>& points, float x, float y, float z) {
    points.push_back(x);
    points.push_back(y);
    points.push_back(z);
}

// 13 parallels and 13 meridians, each a strip of 13 points.
void drawWireSphere(float radius) {
    std::vector<float> strip;
    for (int i = 0; i <= 12; ++i) {
        // Latitude runs from 90 down to -90, so the first and last strips shrink to the poles; j =
        // 12 gives longitude 360 and closes each circle.
        const double latitude = 90.0 - 15.0 * i;
        strip.clear();
        for (int j = 0; j <= 12; ++j) {
            const double longitude = 30.0 * j;
            addPoint(strip, radius * cosDeg(latitude) * cosDeg(longitude),
                     radius * cosDeg(latitude) * sinDeg(longitude), radius * sinDeg(latitude));
        }
        drawStrip(strip);
    }
    for (int n = 12; n >= 0; --n) {
        const double longitude = 30.0 * n;
        strip.clear();
        for (int j = 0; j <= 12; ++j) {
            const double latitude = 90.0 - 15.0 * j;
            addPoint(strip, radius * cosDeg(latitude) * cosDeg(longitude),
                     radius * cosDeg(latitude) * sinDeg(longitude), radius * sinDeg(latitude));
        }
        drawStrip(strip);
    }
}

void applyPlacement(Vector3 position, Vector3 rotation, float scale) {
    const Qvc_Offset placement(position, rotation, Vector3{scale, scale, scale});
    placement.applyToMatrix();
}

// A half sphere of radius 0.1 on the side the spot shines to (b = 90 or -90 degrees), and the
// cone of its spot angle.
void drawSpotFigure(const Qvc_Light& light, double b) {
    std::vector<float> strip;
    for (int i = 0; i <= 9; ++i) {
        // The sign of b picks the half: b = -90 gives latitudes 0, -10 and so on to -90, b = 90
        // the same upwards.
        const double latitude = i * b / 9.0;
        strip.clear();
        for (int j = 0; j <= 12; ++j) {
            const double longitude = 30.0 * j;
            addPoint(strip, 0.1f * cosDeg(latitude) * cosDeg(longitude),
                     0.1f * cosDeg(latitude) * sinDeg(longitude), 0.1f * sinDeg(latitude));
        }
        drawStrip(strip);
    }
    const double a = light.spotAngle;
    // The rim's height takes the sign of the direction's z. For the direction (0, 0, -1) and an
    // angle of 30, h is about -1.3, while drawSymbol passes b = 90 and the half sphere reaches up
    // to z = 0.1.
    float h = 1.5f * cosDeg(a);
    if (light.direction[2] <= 0.0f)
        h = -h;
    std::vector<float> rim;
    // Rays leave the origin every 30 degrees; k = 12 repeats the first one so that the rim strip
    // closes.
    for (int k = 0; k <= 12; ++k) {
        const float x = sinDeg(a) * cosDeg(30.0 * k);
        const float y = sinDeg(a) * sinDeg(30.0 * k);
        const float ray[6] = {0.0f, 0.0f, 0.0f, x, y, h};
        drawLineStrip(2, ray);
        addPoint(rim, x, y, h);
    }
    drawStrip(rim);
}

// ---- Drag state ---------------------------------------------------------------------------

struct LightDrag {
    int32_t mode = 0; // 0 location, 1 direction, 2 spot angle
    // The point where the last step ended. For a spot, moveLight goes on with the same drag only
    // when the next step starts there.
    Vector3 last{0.0f, 0.0f, 0.0f};
};

LightDrag drag;

// The two coordinates a view's mouse step uses (view 3: all three).
struct ViewAxes {
    int first;
    int second;
};

ViewAxes viewAxes(int32_t view) {
    switch (view) {
    case 0:
        return {0, 2};
    case 1:
        return {1, 2};
    case 2:
        return {0, 1};
    default:
        return {0, 2}; // the continuation test of view 3 compares x and z
    }
}

// Adds the step (scaled) to the vector in the view's coordinates.
void addStep(int32_t view, Vector3& v, Vector3 step, float scale) {
    // View 3 moves all three coordinates; a plane view changes the two it shows and leaves the
    // third, so a drag in view 0 keeps y.
    if (view == kPerspectiveView) {
        v = addVectors(v, scaleVector(step, scale));
        return;
    }
    const ViewAxes axes = viewAxes(view);
    component(v, axes.first) += component(step, axes.first) * scale;
    component(v, axes.second) += component(step, axes.second) * scale;
}

bool nearInView(int32_t view, Vector3 a, Vector3 b, float tolerance) {
    // Each coordinate is tested on its own, so the area is a square: with a tolerance of 2,
    // offsets of 2 and 2 still count as near.
    const ViewAxes axes = viewAxes(view);
    return std::fabs(component(a, axes.first) - component(b, axes.first)) <= tolerance &&
           std::fabs(component(a, axes.second) - component(b, axes.second)) <= tolerance;
}

// View 3: the ray from the current camera's eye through p meets the box centre ± t.
bool rayGrabs(Vector3 p, Vector3 centre, float tolerance) {
    const Qvc_View* camera = currentViewCamera();
    if (!camera)
        return false;
    Vector3 direction;
    normalizeVector(subtractVectors(p, camera->eye), direction);
    const Vector3 t{tolerance, tolerance, tolerance};
    float distance = 0.0f;
    return intersectRayBox(camera->eye, direction, subtractVectors(centre, t),
                           addVectors(centre, t), distance) != 0;
}

bool grabs(int32_t view, Vector3 p, Vector3 q, Vector3 centre, float tolerance) {
    // View 3 sends its ray through p, where the step ends; the plane views test q, where it began.
    return view == kPerspectiveView ? rayGrabs(p, centre, tolerance)
                                    : nearInView(view, q, centre, tolerance);
}

} // namespace

// ---- Helpers --------------------------------------------------------------------------------

Vector3 directionFromAngles(float elevation, float azimuth) {
    // The angles tell where the light stands; the minus signs turn that into the way it shines.
    // Elevation 90 gives (0, 0, -1), straight down, and elevation 0 with azimuth 0 gives (-1, 0,
    // 0). Normalizing takes out the rounding of the float products.
    const double e = elevation;
    const double a = azimuth;
    Vector3 out;
    normalizeVector(Vector3{-cosDeg(e) * cosDeg(a), -cosDeg(e) * sinDeg(a), -sinDeg(e)}, out);
    return out;
}

void anglesFromDirection(Vector3 d, float& elevation, float& azimuth) {
    // Undoes directionFromAngles. -d.z is the sine of the elevation only when d has length 1.
    elevation = angleFromSin(-d.z);
    const float r = std::sqrt(d.x * d.x + d.y * d.y);
    // Straight up or down has no azimuth; 0 rather than the sine of a division by zero.
    const float w = r > 0.0f ? -d.y / r : 0.0f;
    // A sine alone cannot tell the two halves of the circle apart, so the sign of d.x decides. For
    // d = (1, 0, 0) w is 0 and the azimuth 180; for (-1, 0, 0) it is 0.
    azimuth = d.x > 0.0f ? 180.0f - angleFromSin(w) : angleFromSin(w);
}

Vector3 ambientFromColor(float r, float g, float b, float share) {
    const float m = maxComponent(r, g, b);
    // Black has no largest component to divide by. Any other colour is scaled so that its largest
    // component becomes share: (0.5, 1, 0.25) with share 0.3 gives (0.15, 0.3, 0.075).
    if (m == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {r * share / m, g * share / m, b * share / m};
}

float maxComponent(float a, float b, float c) {
    float m = a;
    if (b > m)
        m = b;
    if (c > m)
        m = c;
    return m;
}

// ---- Qvc_Light --------------------------------------------------------------------------------

void Qvc_Light::init(int32_t ownIndex) {
    index = ownIndex;
    copyText(name, "Light", 31);
    set3(colour, 0.8f, 0.8f, 0.8f);
    set3(ambient, 0.8f, 0.8f, 0.8f);
    set3(attenuation, 1.0f, 0.0f, 0.0f);
    // The default direction d = (-0.6355, 0.3100, -0.7071); the light stands at (-d.x, d.y, -d.z).
    set3(direction, -0.6355f, 0.3100f, -0.7071f);
    set3(location, 0.6355f, 0.3100f, 0.7071f);
    spotExponent = 5.0f;
    spotAngle = 30.0f;
    // A new light starts off and without a slot; the -1 below makes onLight look for one.
    on = 0;
    kind = kLightKindSun;
    slot = -1;
}

void Qvc_Light::setName(const char* text) {
    copyText(name, text, 31);
}

// Replaces what the light shows but leaves its index, slot and switch. OpenGL does not learn of it
// here; updateLight sends the values of a light that holds a slot.
void Qvc_Light::set(float r, float g, float b, float ar, float ag, float ab, float dx, float dy,
                    float dz, float lx, float ly, float lz, float exponent, float angle,
                    float constant, float linear, float quadratic, int32_t lightKind,
                    const char* text) {
    set3(colour, r, g, b);
    set3(ambient, ar, ag, ab);
    set3(location, lx, ly, lz);
    set3(direction, dx, dy, dz);
    // An exponent below 1 is replaced by one taken from the angle, falling as the cone widens: 30
    // degrees give 4.5, 90 degrees give 1.5.
    spotExponent = exponent >= 1.0f ? exponent : 6.0f - 0.05f * angle;
    spotAngle = angle;
    set3(attenuation, constant, linear, quadratic);
    kind = lightKind;
    setName(text);
}

void Qvc_Light::drawSymbol(float s) const {
    setColor(on ? kLightOnColour : kLightOffColour);
    const Vector3 d = vec(direction);
    // Each case below changes the matrix, so the push here and the pop after the switch keep the
    // caller's.
    pushMatrix();
    switch (kind) {
    case kLightKindSun: {
        applyPlacement(scaleVector(d, -s), Vector3{0.0f, 0.0f, 0.0f}, s);
        drawWireSphere(0.05f);
        applyPlacement(scaleVector(d, s), Vector3{0.0f, 0.0f, 0.0f}, s);
        const float line[6] = {-d.x, -d.y, -d.z, d.x, d.y, d.z};
        drawLineStrip(2, line);
        break;
    }
    case kLightKindSpot: {
        float elevation = 0.0f;
        float azimuth = 0.0f;
        anglesFromDirection(d, elevation, azimuth);
        // The figure is built around the nearer pole and tilted by the rest: elevation 60 leaves a
        // turn of 30 degrees, elevation -60 gives b = -90 and a turn of -30.
        const float b = elevation > 0.0f ? 90.0f : -90.0f;
        applyPlacement(vec(location), Vector3{0.0f, b - elevation, azimuth}, s);
        drawSpotFigure(*this, b);
        break;
    }
    default:
        applyPlacement(vec(location), Vector3{0.0f, 0.0f, 0.0f}, s);
        drawWireSphere(0.05f);
        break;
    }
    popMatrix();
}

int32_t Qvc_Light::writeFields(Qvc_FileStream& stream) const {
    int32_t first = 0;
    // loadFile reads these fields in the same order, so the two must change together. The name
    // goes out as its length and its bytes, without the ending zero.
    const int32_t n = static_cast<int32_t>(strnlen(name, sizeof name - 1));
    keepFirstError(first, stream.writeInt32(n));
    if (n > 0)
        keepFirstError(first, stream.write(name, 1, n));
    for (const float* v : {colour, ambient, attenuation, location, direction})
        for (int k = 0; k < 3; ++k)
            keepFirstError(first, stream.writeFloat(v[k]));
    keepFirstError(first, stream.writeFloat(spotExponent));
    keepFirstError(first, stream.writeFloat(spotAngle));
    keepFirstError(first, stream.writeInt32(on));
    keepFirstError(first, stream.writeInt32(kind));
    // Four reserved values, which loadFile reads and drops.
    for (int k = 0; k < 4; ++k)
        keepFirstError(first, stream.writeInt32(-1));
    return first;
}

int32_t Qvc_Light::saveFile(Qvc_FileStream& stream) const {
    int32_t first = stream.beginBlock(9);
    stream.traceName("Qvc_Light::saveFile1");
    // A failure does not stop the sequence, so endBlock is still called for the block begun above.
    keepFirstError(first, writeFields(stream));
    stream.traceName("Qvc_Light::saveFile2");
    keepFirstError(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_Light::saveFilePlain(Qvc_FileStream& stream) const {
    return writeFields(stream);
}

int32_t Qvc_Light::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Light::loadFile1");
    int32_t first = 0;
    int32_t n = 0;
    keepFirstError(first, stream.readInt32(n));
    // Without the length nothing after it can be placed, so this failure returns at once and
    // leaves the fields as they were. Later failures are only remembered.
    if (first < 0)
        return first;
    // A length that is negative or reaches past the file is damage: stop before reading on.
    if (n < 0 || n > kLongestStoredName || n > stream.remainingBytes())
        return setEngineError(kErrRead);
    // The extra zero byte ends the text whatever the file holds. A name too long for the record is
    // still read in full before copyText cuts it, so the stream then stands at the first colour
    // value.
    std::vector<char> text(static_cast<std::size_t>(n) + 1, '\0');
    if (n > 0)
        keepFirstError(first, stream.read(text.data(), 1, n, 0));
    copyText(name, text.data(), 31);
    for (float* v : {colour, ambient, attenuation, location, direction})
        for (int k = 0; k < 3; ++k)
            keepFirstError(first, stream.readFloat(v[k]));
    keepFirstError(first, stream.readFloat(spotExponent));
    keepFirstError(first, stream.readFloat(spotAngle));
    keepFirstError(first, stream.readInt32(on));
    keepFirstError(first, stream.readInt32(kind));
    for (int k = 0; k < 4; ++k) {
        int32_t reserved = 0;
        keepFirstError(first, stream.readInt32(reserved));
    }
    // Any stored value but 1 counts as off, which keeps the switch at 0 or 1.
    on = on == 1 ? 1 : 0;
    stream.traceName("Qvc_Light::loadFile2");
    stream.resync(1);
    return first;
}

namespace {

const char* kindWord(int32_t kind) {
    return kind == kLightKindLocal ? "LOCAL" : kind == kLightKindSpot ? "SPOT" : "SUN";
}

int32_t putTriple(Qvc_RenderTextStream& stream, float x, float y, float z) {
    int32_t first = 0;
    keepFirstError(first, stream.putReal(x));
    keepFirstError(first, stream.putChar(' '));
    keepFirstError(first, stream.putReal(y));
    keepFirstError(first, stream.putChar(' '));
    keepFirstError(first, stream.putReal(z));
    keepFirstError(first, stream.endLine());
    return first;
}

int32_t putTriple(Qvc_RenderBinaryStream& stream, float x, float y, float z) {
    // The binary form has no separators or line end, just three floats in a row.
    int32_t first = 0;
    keepFirstError(first, stream.writeFloat(x));
    keepFirstError(first, stream.writeFloat(y));
    keepFirstError(first, stream.writeFloat(z));
    return first;
}

} // namespace

int32_t Qvc_Light::raytraceFileOut(Qvc_RenderTextStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.putText(kindWord(kind)));
    keepFirstError(first, stream.endLine());
    // A light that is off is written with black colours rather than left out. The index's
    // raytraceFileOut passes only lit lights, so this matters to defaultRaytraceFileOut, which
    // writes light 0 either way.
    const float k = on ? 1.0f : 0.0f;
    keepFirstError(first, putTriple(stream, colour[0] * k, colour[1] * k, colour[2] * k));
    keepFirstError(first, putTriple(stream, ambient[0] * k, ambient[1] * k, ambient[2] * k));
    // A sun is given by the way towards it, not by its location: the direction set by init comes
    // out as (0.6355, -0.31, 0.7071). Attenuation is not written for any kind.
    if (kind == kLightKindSun)
        keepFirstError(first, putTriple(stream, -direction[0], -direction[1], -direction[2]));
    else
        keepFirstError(first, putTriple(stream, location[0], location[1], location[2]));
    if (kind == kLightKindSpot) {
        keepFirstError(first, putTriple(stream, direction[0], direction[1], direction[2]));
        // The text form keeps whole numbers only, cut toward zero: an angle of 30.9 becomes 30.
        // binaryFileOut writes both values as floats.
        keepFirstError(first, stream.putInt(static_cast<int32_t>(std::trunc(spotExponent))));
        keepFirstError(first, stream.putChar(' '));
        keepFirstError(first, stream.putInt(static_cast<int32_t>(std::trunc(spotAngle))));
        keepFirstError(first, stream.endLine());
    }
    return first;
}

int32_t Qvc_Light::binaryFileOut(Qvc_RenderBinaryStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.putCountedText(kindWord(kind)));
    // The fields follow the order of raytraceFileOut, and a light that is off is blackened in the
    // same way.
    const float k = on ? 1.0f : 0.0f;
    keepFirstError(first, putTriple(stream, colour[0] * k, colour[1] * k, colour[2] * k));
    keepFirstError(first, putTriple(stream, ambient[0] * k, ambient[1] * k, ambient[2] * k));
    if (kind == kLightKindSun) {
        keepFirstError(first, putTriple(stream, -direction[0], -direction[1], -direction[2]));
    } else {
        keepFirstError(first, putTriple(stream, location[0], location[1], location[2]));
        if (kind == kLightKindSpot) {
            keepFirstError(first, putTriple(stream, direction[0], direction[1], direction[2]));
            keepFirstError(first, stream.writeFloat(spotExponent));
            keepFirstError(first, stream.writeFloat(spotAngle));
        }
    }
    return first;
}

void Qvc_Light::vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) const {
    // Bit 0x2 of the options asks for lights; without it nothing is written.
    if ((vrmlOptions & 0x2) == 0)
        return;
    char line[160];
    stream.writeLine(kind == kLightKindSun     ? "DirectionalLight {\n"
                     : kind == kLightKindLocal ? "PointLight {\n"
                                               : "SpotLight {\n");
    stream.raiseDepth();
    qvnum::format(line, sizeof line, "color %g %g %g\n", colour[0], colour[1], colour[2]);
    stream.writeLine(line);
    // VRML takes a single number here, so only the first ambient component goes out.
    qvnum::format(line, sizeof line, "ambientIntensity %g\n", ambient[0]);
    stream.writeLine(line);
    // VRML's DirectionalLight has neither location nor attenuation, and its PointLight no
    // direction, so those lines depend on the kind.
    if (kind != kLightKindSun) {
        qvnum::format(line, sizeof line, "attenuation %g %g %g\n", attenuation[0], attenuation[1],
                      attenuation[2]);
        stream.writeLine(line);
        qvnum::format(line, sizeof line, "location %g %g %g\n", location[0], location[1],
                      location[2]);
        stream.writeLine(line);
    }
    if (kind != kLightKindLocal) {
        qvnum::format(line, sizeof line, "direction %g %g %g\n", direction[0], direction[1],
                      direction[2]);
        stream.writeLine(line);
    }
    if (kind == kLightKindSpot) {
        // VRML measures angles in radians: 30 degrees become about 0.5236. With beamWidth equal to
        // cutOffAngle the light is even over the whole cone, and spotExponent is not written.
        const double radians = spotAngle * kRadiansPerDegree;
        qvnum::format(line, sizeof line, "beamWidth %g\n", radians);
        stream.writeLine(line);
        qvnum::format(line, sizeof line, "cutOffAngle %g\n", radians);
        stream.writeLine(line);
    }
    // The switch has a field of its own, so the colours above stay unscaled, unlike in the render
    // streams.
    stream.writeLine(on ? "on TRUE\n" : "on FALSE\n");
    stream.lowerDepth();
    stream.writeLine("}\n");
}

// ---- Qvc_LightIndex -------------------------------------------------------------------------

Qvc_LightIndex& lightIndex() {
    static Qvc_LightIndex index;
    return index;
}

int32_t Qvc_LightIndex::init(uint16_t capacity) {
    // Starting over drops the old lights and their slots first. Each failure below frees
    // everything again, so init leaves either light 0 in place or an empty index.
    freeAll();
    if (!table_.allocate(capacity)) {
        freeAll();
        return setEngineError(kErrMemory);
    }
    // The first light must get index 0: applyLights and the default savers look for the default
    // light there.
    if (newLight() != 0) { // reported by the creation
        freeAll();
        return kErrMemory;
    }
    // The name means "default light source". Being static, it is converted on the first call only.
    static const std::string name = qvtext::sj("デフォルト光源");
    table_.at(0)->setName(name.c_str());
    return 0;
}

void Qvc_LightIndex::freeAll() {
    // Lights are deleted one at a time so that each lit one passes through offLight while its slot
    // is still known. Resetting slots_ first would leave its OpenGL light burning.
    for (int32_t n = 0; n < table_.capacity(); ++n)
        deleteLight(n);
    table_.free();
    for (int32_t& s : slots_)
        s = -1;
    lightsOn_ = 0;
    currentLight_ = -1;
}

int32_t Qvc_LightIndex::newLight() {
    // A negative result means no light was made and is passed on to the caller. Otherwise init
    // tells the light its own index, which the table does not do here.
    const int32_t n = table_.create(kLightTableStep);
    if (n >= 0)
        table_.at(n)->init(n);
    return n;
}

void Qvc_LightIndex::deleteLight(int32_t n) {
    Qvc_Light* light = table_.at(n);
    if (!light)
        return;
    // Switching off comes first, because offLight needs the light's slot to disable it in OpenGL
    // and to lower lightsOn_.
    offLight(n);
    // The slot goes with the light, so that a later light with this index does not inherit it.
    if (light->slot >= 0 && light->slot < kLightSlotCount && slots_[light->slot] == n)
        slots_[light->slot] = -1;
    table_.erase(n);
}

int32_t Qvc_LightIndex::onLight(int32_t n) {
    Qvc_Light* light = table_.at(n);
    if (!light)
        return 0;
    // A slot counts as held only when both sides agree, so an old number left in light->slot is
    // not taken at its word.
    const bool holdsSlot =
        light->slot >= 0 && light->slot < kLightSlotCount && slots_[light->slot] == n;
    // A light already on keeps its slot whatever the count.
    if (holdsSlot && light->on)
        return 1;
    // The limit counts lit lights, not held slots; lights that are off do not use it up.
    if (lightsOn_ >= kLightSlotCount)
        return 0;
    // offLight leaves the slot with the light, so switching on again needs no search. Only the
    // switch is sent to OpenGL, not the values.
    if (holdsSlot) {
        light->on = 1;
        ++lightsOn_;
        if (drawInfo().currentView == kPerspectiveView && makeView3Current())
            enableLight(light->slot);
        return 1;
    }
    int32_t slot = -1;
    // The lowest empty slot is preferred, since taking it costs no other light its place.
    for (int32_t s = 0; s < kLightSlotCount && slot < 0; ++s)
        if (slots_[s] == -1)
            slot = s;
    if (slot < 0) {
        // With no slot empty, the highest one whose light is off or gone is taken over. If light 5
        // is off and holds slot 3, and the slots above belong to lit lights, the new light gets
        // slot 3. Light 5 goes back to -1 and searches again when next switched on.
        for (int32_t s = kLightSlotCount - 1; s >= 0 && slot < 0; --s) {
            Qvc_Light* holder = table_.at(slots_[s]);
            if (!holder || !holder->on) {
                if (holder)
                    holder->slot = -1;
                slot = s;
                disableSlot(s);
            }
        }
        if (slot < 0)
            return 0;
    }
    // Both sides of the link, the switch and the count are set before OpenGL is called, because
    // setSlotLight does nothing while another view is current.
    slots_[slot] = n;
    light->slot = slot;
    light->on = 1;
    ++lightsOn_;
    setSlotLight(slot, *light);
    return 1;
}

void Qvc_LightIndex::offLight(int32_t n) {
    Qvc_Light* light = table_.at(n);
    // A light that is already off returns here, so calling twice does not lower lightsOn_ twice.
    if (!light || !light->on)
        return;
    light->on = 0;
    if (light->slot >= 0 && light->slot < kLightSlotCount) {
        disableSlot(light->slot);
        if (lightsOn_ > 0)
            --lightsOn_;
    }
}

void Qvc_LightIndex::applyLights(int32_t flag) {
    // With a current parts index above 0 only the default light may shine: all slots are disabled,
    // then light 0 is sent again if it is on and flag is 1. The other lights keep their switches,
    // so a later call with flag 1 and parts index 0 brings them back.
    if (currentPartsIndex() > 0) {
        for (int32_t s = 0; s < kLightSlotCount; ++s)
            disableSlot(s);
        const Qvc_Light* light = table_.at(0);
        if (flag == 1 && light && light->on && light->slot >= 0 && light->slot < kLightSlotCount)
            setSlotLight(light->slot, *light);
        return;
    }
    // Any flag but 1 darkens the slots in OpenGL and leaves the records alone.
    if (flag != 1) {
        for (int32_t s = 0; s < kLightSlotCount; ++s)
            disableSlot(s);
        return;
    }
    // Values and switch are sent again for each lit light, so changes made while another view was
    // current arrive now.
    for (int32_t s = 0; s < kLightSlotCount; ++s) {
        if (slots_[s] == -1)
            continue;
        const Qvc_Light* light = table_.at(slots_[s]);
        // A slot that names a light no longer in the table is emptied, which makes it free for
        // onLight.
        if (!light) {
            slots_[s] = -1;
            disableSlot(s);
        } else if (light->on) {
            setSlotLight(s, *light);
        } else {
            disableSlot(s);
        }
    }
}

void Qvc_LightIndex::drawCurrentLight() const {
    const Qvc_Light* light = table_.at(currentLight_);
    if (light)
        light->drawSymbol(lightSymbolScale());
}

int32_t Qvc_LightIndex::saveLights(Qvc_FileStream& stream, bool framed, bool defaultOnly) const {
    const char* trace1 =
        defaultOnly ? "Qvc_LightIndex::defaultSaveFile1" : "Qvc_LightIndex::saveFile1";
    const char* trace2 =
        defaultOnly ? "Qvc_LightIndex::defaultSaveFile2" : "Qvc_LightIndex::saveFile2";
    int32_t first = 0;
    if (framed) {
        keepFirstError(first, stream.beginBlock(9));
        stream.traceName(trace1);
    }
    // The count stands ahead of the records, so the table is walked twice. The two conditions must
    // stay alike, or loadFile would expect the wrong number of records.
    int32_t count = 0;
    for (int32_t n = 0; n < table_.capacity(); ++n)
        if (table_.holds(n) && (!defaultOnly || n == 0))
            ++count;
    keepFirstError(first, stream.writeInt32(count));
    // Records carry no index, so gaps close in the file: lights 0, 2 and 5 become three records in
    // a row.
    for (int32_t n = 0; n < table_.capacity(); ++n) {
        const Qvc_Light* light = table_.at(n);
        if (!light || (defaultOnly && n != 0))
            continue;
        keepFirstError(first, framed ? light->saveFile(stream) : light->saveFilePlain(stream));
    }
    // Two reserved values end the list, inside the block when there is one.
    keepFirstError(first, stream.writeInt32(-1));
    keepFirstError(first, stream.writeInt32(-1));
    if (framed) {
        stream.traceName(trace2);
        keepFirstError(first, stream.endBlock(9));
    }
    return first;
}

int32_t Qvc_LightIndex::saveFile(Qvc_FileStream& stream) const {
    return saveLights(stream, true, false);
}

int32_t Qvc_LightIndex::saveFilePlain(Qvc_FileStream& stream) const {
    return saveLights(stream, false, false);
}

int32_t Qvc_LightIndex::defaultSaveFile(Qvc_FileStream& stream) const {
    return saveLights(stream, true, true);
}

int32_t Qvc_LightIndex::defaultSaveFilePlain(Qvc_FileStream& stream) const {
    return saveLights(stream, false, true);
}

int32_t Qvc_LightIndex::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_LightIndex::loadFile1");
    int32_t first = 0;
    int32_t count = 0;
    keepFirstError(first, stream.readInt32(count));
    if (first < 0)
        return first;
    // Every light record takes at least 92 bytes; a count the file cannot hold is damage.
    constexpr int64_t kSmallestLight = 4 + 15 * 4 + 2 * 4 + 2 * 4 + 4 * 4;
    // The sum is 4 + 60 + 8 + 8 + 16 = 96 bytes, a record with an empty name. With 1000 bytes
    // left, a count of 10 goes on and 11 is refused.
    if (count < 0 || count > stream.remainingBytes() / kSmallestLight)
        return setEngineError(kErrRead);
    for (int32_t i = 0; i < count; ++i) {
        int32_t n = 0;
        // The first record overwrites light 0 when there is one, and each further record adds a
        // light. Lights already at other indexes stay.
        if (i > 0 || !table_.holds(0)) {
            n = newLight();
            if (n < 0)
                return engineLastError() < 0 ? engineLastError() : setEngineError(kErrMemory);
        }
        Qvc_Light* light = table_.at(n);
        // The stored switch is reached through onLight and offLight, which count from the switch
        // the light had before.
        const int32_t before = light->on;
        const int32_t result = light->loadFile(stream);
        // The old switch must be back before the calls below. If light 0 was on and the file says
        // off, offLight has to see it on, or it would return early and lightsOn_ would stay one
        // too high. When every slot has a lit light, a stored 1 leaves a light that was off still
        // off.
        const int32_t stored = light->on;
        light->on = before;
        if (stored == 1)
            onLight(n);
        else
            offLight(n);
        // A damaged light ends the list: what follows it cannot be found again.
        if (result < 0) {
            keepFirstError(first, result);
            break;
        }
    }
    // These results are dropped, so a file that ends straight after its lights does not fail here.
    for (int k = 0; k < 2; ++k) {
        int32_t reserved = 0;
        stream.readInt32(reserved, 1);
    }
    stream.traceName("Qvc_LightIndex::loadFile2");
    stream.resync(1);
    return first;
}

int32_t Qvc_LightIndex::raytraceFileOut(Qvc_RenderTextStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.putText("#LIGHT"));
    keepFirstError(first, stream.putChar(' '));
    // Lights that are off are left out of the count and of the records, so the number written
    // matches what follows.
    int32_t count = 0;
    for (int32_t n = 0; n < table_.capacity(); ++n)
        if (table_.at(n) && table_.at(n)->on)
            ++count;
    keepFirstError(first, stream.putInt(count));
    keepFirstError(first, stream.endLine());
    for (int32_t n = 0; n < table_.capacity(); ++n)
        if (table_.at(n) && table_.at(n)->on)
            keepFirstError(first, table_.at(n)->raytraceFileOut(stream));
    return first;
}

int32_t Qvc_LightIndex::defaultRaytraceFileOut(Qvc_RenderTextStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.putText("#LIGHT"));
    keepFirstError(first, stream.putChar(' '));
    // Light 0 is written even when it is off, then with black colours. Without a light 0 the count
    // is 0 and no record follows.
    const Qvc_Light* light = table_.at(0);
    keepFirstError(first, stream.putInt(light ? 1 : 0));
    keepFirstError(first, stream.endLine());
    if (light)
        keepFirstError(first, light->raytraceFileOut(stream));
    return first;
}

int32_t Qvc_LightIndex::binaryFileOut(Qvc_RenderBinaryStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.putByte('#'));
    // 5 is the length of the word LIGHT, written ahead of it.
    keepFirstError(first, stream.writeInt32(5));
    keepFirstError(first, stream.putText("LIGHT"));
    int32_t count = 0;
    for (int32_t n = 0; n < table_.capacity(); ++n)
        if (table_.at(n) && table_.at(n)->on)
            ++count;
    keepFirstError(first, stream.writeInt32(count));
    for (int32_t n = 0; n < table_.capacity(); ++n)
        if (table_.at(n) && table_.at(n)->on)
            keepFirstError(first, table_.at(n)->binaryFileOut(stream));
    return first;
}

int32_t Qvc_LightIndex::defaultBinaryFileOut(Qvc_RenderBinaryStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.putByte('#'));
    keepFirstError(first, stream.writeInt32(5));
    keepFirstError(first, stream.putText("LIGHT"));
    // As in defaultRaytraceFileOut, the switch of light 0 does not matter to the count.
    const Qvc_Light* light = table_.at(0);
    keepFirstError(first, stream.writeInt32(light ? 1 : 0));
    if (light)
        keepFirstError(first, light->binaryFileOut(stream));
    return first;
}

void Qvc_LightIndex::vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) const {
    // Lit or not, each light is passed on; its switch goes into the output and the option bit is
    // tested there.
    for (int32_t n = 0; n < table_.capacity(); ++n)
        if (const Qvc_Light* light = table_.at(n))
            light->vrmlFileOut(stream, vrmlOptions);
}

// ---- Drawing and dragging -------------------------------------------------------------------

void updateLight(int32_t n) {
    const Qvc_Light* light = lightIndex().light(n);
    // Only the light named in slots_ may write to the slot, or the values would land on the light
    // that took it over. A light that is off but holds its slot is updated too, so onLight can
    // later just enable it.
    if (!light || light->slot < 0 || light->slot >= kLightSlotCount ||
        lightIndex().slotLight(light->slot) != n)
        return;
    if (drawInfo().currentView != kPerspectiveView || !makeView3Current())
        return;
    setLight(light->slot, *light);
}

float lightSymbolScale() {
    const Qvc_DrawInfo& info = drawInfo();
    if (info.currentView != kPerspectiveView)
        return info.unitFactor;
    const Qvc_View* camera = currentViewCamera();
    if (!camera)
        return info.unitFactor;
    // The scale grows with the eye's distance from the origin and with the field of view, which
    // keeps the symbol at about the same size on screen. A distance of 10 and a tangent of 0.5
    // give 2.5.
    return 0.5f * std::tan(camera->fieldOfView / 2.0f) * vectorLength(camera->eye);
}

void resetLightDrag() {
    drag = LightDrag();
}

void moveLight(int32_t view, Qvc_Light& light, Vector3 p, Vector3 q) {
    const float u = drawInfo().unitFactor;
    // Handles are grabbed within a fifth of the unit factor: 2 when u is 10.
    const float t = 0.2f * u;
    const Vector3 step = subtractVectors(p, q);
    // A unit factor of 0 would turn every step into an infinite one.
    const float perUnit = u != 0.0f ? 1.0f / u : 0.0f;
    Vector3 location = vec(light.location);
    Vector3 direction = vec(light.direction);
    switch (light.kind) {
    case kLightKindSun:
        // drawSymbol puts a sun's ball opposite to its direction, so the step is taken away from
        // the direction to make the ball follow the mouse. Dividing by the unit factor brings the
        // step to the size of a unit vector.
        addStep(view, direction, step, -perUnit);
        normalizeVector(direction, direction);
        break;
    case kLightKindLocal:
        // View 3 shifts the light by the step. A plane view puts it right at p in the two
        // coordinates it shows and keeps the third.
        if (view == kPerspectiveView) {
            location = addVectors(location, step);
        } else {
            const ViewAxes axes = viewAxes(view);
            component(location, axes.first) = component(p, axes.first);
            component(location, axes.second) = component(p, axes.second);
        }
        break;
    default: {
        const ViewAxes axes = viewAxes(view);
        // A step that begins exactly where the last one ended belongs to the same drag and keeps
        // its mode, so the drag does not change its meaning when the mouse passes near another
        // handle.
        const bool continues = component(q, axes.first) == component(drag.last, axes.first) &&
                               component(q, axes.second) == component(drag.last, axes.second);
        if (!continues) {
            // A new drag is sorted by what it starts on: the light itself, then the handle 1.2
            // unit factors along its direction, which changes the spot angle. Anything else turns
            // the direction. With u = 10 the handle lies 12 away from the light.
            const Vector3 handle = addVectors(location, scaleVector(direction, 1.2f * u));
            if (grabs(view, p, q, location, t))
                drag.mode = 0;
            else if (grabs(view, p, q, handle, t))
                drag.mode = 2;
            else
                drag.mode = 1;
        }
        if (drag.mode == 0) {
            addStep(view, location, step, 1.0f);
        } else if (drag.mode == 1) {
            addStep(view, direction, step, perUnit);
            normalizeVector(direction, direction);
        } else {
            // One unit factor of movement is worth ten degrees, along y in view 1, which shows no
            // x, and along x elsewhere. With u = 10 a step of 5 adds 5 degrees.
            light.spotAngle += 10.0f * (view == 1 ? step.y : step.x) * perUnit;
        }
        break;
    }
    }
    // Only the record changes here; updateLight passes the new values to OpenGL.
    set3(light.location, location.x, location.y, location.z);
    set3(light.direction, direction.x, direction.y, direction.z);
    drag.last = p;
}

// ---- The light in the back end ----------------------------------------------------------------

void setLight(int32_t slot, const Qvc_Light& light) {
    // The switch is not among the values handed over. A light shines only after enableLight as
    // well, which is why setSlotLight calls both.
    GlLight values{};
    for (int k = 0; k < 3; ++k) {
        values.colour[k] = light.colour[k];
        values.ambient[k] = light.ambient[k];
        values.attenuation[k] = light.attenuation[k];
        values.location[k] = light.location[k];
        values.direction[k] = light.direction[k];
    }
    values.spotExponent = light.spotExponent;
    values.spotAngle = light.spotAngle;
    values.kind = light.kind;
    setGlLight(slot, values);
}
