/*
 * Turns a program argument into a path, a null pointer giving an empty string.
 */
#include "arguments.h"

#include "paths/paths.h"

namespace qvdialog {

std::string argumentPath(const char* argument) {
    return argument ? qvpath::fromFileSystem(argument) : std::string();
}

} // namespace qvdialog
