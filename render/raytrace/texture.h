// Textures and the background picture: the BMP loader, the alpha map, the texel lookup at a
// hit's interpolated coordinates and the background pixel of a primary ray.
#pragma once

#include "rayscene.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lustrel {

struct BackgroundPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;     // red, green, blue per pixel, row 0 at the bottom
    float scaleX = 1, scaleY = 1; // (image size / view size) per axis, for the placement
    int32_t imageWidth = 0, imageHeight = 0;
};

enum class BmpLoad { Ok, CannotOpen, Refused, NoMemory };

// A BMP of 1, 4, 8 or 24 bits, uncompressed, as red, green, blue rows (bottom row first). Every
// header field is checked against the file's size and the palette; anything else is refused.
BmpLoad loadBmpChannels(std::string_view path, int32_t& width, int32_t& height,
                        std::vector<uint8_t>& rgb);

// The alpha map of a texture whose code is not 0. Mode 1 ('F'): code 3 gets an all-zero map and
// becomes code 1, any other code becomes 0 (no map). Mode 2 ('S'): alpha by the grey of each
// pixel between the two bounds (equal bounds: a threshold at the lower one).
void buildAlphaMap(RayTexture& t, int32_t mode, int32_t lowGrey, int32_t lowAlpha, int32_t highGrey,
                   int32_t highAlpha);

// Samples the texture at the weighted coordinates; colour is replaced by the texel unless the
// code is 3 or the point falls outside with a non-repeating wrap. Returns the alpha (0..1).
float sampleTexel(const RayTexture& t, const float w[3], const float u[3], const float v[3],
                  V3& colour, int32_t& code);

// The background picture's pixel at the screen position, or the background colour outside it.
V3 backgroundPixel(const BackgroundPicture& p, float sx, float sy, V3 background);

// The letters of a texture entry; only the first letter of each word counts.
void setTextureType(RayTexture& t, char c);
void setTextureWrap(RayTexture& t, char c);
void setTextureCode(RayTexture& t, char c);

} // namespace lustrel
