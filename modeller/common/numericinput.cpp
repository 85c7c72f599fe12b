#include "numericinput.h"

#include "messagebox.h"
#include "numberformat.h"

#include "vendra.h"

#include <QLineEdit>
#include <cmath>
#include <limits>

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

// The box shows what is kept before a message is shown: the message takes the focus from the box,
// and the box's leaving checks it again, which must find a value it accepts, not ask twice.
float Qvb_CheckSingleText(QLineEdit* box, float held, float minimum, float maximum,
                          const QString& format) {
    const QString text = box->text();
    const int point = text.indexOf(QLatin1Char('.'));
    const int before = point < 0 ? int(text.size()) : point;
    double entry = 0;
    float kept = held;
    bool inRange = false;
    const bool numeric = before <= 10 && numericTextValue(text, &entry);
    if (numeric) {
        const float v = float(entry);
        if (minimum > v)
            kept = minimum;
        else if (v > maximum)
            kept = maximum;
        else
            kept = v;
        inRange = !(minimum > v) && !(v > maximum);
    }
    box->setText(formatNumber(kept, format));
    if (!numeric)
        showNotNumberMessage(generalNumber(minimum), generalNumber(maximum));
    else if (!inRange)
        showRangeMessage(generalNumber(minimum), generalNumber(maximum));
    return kept;
}

int32_t Qvb_CheckLongText(QLineEdit* box, int32_t fallback, int32_t minimum, int32_t maximum) {
    const QString low = QString::number(minimum);
    const QString high = QString::number(maximum);
    double entry = 0;
    if (!numericTextValue(box->text(), &entry)) {
        box->setText(QString::number(fallback));
        showNotNumberMessage(low, high);
        return fallback;
    }
    // Rounded with the default rounding mode, halves to the even neighbour, and compared in 64
    // bits: a value below the 32-bit range is below the minimum, not a wrapped number.
    const double rounded = std::nearbyint(entry);
    int64_t whole;
    if (rounded >= 1e9)
        whole = int64_t(maximum) + 1;
    else if (rounded < -9e18)
        whole = std::numeric_limits<int64_t>::min();
    else
        whole = int64_t(rounded);
    int32_t kept;
    if (whole > maximum) {
        kept = maximum;
    } else if (whole < minimum) {
        kept = minimum;
    } else {
        box->setText(QString::number(whole));
        return int32_t(whole);
    }
    box->setText(QString::number(kept));
    showRangeMessage(low, high);
    return kept;
}
