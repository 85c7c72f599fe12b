// Dialog units: the control's dialogs are laid out in the units of their dialog font (a quarter
// of the average character width across, an eighth of the character height down), so that the
// fields keep their proportions whichever Japanese font stands in for the requested one.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringList>

namespace panesash {

// The dialog font: the requested face first, then Japanese gothic faces found on Linux.
inline QFont dialogFont(int pointSize) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                      QStringLiteral("monospace")});
    font.setPointSize(pointSize);
    return font;
}

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const QString letters =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
        baseY_ = metrics.height();
        if (baseX_ <= 0)
            baseX_ = 1;
        if (baseY_ <= 0)
            baseY_ = 1;
    }
    int x(int units) const { return units * baseX_ / 4; }
    int y(int units) const { return units * baseY_ / 8; }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(x(left), y(top), x(width), y(height));
    }

private:
    int baseX_ = 1;
    int baseY_ = 1;
};

} // namespace panesash
