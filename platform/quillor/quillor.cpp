#include "quillor.h"

#include "convertimage.h"

extern "C" int32_t Qvi_ConvertToJpeg(const char* source, const char* target) {
    // JPEG has no alpha: transparent pixels come out over white, as a browser would show them.
    return qvconvert::convertImage(source, target, "JPG", [](QImage image) {
        if (!image.hasAlphaChannel())
            return image.convertToFormat(QImage::Format_RGB888);
        QImage flat(image.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const double a = c.alphaF();
                flat.setPixelColor(x, y,
                                   QColor::fromRgbF(float(c.redF() * a + 1 - a),
                                                    float(c.greenF() * a + 1 - a),
                                                    float(c.blueF() * a + 1 - a)));
            }
        return flat;
    });
}
