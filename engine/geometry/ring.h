// The ring (shape type 5): a torus around the Z axis, outer diameter 1 and inner diameter 1 times
// the inner diameter ratio, whose tube cross-section is an ellipse from z = -0.5 to z = 0.5. The
// tube range cuts the cross-section ("断面方向"), the revolution range cuts the ring about Z
// ("回転方向"); with sectType 1 the cuts are closed with faces. A new ring is flat: its height is
// a quarter of the default size.
//
// Cross-section at tube angle θ (0 the inner equator, 90 the top, 180 the outer equator) for the
// inner diameter ratio r: radius ρ(θ) = 0.5 - 0.25 (1 - r)(1 + cos θ), height z(θ) = 0.5 sin θ.
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

class Qvc_Ring : public Qvc_ShapeDef {
public:
    static constexpr int32_t kMinDivisions = 2;
    static constexpr int32_t kMaxTubeDivisions = 40;
    static constexpr int32_t kMaxRevolutionDivisions = 80;
    static constexpr float kMaxInnerRatio = 0.99f;

    // The base placement with its height (size z) a quarter of the default; the parameters as
    // below.
    Qvc_Ring();
    ~Qvc_Ring() override = default;

    int32_t getType() const override { return kShapeRing; }
    // A new ring with this one's placement and parameters; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    // A new empty polygon; null with -16 recorded.
    Qvc_Polygon* newPolygon() const override;
    // The tube surface "側面", then with sectType 1 the band "断面" closing a cut tube and the
    // two sections "始点側断面" and "終点側断面" closing a cut revolution. A full ring clears
    // sectType and is one-sided; so is a ring whose cuts are closed (count above 1), unless the
    // transparent-texture flag is set. On out of memory -16 is recorded and nothing is handed
    // back (count 0).
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // One strip outline: the tube rows, the cross-sections at every column and, with sectType
    // 1, the cut lines; nothing (count 0, -16) on out of memory.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, then the parameters (40 bytes): ratio, two divisions, four angles,
    // sectType, two spare -1.
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Reads the record of either form. The values go through the setters, so that a damaged
    // or hand-made file cannot give a division count that divides by zero or a mesh larger
    // than 16-bit counts hold. A failed read leaves the parameters as they were.
    int32_t loadFile(Qvc_FileStream& stream) override;
    // 1 (an IndexedFaceSet with "solid FALSE") while sectType is 0, else 0.
    int32_t getVRMLKind() const override { return sectType == 0 ? 1 : 0; }
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // The base copy (placement, one-sided flag, unit factor) and the eight parameters.
    void copyParameters(const Qvc_Ring& other);

    // Above 0 (else 0), then at most 0.99.
    void setInnerRatio(float ratio);
    // Index 0 the tube divisions (2 to 40), 1 the revolution divisions (2 to 80); any other
    // index is ignored.
    void setDivision(int32_t index, int32_t count);
    // Store the pair normalised: -360 < start <= 360 and start <= end <= start + 360. A value
    // that is not finite gives the full range 0 to 360.
    void setTubeRange(float start, float end);
    void setRevolutionRange(float start, float end);

    // Both ranges are exactly 360.
    bool isFull() const;

    // ---- Parameters (Qvi_GetRingParameter order) --------------------------------------------

    float innerRatio = 0.5f;
    int32_t tubeDivisions = 8;
    int32_t revolutionDivisions = 16;
    float tubeStart = 0.0f;
    float tubeEnd = 360.0f;
    float revolutionStart = 0.0f;
    float revolutionEnd = 360.0f;
    // 1 closes the cuts with faces; stored as the caller gives it (no setter).
    int32_t sectType = 0;

private:
    int32_t writeParameters(Qvc_FileStream& stream) const;
};
