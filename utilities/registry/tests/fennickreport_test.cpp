// The registry library's error report: the message file of the current root only, and the box
// naming the missing file.
#include "fennick.h"

#include "text/cp932.h"

#include "qvtest.h"
#include "vendra.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Box {
    std::string text, title;
    int32_t style;
};

std::vector<Box>& boxes() {
    static std::vector<Box> b;
    return b;
}

int32_t record(const char* text, const char* title, int32_t style, void*) {
    boxes().push_back({qvtext::toUtf8(text), title, style});
    return QV_IDOK;
}

class FennickReport : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove((qvtest::registryDir() + "/user.reg").c_str());
        boxes().clear();
        qvSetMessageBoxHook(record, nullptr);
        Qvi_RegSetProductCode(7115);
    }
    void TearDown() override { qvSetMessageBoxHook(nullptr, nullptr); }
};

TEST_F(FennickReport, WithoutDirectoriesInTheUserRootTheBoxNamesTheMissingFile) {
    Qvi_RegSetDefaultRoot(1);
    fennickReportError(-16);
    EXPECT_EQ(fennickLastError(), -16);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "error");
    EXPECT_EQ(boxes()[0].text,
              "エラーが発生しました。\nエラーコードデータ[/ret_code.dat]が見つかりま"
              "せん。\nエラーコードは(-16)です。");
    // The key was made as opening it makes it, and the machine root was not asked.
    EXPECT_NE(qvtest::readText(qvtest::registryDir() + "/user.reg")
                  .find("[HKEY_CURRENT_USER\\SoftWare\\Ostrada\\Marlowen PRO\\Directories]"),
              std::string::npos);
    // The next routine clears the last error.
    Qvi_RegSetDefaultRoot(1);
    EXPECT_EQ(fennickLastError(), 0);
}

TEST_F(FennickReport, TheMachineRootsMessageFileGivesTheText) {
    Qvi_RegSetDefaultRoot(0);
    fennickReportError(-16);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "libfennick.so");
    EXPECT_EQ(boxes()[0].text, "メモリが不足しています。");
    EXPECT_EQ(boxes()[0].style, QV_MB_OK | QV_MB_TASKMODAL);
    // A warning is shown too.
    boxes().clear();
    fennickReportError(-1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "対象のデータがありません。");
    // Without ProgramDir the folder is InstallDir.
    boxes().clear();
    qvtest::writeText(
        qvtest::registryDir() + "/user.reg",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\SoftWare\\Ostrada\\Marlowen PRO\\Directories]\n"
        "\"InstallDir\"=\"/tmp/x\"\n");
    Qvi_RegSetDefaultRoot(1);
    fennickReportError(-16);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "error");
    EXPECT_NE(boxes()[0].text.find("[/tmp/x/ret_code.dat]"), std::string::npos);
}

} // namespace
