// One root's file on disk: read when it changed, written whole under a lock.
#pragma once

#include "regfile.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace qvreg {

class RootFile {
public:
    explicit RootFile(std::string rootName) : rootName_(std::move(rootName)) {}

    // The tree as the file holds it now (re-read when the file's identity, size or time
    // changed, or when it changed so lately that its time cannot tell); an absent or unreadable
    // file is an empty root.
    const RegNode& current(const std::string& path);

    // Under an exclusive flock of "<file>.lock": reads the file afresh, lets change() work on
    // the tree and, when it returns SUCCESS and set *changed, writes the tree to a temporary
    // file and renames it over the old one. CANTWRITE when the file cannot be written.
    int32_t update(const std::string& path,
                   const std::function<int32_t(RegNode& tree, bool* changed)>& change);

private:
    struct Stamp {
        bool present = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        bool operator==(const Stamp& o) const;
        bool recent() const;
    };
    static Stamp stampOf(const struct stat& st);
    static Stamp stampOf(const std::string& nativePath);
    void load(const std::string& nativePath);

    std::string rootName_;
    std::string path_; // the file the cache belongs to
    bool cached_ = false;
    Stamp stamp_;
    RegNode tree_;
};

} // namespace qvreg
