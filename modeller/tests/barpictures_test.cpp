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
#include <gtest/gtest.h>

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

TEST(BarPictures, EveryKeyTheBarsNameHasItsOwnPictureAndAGreyedForm) {
    app();
    productSettings().setProductCode(currentEdition().productCode);
    writeUserLong("Environment", "SystemAbend", 0);
    MainWindow window;
    // Both lists load whole from the staged program folder.
    EXPECT_TRUE(loadBarIcons(QString::fromStdString(qvtest::stageDir()) +
                             QStringLiteral("/share/quorvel/")));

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

} // namespace
