#include "messagebox.h"

#include "edition.h"
#include "settings/enginetext.h"
#include "windowplacement.h"

#include "vendra.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>
#include <vector>

namespace {

MessageBoxHook& hook() {
    static MessageBoxHook current;
    return current;
}

void (*frameTopWindow)(bool asking) = nullptr;

void frameBox(bool asking) {
    if (frameTopWindow)
        frameTopWindow(asking);
}

QMessageBox::Icon iconOf(int32_t style) {
    switch (style & 0x70) {
    case QV_MB_ICONERROR:
        return QMessageBox::Critical;
    case QV_MB_ICONQUESTION:
        return QMessageBox::Question;
    case QV_MB_ICONWARNING:
        return QMessageBox::Warning;
    case QV_MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The buttons of a style in their order, and the answer each gives.
struct BoxButton {
    QMessageBox::StandardButton button;
    int32_t answer;
};

std::vector<BoxButton> buttonsOf(int32_t buttons) {
    switch (buttons) {
    case QV_MB_OKCANCEL:
        return {{QMessageBox::Ok, QV_IDOK}, {QMessageBox::Cancel, QV_IDCANCEL}};
    case QV_MB_YESNOCANCEL:
        return {{QMessageBox::Yes, QV_IDYES},
                {QMessageBox::No, QV_IDNO},
                {QMessageBox::Cancel, QV_IDCANCEL}};
    case QV_MB_YESNO:
        return {{QMessageBox::Yes, QV_IDYES}, {QMessageBox::No, QV_IDNO}};
    case QV_MB_RETRYCANCEL:
        return {{QMessageBox::Retry, QV_IDRETRY}, {QMessageBox::Cancel, QV_IDCANCEL}};
    default:
        return {{QMessageBox::Ok, QV_IDOK}};
    }
}

// A box is at least as wide as its title and the title bar's buttons need, so that the window
// manager does not cut the title of a box with a short text; never wider than its screen.
void widenForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = widthForTitle(&box);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

int32_t showRealBox(const QString& text, const QString& title, int32_t style) {
    const std::vector<BoxButton> buttons = buttonsOf(style & 0xF);
    QMessageBox box(iconOf(style), title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    for (const BoxButton& b : buttons)
        box.addButton(b.button);
    const std::size_t defaultIndex = (style & QV_MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[defaultIndex].button);
    // Closing the box without a button gives the answer of Cancel, else of the last button.
    box.setEscapeButton(buttons.back().button);
    widenForTitle(box);
    // The hierarchy window stays above the other windows: below the box while it asks.
    int result;
    {
        const AnsweredOverToolWindows framing;
        result = box.exec();
    }
    for (const BoxButton& b : buttons)
        if (result == b.button)
            return b.answer;
    return buttons.back().answer;
}

int32_t engineBox(const char* text, const char* title, int32_t style, void*) {
    return showMessageBox(fromEngineText(text ? text : ""), fromEngineText(title ? title : ""),
                          style);
}

} // namespace

int32_t showMessageBox(const QString& text, const QString& title, int32_t style) {
    // A box given no title is titled with the product, never with the program's file name.
    const QString shown =
        title.isEmpty() ? QString::fromUtf8(currentEdition().productTitle) : title;
    if (hook())
        return hook()(text, shown, style);
    return showRealBox(text, shown, style);
}

void setMessageBoxHook(MessageBoxHook h) {
    hook() = std::move(h);
}

void setMessageBoxFraming(void (*frame)(bool asking)) {
    frameTopWindow = frame;
}

// A window asked from within another dialog leaves the framing to that dialog, which is still
// to be answered when this one closes.
AnsweredOverToolWindows::AnsweredOverToolWindows()
    : outermost_(QApplication::activeModalWidget() == nullptr) {
    frameBox(true);
}

AnsweredOverToolWindows::~AnsweredOverToolWindows() {
    if (outermost_)
        frameBox(false);
}

void installEngineMessageBoxes() {
    qvSetMessageBoxHook(&engineBox, nullptr);
}
