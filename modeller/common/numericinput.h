// Checked numeric input: a dialog's text box is validated when it loses the focus or the dialog
// is confirmed; the box is rewritten with the value kept, so that no dialog works with a number
// outside its range. Messages are titled "入力値範囲オーバー" with the exclamation icon.
#pragma once

#include <QString>
#include <cstdint>

class QLineEdit;

// A real number: the entry when it is numeric, has at most ten characters before its point and
// lies within the bounds; the nearer bound (with the range message) when it lies outside; the
// held value (with the not-a-number message) otherwise. The box shows the kept value in the
// format.
float Qvb_CheckSingleText(QLineEdit* box, float held, float minimum, float maximum,
                          const QString& format);

// A whole number: numeric entries are rounded (halves to the even neighbour); a value of one
// thousand million or more counts as above the maximum, one of -2147483649 or less as below
// the minimum; outside the range the crossed bound, a text that is not numeric the fallback.
int32_t Qvb_CheckLongText(QLineEdit* box, int32_t fallback, int32_t minimum, int32_t maximum);

// The two messages, for callers that check a number that is not in a box.
void showRangeMessage(const QString& minimum, const QString& maximum);
void showNotNumberMessage(const QString& minimum, const QString& maximum);
