// The backdrop of a render: background colour, background picture (centred and scaled to the
// image) and fog toward the background colour by depth.
#pragma once

#include "geometry.h"
#include "streams.h"
#include "textures.h"

#include <string>

namespace zbuf {

class ZBackdrop {
public:
    ZVector colour;
    std::string pictureName;
    int32_t fogKind = 0; // 0 none, 1 linear, 2 exponential, 3 squared exponential
    float fogDensity = 0.0f;
    float fogParameter1 = 3.0f;
    float fogParameter2 = 2.0f;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;

    void reset();
    int readBackdropText(TextStream& in);
    bool readBackColourBinary(BinaryReader& in);
    bool readBackImageBinary(BinaryReader& in);
    bool readFogBinary(BinaryReader& in);

    // The render call's colour (integers 0..255) and picture (null or empty: none).
    void setColour(int32_t r, int32_t g, int32_t b);
    void setPicture(const char* path);

    // Brings the picture to the image's scale; the scaled copy passes through the file
    // "~zbufImg.tmp" of workFolder. 1 on success or without a picture, 0 when scaling failed.
    int preparePicture(float scale, const std::string& workFolder);
    int pictureWidth() const { return picture_.width(); }
    int pictureHeight() const { return picture_.height(); }
    int pictureRow(int x, int row, int count, uint8_t* out) const {
        return picture_.rowSegment(x, row, count, out);
    }

    float fogFactor(float z) const;
    ZVector applyFog(float z, const ZVector& c) const {
        if (fogKind == 0)
            return c;
        const float f = fogFactor(z);
        return c * f + colour * (1.0f - f);
    }

private:
    ZBitmap picture_;
};

} // namespace zbuf
