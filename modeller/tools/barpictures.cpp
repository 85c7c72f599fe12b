// Draws the toolbar pictures of both picture lists into the program's picture folders:
// barpictures <program folder>. Each key gets a 16 by 16 picture of its own, a mirrored
// pattern of cells in a colour, both taken from the key, so that the buttons tell apart; the
// greyed form of a key ("<key>d") is its picture faded to grey, and "null" is empty.
#include "common/baricons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

namespace {

constexpr int kSize = 16;

uint32_t hashOf(const QString& key) {
    uint32_t h = 2166136261u;
    for (QChar c : key.toLower()) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

QImage pictureOf(const QString& key) {
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (key == QStringLiteral("null"))
        return image;
    const uint32_t h = hashOf(key);
    const QColor ink = QColor::fromHsv(int(h % 360), 200, 170);
    const QColor frame = ink.darker(160);
    for (int i = 0; i < kSize; ++i) {
        image.setPixelColor(i, 0, frame);
        image.setPixelColor(i, kSize - 1, frame);
        image.setPixelColor(0, i, frame);
        image.setPixelColor(kSize - 1, i, frame);
    }
    // Five rows of three cells mirrored to five columns, each cell 2 by 2 pixels in a 10 by 10
    // field inside the frame.
    const uint32_t bits = (h >> 9) | 1u;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col) {
            if (!(bits >> (row * 3 + col) & 1u))
                continue;
            for (int mirrored : {col, 4 - col})
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        image.setPixelColor(3 + mirrored * 2 + dx, 3 + row * 2 + dy, ink);
        }
    return image;
}

QImage greyed(QImage image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            const int g = 128 + qGray(c.rgb()) / 2;
            image.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
        }
    return image;
}

bool writeList(const QString& folder, int list) {
    if (!QDir().mkpath(folder))
        return false;
    const QStringList& keys = BarIconList::keysOf(list);
    for (const QString& key : keys) {
        if (key.isEmpty())
            continue;
        // In the extended list a key ending in "d" whose stem is a key is the stem greyed.
        const QString stem = key.left(key.size() - 1);
        const bool grey = list == 1 && key.endsWith(u'd') && keys.contains(stem);
        const QImage image = grey ? greyed(pictureOf(stem)) : pictureOf(key);
        const QString path = folder + key + QStringLiteral(".png");
        const QString temporary = path + QStringLiteral(".part");
        if (!image.save(temporary, "PNG"))
            return false;
        QFile::remove(path);
        if (!QFile::rename(temporary, path))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: barpictures <program folder>\n");
        return 2;
    }
    const QString programDir = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/");
    if (!writeList(programDir + QStringLiteral("bitmap/"), 0) ||
        !writeList(programDir + QStringLiteral("bitmap/ex/"), 1)) {
        std::fprintf(stderr, "barpictures: cannot write the pictures under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
