#include "dialogkeys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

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

// Return and Enter end at the boxes given: the box has taken its value (its own handling of the
// key) and the key reaches neither the window's default button nor the dialog.
class BoxEnterKeys : public QObject {
public:
    BoxEnterKeys(QWidget* window, const QList<QLineEdit*>& boxes)
        : QObject(window), window_(window) {
        for (QLineEdit* box : boxes)
            boxes_.append(box);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        QWidget* focus = QApplication::focusWidget();
        for (const QPointer<QLineEdit>& box : boxes_)
            if (box && box == focus)
                return true;
        return false;
    }

private:
    QWidget* window_;
    QList<QPointer<QLineEdit>> boxes_;
};

// A modal window asks to be answered before anything else of the program can be used, so it
// is never minimised away: the window manager may still offer its minimise button (and take
// its owner along), and the minimised windows come back as they were.
class ModalWindowsStayShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !window->isModal() || !window->isMinimized())
            return false;
        const QPointer<QWidget> dialog(window);
        // After the window manager's change has been handled, not inside it.
        QTimer::singleShot(0, this, [dialog] {
            if (!dialog || !dialog->isVisible())
                return;
            for (QWidget* owner = dialog->parentWidget(); owner;
                 owner = owner->window()->parentWidget()) {
                QWidget* top = owner->window();
                if (top->isMinimized())
                    top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
            }
            dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        });
        return false;
    }
};

} // namespace

void keepModalWindowsShown() {
    static QPointer<ModalWindowsStayShown> installed;
    if (installed || !qApp)
        return;
    installed = new ModalWindowsStayShown(qApp);
    qApp->installEventFilter(installed);
}

void keepEnterInBoxes(QWidget* window, const QList<QLineEdit*>& boxes) {
    window->installEventFilter(new BoxEnterKeys(window, boxes));
}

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
