// Lights: the scene's light sources in the light table. Light 0, the default light, exists from
// start-up; up to 16 lights are on at once, each holding one of the 16 drawing slots, which the
// OpenGL back end turns into OpenGL lights (slots 0 to 7, perspective view only).
#pragma once

#include "base/table.h"

#include "vendra.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_RenderBinaryStream;
class Qvc_RenderTextStream;
class Qvc_VrmlStream;

// The record through which the light editor sets and reads a light is vendra.h's LightRecord,
// 84 bytes laid out field by field.

// ---- Direction and colour helpers (degrees) ------------------------------------------------

// The unit vector a light shines along from elevation e and azimuth a: elevation 90 points
// straight down.
Vector3 directionFromAngles(float elevation, float azimuth);
// Elevation and azimuth of a direction; the azimuth comes back in -90 to 270.
void anglesFromDirection(Vector3 direction, float& elevation, float& azimuth);
// The colour scaled so that its largest component is the share; black for a black colour.
Vector3 ambientFromColor(float r, float g, float b, float share);
float maxComponent(float a, float b, float c);

class Qvc_Light {
public:
    Qvc_Light() { init(-1); }
    virtual ~Qvc_Light() = default;

    // The defaults: a white-grey sun from elevation 45 and azimuth -26, off, with no slot.
    void init(int32_t index);
    // At most 30 bytes.
    void setName(const char* text);
    // Colour, ambient, location and direction as given; a spot exponent below 1.0 is derived
    // from the spot angle (6 - 0.05 x angle). The switch, the slot and the index stay.
    void set(float r, float g, float b, float ar, float ag, float ab, float dx, float dy, float dz,
             float lx, float ly, float lz, float exponent, float angle, float constant,
             float linear, float quadratic, int32_t kind, const char* name);

    // The symbol in the current view at the symbol scale s (yellow on, blue off).
    void drawSymbol(float scale) const;

    // ---- Files ----------------------------------------------------------------------------

    // One level-9 block (saveFile) or the same fields unframed (saveFilePlain); the index and
    // the slot are not stored. 0, or the first negative code of a write.
    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // Either form into this light, switch included (the caller brings the slot to it). A name
    // length beyond the name field is cut to 30 bytes; one beyond the file gives -12.
    int32_t loadFile(Qvc_FileStream& stream);
    // The light's lines of the "#LIGHT" section and its LIGHT entry of the binary render file.
    int32_t raytraceFileOut(Qvc_RenderTextStream& stream) const;
    int32_t binaryFileOut(Qvc_RenderBinaryStream& stream) const;
    // Nothing unless the VRML option word has the light bit (0x2).
    void vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) const;

    int32_t index;
    char name[32];
    float colour[3];
    float ambient[3];
    float attenuation[3]; // constant, linear, quadratic
    float location[3];
    float direction[3]; // unit vector the light shines along
    float spotExponent;
    float spotAngle; // cut-off half-angle, degrees
    int32_t on;
    int32_t kind; // 0 sun, 1 local, 2 spot
    int32_t slot; // drawing slot 0-15, -1 none

private:
    int32_t writeFields(Qvc_FileStream& stream) const;
};

constexpr uint16_t kLightTableStep = 2;
constexpr int32_t kLightSlotCount = 16;
constexpr int32_t kLightKindSun = 0;
constexpr int32_t kLightKindLocal = 1;
constexpr int32_t kLightKindSpot = 2;

// Sets GL light slot (view 3, slots 0 to 7 only) from the light's values.
void setLight(int32_t slot, const Qvc_Light& light);

class Qvc_LightIndex {
public:
    Qvc_LightIndex() : table_(kLightTableStep) {}

    // Empties the table, makes `capacity` empty entries and the default light 0 "デフォルト光源"
    // (off); 0, or -16 reported with everything freed again.
    int32_t init(uint16_t capacity);
    // Every light destroyed, the entries freed, capacity 0.
    void freeAll();
    // A default light in the first empty entry (the table grows by 2 when none is left); its
    // index, or -1 with -16 reported and the table as it was.
    int32_t newLight();
    // Switches the light off and destroys it; its slot is freed.
    void deleteLight(int32_t n);

    // Switches the light on in a drawing slot: 1, or 0 when 16 lights are on or every slot's
    // light is on.
    int32_t onLight(int32_t n);
    // Switches the light off; it keeps its slot until another light takes it.
    void offLight(int32_t n);
    // Flag 1: every slot is set from its light and enabled while the light is on (only the
    // default light while a sub-parts is current); otherwise every OpenGL light disabled.
    void applyLights(int32_t flag);
    // The symbol of the current light, when it is an existing light.
    void drawCurrentLight() const;

    uint16_t capacity() const { return table_.capacity(); }
    Qvc_Light* light(int32_t n) const { return table_.at(n); }
    bool holds(int32_t n) const { return table_.holds(n); }
    int32_t slotLight(int32_t slot) const { return slots_[slot]; }
    uint16_t lightsOn() const { return lightsOn_; }
    int32_t currentLight() const { return currentLight_; }
    void setCurrentLight(int32_t n) { currentLight_ = n; }

    // ---- Files ----------------------------------------------------------------------------

    // Every light of the table (saveFile) or the default light alone (defaultSaveFile, part
    // files), framed or plain.
    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    int32_t defaultSaveFile(Qvc_FileStream& stream) const;
    int32_t defaultSaveFilePlain(Qvc_FileStream& stream) const;
    // The first light read goes into light 0, every further one into a new light; each is
    // brought to its stored switch. 0, or the first negative code (the lights read stay).
    int32_t loadFile(Qvc_FileStream& stream);
    // "#LIGHT" with the lights that are on (whole scene) or light 0 alone (a sub-part).
    int32_t raytraceFileOut(Qvc_RenderTextStream& stream) const;
    int32_t defaultRaytraceFileOut(Qvc_RenderTextStream& stream) const;
    int32_t binaryFileOut(Qvc_RenderBinaryStream& stream) const;
    int32_t defaultBinaryFileOut(Qvc_RenderBinaryStream& stream) const;
    // Every existing light in index order.
    void vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) const;

private:
    int32_t saveLights(Qvc_FileStream& stream, bool framed, bool defaultOnly) const;

    Table<Qvc_Light> table_;
    int32_t slots_[kLightSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1};
    uint16_t lightsOn_ = 0;
    int32_t currentLight_ = -1;
};

Qvc_LightIndex& lightIndex();

// Sets the OpenGL light of the light's drawing slot from the light, when it holds one; the
// switch is not changed.
void updateLight(int32_t n);

// The symbol scale of the current view: in the perspective view 0.5 x tan(fov / 2) x the
// current camera's distance from the origin, in the orthographic views the unit factor.
float lightSymbolScale();

// Drags light n by the mouse step from q to p (world coordinates) in view 0 to 3; the drag mode
// of a spot light is kept between calls.
void moveLight(int32_t view, Qvc_Light& light, Vector3 p, Vector3 q);
// Forgets the drag of moveLight (mode 0, last point 0).
void resetLightDrag();
