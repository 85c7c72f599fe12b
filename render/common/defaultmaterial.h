// Material number 0 in a render file: the engine writes it for shapes without a colour. Both
// renderers draw it with the values of the engine's default colour, so a shape looks the same in
// the modeller and in either rendered picture; they also use it for a number beyond the materials.
#pragma once

namespace qvrender {

struct DefaultMaterial {
    static constexpr float ambient[3] = {0.5f, 0.5f, 0.5f};
    static constexpr float diffuse[3] = {0.8f, 0.8f, 0.8f};
    static constexpr float specular[3] = {0.5f, 0.5f, 0.5f};
    static constexpr float emission[3] = {0.0f, 0.0f, 0.0f};
    static constexpr int highlight = 64; // the default highlight 0.5 x 128
    static constexpr float opacity = 1.0f;
    static constexpr float refractiveIndex = 1.5f;
    static constexpr float reflectance = 0.0f;
};

} // namespace qvrender
