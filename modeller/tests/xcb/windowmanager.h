// A window manager (openbox) on the test's own X display for the life of the object, as a
// desktop has one: it frames the windows, places them by their hints and hands the focus
// around. Faults of window placement and of the keyboard show only under one.
#pragma once

#include "modellertest.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace modellertest {

class WindowManagerOnDisplay {
public:
    // Starts the window manager and waits until it has framed the shown window.
    explicit WindowManagerOnDisplay(QWidget* framed) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (program.isEmpty())
            return;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, {QStringLiteral("--sm-disable")});
        if (!process_.waitForStarted(5000))
            return;
        running_ = waitUntil(
            [framed] {
                return framed->windowHandle() && !framed->windowHandle()->frameMargins().isNull();
            },
            10000);
    }
    ~WindowManagerOnDisplay() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
        // The windows go back to the bare display.
        QApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    WindowManagerOnDisplay(const WindowManagerOnDisplay&) = delete;
    WindowManagerOnDisplay& operator=(const WindowManagerOnDisplay&) = delete;

    bool running() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};

// The frame of a shown window as the window manager drew it, once it has one.
inline QRect framedGeometry(QWidget* window) {
    waitUntil([window] {
        return window->windowHandle() && !window->windowHandle()->frameMargins().isNull();
    });
    return window->windowHandle() ? window->windowHandle()->frameGeometry() : QRect();
}

// A key pressed where the keyboard is in the window (its focused control), else on the window.
inline void keyInWindow(QWidget* window, Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused && focused->window() == window ? focused : window, key);
}

// A property of a shown window as the X server holds it (xprop's text of it), "" when unset.
inline QString xProperty(QWidget* window, const char* name) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QString::fromLatin1(name)});
    if (!xprop.waitForFinished(5000))
        return QString();
    const QString text = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    return text.contains(QStringLiteral("not found")) ? QString() : text;
}

// A key (xdotool's name: "Return", "ctrl+e") pressed on the X server, as a keyboard presses it:
// it goes to the window that the server gives the keyboard, whichever that is. Held for a
// moment, so that what its press does happens before it is released.
inline bool serverKey(const char* key) {
    bool sent = true;
    for (const char* stroke : {"keydown", "keyup"}) {
        sent = QProcess::execute(QStringLiteral("xdotool"),
                                 {QString::fromLatin1(stroke), QString::fromLatin1(key)}) == 0 &&
               sent;
        QTest::qWait(150);
    }
    return sent;
}

// A key pressed on the X server, then the events run until what it does has happened: on a busy
// machine its press may reach the program well after xdotool has ended.
inline bool serverKeyDoes(const char* key, const std::function<bool()>& done,
                          int timeoutMs = 30000) {
    return serverKey(key) && waitUntil(done, timeoutMs);
}

// The window made the active one, as a click on its title makes it, and waited for: until then
// a key pressed on the server goes elsewhere. The program's word is not enough: it keeps a window
// active for a while after the server took the keyboard away (for a moment after a move, say), in
// case the keyboard comes back at once. So the server is asked too, once everything the program
// asked of it has been done.
inline bool activated(QWidget* window, int timeoutMs = 30000) {
    window->activateWindow();
    const QString id = QString::number(window->winId());
    return waitUntil(
        [window, &id] {
            QGuiApplication::sync();
            if (!window->isActiveWindow())
                return false;
            QProcess focus;
            focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
            return focus.waitForFinished(5000) &&
                   QString::fromLatin1(focus.readAllStandardOutput()).trimmed() == id;
        },
        timeoutMs);
}

} // namespace modellertest
