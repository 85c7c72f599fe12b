/*
 * Keeps a camera view as eye point, direction and distance, converts it to and from elevation and
 * azimuth, and writes it to scene, VRML and render files. The target is not stored but found by
 * going the distance from the eye along the direction. A view straight up or down has no azimuth
 * of its own, so one heading shared by all views stands in; it is saved with each record and
 * replaced by each successful load. Scene and render writers carry on after a failed write and
 * return the first negative code, while loading stops at the first failure.
 */
#include "model/view.h"
#include "base/cnumber.h"

#include "base/filestream.h"
#include "base/mathutil.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "base/vrmlstream.h"
#include "model/drawinfo.h"
#include "model/engine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// In degrees. It decides which way is up on the screen when the direction is vertical, and goes
// into calcUpVector for the render files. As there is one for all views, changing it turns every
// vertical view.
float gVerticalViewHeading = 0.0f;

// Fields of a scene-file record after the name.
constexpr int32_t kRecordBytesAfterName = 12 + 12 + 4 + 4 + 4 + 4 + 8 + 4;

// The view's angle spans the perspective window's width; a VRML browser spans its field of view
// across the shorter side of its window. The angle across the height of a wider window, so that a
// browser window of the view's shape shows what the view shows; as it is before the window has
// a size.
float shorterSideAngle(float widthAngle) {
    // A window at least as high as wide already has its width as the shorter side, so its angle
    // stays. For 800 by 400 and a width angle of 90 degrees, tan 45 is 1, halved it is 0.5, and
    // the result is 2 × atan 0.5, about 53 degrees. Angles here are in radians.
    const Qvc_DrawInfo& info = drawInfo();
    const int32_t w = info.windowWidth[3];
    const int32_t h = info.windowHeight[3];
    if (w <= 0 || h <= 0 || h >= w)
        return widthAngle;
    return 2.0f * std::atan(std::tan(widthAngle / 2.0f) * float(h) / float(w));
}

// Lets a writer run through its whole sequence and still return the code of the first step that
// failed; later failures do not replace it.
void keepFirstError(int32_t& first, int32_t result) {
    if (first >= 0 && result < 0)
        first = result;
}

// A short read counts as a failure. Zero bytes succeed without touching the stream, which is the
// case of an empty view name.
bool readBytes(Qvc_FileStream& stream, void* buffer, int32_t bytes) {
    return bytes == 0 || stream.read(buffer, 1, bytes, 0) == bytes;
}

