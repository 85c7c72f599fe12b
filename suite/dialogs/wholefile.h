// The whole files the suite's small programs (the wizards and utilities) write.
#pragma once

#include <string>

namespace qvdialog {

// Writes the bytes under a temporary name beside the target and renames it when complete, so
// that a reader never sees a part of the file; false (the target unchanged) on failure.
bool writeWhole(const std::string& cp932Path, const std::string& bytes);

} // namespace qvdialog
