// The materials of the render file, in file order; a polygon's material number m (from 1) selects
// entry m - 1. Number 0, which the engine writes for shapes without a colour, and numbers beyond
// the list select the default material.
#pragma once

#include "geometry.h"
#include "streams.h"

#include <vector>

namespace zbuf {

struct ZMaterial {
    int32_t kind = 0; // 0 "NORMAL", 1 "MIRROR", 2 "TRANS"
    ZVector diffuse, ambient, specular;
    int32_t highlight = 0;
    ZVector emission;
    float reflectance = 0.0f;
    float opacity = 1.0f;
    float refractiveIndex = 1.0f;
};

// The values of the engine's default colour.
const ZMaterial& defaultMaterial();

// The kind word matched by substring: "NORMAL" 0, "MIRROR" 1, "TRANS" 2; -1 for none of them.
int32_t materialKind(std::string_view word);

class ZMaterialList {
public:
    void clear() { materials_.clear(); }
    std::size_t size() const { return materials_.size(); }
    void append(const ZMaterial& m) { materials_.push_back(m); }
    // Material number m (from 1); the default material for 0 and numbers outside the list.
    const ZMaterial& material(int32_t m) const;

    int readMaterialsText(TextStream& in);
    int readMaterialsBinary(BinaryReader& in);

private:
    std::vector<ZMaterial> materials_;
};

} // namespace zbuf
