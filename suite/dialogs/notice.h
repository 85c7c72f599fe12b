// Message boxes of the suite's small programs (the wizards and utilities), with one seam: a test
// installs a hook that takes each box (and answers it) instead of showing it.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace qvdialog {

struct Notice {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

// The hook answers with the button pressed; without a hook the box is shown modally.
using NoticeHook = std::function<QMessageBox::StandardButton(const Notice&)>;
void setNoticeHook(NoticeHook hook);

QMessageBox::StandardButton showNotice(QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::Icon icon = QMessageBox::Information,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);

} // namespace qvdialog
