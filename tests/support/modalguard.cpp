/*
 * Fails a test when a modal window stays open unanswered, and closes the window so that the test
 * can go on. guardModals() installs a 100 ms timer that calls look(); since a dialog's exec() runs
 * an event loop, the timer fires even while the test is blocked in it. look() times the active
 * modal window against grace(), and a living ModalsExpected holds the failure back.
 */
#include "modalguard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace qvtest {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultGraceMs = 60000;
#else
constexpr int kDefaultGraceMs = 15000;
#endif

// The environment is read once, on first use; a missing, non-numeric or non-positive value gives
// the default. Returning a reference lets setModalGrace() overwrite it.
int& grace() {
    static int value = [] {
        const char* set = std::getenv("QV_MODAL_GRACE_MS");
        const int parsed = set ? std::atoi(set) : 0;
        return parsed > 0 ? parsed : kDefaultGraceMs;
    }();
    return value;
}

int expected = 0;

// The modal window seen last and since when, so that a dialog opened from within another one
// starts its own grace.
struct Watch {
    // QPointer turns null when the window is destroyed, so a new window at the same address is not
    // taken for the old one.
    QPointer<QWidget> window;
    QElapsedTimer since;
};

void close(QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        // The box's own escape answer, as a user closing it would give.
        box->reject();
        box->close();
    } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->reject();
    } else {
        window->close();
    }
}

void look(Watch& watch) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        watch.window.clear();
        return;
    }
    if (watch.window != modal) {
        watch.window = modal;
        watch.since.start();
        return;
    }
    // The clock keeps running while modals are expected, so a window already past its grace fails
    // at the first look after the expectation ends.
    if (expected > 0 || watch.since.elapsed() < grace())
        return;
    ADD_FAILURE() << "a modal window stayed open with nobody to answer it: "
                  << describeWindow(modal).toStdString();
    // Forgetting the window first gives one that refuses to close a fresh grace.
    watch.window.clear();
    close(modal);
}

} // namespace

int modalGrace() {
    return grace();
}

void setModalGrace(int milliseconds) {
    grace() = milliseconds;
}

QString describeWindow(const QWidget* window) {
    QString text = QString::fromLatin1(window->metaObject()->className());
    if (!window->objectName().isEmpty())
        text += QLatin1Char(' ') + window->objectName();
    text += QStringLiteral(" \"") + window->windowTitle() + QLatin1Char('"');
    if (auto* box = qobject_cast<const QMessageBox*>(window))
        return text + QStringLiteral(": ") + box->text();
    QStringList shown;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window) && !label->text().isEmpty())
            shown << label->text();
    return shown.isEmpty() ? text : text + QStringLiteral(": ") + shown.join(QStringLiteral(" / "));
}

void guardModals() {
    static QTimer* timer = nullptr;
    // Without an application nothing is installed, and a later call can still do it.
    if (timer || !qApp)
        return;
    timer = new QTimer(qApp);
    static Watch watch;
    QObject::connect(timer, &QTimer::timeout, [] { look(watch); });
    timer->start(100);
}

ModalsExpected::ModalsExpected() {
    // A count rather than a flag, so that expectations can nest.
    ++expected;
}

ModalsExpected::~ModalsExpected() {
    --expected;
}

} // namespace qvtest
