// Private folders in place of the Windows folder and its Temp: per user $XDG_RUNTIME_DIR, else
// /tmp/vendra-<uid>, made with mode 0700 and passed over for one in the user's cache folder when
// another user owns it; and per running
// program a folder of its own, so that two programs (two editions, two starts) never share one.
#pragma once

#include <string>

namespace qvruntime {

// The private runtime folder (CP932 path, no trailing separator): $XDG_RUNTIME_DIR where it is
// private and writable, else /tmp/vendra-<uid>, else (another user made that name first)
// "vendra-<host>" in the user's cache folder ($XDG_CACHE_HOME, default ~/.cache); empty when it
// cannot be made safely.
std::string privateFolder();

// A named folder below the private folder, made when missing (shared by the user's programs).
std::string privateSubFolder(const std::string& name);

// The running program's own folder: "vendra-<pid>-<start time>" in $XDG_RUNTIME_DIR, else (no
// usable $XDG_RUNTIME_DIR, or that name cannot be made a private folder there) one made with
// mkdtemp in $TMPDIR (or /tmp) as "vendra-<uid>-<pid>-<start time>.XXXXXX"; mode 0700, ours, never
// a link, locked with flock while the program runs. Every copy of this layer in the process finds
// the same one, and it is made again when something removed it. Empty when none can be made.
std::string programFolder();

// Why programFolder() could last not make the folder: the folder it tried and, on a line of its
// own, the system's reason (CP932); empty while the program has its folder.
std::string programFolderProblem();

// A named folder below the program's own folder ("~qztmp" and the like), made when missing.
std::string programSubFolder(const std::string& name);

// Removes the program's own folder with all it holds (links go as links, never what they name).
void removeProgramFolder();

// Removes the folders of programs that no longer run: those whose lock nobody holds and whose
// program (process id and start time) is gone. A crash leaves its folder to this. Returns how many
// went.
int removeFoldersOfEndedPrograms();

// A folder (file-system path) made when missing with mode 0700, and then private: a real folder
// of ours, closed to group and others (closed now where it was open).
bool makePrivateFolder(const std::string& nativePath);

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
