// The modeller's real message boxes answered as a user answers them, and a number typed into a
// box that has the keyboard and committed with Return: where the focus moves matters, so no
// hook stands in for the boxes.
#pragma once

#include "modellertest.h"

#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace modellertest {

// Every real message box that shows is kept and answered with its default button.
class BoxAnswers {
public:
    BoxAnswers() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || answered_.contains(box))
                return;
            answered_.append(box);
            texts.append(box->windowTitle() + QStringLiteral(": ") + box->text());
            const QPointer<QMessageBox> shown(box);
            QTimer::singleShot(0, box, [shown] {
                if (shown)
                    shown->defaultButton() ? shown->defaultButton()->click() : shown->accept();
            });
        });
        timer_.start();
    }
    QStringList texts;

private:
    RealMessageBoxes onTheScreen_;
    QTimer timer_;
    QList<QPointer<QMessageBox>> answered_;
};

// Typed into a box that has the keyboard, then Return.
inline void typeAndEnter(QWidget* window, QLineEdit* box, const QString& text) {
    window->activateWindow();
    waitUntil([&] { return window->isActiveWindow(); }, 3000);
    box->setFocus(Qt::OtherFocusReason);
    waitUntil([&] { return box->hasFocus(); }, 3000);
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace modellertest
