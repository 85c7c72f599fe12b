#include "messagebox.h"

#include "enginetext.h"

#include "vendra.h"

#include <QApplication>
#include <QMessageBox>

namespace {

MessageBoxHook& hook() {
    static MessageBoxHook current;
    return current;
}

QMessageBox::Icon iconOf(int32_t style) {
    switch (style & 0x70) {
    case QV_MB_ICONERROR:
        return QMessageBox::Critical;
    case QV_MB_ICONWARNING:
        return QMessageBox::Warning;
    case QV_MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int32_t showRealBox(const QString& text, const QString& title, int32_t style) {
    const int32_t buttons = style & 0xF;
    QMessageBox box(iconOf(style), title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const bool secondDefault = (style & 0x100) != 0;
    if (buttons == 0x3) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(secondDefault ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons == QV_MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(secondDefault ? QMessageBox::No : QMessageBox::Yes);
    } else if (buttons == QV_MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return QV_IDYES;
    case QMessageBox::No:
        return QV_IDNO;
    case QMessageBox::Cancel:
        return QV_IDCANCEL;
    default:
        return buttons == 0x3 ? QV_IDCANCEL : buttons == QV_MB_YESNO ? QV_IDNO : QV_IDOK;
    }
}

int32_t engineBox(const char* text, const char* title, int32_t style, void*) {
    return showMessageBox(fromEngineText(text ? text : ""), fromEngineText(title ? title : ""),
                          style);
}

} // namespace

int32_t showMessageBox(const QString& text, const QString& title, int32_t style) {
    if (hook())
        return hook()(text, title, style);
    return showRealBox(text, title, style);
}

void setMessageBoxHook(MessageBoxHook h) {
    hook() = std::move(h);
}

void installEngineMessageBoxes() {
    qvSetMessageBoxHook(&engineBox, nullptr);
}
