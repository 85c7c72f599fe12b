// The CP932 texts of the suite's small programs (the wizards and utilities) as Qt texts.
#pragma once

#include <QString>
#include <string>

namespace qvdialog {

// Text of the CP932 bytes and back (characters that do not convert become '?').
QString fromCp932(const std::string& bytes);
std::string toCp932(const QString& text);

} // namespace qvdialog
