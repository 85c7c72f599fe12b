#include "qtlanguage.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "qtlang_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace

// A question box as the programs ask them: the standard buttons must read in Japanese, not in
// Qt's English, once the translation is in.
TEST(QtLanguage, QuestionBoxButtonsAreJapanese) {
    QApplication& app = application();
    ASSERT_TRUE(qvInstallQtTranslation(app));
    QMessageBox box(QMessageBox::Question, QStringLiteral("保存確認"),
                    QStringLiteral("保存しますか？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } cases[] = {{QMessageBox::Yes, "はい"},
                 {QMessageBox::No, "いいえ"},
                 {QMessageBox::Cancel, "キャンセル"}};
    for (const auto& c : cases) {
        QAbstractButton* button = box.button(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->text().startsWith(QString::fromUtf8(c.text)))
            << button->text().toStdString();
    }
}
