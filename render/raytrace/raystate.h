// The library state: one instance behind the exported interface (tests make their own). Fields
// follow the interface's settings; "defaults" are what InitOne sets before it reads a file,
// formatAll what FormatAll leaves.
#pragma once

#include "lustrel.h"
#include "rayscene.h"
#include "texture.h"
#include "voxelgrid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lustrel {

struct AntiTable {
    int32_t count = 0;
    float x[64] = {}, y[64] = {};
    float weight[64] = {};
};

struct RayState {
    int32_t viewNo = 0;
    V3 eye, viewDir;
    float nearDistance = 0, fovy = 0;
    int32_t imageWidth = 0, imageHeight = 0;
    char bgType = 0;
    V3 background;
    std::optional<std::string> backgroundPath; // none, or the library's own copy
    int32_t antiType = 0, antiLevel = 0;
    AntiTable anti;
    int32_t rayCast = 0;
    float minGain = 0;
    int32_t divX = 10, divY = 10, divZ = 10;
    float attenuation[3] = {1, 0, 0};
    int32_t lineSamples = 0;
    int32_t fogKind = 0;
    float fogDensity = 0;
    float screenX = 0, screenY = 0;
    int32_t errorWord = 0;
    int32_t cutLine = 0; // text form: the line where a file without its end record stops

    std::vector<ViewPos> views;
    size_t viewSlots = 0; // views counted by InitOne; the readers take no more
    std::vector<TextureFile> textureFiles;
    int32_t textureCount = 0;
    std::string renderPath;             // the file InitOne read
    std::string unpackFolder;           // binary files: where the archived pictures landed
    std::optional<int64_t> imageRecord; // binary files: offset of the IMAGE record's values

    RayScene scene;
    VoxelGrid grid;
    BackgroundPicture picture;

    // Sets the error word; a later failure replaces an earlier one.
    void fail(int32_t code) { errorWord = code; }
};

// The values InitOne sets before reading (fields marked "kept" are left alone).
void setDefaults(RayState& s);
// The values after FormatAll; the scene, views and textures are dropped.
void formatAll(RayState& s);
// Frees the loaded scene, the views, the texture files, the textures and the grid.
void freeObjects(RayState& s);

// InitOne's work: defaults, form by extension, view count, reading.
int32_t initOne(RayState& s, const char* path);
// What InitTwo takes at most: each recursion level of a ray is a stack frame, and the grid's
// cell array grows with the product of the three divisions.
inline constexpr int32_t kMaxRayCast = 64;
inline constexpr int64_t kMaxGridCells = int64_t(256) * 256 * 256;

// InitTwo's work: anti-alias table, background picture, voxel grid; a depth or a division past
// the limits above is refused (LUSTREL_ERR_LIMIT) before anything is built.
void initTwo(RayState& s);

// The view the tracer uses, or null when the view number is out of range.
const ViewPos* chosenView(const RayState& s);

} // namespace lustrel
