/*
 * Lays out a fixed-size modal dialog in font-based units and paints its icon in code. The
 * constructor places the icon, the text and the OK button from the measured font, and a click on
 * OK accepts the dialog.
 */
#include "splitaboutbox.h"

#include "dialogunits.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

SplitAboutBox::SplitAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Split Control"));
    setModal(true);
    setFont(panesash::dialogFont(10));
    // The font must be set before this line, because the units are measured from font() and the
    // fixed size and the positions below follow from them.
    const panesash::DialogUnits du(font());
    setFixedSize(du.x(233), du.y(55));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("IconLabel"));
    icon->setPixmap(controlIcon(32));
    icon->setGeometry(du.x(10), du.y(10), 32, 32);

    auto* text = new QLabel(QStringLiteral("Split Control, Version 2.0"), this);
    text->setObjectName(QStringLiteral("VersionLabel"));
    text->setGeometry(du.rect(40, 10, 119, 8).adjusted(0, 0, 0, 4));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    ok->setGeometry(du.rect(176, 6, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QPixmap SplitAboutBox::controlIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const int half = size / 2;
    // Half the thickness of a crossing bar: size 32 gives 2, so the bars cover pixels 14 to 17,
    // and sizes below 16 still get 1 instead of no bar.
    const int bar = std::max(1, size / 16);
    painter.fillRect(0, 0, size, size, QColor(255, 255, 255));
    painter.fillRect(0, 0, size, 1, QColor(50, 50, 50));
    painter.fillRect(0, size - 1, size, 1, QColor(50, 50, 50));
    painter.fillRect(0, 0, 1, size, QColor(50, 50, 50));
    painter.fillRect(size - 1, 0, 1, size, QColor(50, 50, 50));
    painter.fillRect(0, half - bar, size, 2 * bar, QColor(150, 150, 150));
    painter.fillRect(half - bar, 0, 2 * bar, size, QColor(150, 150, 150));
    return pixmap;
}
