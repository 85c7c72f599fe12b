// The texture-mapping table of the render-file and X-file writers: the short list of texture
// images, with the three switches a renderer needs, that those files carry in place of the
// engine's texture records. Every textured mesh refers to an entry by its number (from 1 in
// insertion order; render files call it the image-mapping number, 0 meaning no texture; X
// files use the number minus 1). One table for the engine, cleared and filled anew for every
// file written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Qvc_RenderBinaryStream;
class Qvc_RenderTextStream;
class Qvc_XFileStream;

// One entry; two entries are equal when all four fields are.
struct TexMapRecord {
    int32_t image = -1;      // image index in the engine's image table
    int32_t transparent = 0; // black pixels transparent (switch bit 1)
    int32_t modulation = 0;  // the picture shaded with the lighting (switch bit 0)
    int32_t seal = 0;        // stuck on like a seal (switch bit 2)
    bool operator==(const TexMapRecord&) const = default;
};

class Qvc_TexMapTable {
public:
    // The single table, created empty on the first call.
    static Qvc_TexMapTable& instance();

    // The number (1 and up) of the entry for the texture, appended when no equal entry exists;
    // -1 when the index is negative or not a texture of the texture table, when its image
    // index names no image, or when memory runs out (-16 recorded): the writer then writes the
    // mesh without texture.
    int32_t add(int32_t texture);
    // Removes every entry; the next add numbers from 1 again.
    void clear();

    int32_t count() const { return static_cast<int32_t>(records_.size()); }
    // Entry number n (1 … count); null outside.
    const TexMapRecord* entry(int32_t number) const;
    // The file name of entry n's image ("" when it has none).
    std::string imagePath(int32_t number) const;

    // ---- Writers (the file layouts are the render-file and X-file writers') --------------------

    // "#IMAGE" and, when an entry is shaded, "#TEXSHADE" of the text render file, every image
    // copied into the folder under its own name. Nothing when the table is empty. The folder is
    // made when missing; when it cannot be made, or an entry has no image file name, nothing is
    // written and -13 is reported. 0, or the negative code of a failed write.
    int32_t raytraceFileOut(Qvc_RenderTextStream& stream, const char* imageFolder) const;
    // The IMAGE and TEXSHADE records of the binary render file (images by name).
    int32_t binaryFileOut(Qvc_RenderBinaryStream& stream) const;
    // The archived pictures of the binary render file: the count, then every entry's image and
    // the background picture (when one is shown) as a counted name, the archive size and the
    // LHA archive. Every picture is packed before anything is written, so a picture that cannot
    // be packed leaves the stream untouched and gives -13 (reported). The archives made in the
    // temporary folder are removed once copied into the file.
    int32_t archiveFileOut(Qvc_RenderBinaryStream& stream,
                           const std::string& backImagePath = std::string()) const;
    // Packs one picture into "<temporary folder>/<name with its extension replaced by lzh>";
    // the archive's path, or "" when the folder cannot be had, the name has no '.', or the
    // archiver fails.
    static std::string packImage(const std::string& imagePath);
    // One texture "Material texture<n>" per entry (n from 0) of the X file, every image copied
    // into the folder. Nothing when the table is empty; when the folder cannot be made, nothing
    // and -13 (reported).
    int32_t xFileOut(Qvc_XFileStream& stream, const char* imageFolder) const;

private:
    Qvc_TexMapTable() = default;
    std::vector<TexMapRecord> records_;
};
