// For the tests of the wizards and utilities, whose programs link qv_dialogs: one QApplication
// for the test process (offscreen, as the test main selects; a modal window nobody answers fails
// its test) and a recorder of the message boxes that would have been shown.
#pragma once

#include "dialogs/notice.h"
#include "modalguard.h"

#include <QApplication>
#include <QStringList>
#include <ostream>

// Texts in test failures as they read.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace dialogtest {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "wizard_tests";
    static char* argv[] = {name, nullptr};
    static auto* application = [] {
        auto* made = new QApplication(argc, argv);
        qvtest::guardModals();
        return made;
    }();
    return *application;
}

// Takes every box while it lives and answers it with the given button.
class NoticeRecorder {
public:
    explicit NoticeRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        qvdialog::setNoticeHook([this, answer](const qvdialog::Notice& n) {
            notices.push_back(n);
            texts.push_back(n.text);
            return answer;
        });
    }
    ~NoticeRecorder() { qvdialog::setNoticeHook({}); }
    QList<qvdialog::Notice> notices;
    QStringList texts;
};

} // namespace dialogtest

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace dialogtest {

// The texts of a shown window that its widgets cut: a label whose text needs more room than it
// has (a word-wrapped one: more lines than its height holds), a button or box whose caption is
// wider than the button, or any of them reaching out of its window. Each entry names the text.
inline QStringList cutTexts(QWidget* window) {
    QStringList cut;
    const QRect inside = window->rect();
    auto outside = [&](QWidget* w) {
        return !inside.contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QSize room = label->contentsRect().size();
        const QSize hint = label->sizeHint() -
                           QSize(label->width() - room.width(), label->height() - room.height());
        const bool fits = label->wordWrap()
                              ? label->heightForWidth(label->width()) <= label->height() &&
                                    label->minimumSizeHint().width() <= label->width()
                              : hint.width() <= room.width() && hint.height() <= room.height();
        if (!fits || outside(label))
            cut << label->text();
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        int needed = button->sizeHint().width();
        if (qobject_cast<QPushButton*>(button)) {
            // A push button's hint has a least width of its own; the caption is what counts.
            QString caption = button->text();
            caption.remove('&');
            needed = button->fontMetrics().horizontalAdvance(caption) +
                     2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        }
        if (needed > button->width() || outside(button))
            cut << button->text();
    }
    return cut;
}

} // namespace dialogtest

#include <QImage>
#include <QPixmap>
#include <QSet>

namespace dialogtest {

// The number of different colours in a picture: 0 for none, 1 for an empty frame.
inline int colourCount(const QPixmap& pixmap) {
    if (pixmap.isNull())
        return 0;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The picture a label shows, empty when it shows none.
inline QPixmap shownPicture(const QLabel* label) {
    return label ? label->pixmap() : QPixmap();
}

} // namespace dialogtest
