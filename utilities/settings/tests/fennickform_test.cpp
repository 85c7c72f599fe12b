// The settings utility's window over the real libfennick.so, bound by name; libvendra.so is
// never loaded.
#include "fennickbinding.h"
#include "fennickform.h"

#include "settings/qvregistclass.h"

#include "dialogtest.h"
#include "qvtest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class SettingsUtility : public ::testing::Test {
protected:
    // The program finds the library in its tree's lib/ folder; this test program lives outside
    // that tree, so the staged library is loaded first and then found by its name.
    static void SetUpTestSuite() {
        ASSERT_NE(dlopen((qvtest::stageDir() + "/lib/libfennick.so").c_str(), RTLD_NOW), nullptr);
    }
    void SetUp() override {
        dialogtest::app();
        std::remove(userRoot().c_str());
        ASSERT_TRUE(fennickAvailable());
    }
    static std::string userRoot() { return qvtest::registryDir() + "/user.reg"; }
    static std::string environment() {
        const std::string text = qvtest::readText(userRoot());
        const std::string head =
            "[HKEY_CURRENT_USER\\SoftWare\\Ostrada\\Marlowen PRO\\Environment]\n";
        const std::size_t at = text.find(head);
        if (at == std::string::npos)
            return "";
        const std::size_t start = at + head.size();
        const std::size_t end = text.find("\n\n", start);
        std::string values = text.substr(start, end == std::string::npos ? end : end - start);
        while (!values.empty() && values.back() == '\n')
            values.pop_back();
        return values;
    }
    QString libraryFolder() const { return QString::fromStdString(qvtest::stageDir() + "/lib"); }

    dialogtest::NoticeRecorder boxes;
};

TEST_F(SettingsUtility, OffersTheOpenGlBuildOnlyWithANoteOnTheOther) {
    QvRegistClass settings;
    FennickForm form(settings, libraryFolder());
    EXPECT_EQ(form.windowTitle(), u("Marlowen PRO 環境設定ユーティリティ"));
    EXPECT_FALSE(form.Option1->isEnabled());
    EXPECT_EQ(form.Option1->text(), u("３ＤＲ"));
    EXPECT_TRUE(form.Option2->isChecked());
    EXPECT_FALSE(form.NoteLabel->text().isEmpty());
    EXPECT_FALSE(form.Check1->isChecked());
    EXPECT_EQ(form.OKCmd->text(), u("設 定"));
    EXPECT_EQ(settings.ProductCode(), 7115);
    // The registry was reached through the registry library alone.
    EXPECT_EQ(dlopen("libvendra.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(SettingsUtility, SetWritesTheChoiceChecksTheEngineAndCopiesNothing) {
    QvRegistClass settings;
    FennickForm form(settings, libraryFolder());
    form.Check1->setChecked(true);
    form.OKCmd->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.notices.size(), 1);
    EXPECT_EQ(boxes.notices[0].title, u("確認"));
    EXPECT_EQ(boxes.notices[0].text, u("切替えに成功しました。"));
    EXPECT_EQ(environment(), "\"GraphicLibrary\"=dword:00000001\n\"ForceRGBColor\"=dword:00000001");
    EXPECT_EQ(settings.GraphicLibrary(), 1);
    // Shown again, the window offers what was stored.
    FennickForm again(settings, libraryFolder());
    EXPECT_TRUE(again.Check1->isChecked());
}

TEST_F(SettingsUtility, WithoutTheEngineLibraryTheSwitchIsRefused) {
    qvtest::TempDir empty;
    QvRegistClass settings;
    FennickForm form(settings, QString::fromStdString(empty.path()));
    form.OKCmd->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], u("必要なファイルが見つかりません。"));
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST_F(SettingsUtility, CancelChangesNothing) {
    QvRegistClass settings;
    FennickForm form(settings, libraryFolder());
    form.Check1->setChecked(true);
    form.CancelCmd->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(environment(), ""); // opened for reading the options, nothing written
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(SettingsUtility, UnexpectedErrorsAreReportedWithTheirNumber) {
    QvRegistClass settings;
    FennickForm form(settings, libraryFolder());
    form.Qvb_ErrorMsg(53, u("ファイルが見つかりません。"));
    ASSERT_EQ(boxes.notices.size(), 1);
    EXPECT_EQ(boxes.notices[0].title, u("エラー"));
    EXPECT_EQ(boxes.notices[0].text,
              u("エラー番号 53 でエラーが発生しました。 ファイルが見つかりません。"));
}

} // namespace

// The window is as large as its texts need: none of them is cut, and the check box's caption
// stands on one line, not broken before its last characters.
TEST_F(SettingsUtility, TheWindowShowsEveryTextWhole) {
    QvRegistClass settings;
    FennickForm form(settings, libraryFolder());
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogtest::cutTexts(&form), QStringList());
    // The short captions stand on one line each.
    for (QLabel* caption : {form.Label2, form.Label4})
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()),
                  caption->contentsRect().width())
            << caption->text().toStdString();
}
