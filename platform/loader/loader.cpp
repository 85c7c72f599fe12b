#include "loader.h"

#include "paths/paths.h"
#include "text/cp932.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace qvloader {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string realPath(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string();
}

} // namespace

// A name already in the Linux form ("libz.so.1") is left as it is; a Windows name loses its
// folder and ".dll", is lower-cased and gets "lib" and ".so".
std::string mappedFileName(const std::string& windowsName) {
    std::string name = qvtext::toLowerAscii(qvpath::baseName(windowsName));
    if (name.empty())
        return name;
    if (endsWith(name, ".so") || name.find(".so.") != std::string::npos)
        return qvpath::baseName(windowsName);
    if (endsWith(name, ".dll"))
        name.resize(name.size() - 4);
    return "lib" + name + ".so";
}

std::string ownLibraryFolder() {
    Dl_info info{};
    std::string file;
    if (::dladdr(reinterpret_cast<void*>(&ownLibraryFolder), &info) && info.dli_fname &&
        std::string(info.dli_fname).find('/') != std::string::npos)
        file = realPath(info.dli_fname);
    // The main program is named as it was started, possibly without a folder.
    if (file.empty())
        file = realPath("/proc/self/exe");
    return file.empty() ? std::string() : qvpath::folderOf(qvpath::fromFileSystem(file));
}

void* load(const std::string& windowsName) {
    const std::string name = mappedFileName(windowsName);
    if (name.empty())
        return nullptr;
    const std::string folder = ownLibraryFolder();
    if (!folder.empty()) {
        const std::string beside = qvpath::join(folder, name);
        if (qvpath::exists(beside))
            if (void* module =
                    ::dlopen(qvpath::toFileSystem(beside).c_str(), RTLD_NOW | RTLD_LOCAL))
                return module;
    }
    return ::dlopen(qvpath::toFileSystem(name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* symbol(void* module, const char* name) {
    return module && name ? ::dlsym(module, name) : nullptr;
}

void unload(void* module) {
    if (module)
        ::dlclose(module);
}

} // namespace qvloader
