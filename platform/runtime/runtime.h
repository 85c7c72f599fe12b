// Private per-user folders in place of the Windows folder and its Temp: $XDG_RUNTIME_DIR, else
// /tmp/vendra-<uid>, made with mode 0700 and refused when another user owns it.
#pragma once

#include <string>

namespace qvruntime {

// The private runtime folder (CP932 path, no trailing separator); empty when it cannot be made
// safely.
std::string privateFolder();

// A named folder below the private folder, made when missing (for "~qztmp" and the like).
std::string privateSubFolder(const std::string& name);

// The per-user data folder of a product: $XDG_DATA_HOME/<product> (default ~/.local/share),
// made when missing; where a Part writes into the read-only program folder it writes here.
std::string userDataFolder(const std::string& product);

// A named event marking a running program: a lock file of that name in the private folder,
// held with flock while the program runs.
class NamedMark {
public:
    explicit NamedMark(const std::string& name); // takes the mark (holds the lock)
    ~NamedMark();
    NamedMark(const NamedMark&) = delete;
    NamedMark& operator=(const NamedMark&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// True while some process holds the named mark (a non-blocking flock test).
bool isMarked(const std::string& name);

} // namespace qvruntime
