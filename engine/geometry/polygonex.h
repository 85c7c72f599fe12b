// The plug-in polygon (shape type 11): the primitive of shapes made by plug-in programs.
// Geometrically it is a polygon (the plug-in's script is read into its vertices and triangles);
// besides, it remembers which plug-in made it and under which name, and keeps the plug-in's whole
// parameter file as an opaque block of bytes, so that the modeller can hand the file back to the
// plug-in for editing. The engine never interprets those bytes.
//
// Both record forms carry the plug-in fields behind the polygon's record. Texts and the data
// block stay within 65,535 bytes each, as the files hold them.
#pragma once

#include "geometry/polygon.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Qvc_PolygonEx : public Qvc_Polygon {
public:
    static constexpr int32_t kMaxBytes = 65535;

    Qvc_PolygonEx() = default;
    ~Qvc_PolygonEx() override = default;

    int32_t getType() const override { return kShapePolygonEx; }
    // A new plug-in polygon with copyPlugin from this one; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    // The polygon's plain record, then the plug-in fields as in the framed record.
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    // Block 9 round the polygon's own record and the plug-in fields: the id; when it is above 0
    // the name, the second text and the data, each as a length and its bytes (0 for none); then
    // three spare -1.
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Either form. A stored id of 0 or below gives the id -1 and no texts or data. A length below
    // 0, beyond 65,535 or beyond what the file holds is refused with -12 and leaves the plug-in
    // fields as they were.
    int32_t loadFile(Qvc_FileStream& stream) override;

    // Stores the id, a copy of the name ("名称なし" for none) and of the second text (none for
    // none), each cut to 65,535 bytes, and the whole parameter file as the data (none without a
    // file name or when the file cannot be read). 0; -16 recorded when memory runs out, -12
    // recorded for a file larger than 65,535 bytes, both with no data kept.
    int32_t setPlugin(int32_t id, const char* name, const char* secondText, const char* dataFile);
    // Hands out the id and the engine's own texts (null for none) and writes the data, and
    // nothing else, to the named file (an empty file without data); nothing is written without a
    // file name. 0, or -13 recorded when the file cannot be written (it is written whole under a
    // temporary name and renamed, so a failure leaves no partial file).
    int32_t getPlugin(int32_t& id, const char*& name, const char*& secondText,
                      const char* dataFile) const;
    // copyPolygon, then the id, the texts and the data; 0, or -16 recorded and returned.
    int32_t copyPlugin(const Qvc_PolygonEx& other);

    int32_t pluginId = -1;
    std::optional<std::string> name;
    std::optional<std::string> secondText;
    std::vector<uint8_t> data; // its size is the data size; empty for none

private:
    int32_t writePlugin(Qvc_FileStream& stream) const;
};
