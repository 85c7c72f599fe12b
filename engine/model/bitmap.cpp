/*
 * Holds one BMP picture in memory, at full size and halved, and works out which part of it a
 * window shows. Loading stores the name, drops both old images and reads the full one; the half
 * image is made from it only when a zoom above 1 asks for it, in setZoom or in drawRegion,
 * whichever comes first. Drawing turns the window size and the zoom into a centred region and
 * hands that to the back end. The scene file keeps the name and the mode but no pixels, so loading
 * a record means finding and opening the picture again.
 */
#include "model/bitmap.h"

#include "base/bmpfile.h"
#include "base/filestream.h"
#include "base/glbackend.h"
#include "base/vrmlstream.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/searchpath.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include "vendra.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr std::size_t kNameBytes = 255;

// Later writes still run after a failure; the caller gets the code of the earliest one, so a
// follow-up error does not hide the cause.
void keepFirstError(int32_t& first, int32_t result) {
    if (first >= 0 && result < 0)
        first = result;
}

// The stored name behind the search path entry it lies on, so that the scene finds the picture
// again where its search paths put it.
const char* nameOnSearchPath(const char* name) {
    // The result points into the given name, without a copy: a prefix of 12 bytes gives name + 12,
    // and a name on no search path comes back whole.
    int32_t length = 0;
    if (findSearchPathPrefix(name, nullptr, nullptr, &length) == 1)
        return name + length;
    return name;
}

int32_t writeRecordFields(const char* fileName, int32_t mode, Qvc_FileStream& stream) {
    int32_t first = 0;
    const char* relative = nameOnSearchPath(fileName);
    // The length counts bytes without an end mark, and an empty name is a length of 0 followed
    // directly by the mode; loadRecord relies on both.
    const int32_t n = static_cast<int32_t>(std::strlen(relative));
    keepFirstError(first, stream.writeInt32(n));
    if (n > 0)
        keepFirstError(first, stream.write(relative, 1, n));
    keepFirstError(first, stream.writeInt32(mode));
    return first;
}

// A pixel count of the window turned into image pixels: the window's size over the zoom, cut to
// an integer; a zoom that is not a positive number counts as 1.
int32_t imagePixelsOfWindow(int32_t windowPixels, float zoom) {
    // The negated comparison also catches a zoom that is NaN. A window of 800 pixels at zoom 1.5
    // holds 533 image pixels.
    if (!(zoom > 0.0f) || !std::isfinite(zoom))
        zoom = 1.0f;
    const double pixels = std::trunc(double(windowPixels) / zoom);
    if (pixels <= 0.0)
        return 0;
    return pixels >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(pixels);
}

} // namespace

// ---- Record -------------------------------------------------------------------------------

void Qvc_Bitmap::freeImages() {
    for (int i = 0; i < 2; ++i) {
        delete[] pixels_[i];
        pixels_[i] = nullptr;
        widths_[i] = 0;
        heights_[i] = 0;
    }
}

void Qvc_Bitmap::reset() {
    freeImages();
    fileName_[0] = '\0';
    mode_ = 0;
    zoomIndex_ = 0;
}

void Qvc_Bitmap::setFileName(const char* name) {
    copyText(fileName_, name, sizeof fileName_);
}

// ---- Reading the picture ------------------------------------------------------------------

int32_t Qvc_Bitmap::loadImage(const char* name) {
    if (!name || !*name)
        return -1;
    const std::string path = name; // the name may be this record's own
    setFileName(path.c_str());
    FILE* file = qvpath::openFile(fileName_, "rb");
    if (!file)
        return -1;

    int16_t width = 0, height = 0, bitCount = 0;
    int32_t paletteSize = 0, compression = 0;
    const int32_t header =
        readBmpHeaderFields(file, &width, &height, &bitCount, &paletteSize, &compression);
    // The old images go once the new file has opened, so a failed open leaves them in place, while
    // a bad header or bad pixels leave the record without images.
    freeImages();
    if (header < 0) {
        std::fclose(file);
        return setEngineError(header);
    }
    // The reader refuses sides above 32767, so the product fits 64 bits with room to spare.
    const int64_t bytes = int64_t(width) * int64_t(height) * 4;
    uint8_t* buffer = new (std::nothrow) uint8_t[static_cast<std::size_t>(bytes)];
    if (!buffer) {
        std::fclose(file);
        return setEngineError(kErrMemory);
    }
    // The header read has moved the file position; the pixel reader gets the file from its start.
    std::rewind(file);
    const int32_t result = readBmpPixels(file, &width, &height, buffer);
    std::fclose(file);
    if (result < 0) {
        delete[] buffer;
        return setEngineError(result);
    }
    clearEngineError();
    // The record owns the buffer from here on. The half image stays null, so that no half of the
    // earlier picture is drawn with the new one.
    pixels_[0] = buffer;
    widths_[0] = static_cast<uint16_t>(width);
    heights_[0] = static_cast<uint16_t>(height);
    return result;
}

// ---- Zoom ---------------------------------------------------------------------------------

