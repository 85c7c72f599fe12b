// The readers of the suite take paths: a fuzz target hands them its input as a file of a private
// folder made once per process (below TMPDIR) and removed at its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qvfuzz {

inline const std::string& folder() {
    // Never destroyed: the handler that removes the folder runs after the static destructors.
    static const std::string* made = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto* p = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/qvfuzz-XXXXXX");
        if (!::mkdtemp(p->data())) {
            std::perror("qvfuzz: mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder(), ec);
        });
        return p;
    }();
    return *made;
}

inline std::string path(const char* name) {
    return folder() + "/" + name;
}

// Writes the input whole to `name` in the folder and returns its path.
inline std::string inputFile(const char* name, const uint8_t* data, size_t size) {
    const std::string p = path(name);
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror("qvfuzz: writing the input");
        std::abort();
    }
    return p;
}

} // namespace qvfuzz
