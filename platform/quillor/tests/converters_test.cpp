// The two converter libraries loaded by name, as the modeller loads them.
#include "loader/loader.h"
#include "text/cp932.h"

#include "qvtest.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <gtest/gtest.h>

namespace {

using JpegConverter = int32_t (*)(const char*, const char*);
using PngConverter = int32_t (*)(const char*, const char*, int32_t);

template <typename Routine> Routine routine(const char* library, const char* name) {
    return reinterpret_cast<Routine>(qvloader::symbol(qvloader::load(library), name));
}

QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

TEST(Converters, JpegAndPngFromAnyKindQImageReads) {
    const auto jpeg = routine<JpegConverter>("Quillor.dll", "Qvi_ConvertToJpeg");
    const auto png = routine<PngConverter>("Quillop.dll", "Qvi_ConvertToPng");
    ASSERT_NE(jpeg, nullptr);
    ASSERT_NE(png, nullptr);
    qvtest::TempDir dir;
    const std::string source = dir.file("壁紙.bmp");
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    picture.setPixelColor(0, 0, Qt::black);
    ASSERT_TRUE(picture.save(q(source), "BMP"));
    const std::string sourceCp = qvtext::fromUtf8(source);

    struct Case {
        const char* target;
        int32_t transparent;
        const char* format;
        int alphaAtBlack;
    };
    for (const Case& c : {Case{"a.jpg", -1, "jpeg", 255}, Case{"b.png", 0, "png", 255},
                          Case{"c.png", 1, "png", 0}}) {
        SCOPED_TRACE(c.target);
        const std::string target = dir.file(c.target);
        const int32_t result =
            c.transparent < 0
                ? jpeg(sourceCp.c_str(), qvtext::fromUtf8(target).c_str())
                : png(sourceCp.c_str(), qvtext::fromUtf8(target).c_str(), c.transparent);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(QImageReader(q(target)).format(), QByteArray(c.format));
        const QImage written(q(target));
        ASSERT_EQ(written.size(), picture.size());
        EXPECT_EQ(qAlpha(written.pixel(0, 0)), c.alphaAtBlack);
        EXPECT_NEAR(qRed(written.pixel(3, 2)), 200, 8);
    }
    // A source that is no image: -1 and nothing at the target.
    qvtest::writeText(dir.file("text.bmp"), "not a picture");
    EXPECT_EQ(jpeg(dir.file("text.bmp").c_str(), dir.file("x.jpg").c_str()), -1);
    EXPECT_EQ(png(dir.file("missing.bmp").c_str(), dir.file("x.png").c_str(), 1), -1);
    EXPECT_FALSE(QFile::exists(q(dir.file("x.jpg"))));
    EXPECT_FALSE(QFile::exists(q(dir.file("x.png"))));
    EXPECT_EQ(jpeg(nullptr, dir.file("y.jpg").c_str()), -1);
}

} // namespace