int32_t Qvc_Bitmap::buildHalfImage() {
    const int64_t w = widths_[0];
    const int64_t h = heights_[0];
    const int64_t halfW = w / 2;
    const int64_t halfH = h / 2;
    // The extra row and column keep the size above zero for a picture one pixel wide or high.
    // Halving drops an odd last column and row: 5 by 3 becomes 2 by 1.
    uint8_t* half =
        new (std::nothrow) uint8_t[static_cast<std::size_t>((halfW + 1) * (halfH + 1) * 4)];
    if (!half)
        return 0;
    const uint8_t* full = pixels_[0];
    for (int64_t y = 0; y < halfH; ++y) {
        const uint8_t* top = full + (2 * y) * w * 4;
        const uint8_t* bottom = top + w * 4;
        uint8_t* out = half + y * halfW * 4;
        for (int64_t x = 0; x < halfW; ++x) {
            for (int c = 0; c < 4; ++c) {
                // One output pixel stands for two source pixels of 4 bytes in each of two rows.
                // Each channel is their mean, cut down: 10, 11, 11 and 11 sum to 43 and give 10.
                const int64_t i = 8 * x + c;
                out[4 * x + c] =
                    static_cast<uint8_t>((top[i] + top[i + 4] + bottom[i] + bottom[i + 4]) >> 2);
            }
        }
    }
    pixels_[1] = half;
    widths_[1] = static_cast<uint16_t>(halfW);
    heights_[1] = static_cast<uint16_t>(halfH);
    return 1;
}

int32_t Qvc_Bitmap::setZoom(float horizontalZoom) {
    if (!(horizontalZoom > 1.0f)) {
        zoomIndex_ = 0;
        return 1;
    }
    zoomIndex_ = 1;
    // An existing half image is used again, so zooming in and out builds it once for each picture
    // loaded.
    if (!pixels_[1] && pixels_[0])
        return buildHalfImage();
    return 1;
}

// ---- Drawing ------------------------------------------------------------------------------

BackImageRegion Qvc_Bitmap::drawRegion(int32_t windowWidth, int32_t windowHeight, float zoomX,
                                       float zoomY) {
    int32_t index = zoomIndex_ == 1 ? 1 : 0;
    // loadImage keeps the zoom index but frees the half image, so a picture loaded while zoomed in
    // gets its half here.
    if (index == 1 && !pixels_[1] && pixels_[0] && buildHalfImage() == 0)
        index = 0;
    BackImageRegion region;
    if (!pixels_[index])
        return region;
    const int32_t w = widths_[index];
    const int32_t h = heights_[index];
    const int32_t fw = imagePixelsOfWindow(windowWidth, zoomX);
    const int32_t fh = imagePixelsOfWindow(windowHeight, zoomY);
    region.rowBytes = w * 4;
    region.pixels = pixels_[index];
    // A picture 1000 wide at zoom 2 in a window of 800 is drawn from its 500-wide half: 400 pixels
    // fit, so 50 are skipped on the left.
    if (fw < w) {
        region.width = fw;
        region.skipPixels = (w - fw) / 2;
    } else {
        region.width = w;
    }
    if (fh < h) {
        region.height = fh;
        region.skipRows = (h - fh) / 2;
    } else {
        region.height = h;
    }
    return region;
}

void Qvc_Bitmap::draw() {
    const Qvc_DrawInfo& info = drawInfo();
    // A view number outside 0 to 3 counts as view 3.
    const int32_t view = info.currentView >= 0 && info.currentView < 4 ? info.currentView : 3;
    const BackImageRegion r =
        drawRegion(info.windowWidth[view], info.windowHeight[view], info.backZoomX, info.backZoomY);
    if (r.width <= 0 || r.height <= 0)
        return;
    drawBackImage(r.width, r.height, r.rowBytes, r.skipPixels, r.skipRows, r.pixels);
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_Bitmap::saveFile(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.beginBlock(9));
    stream.traceName("Qvc_Bitmap::saveFile1");
    keepFirstError(first, writeRecordFields(fileName_, mode_, stream));
    stream.traceName("Qvc_Bitmap::saveFile2");
    keepFirstError(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_Bitmap::saveFilePlain(Qvc_FileStream& stream) const {
    return writeRecordFields(fileName_, mode_, stream);
}

int32_t Qvc_Bitmap::loadRecord(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Bitmap::loadFile1");
    // The name is emptied before the first read, so a failed read or a picture the search paths do
    // not find leaves it empty.
    int32_t n = 0;
    fileName_[0] = '\0';
    // The stream reports a failed read once; nothing more is read after it.
    if (const int32_t result = stream.readInt32(n); result < 0)
        return result;
    if (n > 0) {
        // The writer never stores more than the 255 bytes of the field.
        if (n > int32_t(kNameBytes) || n > stream.remainingBytes())
            return setEngineError(kErrRead);
        char stored[kNameBytes + 1] = {};
        if (const int32_t result = stream.read(stored, 1, n, 0); result < 0)
            return result;
        std::string name(stored, static_cast<std::size_t>(n));
        if (resolveOnSearchPath(name, nullptr, nullptr) == 1)
            copyText(fileName_, name.c_str(), sizeof fileName_);
    }
    int32_t storedMode = 0;
    // The stored mode is read only to bring the stream to the end of the record.
    const int32_t first = stream.readInt32(storedMode);
    // The fit to the picture's size is the modeller's choice of one session.
    mode_ = 0;
    stream.traceName("Qvc_Bitmap::loadFile2");
    stream.resync(1);
    return first;
}

int32_t Qvc_Bitmap::loadFile(Qvc_FileStream& stream) {
    const int32_t record = loadRecord(stream);
    if (record < 0)
        return record;
    // With an empty name loadImage returns -1 and leaves the images as they were.
    const std::string name = fileName_;
    return loadImage(name.c_str());
}

// ---- VRML ---------------------------------------------------------------------------------

void Qvc_Bitmap::vrmlFileOut(Qvc_VrmlStream& stream) const {
    // The background picture is named like a texture: the modeller puts it into the texture
    // folder with the chosen image format.
    stream.writeBackgroundUrls(fileName_);
}
