/*
 * Fills a render's backdrop from a text stream, from binary records or from the render call's
 * arguments, and works out how much of a surface's colour survives the fog at a depth. The readers
 * store only the picture's name; setPicture and preparePicture load its pixels. Values are parsed
 * into locals and assigned once their whole group has been read, so a group cut short leaves its
 * fields untouched.
 */
#include "backdrop.h"

#include "common/unpackfolder.h"
#include "paths/paths.h"

#include <algorithm>
#include <cmath>

namespace zbuf {

void ZBackdrop::reset() {
    *this = ZBackdrop();
}

int ZBackdrop::readBackdropText(TextStream& in) {
    // Groups absent from the text keep the defaults set here, not values from an earlier scene.
    reset();
    if (!in.good())
        return 0;
    ZVector c;
    if (in.findWord(textTag(RenderTag::BackColour)) && in.readFloat(c.x) && in.readFloat(c.y) &&
        in.readFloat(c.z))
        colour = c;
    // Each search starts from the top again, so the groups may stand in any order.
    in.rewind();
    std::string name;
    if (in.findWord(textTag(RenderTag::BackImage)) && in.readWord(name, 262))
        pictureName = name;
    in.rewind();
    int32_t kind = 0;
    float density = 0, p1 = 0, p2 = 0;
    if (in.findWord(textTag(RenderTag::Fog)) && in.readInt(kind) && in.readFloat(density) &&
        in.readFloat(p1) && in.readFloat(p2)) {
        fogKind = kind;
        fogDensity = density;
        fogParameter1 = p1;
        fogParameter2 = p2;
    }
    return 1;
}

bool ZBackdrop::readBackColourBinary(BinaryReader& in) {
    ZVector c;
    if (!(in.readFloat(c.x) && in.readFloat(c.y) && in.readFloat(c.z)))
        return false;
    colour = c;
    return true;
}

bool ZBackdrop::readBackImageBinary(BinaryReader& in) {
    std::string name;
    if (!in.readCounted(name, 255))
        return false;
    // A name that is not a plain base name names no file of the unpack folder.
    pictureName = qvrender::unpackedPath(name);
    return true;
}

bool ZBackdrop::readFogBinary(BinaryReader& in) {
    int32_t kind = 0;
    float density = 0, p1 = 0, p2 = 0;
    if (!(in.readInt(kind) && in.readFloat(density) && in.readFloat(p1) && in.readFloat(p2)))
        return false;
    fogKind = kind;
    fogDensity = density;
    fogParameter1 = p1;
    fogParameter2 = p2;
    return true;
}

void ZBackdrop::setColour(int32_t r, int32_t g, int32_t b) {
    // The factor is 1/255: 255 gives 1.0 and 51 gives 0.2.
    colour = ZVector(float(r) * 0.003921569f, float(g) * 0.003921569f, float(b) * 0.003921569f);
}

// No picture for the call also means none from an earlier call is placed.
void ZBackdrop::setPicture(const char* path) {
    picture_.release();
    if (!path || !*path) {
        pictureName.clear();
        return;
    }
    pictureName = path;
    picture_.loadAs24(pictureName);
}

int ZBackdrop::preparePicture(float scale, const std::string& workFolder) {
    if (pictureName.empty())
        return 1;
    if (scale == 1.0f) {
        picture_.loadAs24(pictureName);
        return 1;
    }
    // The size comes from the picture already loaded, so at a scale other than 1 setPicture must
    // have run first.
    const int w = picture_.width(), h = picture_.height();
    if (w == 0 && h == 0)
        return 0;
    // The negated comparisons also reject a NaN scale; the bound keeps large products within int
    // for the truncation below.
    if (workFolder.empty() || !(float(w) * scale < 1e8f) || !(float(h) * scale < 1e8f))
        return 0;
    const int w2 = int(std::trunc(float(w) * scale));
    const int h2 = int(std::trunc(scale * float(h)));
    ZBitmap source;
    // Resampling starts from the picture's own file, and the result is read back before the
    // temporary file is removed.
    const std::string scaled = qvpath::join(workFolder, "~zbufImg.tmp");
    if (!source.loadAs24(pictureName) || !source.resampleToFile(w2, h2, scaled))
        return 0;
    picture_.loadAs24(scaled);
    pictureName = scaled;
    qvpath::removeFile(scaled);
    return 1;
}

float ZBackdrop::fogFactor(float z) const {
    float f = 1.0f;
    switch (fogKind) {
    case 1:
        // With fogStart 10 and fogEnd 30, depth 15 gives 15/20 = 0.75.
        f = (fogEnd - z) / (fogEnd - fogStart);
        break;
    case 2:
        f = std::exp(-fogDensity * z);
        break;
    case 3:
        f = std::exp(-(fogDensity * z) * (fogDensity * z));
        break;
    default:
        break;
    }
    // Nearer than fogStart the linear form exceeds 1 (depth 5 above gives 1.25); uncapped,
    // applyFog would weight the background negatively.
    return std::min(f, 1.0f);
}

} // namespace zbuf
