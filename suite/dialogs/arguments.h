// The command-line arguments of the suite's small programs (the wizards and utilities).
#pragma once

#include <string>

namespace qvdialog {

// A command-line argument (file-system bytes) as a CP932 path.
std::string argumentPath(const char* argument);

} // namespace qvdialog
