// BMP pictures in memory, the textures of the render file with their drawing flags, and the texel
// lookup (nearest texel, no filtering).
#pragma once

#include "common/bmpread.h"
#include "streams.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zbuf {

class ZBitmap {
public:
    // 1 on success, 0 when the file cannot be read, is no BMP, is compressed, has 1, 16 or 32 bits
    // per pixel or ends early; the bitmap is then empty.
    int load(std::string_view path);
    // load, then an 8-bit picture widened to 24 bits through its palette.
    int loadAs24(std::string_view path);
    void release() { picture_ = qvrender::BmpPicture(); }

    int width() const { return picture_.width; }
    int height() const { return picture_.height; }
    int bitCount() const { return picture_.empty() ? 0 : picture_.bitCount; }
    bool empty() const { return picture_.empty(); }
    const qvrender::BmpPicture& picture() const { return picture_; }

    // count pixels from column x of `row` (0 = top) as blue, green, red bytes; 0 when they leave
    // the picture, without pixels or without an output buffer.
    int rowSegment(int x, int row, int count, uint8_t* out) const;
    // 24-bit pictures only: an area-weighted box filter to newWidth x newHeight, written as a
    // 24-bit BMP (under a temporary name, renamed when complete). 1 on success.
    int resampleToFile(int newWidth, int newHeight, std::string_view path) const;

protected:
    qvrender::BmpPicture picture_;
};

class ZTexture : public ZBitmap {
public:
    int32_t mappingMode = 2; // 2 'M' (the only mode that yields texels), 0 'S', 1 'T'
    bool blackHole = false;  // 'B': black texels are holes
    bool baseColour = false; // 'M': black texels show the lit triangle colour
    bool sFlag = false;
    int32_t values[4] = {0, 0, 1, 255};
    bool shaded = false; // texels are multiplied by the lit colour

    // The texel at (u, v) as blue, green, red bytes; false for no texel.
    bool sampleTexel(float u, float v, uint8_t bgr[3]) const;
};

class ZTextureTable {
public:
    // Reads the #IMAGE and #TEXSHADE sections; 1 on success, 0 on a damaged section.
    int readTexturesText(TextStream& in);
    int readTexturesBinary(BinaryReader& in);
    int readTexShadeBinary(BinaryReader& in);

    // What zChangeTextureFileName does.
    void changeTextureName(uint32_t index, std::string name);
    // The texture of 0-based index, or null when there is none.
    const ZTexture* texture(uint32_t index) const {
        return index < textures_.size() ? &textures_[index] : nullptr;
    }
    std::size_t size() const { return textures_.size(); }
    // Drops the replacement names when they are stale, then every texture.
    void clear();
    bool namesStale() const { return namesStale_; }

private:
    std::string replacementOr(uint32_t index, std::string path) const;
    int readTexShadeText(TextStream& in);
    bool markShaded(int32_t number);

    std::vector<ZTexture> textures_;
    std::map<uint32_t, std::string> replacements_;
    bool namesStale_ = true;
};

// A path read from a text render file: as it stands when it names a file, else with '\' turned
// to '/' and a drive prefix dropped, as Windows programs stored it.
std::string storedPath(const std::string& path);

} // namespace zbuf
