// The in-memory image of a texture bitmap. The texture code loads every texture file through it
// and hands its pixels to OpenGL, either as RGB bytes (true-colour mode) or as colour indexes
// with four colour maps built from the bitmap's colour table (palette mode). Before drawing with
// black-keyed transparency it switches an RGB image to RGBA, where pure black pixels get alpha 0.
//
// Pixel layouts, all with the top row of the picture first and no padding between rows:
//   RGB     3 bytes a pixel: red, green, blue
//   RGBA    4 bytes a pixel: red, green, blue, alpha (0 for pure black, 255 otherwise)
//   palette 1 byte a pixel: the index into the colour table
//
// Loading trusts nothing in the file: every header field is checked against the file's length
// before anything is allocated or read, the rows are taken from the pixel offset with their
// padding skipped, and a damaged or unsupported file leaves the image unloaded (no pixels), which
// the texture code treats as no texture. Loading never reports an engine error.
#pragma once

#include "bmp/bmp.h"

#include <cstdint>

// The two headers as the file holds them. After loading, an image size of 0 in the information
// header holds width x height and a colours-used count of 0 holds 2 to the power of the bits per
// pixel (for depths below 32).
using BmpFileHeader = qvbmp::FileHeader;
using BmpInfoHeader = qvbmp::InfoHeader;

class Qvc_BmpImage {
public:
    static constexpr int32_t kMaxSide = 32767;
    static constexpr int32_t kColourTableEntries = 256;

    // An empty image; create() may load it afterwards.
    Qvc_BmpImage();
    // An empty image, then the file loaded in RGB mode.
    explicit Qvc_BmpImage(const char* fileName);
    ~Qvc_BmpImage();
    Qvc_BmpImage(const Qvc_BmpImage&) = delete;
    Qvc_BmpImage& operator=(const Qvc_BmpImage&) = delete;

    // Empties the image (no pixels, no colour table, flags clear, texture name 0, colour maps 0)
    // and, when load is not 0, loads the file in palette mode: 1-, 4- and 8-bit pixels are kept
    // as one index byte each with the colour maps built from the colour table; deeper images are
    // kept as RGB.
    void create(const char* fileName, int32_t load);

    int32_t getWidth() const;
    int32_t getHeight() const;
    // 2 to the power of the bits per pixel, at most the 256 entries the colour maps hold.
    int32_t getPaletteSize() const;
    // The pixel buffer in the layout the flags tell, or null when there is none.
    const uint8_t* getPixels() const { return pixels_; }
    // Copy the first getPaletteSize() entries of the red, green and blue maps (0 to 1) and of
    // the alpha map (0 for a pure black entry, else 1).
    void getPaletteRgb(float* red, float* green, float* blue) const;
    void getPaletteAlpha(float* alpha) const;
    // Switches an RGB image between the RGB and RGBA layouts; a palette image keeps its indexes
    // and only the RGBA flag takes the wanted value. A failed allocation keeps the old layout.
    void setAlpha(bool wantRgba);

    // Read directly by the texture code.
    bool paletteFlag = false; // the pixels are colour indexes
    bool rgbaFlag = false;    // an RGB image currently holds 4 bytes a pixel
    bool loadedFlag = false;  // the file was read and the pixels are complete
    uint32_t textureName = 0; // the OpenGL texture name the texture code stores

    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;

private:
    void clear();
    void load(const char* fileName, bool paletteMode);
    bool readFile(const char* fileName, bool paletteMode);

    uint8_t* pixels_ = nullptr;
    uint8_t* colourTable_ = nullptr; // 256 entries of blue, green, red, reserved
    float red_[kColourTableEntries] = {};
    float green_[kColourTableEntries] = {};
    float blue_[kColourTableEntries] = {};
    float alpha_[kColourTableEntries] = {};
};
