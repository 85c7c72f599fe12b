/*
 * Loads a library from the lib folder of the program's own tree, or failing that through the
 * loader layer.
 */
#include "libraryload.h"

#include "loader/loader.h"
#include "paths/paths.h"

#include <dlfcn.h>

namespace qvdialog {

void* loadLibrary(const std::string& windowsName) {
    const std::string tree = qvpath::folderOf(qvloader::ownLibraryFolder());
    const std::string beside =
        qvpath::join(qvpath::join(tree, "lib"), qvloader::mappedFileName(windowsName));
    // A file that exists but does not load also falls through to the loader.
    if (qvpath::exists(beside))
        if (void* module = ::dlopen(qvpath::toFileSystem(beside).c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
    return qvloader::load(windowsName);
}

} // namespace qvdialog
