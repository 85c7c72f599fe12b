// What a part subtree uses: the walks that number its parts, models, attributes, colours,
// textures and images in the index maps (the scene save numbers with them, the file lists read
// them back), and the used image and sound files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every index map -1; the written counters -1 before a save (so that the first record numbered
// 0 is written whole) or 0 before a load.
void resetIndexMapsForSave();
void resetIndexMapsForLoad();

// Resets the maps for a save and numbers the subtree in pre-order: each part, then its model
// the first time it is met, the model's attribute, and for each shape its colour, its texture
// and the texture's image; withMeshTextures also numbers the textures of the shape's built
// meshes (and their images).
void markUsedItems(int32_t parts, bool withMeshTextures);

// True when the index maps give the record a number.
bool isUsedModel(int32_t model);
bool isUsedTexture(int32_t texture);
bool isUsedImage(int32_t image);

// The used images in image-table order.
std::vector<int32_t> usedImages();

// The sound files of the actions of the used models: for each model in model-table order, each
// of its four slots that is switched on with a file found along the search paths gives the
// found path, once (exact text, or letters compared without case).
std::vector<std::string> usedSoundFiles(bool ignoreCase);

// The lists of the files a parts' subtree uses: the texture list (the count, then each used image
// numbered) and the sound list; for VRML each texture's file, transparency and the name of its
// copy (a generated ASCII name when convertNames is 1 and the name is not ASCII). 0, or a
// negative code (reported); -2 for a bad parts.
int32_t writeUsedFileLists(int32_t parts, const char* textureList, const char* soundList);
int32_t writeUsedFileListsForVrml(int32_t parts, const char* textureList, const char* soundList,
                                  int32_t convertNames);
// The used pictures, or the sound files of the used actions found along the search paths, are
// given the folder in place of their own; 0, or -2 (reported) for a bad parts.
int32_t changeTexturePath(int32_t parts, const char* folder);
int32_t changeSoundPath(int32_t parts, const char* folder);
