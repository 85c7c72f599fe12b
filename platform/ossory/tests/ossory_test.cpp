#include "ossory/ossory.h"
#include "text/cp932.h"

#include "qvtest.h"
#include "vendra.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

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

} // namespace

TEST(SelectFolderDialog, WithoutApplicationAnswersZero) {
    char buffer[260] = "untouched";
    EXPECT_EQ(Qci_SelectFolderDialog("/tmp", 0, buffer, 259), 0);
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(WithApplication, ChosenFolderArrivesAsCp932) {
    qvtest::TempDir dir;
    const std::string folder = makeFolder(dir);
    whenDialogShows([folder](QFileDialog* dialog) {
        dialog->setDirectory(QString::fromStdString(folder));
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, through the public slot
    });
    char buffer[260] = {};
    const std::string start = qvtext::fromUtf8(dir.path());
    EXPECT_EQ(Qci_SelectFolderDialog(start.c_str(), 0, buffer, 259), 1);
    EXPECT_EQ(std::string(buffer), qvtext::fromUtf8(folder));
}

TEST_F(WithApplication, DialogStartsInTheFirstFolder) {
    qvtest::TempDir dir;
    const std::string folder = makeFolder(dir);
    QString seen;
    whenDialogShows([&seen](QFileDialog* dialog) {
        seen = dialog->directory().absolutePath();
        dialog->reject();
    });
    char buffer[260] = {};
    EXPECT_EQ(Qci_SelectFolderDialog(qvtext::fromUtf8(folder).c_str(), 0, buffer, 259), 0);
    EXPECT_EQ(seen, QDir(QString::fromStdString(folder)).absolutePath());
    EXPECT_STREQ(buffer, "");
}

TEST_F(WithApplication, PathThatDoesNotFitIsRefused) {
    qvtest::TempDir dir;
    const std::string folder = makeFolder(dir);
    const std::size_t needed = qvtext::fromUtf8(folder).size() + 1;
    for (std::size_t capacity : {needed - 1, needed}) {
        SCOPED_TRACE(capacity);
        whenDialogShows([folder](QFileDialog* dialog) {
            dialog->setDirectory(QString::fromStdString(folder));
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, through the public slot
        });
        std::string buffer(needed + 8, '#');
        const int32_t result =
            Qci_SelectFolderDialog(dir.path().c_str(), 0, buffer.data(), int32_t(capacity));
        EXPECT_EQ(result, capacity == needed ? 1 : 0);
        EXPECT_EQ(buffer[needed - 1], capacity == needed ? '\0' : '#'); // nothing written past it
    }
}

// The engine loads this library by name, hands the folder on as a Basic string and unloads it.
TEST_F(WithApplication, EngineGivesTheChosenFolderToItsCaller) {
    qvtest::TempDir dir;
    const std::string folder = makeFolder(dir);
    whenDialogShows([folder](QFileDialog* dialog) {
        dialog->setDirectory(QString::fromStdString(folder));
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, through the public slot
    });
    const std::string start = qvtext::fromUtf8(dir.path());
    QvBasicString first = qvAllocBasicString(start.data(), uint32_t(start.size()));
    QvBasicString chosen = nullptr;
    EXPECT_EQ(Qvi_SelectFolderDialog(&first, 0, &chosen), 1);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::string(chosen, qvBasicStringLength(chosen)), qvtext::fromUtf8(folder));
    qvFreeBasicString(first);
    qvFreeBasicString(chosen);
}

TEST_F(WithApplication, CancelledDialogLeavesTheEngineCallersString) {
    whenDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    QvBasicString first = nullptr;
    QvBasicString chosen = qvAllocBasicString("before", 6);
    EXPECT_EQ(Qvi_SelectFolderDialog(&first, 0, &chosen), 0);
    EXPECT_STREQ(chosen, "before");
    qvFreeBasicString(chosen);
}