bool readFloat(Qvc_FileStream& stream, float& value) {
    uint8_t bytes[4];
    if (!readBytes(stream, bytes, 4))
        return false;
    // The bytes are put together by value and then copied into the float, so the file reads alike
    // on machines of either byte order.
    const uint32_t bits = loadLittleEndian32(bytes);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool readVector(Qvc_FileStream& stream, Vector3& v) {
    return readFloat(stream, v.x) && readFloat(stream, v.y) && readFloat(stream, v.z);
}

// The name goes out as its length and its characters without the closing zero, followed by fixed
// fields. loadFile reads them in this order, and kRecordBytesAfterName has to match their total,
// so a new field means changing all three.
int32_t writeFields(const Qvc_View& view, Qvc_FileStream& stream) {
    const int32_t length = static_cast<int32_t>(std::strlen(view.name));
    int32_t first = 0;
    keepFirstError(first, stream.writeInt32(length));
    keepFirstError(first, stream.write(view.name, 1, length));
    keepFirstError(first, stream.writeVector(view.eye));
    keepFirstError(first, stream.writeVector(view.direction));
    keepFirstError(first, stream.writeFloat(view.fieldOfView));
    keepFirstError(first, stream.writeFloat(view.bank));
    keepFirstError(first, stream.writeFloat(view.distance));
    keepFirstError(first, stream.writeFloat(gVerticalViewHeading));
    keepFirstError(first, writeDoubleField(stream, view.time));
    keepFirstError(first, stream.writeInt32(-1));
    return first;
}

// The azimuth (degrees) of a direction, as the viewing vector and the angle form find it: a
// horizontal length at or below the threshold leaves the vertical-view heading.
float azimuthOf(Vector3 d, double threshold) {
    // Near the vertical, the horizontal part is too short to give a stable angle, and at zero the
    // division below would fail.
    const double h = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
    if (h <= threshold)
        return gVerticalViewHeading;
    // The sine alone cannot tell the two halves of the circle apart, so the sign of x decides.
    // Direction (0, -1, 0) gives sine 1 and azimuth 90; direction (1, 0, 0) gives sine 0 and, as x
    // is positive, 180.
    const float s = static_cast<float>(-d.y / h);
    return d.x > 0.0f ? 180.0f - angleFromSin(s) : angleFromSin(s);
}

// The angles say where the eye stands as seen from the target, so the direction is the negative of
// that: elevation 0 and azimuth 0 look along (-1, 0, 0), and elevation 90 looks straight down.
Vector3 directionFromAngles(float elevation, float azimuth) {
    const double e = elevation * kRadiansPerDegree;
    const double a = azimuth * kRadiansPerDegree;
    return Vector3{static_cast<float>(-std::cos(e) * std::cos(a)),
                   static_cast<float>(-std::cos(e) * std::sin(a)),
                   static_cast<float>(-std::sin(e))};
}

// Passes four values whatever the format uses; a line with three, such as the position, leaves d
// at its default.
void writeVrmlLine(Qvc_VrmlStream& stream, const char* format, double a, double b, double c,
                   double d = 0.0) {
    char line[200];
    qvnum::format(line, sizeof line, format, a, b, c, d);
    stream.writeLine(line);
}

// Near and far clip distances of the render files: those of the current clipping mode seen
// from this viewpoint.
void clipDistances(const Qvc_View& view, float& nearClip, float& farClip) {
    const Qvc_DrawInfo& info = drawInfo();
    nearClip = info.calcNearClip(1, &view);
    farClip = info.calcFarClip(1, &view);
}

struct RenderValues {
    Vector3 up;
    float nearClip, farClip, fieldOfViewDegrees;
};

// Shared by the text and the binary form, so that both carry the same derived numbers. The field
// of view is held in radians and leaves here in degrees.
RenderValues renderValues(const Qvc_View& view) {
    RenderValues v;
    calcUpVector(view.direction, view.bank, gVerticalViewHeading, v.up);
    clipDistances(view, v.nearClip, v.farClip);
    v.fieldOfViewDegrees = view.fieldOfView * qvangle::kRenderFileDegreesPerRadian;
    return v;
}

// One vector makes one line, with single spaces between the numbers.
int32_t putTextVector(Qvc_RenderTextStream& stream, Vector3 v) {
    int32_t first = 0;
    keepFirstError(first, stream.putReal(v.x));
    keepFirstError(first, stream.putChar(' '));
    keepFirstError(first, stream.putReal(v.y));
    keepFirstError(first, stream.putChar(' '));
    keepFirstError(first, stream.putReal(v.z));
    keepFirstError(first, stream.endLine());
    return first;
}

} // namespace

// ---- Stream fields --------------------------------------------------------------------------

int32_t writeDoubleField(Qvc_FileStream& stream, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    storeLittleEndian32(bytes, static_cast<uint32_t>(bits));
    storeLittleEndian32(bytes + 4, static_cast<uint32_t>(bits >> 32));
    return stream.write(bytes, 1, 8);
}

