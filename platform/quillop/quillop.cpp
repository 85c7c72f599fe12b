#include "quillop.h"

#include "quillor/convertimage.h"

extern "C" int32_t Qvi_ConvertToPng(const char* source, const char* target, int32_t transparent) {
    return qvconvert::convertImage(source, target, "PNG", [transparent](QImage image) {
        if (transparent != 1)
            return image;
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((row[x] & 0xFFFFFF) == 0)
                    row[x] = 0;
        }
        return image;
    });
}
