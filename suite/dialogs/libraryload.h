// The libraries the suite's small programs (the wizards and utilities) load by name.
#pragma once

#include <string>

namespace qvdialog {

// Loads a library by the name a Part gives ("Vendra.dll"): first from the lib/ folder beside
// this program's bin/ folder (the staged or installed tree), then as the loader layer finds it.
void* loadLibrary(const std::string& windowsName);

} // namespace qvdialog
