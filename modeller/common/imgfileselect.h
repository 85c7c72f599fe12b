// The image browser in its image mode (FileSelectForm.ImgFileSelect), in its least form: a file
// dialog over bitmap files whose choice is measured as the browser reports it. The texture
// dialogs read only the width, height and kind 2 (BMP) of its outputs.
#pragma once

#include <QString>
#include <cstdint>

struct ImgFileChoice {
    QString path;       // folder and name
    int32_t width = 0;  // pixels
    int32_t height = 0;
    int32_t length = 0; // the bitmap's file size field
    int16_t kind = 0;   // 2 for a BMP file
};

// 1 when the user confirmed a file (choice filled), 0 when the browser was cancelled.
int16_t ImgFileSelect(ImgFileChoice& choice, int16_t dragF = 0, int16_t hideF = 0, int sizeF = 0);
