// Loading a library by the file name a Part gives: "Name.dll" maps to "libname.so", looked for in
// the lib/ folder beside the library or program that holds this layer (found with dladdr), then
// along the normal library search.
#pragma once

#include <string>

namespace qvloader {

// "Ossory.dll" -> "libossory.so"; a folder in the name is dropped, and a name already in the
// Linux form ("libz.so.1") is kept as it is.
std::string mappedFileName(const std::string& windowsName);
std::string ownLibraryFolder(); // folder of the .so (or program) that holds this code

void* load(const std::string& windowsName); // null when it cannot be loaded
void* symbol(void* module, const char* name);
void unload(void* module);

} // namespace qvloader