bool readDoubleField(Qvc_FileStream& stream, double& value) {
    uint8_t bytes[8];
    if (!readBytes(stream, bytes, 8))
        return false;
    // Each half is widened before the shift, since shifting a 32-bit value by 32 places is
    // undefined.
    const uint64_t bits = static_cast<uint64_t>(loadLittleEndian32(bytes)) |
                          static_cast<uint64_t>(loadLittleEndian32(bytes + 4)) << 32;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool readInt32Field(Qvc_FileStream& stream, int32_t& value) {
    uint8_t bytes[4];
    if (!readBytes(stream, bytes, 4))
        return false;
    value = static_cast<int32_t>(loadLittleEndian32(bytes));
    return true;
}

// Returns the read error code in every case, but sets the error only if it is not already the last
// one, so that a failure the stream has reported is not reported twice.
int32_t reportReadFailure() {
    return engineLastError() == kErrRead ? kErrRead : setEngineError(kErrRead);
}

// ---- Heading and angle helpers --------------------------------------------------------------

float verticalViewHeading() {
    return gVerticalViewHeading;
}

void setVerticalViewHeading(float degrees) {
    gVerticalViewHeading = degrees;
}

// Places the eye so that the target lies exactly the given distance ahead. It leaves the shared
// heading alone, so for a vertical view the azimuth is lost.
void viewFromAngles(float elevation, float azimuth, Vector3 target, float distance, Vector3& eye,
                    Vector3& direction) {
    Vector3 d;
    normalizeVector(directionFromAngles(elevation, azimuth), d);
    direction = d;
    eye = subtractVectors(target, scaleVector(d, distance));
}

// Keeping the azimuth as the shared heading lets anglesFromView return it at elevation 90, where
// the direction no longer shows it.
void viewFromAnglesSetHeading(float elevation, float azimuth, Vector3 target, float distance,
                              Vector3& eye, Vector3& direction) {
    viewFromAngles(elevation, azimuth, target, distance, eye, direction);
    gVerticalViewHeading = azimuth;
}

// The reverse of viewFromAngles for a unit direction. Different angles can describe the same view,
// so an azimuth of -170 comes back as 190.
void anglesFromView(Vector3 eye, Vector3 direction, float distance, float& elevation,
                    float& azimuth, Vector3& target) {
    elevation = angleFromSin(-direction.z);
    azimuth = azimuthOf(direction, 1e-6);
    target = addVectors(eye, scaleVector(direction, distance));
}

// ---- Record -------------------------------------------------------------------------------

Qvc_View::Qvc_View() {
    // Looks at the origin from 6 units away: the direction is about (-0.5, 0.5, -0.707), which
    // puts the eye near (3, -3, 4.24).
    viewFromAngles(45.0f, -45.0f, Vector3{0.0f, 0.0f, 0.0f}, 6.0f, eye, direction);
}

void Qvc_View::setName(const char* text) {
    copyText(name, text, kViewNameMax + 1);
}

// Normalised because the distance is measured along it; with another length, getTarget would miss
// the target.
void Qvc_View::setDirection(Vector3 v) {
    normalizeVector(v, direction);
}

void Qvc_View::getTarget(Vector3& out) const {
    out = addVectors(eye, scaleVector(direction, distance));
}

// The direction with the current pan added, leaving the view unchanged. Pitch is added and heading
// subtracted: at elevation 45 and azimuth -45, a pitch of 10 and a heading of 30 give 55 and -75.
// The shared heading takes over within about 0.006 degrees of the vertical, sooner than in
// anglesFromView.
void Qvc_View::getViewVector(Vector3& out) const {
    const Qvc_DrawInfo& info = drawInfo();
    const float elevation = angleFromSin(-direction.z) + info.panPitch;
    const float azimuth = azimuthOf(direction, 0.0001) - info.panHeading;
    out = directionFromAngles(elevation, azimuth);
}

// Index and time are not copied, so clone leaves them at their defaults and loadFile sets the time
// itself. The test for the same object keeps setName from copying the name onto itself.
void Qvc_View::copy(const Qvc_View& other) {
    if (&other == this)
        return;
    setName(other.name);
    eye = other.eye;
    direction = other.direction;
    fieldOfView = other.fieldOfView;
    bank = other.bank;
    distance = other.distance;
}

// Returns null, with the memory error set, when no record can be made.
Qvc_View* Qvc_View::clone() const {
    Qvc_View* view = qvtable::newRecord<Qvc_View>();
    if (!view) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    view->copy(*this);
    return view;
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_View::saveFilePlain(Qvc_FileStream& stream) const {
    return writeFields(*this, stream);
}

int32_t Qvc_View::saveFile(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.beginBlock(9));
    stream.traceName("Qvc_View::saveFile1");
    keepFirstError(first, writeFields(*this, stream));
    stream.traceName("Qvc_View::saveFile2");
    keepFirstError(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_View::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_View::loadFile1");
    // Everything is read into a staging record, so that a damaged record changes nothing.
    Qvc_View read;
    int32_t length = 0;
    if (!readInt32Field(stream, length))
        return reportReadFailure();
    // The length comes from the file, so it is checked before memory is taken for it. The fields
    // after the name need 52 bytes: with 100 left, a name of up to 48 is accepted, and with fewer
    // than 52 left even an empty one is refused.
    if (length < 0 || length > stream.remainingBytes() - kRecordBytesAfterName)
        return reportReadFailure();
    // The framed stream pads each read to 4 bytes, so the name is read in one piece.
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!readBytes(stream, text.data(), length))
        return reportReadFailure();
    // The buffer may be longer than the name field; the name ends at the first zero or at the
    // field's limit.
    read.setName(text.c_str());
    float heading = 0.0f;
    int32_t endWord = 0;
    if (!readVector(stream, read.eye) || !readVector(stream, read.direction) ||
        !readFloat(stream, read.fieldOfView) || !readFloat(stream, read.bank) ||
        !readFloat(stream, read.distance) || !readFloat(stream, heading) ||
        !readDoubleField(stream, read.time) || !readInt32Field(stream, endWord))
        return reportReadFailure();
    stream.traceName("Qvc_View::loadFile2");
    stream.resync(1);

    // From here on nothing can fail, so the view, its time and the shared heading change together.
    copy(read);
    time = read.time;
    gVerticalViewHeading = heading;
    return 0;
}

// ---- VRML ---------------------------------------------------------------------------------

void Qvc_View::vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) const {
    if ((vrmlOptions & kVrmlOptionView) == 0)
        return;
    // z up in the scene, y up in VRML: (x, y, z) becomes (x, z, -y).
    Vector3 target;
    getTarget(target);
    // Both points are turned before the orientation is worked out, so that the axis comes out in
    // VRML's frame. Eye (1, 2, 3) becomes (1, 3, -2), the same numbers the position line prints.
    const Vector3 vrmlEye{eye.x, eye.z, -eye.y};
    const Vector3 vrmlTarget{target.x, target.z, -target.y};
    Vector3 up{0.0f, 1.0f, 0.0f};
    Vector3 axis;
    float angle = 0.0f;
    calcViewOrientation(vrmlEye, vrmlTarget, up, axis, angle);

    stream.writeLine("Viewpoint {\n");
    stream.raiseDepth();
    writeVrmlLine(stream, "orientation %g %g %g %g\n", cleanFloat(axis.x), cleanFloat(axis.y),
                  cleanFloat(axis.z), cleanFloat(angle));
    // 0 - y rather than -y, so that a zero prints as 0 and not as -0.
    writeVrmlLine(stream, "position %g %g %g\n", cleanFloat(eye.x), cleanFloat(eye.z),
                  0.0f - cleanFloat(eye.y));
    char line[64];
    qvnum::format(line, sizeof line, "fieldOfView %g\n",
                  static_cast<double>(shorterSideAngle(fieldOfView)));
    stream.writeLine(line);
    qvnum::format(line, sizeof line, "description \"VIEW_%d\"\n", static_cast<int>(index));
    stream.writeLine(line);
    stream.lowerDepth();
    stream.writeLine("}\n");
}

