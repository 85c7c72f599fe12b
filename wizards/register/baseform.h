// The registration program's dialog: one check box per host application.
#pragma once

#include "registration.h"

#include <QDialog>

class QListWidget;
class QPushButton;

extern const char* const kRegisterTitle; // "準備ウィザード登録"

class TBaseForm : public QDialog {
public:
    // allMarked: every host marked ("-ad"), else the registered ones.
    TBaseForm(WizardRegistration& registration, bool allMarked, QWidget* parent = nullptr);

    void BitBtn1Click(); // "設定": apply the marks and end
    void BitBtn2Click(); // "キャンセル": end without changes

    QListWidget* CheckListBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    WizardRegistration& registration_;
};

// The text of the box shown when no host application is found.
QString noHostText();
