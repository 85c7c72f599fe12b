// The window the export, film and print tests share: the main window over a private registry,
// shown on the X server with its perspective area ready, and a box under the root.
#pragma once

#include "modellertest.h"

#include "common/mainstate.h"
#include "files/etcfileform.h"
#include "mainwindow/mainwindow.h"
#include "settings/qvregistclass.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace outputtest {

template <class T> T* child(QWidget* form, const QString& name) {
    T* found = form->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The general file dialog moved to the path's folder and its name box filled in, then OK.
inline void okWith(QWidget* form, const QString& path) {
    auto* dialog = qobject_cast<Etc_FileForm*>(form);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->setFolder(QFileInfo(path).absolutePath()));
    child<QLineEdit>(form, QStringLiteral("Filename"))->setText(QFileInfo(path).fileName());
    child<QPushButton>(form, QStringLiteral("OKCmd"))->click();
}

// Runs the command on an existing target: the overwrite question answered No, the file dialog
// that comes again cancelled. The boxes shown.
inline std::vector<modellertest::Box> declineOverwrite(MainWindow& window, const char* item,
                                                       const QString& path) {
    modellertest::BoxRecorder boxes({QV_IDNO});
    // The dialog that comes again after the No is cancelled once it shows, however long it takes;
    // the first one is closed by its OK before the second answer looks.
    std::unique_ptr<modellertest::DialogAnswer> again;
    modellertest::DialogAnswer answer([&](QWidget* form) {
        okWith(form, path);
        again = std::make_unique<modellertest::DialogAnswer>(
            [](QWidget* shown) { qobject_cast<QDialog*>(shown)->reject(); });
    });
    window.menuClick(QString::fromLatin1(item));
    return boxes.boxes;
}

class OutputWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        using namespace modellertest;
        app();
        setMachineRoot("");
        productSettings() = QvRegistClass();
        std::remove(userRootFile().c_str());
        InteractionMode = UiMode::Viewing;
        root_ = QString::fromStdString(dir_.path());
        StartDialogsAnswered = true;
        window_ = std::make_unique<MainWindow>();
        StartDialogsAnswered = false;
        window_->resize(900, 700);
        window_->show();
        ASSERT_TRUE(waitUntil([&] { return window_->surfaceHandle(3) > 0; }));
        ASSERT_TRUE(waitUntil([&] { return window_->areaSize(3).width() > 50; }));
    }
    void TearDown() override {
        modellertest::StartDialogsAnswered = true;
        window_.reset();
        CurrentLayerPart = 0;
        ScenePath.clear();
        // Tests that name a program folder of their own leave the staged one to the next.
        modellertest::setMachineRoot("");
        productSettings() = QvRegistClass();
    }

    // A box in a part under the root; the part.
    static int32_t boxPart() {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        EXPECT_GE(Qvi_CreateShape(model, 2), 0);
        Qvi_AddModel(part, model);
        return part;
    }

    qvtest::TempDir dir_;
    QString root_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace outputtest
