// The background image of the perspective view: one BMP picture with its file name, its pixels
// and a half-size copy drawn while the view is zoomed in. The record lives in the drawing
// settings (drawinfo.h), which also hold the switch that shows it and its zoom factors; the
// drawing settings' scene-file, VRML and render-file writers call the record's own operations.
#pragma once

#include <cstdint>

class Qvc_FileStream;
class Qvc_VrmlStream;

// The part of an image that the perspective view shows: the middle columns and rows when the
// window holds fewer image pixels than the image has.
struct BackImageRegion {
    int32_t width = 0;      // pixels drawn per row
    int32_t height = 0;     // rows drawn
    int32_t rowBytes = 0;   // bytes of one image row
    int32_t skipPixels = 0; // columns skipped at the start of every row
    int32_t skipRows = 0;   // rows skipped at the top
    const uint8_t* pixels = nullptr;
};

class Qvc_Bitmap {
public:
    Qvc_Bitmap() = default;
    ~Qvc_Bitmap() { freeImages(); }
    Qvc_Bitmap(const Qvc_Bitmap&) = delete;
    Qvc_Bitmap& operator=(const Qvc_Bitmap&) = delete;

    // Name empty, both images freed, sizes 0, mode 0, zoom index 0.
    void reset();
    // Frees both pixel buffers and sets their sizes to 0.
    void freeImages();
    // Keeps at most 255 bytes of the name (never cutting a CP932 character); null gives "".
    void setFileName(const char* name);

    // Stores the name and reads the file: both images freed, the full image read. The result of
    // the pixel reader (0, or its negative code), or -1 (not reported) for an empty name or a
    // file that cannot be opened. The zoom index stays.
    int32_t loadImage(const char* name);

    // A zoom of 1.0 or less chooses the full image; above 1.0 the half image, built from the
    // full image when it is missing. 0 when the half image was wanted but its memory could not
    // be had (the full image stays in use), else 1.
    int32_t setZoom(float horizontalZoom);

    // What `draw` hands the back end for the image of the zoom index, given the window's size in
    // pixels and the zoom factors; width 0 when there is nothing to draw. A chosen half image
    // that is missing is built first, the full image drawn when that fails.
    BackImageRegion drawRegion(int32_t windowWidth, int32_t windowHeight, float zoomX, float zoomY);
    // Draws the image of the zoom index behind the perspective view's scene, centred.
    void draw();

    // The record in a scene file: the name relative to its search path, then the mode.
    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // Reads the record only: 0, or a negative code of the stream or of a damaged name length
    // (-12, reported). The name becomes the file found along the search paths, or empty; the
    // mode becomes 0.
    int32_t loadRecord(Qvc_FileStream& stream);
    // loadRecord, then loadImage with the name read; the result of loadImage, or the record's
    // negative code.
    int32_t loadFile(Qvc_FileStream& stream);
    // The backUrl, frontUrl, leftUrl and rightUrl lines of the VRML Background node.
    void vrmlFileOut(Qvc_VrmlStream& stream) const;

    const char* fileName() const { return fileName_; }
    // Index 0 the full image, 1 the half image.
    int32_t width(int32_t index) const { return widths_[index & 1]; }
    int32_t height(int32_t index) const { return heights_[index & 1]; }
    const uint8_t* pixels(int32_t index) const { return pixels_[index & 1]; }
    int32_t mode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    int32_t zoomIndex() const { return zoomIndex_; }

private:
    int32_t buildHalfImage();

    char fileName_[256] = {};
    uint16_t widths_[2] = {0, 0};
    uint16_t heights_[2] = {0, 0};
    uint8_t* pixels_[2] = {nullptr, nullptr};
    int32_t mode_ = 0; // 2 when the modeller fits the perspective view to the image
    int32_t zoomIndex_ = 0;
};
