// For the tests of the wizards and utilities: one QApplication for the test process (offscreen,
// as the test main selects) and a recorder of the message boxes that would have been shown.
#pragma once

#include "common/notice.h"

#include <QApplication>
#include <QStringList>

namespace wizardtest {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "wizard_tests";
    static char* argv[] = {name, nullptr};
    static auto* application = new QApplication(argc, argv);
    return *application;
}

// Takes every box while it lives and answers it with the given button.
class NoticeRecorder {
public:
    explicit NoticeRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        wizardui::setNoticeHook([this, answer](const wizardui::Notice& n) {
            notices.push_back(n);
            texts.push_back(n.text);
            return answer;
        });
    }
    ~NoticeRecorder() { wizardui::setNoticeHook({}); }
    QList<wizardui::Notice> notices;
    QStringList texts;
};

} // namespace wizardtest
