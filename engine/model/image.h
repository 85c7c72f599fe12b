// Images: one record per picture file, shared by the textures that show it and counted.
#pragma once

#include "table.h"

#include <cstdint>

class Qvc_Image {
public:
    Qvc_Image() = default;
    ~Qvc_Image() { delete[] fileName; }
    Qvc_Image(const Qvc_Image&) = delete;
    Qvc_Image& operator=(const Qvc_Image&) = delete;

    int32_t index = -1;
    char* fileName = nullptr; // owned; a name without picture is an unloaded image
    uint16_t referenceCount = 0;
};

constexpr uint16_t kImageTableStep = 2;

using ImageTable = Table<Qvc_Image>;
ImageTable& imageTable();

// Frees the old table and makes n empty slots; false when memory runs out.
bool initImageTable(uint16_t n);
void freeImageTable();
