// Loading a library by the file name a Part gives: "Name.dll" maps to "libname.so", looked for in
// the lib/ folder beside the library or program that holds this layer (found with dladdr), then
// along the normal library search.
#pragma once

#include <string>

namespace qvloader {

std::string mappedFileName(const std::string& windowsName); // "Ossory.dll" -> "libossory.so"
std::string ownLibraryFolder(); // folder of the .so (or program) that holds this code

void* load(const std::string& windowsName); // null when it cannot be loaded
void* symbol(void* module, const char* name);
void unload(void* module);

} // namespace qvloader
