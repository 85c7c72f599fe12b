// Images: one record per picture file, shared by the textures that show it, found by file name
// and counted. The record keeps the file's picture (a BMP image read through Qvc_BmpImage); an
// image with a name and no picture is an unloaded image, one whose file was missing or could
// not be read when a scene was loaded, kept so that the user can be asked for it.
//
// Pictures are read without OpenGL. The texture object of a picture is made the first time it is
// bound in the perspective view's context (bindTextureImage, view/gldraw.cpp), and the record
// remembers which surface that context belongs to: a name made in a context that is no longer
// view 3's is forgotten, not bound, and a name whose picture is freed is handed back to be
// deleted in its own context.
#pragma once

#include "base/table.h"

#include <cstdint>
#include <vector>

class Qvc_BmpImage;
class Qvc_FileStream;

class Qvc_Image {
public:
    Qvc_Image() = default;
    // Frees the name and the picture (the picture's texture name is retired).
    ~Qvc_Image();
    Qvc_Image(const Qvc_Image&) = delete;
    Qvc_Image& operator=(const Qvc_Image&) = delete;

    int32_t index = -1;
    char* fileName = nullptr;        // owned (new[]); a name without picture is unloaded
    Qvc_BmpImage* picture = nullptr; // owned
    uint16_t referenceCount = 0;     // textures that use the image
    int32_t textureSurface = 0;      // the surface whose context holds the picture's name

    // Reads the file as the picture. On success the name becomes the file's, the old picture is
    // freed, the last error is cleared and 0 returned. On failure the record keeps its name and
    // picture as they were and -2000 is returned (not reported); -16 (reported) when the name
    // cannot be copied.
    int32_t load(const char* name);
    // Replaces the file name and keeps the picture; 0, or -16 (reported) with the old name kept.
    int32_t setFileName(const char* name);
    // One reference given back. 0 for an image without name; otherwise the count goes down by
    // one and, when it reaches 0, the index becomes -1, the name and picture are freed and 1 is
    // returned (0 while references remain).
    int32_t release();
    bool isUnloaded() const { return fileName && !picture; }

    // The picture to bind in view 3's context now: a texture name made in another surface's
    // context is forgotten first. Null for an unloaded image.
    Qvc_BmpImage* bindablePicture();
    // After a binding: the surface of view 3 holds the picture's texture name.
    void noteBinding();
    void freePicture();

    // The file name after the search path entry that begins it (the whole name when none does);
    // "" without a name.
    const char* relativeFileName() const;

    // The image record in a level-9 block, and its plain form (format 8). The file index is the
    // record's index-map entry; an image the save driver left unnumbered is numbered here, in
    // the order of writing, so that the record can always be read back. The name follows only
    // the first time the image is written. 0, or the first negative code of a write.
    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // Reads an image record of either form: an image index with one reference counted for the
    // caller, or -1 for a record that names no image. A picture whose file is missing or cannot
    // be read is kept as an unloaded image by name. A damaged record (a negative or too large
    // file index, a name longer than its field or than the rest of the file, a failed read)
    // gives -12, memory running out -16, both reported.
    static int32_t loadFile(Qvc_FileStream& stream);

private:
    int32_t writeRecord(Qvc_FileStream& stream) const;
};

// Longest file name an image record may hold.
constexpr int32_t kMaxImageNameLength = 4095;

constexpr uint16_t kImageTableStep = 2;

using ImageTable = Table<Qvc_Image>;
ImageTable& imageTable();

// Frees the old table and makes n empty slots; false when memory runs out.
bool initImageTable(uint16_t n);
void freeImageTable();

// The image record of the name (byte for byte). Found: one more reference, and, unless nameOnly
// is 1, the file read again (when that fails the image keeps what it had; an image that still
// has no picture then gives -2000 with its count as it was). Not found: a new record in the first
// empty slot (the table grown by 2 when none is empty) with one reference, holding only the name
// when nameOnly is 1, else the picture read from the file (-2000 and nothing made when it cannot
// be read). The image index, -2000, or -16 (reported) when memory runs out or the count is full
// (-17 when the table is at its limit).
int32_t findImage(const char* name, int32_t nameOnly);
// Qvc_Image::release, and when that gives 1 the record is deleted, the slot emptied and its
// index-map entry -1. Nothing for an empty slot.
void deleteImage(int32_t index);

// The index map while saving (image index -> file index) and loading (file index -> image
// index). Setting entry n grows the table by one step when n is not below the capacity; false for
// an entry one step does not reach or when the table cannot grow.
bool setImageIndexMap(int32_t n, int32_t value);
int32_t getImageIndexMap(int32_t n);
// Image records written or read by the current save or load.
int32_t imagesWrittenCounter();
void setImagesWrittenCounter(int32_t count);