// ---- Render files -------------------------------------------------------------------------

int32_t Qvc_View::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t width,
                                  int32_t height) const {
    // The text has four lines: eye, direction, up vector, and then both clip distances, the field
    // of view and the picture size together.
    const RenderValues v = renderValues(*this);
    int32_t first = 0;
    keepFirstError(first, putTextVector(stream, eye));
    keepFirstError(first, putTextVector(stream, direction));
    keepFirstError(first, putTextVector(stream, v.up));
    keepFirstError(first, stream.putReal(v.nearClip));
    keepFirstError(first, stream.putChar(' '));
    keepFirstError(first, stream.putReal(v.farClip));
    keepFirstError(first, stream.putChar(' '));
    keepFirstError(first, stream.putReal(v.fieldOfViewDegrees));
    keepFirstError(first, stream.putChar(' '));
    keepFirstError(first, stream.putInt(width));
    keepFirstError(first, stream.putChar(' '));
    keepFirstError(first, stream.putInt(height));
    keepFirstError(first, stream.endLine());
    return first;
}

// The same values in the same order as raytraceFileOut, without separators: twelve floats and two
// integers. A change to one order belongs in the other as well.
int32_t Qvc_View::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t width,
                                int32_t height) const {
    const RenderValues v = renderValues(*this);
    int32_t first = 0;
    keepFirstError(first, stream.writeVector(eye));
    keepFirstError(first, stream.writeVector(direction));
    keepFirstError(first, stream.writeVector(v.up));
    keepFirstError(first, stream.writeFloat(v.nearClip));
    keepFirstError(first, stream.writeFloat(v.farClip));
    keepFirstError(first, stream.writeFloat(v.fieldOfViewDegrees));
    keepFirstError(first, stream.writeInt32(width));
    keepFirstError(first, stream.writeInt32(height));
    return first;
}

// ---- Current camera -------------------------------------------------------------------------

namespace {

// Null until a lookup is installed; a later call replaces the earlier one.
CurrentCameraLookup gCurrentCamera = nullptr;

} // namespace

void setCurrentCameraLookup(CurrentCameraLookup lookup) {
    gCurrentCamera = lookup;
}

// The lookup runs on each call, so the answer follows a change of camera. Callers have to expect
// null, which is what they get before a lookup is installed.
const Qvc_View* currentViewCamera() {
    return gCurrentCamera ? gCurrentCamera() : nullptr;
}
