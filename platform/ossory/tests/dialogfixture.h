// A QApplication on the offscreen platform with a hand on the folder dialog once it shows, for
// the tests of the dialog library and of the engine routine that loads it.
#pragma once

#include "qvtest.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace qvossorytest {

// A QApplication on the offscreen platform for one test.
class WithApplication : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

    // Acts on the folder dialog as soon as it is shown.
    void whenDialogShows(std::function<void(QFileDialog*)> act) {
        auto* timer = new QTimer(app_.get());
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (dialog && dialog->isVisible()) {
                    timer->stop();
                    timer->deleteLater();
                    act(dialog);
                    return;
                }
            }
        });
        timer->start(10);
    }

    // A folder with a Japanese name; its path as UTF-8 and as CP932.
    std::string makeFolder(const qvtest::TempDir& dir) {
        const std::string utf8 = dir.path() + "/部屋の写真";
        std::filesystem::create_directories(utf8);
        return utf8;
    }

private:
    int argc_ = 1;
    char name_[8] = "ossory";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

} // namespace qvossorytest
