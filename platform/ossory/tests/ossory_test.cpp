/*
 * Runs the real folder dialog on Qt's offscreen platform, with a timer callback playing the user.
 * Qci_SelectFolderDialog blocks until the dialog closes, so whenDialogShows must be called first;
 * its callback then runs inside the dialog's event loop and has to accept or reject, or the call
 * would not return. The folder has a Japanese name, so its UTF-8 and CP932 paths differ and a
 * skipped conversion would show.
 */
#include "ossory/ossory.h"
#include "text/cp932.h"

#include "dialogfixture.h"
#include "qvtest.h"

#include <QDir>
#include <QFileDialog>

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

using qvossorytest::WithApplication;

// A plain TEST without the fixture: no QApplication exists here, and the call returns before it
// touches the buffer.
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
        // Rejecting leaves the choice empty, so the call answers 0 and writes nothing.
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
    // The path needs its terminator as well, so one byte less is refused and the exact size is
    // accepted.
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
