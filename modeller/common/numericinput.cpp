#include "numericinput.h"

#include "messagebox.h"
#include "numberformat.h"

#include "vendra.h"

#include <QLineEdit>
#include <cmath>

namespace {

const QString kRangeTitle = QStringLiteral("入力値範囲オーバー");

} // namespace

void showRangeMessage(const QString& minimum, const QString& maximum) {
    showMessageBox(QStringLiteral("入力値は ") + minimum + QStringLiteral("～") + maximum +
                       QStringLiteral(" の範囲で指定してください"),
                   kRangeTitle, QV_MB_OK | QV_MB_ICONWARNING);
}

void showNotNumberMessage(const QString& minimum, const QString& maximum) {
    showMessageBox(QStringLiteral(" ") + minimum + QStringLiteral("～") + maximum +
                       QStringLiteral(" の範囲で数値を入力してください"),
                   kRangeTitle, QV_MB_OK | QV_MB_ICONWARNING);
}

float Qvb_CheckSingleText(QLineEdit* box, float held, float minimum, float maximum,
                          const QString& format) {
    const QString text = box->text();
    const int point = text.indexOf(QLatin1Char('.'));
    const int before = point < 0 ? int(text.size()) : point;
    double entry = 0;
    float kept = held;
    if (before <= 10 && isNumericText(text, &entry)) {
        const float v = float(entry);
        if (minimum > v) {
            showRangeMessage(generalNumber(minimum), generalNumber(maximum));
            kept = minimum;
        } else if (v > maximum) {
            showRangeMessage(generalNumber(minimum), generalNumber(maximum));
            kept = maximum;
        } else {
            kept = v;
        }
    } else {
        showNotNumberMessage(generalNumber(minimum), generalNumber(maximum));
    }
    box->setText(formatNumber(kept, format));
    return kept;
}

int32_t Qvb_CheckLongText(QLineEdit* box, int32_t fallback, int32_t minimum, int32_t maximum) {
    const QString low = QString::number(minimum);
    const QString high = QString::number(maximum);
    double entry = 0;
    if (!isNumericText(box->text(), &entry)) {
        showNotNumberMessage(low, high);
        box->setText(QString::number(fallback));
        return fallback;
    }
    // Rounded with the default rounding mode, halves to the even neighbour.
    const double rounded = std::nearbyint(entry);
    int32_t kept;
    if (rounded >= 1e9 || rounded > double(maximum)) {
        kept = maximum;
    } else if (rounded < double(minimum)) {
        kept = minimum;
    } else {
        box->setText(QString::number(int32_t(rounded)));
        return int32_t(rounded);
    }
    showRangeMessage(low, high);
    box->setText(QString::number(kept));
    return kept;
}
