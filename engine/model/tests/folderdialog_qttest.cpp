// The engine's folder dialog routine in a program with a QApplication: it loads the dialog library
// by name from beside libvendra.so, hands the folder on as a Basic string and unloads it.
#include "ossory/tests/dialogfixture.h"
#include "text/cp932.h"

#include "qvtest.h"
#include "vendra.h"

#include <QFileDialog>

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

using qvossorytest::WithApplication;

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
