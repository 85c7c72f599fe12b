// The real main window with its palette strip over private registry roots and fixture folders,
// shared by the strip, drop and palette settings tests.
#pragma once

#include "modellertest.h"
#include "viewpixels.h"

#include "appearance/colormodule.h"
#include "appearance/palettestrip.h"
#include "common/mainstate.h"
#include "mainwindow/mainwindow.h"
#include "settings/qvregistclass.h"
#include "shapes/selection.h"

#include "surfacewindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace palettetest {

using namespace modellertest;

inline QString makeFolder(const QString& path) {
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    return path;
}

// A 24-bit BMP of that size and colour.
inline QString writeBmp(const QString& path, int w, int h, QColor colour = QColor(10, 200, 30)) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "BMP")) << path.toStdString();
    return path;
}

inline void writeText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class PaletteWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        setMachineRoot("");
        std::remove(userRootFile().c_str());
        productSettings() = QvRegistClass();
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        RunOption = 0;
        UndoKind = LastUndoKind = 0;
        CurrentLayerPart = 0;
        PerspectiveAxis = 0;
        SelectionState = {};
        // The list and its count go together: a count left by an earlier test over an empty
        // list made the colour picker read names that are not there.
        ColorList.clear();
        ColorCount = 0;
        ASSERT_TRUE(root_.isValid());
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(viewpixels::shownAndActive(*window_));
        ASSERT_NE(strip(), nullptr);
    }
    void TearDown() override {
        SelectionState = {};
        CurrentLayerPart = 0;
        window_.reset();
        InteractionMode = UiMode::Viewing;
        ColorList.clear();
        ColorCount = 0;
    }

    PaletteStrip* strip() const { return window_->paletteStrip(); }
    QString folder(const QString& relative) const { return root_.filePath(relative); }
    // Registers the folders of a kind (0 colour, 1 texture, 2 parts) in the user root.
    void registerFolders(int kind, const QStringList& folders) {
        const char* const stems[3] = {"ColorLibDir", "TextureLibDir", "PartsLibDir"};
        for (int i = 0; i < folders.size(); ++i)
            writeUserString("Directories", (std::string(stems[kind]) + std::to_string(i)).c_str(),
                            folders[i]);
    }
    // Shows a kind (1 colours, 2 textures, 3 parts) as its tab click does.
    void showKind(int kind) {
        if (strip()->TabStrip1->currentIndex() == kind - 1)
            strip()->TabStrip1_Click();
        else
            strip()->TabStrip1->setCurrentIndex(kind - 1);
        ASSERT_EQ(strip()->PaletteKind, kind);
    }
    QStringList tabCaptions() const {
        QStringList captions;
        for (int i = 0; i < strip()->TabStrip2->count(); ++i)
            captions << strip()->TabStrip2->tabText(i);
        return captions;
    }
    QStringList entryNames() const {
        QStringList names;
        for (const PaletteEntry& e : strip()->entries)
            names << e.name;
        return names;
    }

protected:
    QTemporaryDir root_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace palettetest
