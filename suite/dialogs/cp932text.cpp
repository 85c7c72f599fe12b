/*
 * Converts between CP932 bytes and QString, passing through UTF-8 in both directions.
 */
#include "cp932text.h"

#include "text/cp932.h"

namespace qvdialog {

QString fromCp932(const std::string& bytes) {
    return QString::fromStdString(qvtext::toUtf8(bytes));
}

std::string toCp932(const QString& text) {
    return qvtext::fromUtf8(text.toStdString());
}

} // namespace qvdialog
