// The toolbar pictures as the main window shows them: every key that a button or a ribbon of
// the bars names has a staged picture, no two commands share one, and the greyed forms (the
// ribbons' "<key>d" and the look Qt gives a disabled button) differ from the usable ones.
#include "modellertest.h"

#include "common/baricons.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/ribbon.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QToolButton>
#include <QVector>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace modellertest;

namespace {

// Keys of one list whose pictures are the same image, each pair named.
QStringList sharedPictures(const QHash<QString, QImage>& pictures) {
    QStringList shared;
    const QStringList keys = pictures.keys();
    for (int i = 0; i < keys.size(); ++i)
        for (int j = i + 1; j < keys.size(); ++j)
            if (pictures[keys[i]] == pictures[keys[j]])
                shared << keys[i] + u'=' + keys[j];
    return shared;
}

// The main window of a first start, with both picture lists loaded whole from the staged
// program folder (false when a picture is missing).
std::unique_ptr<MainWindow> windowWithPictures(bool& loaded) {
    app();
    productSettings().setProductCode(currentEdition().productCode);
    writeUserLong("Environment", "SystemAbend", 0);
    auto window = std::make_unique<MainWindow>();
    loaded = loadBarIcons(QString::fromStdString(qvtest::stageDir()) +
                          QStringLiteral("/share/quorvel/"));
    return window;
}

TEST(BarPictures, EveryKeyTheBarsNameHasItsOwnPictureAndAGreyedForm) {
    bool loaded = false;
    const std::unique_ptr<MainWindow> shown = windowWithPictures(loaded);
    MainWindow& window = *shown;
    EXPECT_TRUE(loaded);

    QHash<QString, QImage> standard;
    for (QToolButton* button : window.toolbarButtons()) {
        const QString key = button->property("ImageKey").toString();
        ASSERT_FALSE(key.isEmpty()) << button->objectName().toStdString();
        const QPixmap picture = BarIcon(0).picture(key);
        ASSERT_FALSE(picture.isNull()) << key.toStdString();
        EXPECT_EQ(picture.size(), QSize(16, 16)) << key.toStdString();
        standard.insert(key, picture.toImage().convertToFormat(QImage::Format_ARGB32));
        const QIcon icon = button->icon();
        ASSERT_FALSE(icon.isNull()) << key.toStdString();
        EXPECT_NE(icon.pixmap(16, 16, QIcon::Normal).toImage(),
                  icon.pixmap(16, 16, QIcon::Disabled).toImage())
            << key.toStdString();
    }
    EXPECT_GT(standard.size(), 90);
    EXPECT_EQ(sharedPictures(standard).join(u' ').toStdString(), "");

    window.mapToolbarImages();
    QHash<QString, QImage> extended;
    for (Ribbon* ribbon : window.findChildren<Ribbon*>()) {
        QString key = ribbon->pictureKey();
        if (key.isEmpty())
            continue;
        // A greyed ribbon names "<key>d"; both forms are checked from the usable key.
        if (key.endsWith(u'd') && !BarIcon(1).picture(key.chopped(1)).isNull())
            key.chop(1);
        const QPixmap usable = BarIcon(1).picture(key);
        const QPixmap greyed = BarIcon(1).picture(key + u'd');
        ASSERT_FALSE(usable.isNull()) << key.toStdString();
        ASSERT_FALSE(greyed.isNull()) << key.toStdString();
        EXPECT_NE(usable.toImage(), greyed.toImage()) << key.toStdString();
        extended.insert(key, usable.toImage().convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_GT(extended.size(), 25);
    EXPECT_EQ(sharedPictures(extended).join(u' ').toStdString(), "");
}

// The opaque pixels of a picture.
QVector<bool> silhouette(const QImage& picture) {
    QVector<bool> drawn;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            drawn << (qAlpha(picture.pixel(x, y)) > 127);
    return drawn;
}

// How much of the smaller outline lies inside the other (1: one picture is the other's outline
// with a mark added), and the share of the pixels drawn in either that differ plainly in colour.
std::pair<double, double> likeness(QImage a, QImage b) {
    a = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    b = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QVector<bool> sa = silhouette(a), sb = silhouette(b);
    int inA = 0, inB = 0, inBoth = 0, drawn = 0, differing = 0;
    for (int i = 0; i < sa.size(); ++i) {
        inA += sa[i];
        inB += sb[i];
        inBoth += sa[i] && sb[i];
        if (!sa[i] && !sb[i])
            continue;
        ++drawn;
        const QRgb p = a.pixel(i % a.width(), i / a.width());
        const QRgb q = b.pixel(i % b.width(), i / b.width());
        differing +=
            std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                      std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) > 48;
    }
    const double contained = double(inBoth) / std::max(1, std::min(inA, inB));
    return {contained, double(differing) / std::max(1, drawn)};
}

// The commands users mixed up show pictures of their own: the three views and bringing the
// whole scene into them, scrolling and dragging the viewpoint. Each command's picture is named
// here, and neither picture of a pair is the other's outline with a mark added.
TEST(BarPictures, CommandsUsersMixedUpShowPicturesOfTheirOwn) {
    bool loaded = false;
    const std::unique_ptr<MainWindow> shown = windowWithPictures(loaded);
    MainWindow& window = *shown;
    ASSERT_TRUE(loaded);
    window.mapToolbarImages();
    auto buttonKey = [&window](const char* name) {
        for (QToolButton* button : window.toolbarButtons())
            if (button->objectName() == QLatin1String(name))
                return button->property("ImageKey").toString();
        return QString();
    };
    auto ribbonKey = [&window](const char* name, int index) {
        Ribbon* r = window.ribbon(QString::fromLatin1(name), index);
        return r ? r->pictureKey() : QString();
    };
    // Each command and the picture it shows, on the standard toolbar and on the ribbons.
    const struct {
        const char* command;
        int ribbonIndex; // -2: a standard toolbar button
        const char* picture;
    } named[] = {
        {"Roof", -2, "roof"},
        {"AllView", -2, "allviw"},
        {"AllView1", -2, "allviw1"},
        {"Walk", -2, "walk"},
        {"Scroll", -2, "scrol"},
        {"CameraDrag", -2, "camerdrg"},
        {"ModelCreateTB", 2, "roof"},
        {"SplitAMenuTB", 1, "allviw"},
        {"AllViewMenuTB", 0, "allviw1"},
        {"WalkThroughTB", -1, "walk"},
        {"OrthogonalViewChangeTB", 1, "scrol"},
        {"OrthogonalViewChangeTB", 2, "drag"},
    };
    for (const auto& n : named) {
        const QString key =
            n.ribbonIndex == -2 ? buttonKey(n.command) : ribbonKey(n.command, n.ribbonIndex);
        EXPECT_EQ(key.toStdString(), n.picture) << n.command << ' ' << n.ribbonIndex;
    }
    const struct {
        int list;
        const char* first;
        const char* second;
    } pairs[] = {
        {0, "allviw", "allviw1"},
        {1, "allviw", "allviw1"},
        {0, "scrol", "camerdrg"},
        {1, "scrol", "drag"},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.first) + " / " + pair.second + " of list " +
                     std::to_string(pair.list));
        const QPixmap first = BarIcon(pair.list).picture(QString::fromLatin1(pair.first));
        const QPixmap second = BarIcon(pair.list).picture(QString::fromLatin1(pair.second));
        ASSERT_FALSE(first.isNull());
        ASSERT_FALSE(second.isNull());
        const auto [contained, differing] = likeness(first.toImage(), second.toImage());
        EXPECT_LT(contained, 0.9);
        EXPECT_GT(differing, 0.3);
    }
}

} // namespace
