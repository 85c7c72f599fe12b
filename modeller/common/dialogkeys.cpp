#include "dialogkeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

// Sees the key presses that reach the window itself, those its controls did not take among
// them (a line edit leaves Return to its window after its own handling, as in a dialog).
class DialogKeys : public QObject {
public:
    DialogKeys(QWidget* window, QPushButton* defaultButton, QPushButton* cancelButton)
        : QObject(window), window_(window), default_(defaultButton), cancel_(cancelButton) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier)
            return false;
        QPushButton* button = nullptr;
        // A window may take the default off its button while a box is typed into.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && default_ &&
            default_->isDefault())
            button = default_;
        else if (key->key() == Qt::Key_Escape)
            button = cancel_;
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }

private:
    QWidget* window_;
    QPointer<QPushButton> default_, cancel_;
};

} // namespace

void installDialogKeys(QWidget* window, QPushButton* defaultButton, QPushButton* cancelButton) {
    if (defaultButton)
        defaultButton->setDefault(true);
    window->installEventFilter(new DialogKeys(window, defaultButton, cancelButton));
}

void showActive(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}
