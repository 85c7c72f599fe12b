// Paths inside the engine: native '/' paths of CP932 bytes. A name stored by a Windows program
// has '\' turned to '/' (CP932-aware); the file layer converts to the file system's UTF-8 when it
// opens a file and back when a name comes from the file system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvpath {

// '\' as '/', skipping two-byte characters whole so that a trail byte 0x5C stays as it is.
std::string withSlashes(std::string_view cp932);
// A stored Windows name as a native path: '\' becomes '/', a drive prefix "X:" is dropped.
std::string fromStored(std::string_view cp932);

// CP932 path <-> the file system's UTF-8 name.
std::string toFileSystem(std::string_view cp932);
std::string fromFileSystem(std::string_view utf8);

// File access by CP932 name.
FILE* openFile(std::string_view cp932, const char* mode);
bool exists(std::string_view cp932);
bool isDirectory(std::string_view cp932);
int64_t fileSize(std::string_view cp932); // -1 when it cannot be read
bool removeFile(std::string_view cp932);
bool makeDirectories(std::string_view cp932);

// Splitting, with '/' and '\' both taken as separators (CP932-aware).
std::size_t lastSeparator(std::string_view path); // npos when none
std::string baseName(std::string_view path);      // behind the last separator
std::string folderOf(std::string_view path);      // up to and without the last separator
std::string join(std::string_view folder, std::string_view name); // one '/' between
bool isAbsolute(std::string_view path);

// The mode a new file gets from open(): 0666 less the process's umask.
unsigned newFileMode();

// Writes a whole file under a temporary name in the same folder and renames it over the target
// when complete; false (and no change to the target) when anything fails. Through ReplacingFile.
bool writeFileAtomically(std::string_view cp932, const void* data, std::size_t size);

// Copies the source over the target through ReplacingFile; a copy onto the file itself is
// skipped (true). File-system names.
bool copyFileAtomically(const std::string& source, const std::string& target);

// Where a chain of symbolic links leads (file-system form), followed as the kernel follows links
// for this user: at most 40 links (ELOOP beyond), and in a sticky world-writable folder (/tmp and
// the like) only a link of the user's own or of the folder's owner (EACCES otherwise), whatever
// fs.protected_symlinks says. A link keeps naming the file it names, and a link to a missing file
// names the file to create.
struct LinkEnd {
    std::string path; // empty when refused
    int error = 0;    // why it was refused
    bool throughLink = false;
    bool othersLink = false; // a link of the chain belongs to another user
    bool targetExists = false;
};
LinkEnd followLinks(const std::string& path);
// Its path; empty when refused, with errno set.
std::string resolveLinks(const std::string& path);

// True for the name (no folder) of a temporary that ReplacingFile makes or made
// (".NAME.~qvsave.PID.XXXXXX" before), or that earlier versions of the modeller's save left
// (".NAME.~tlrsave", ".NAME.~tlrsave.~XXXXXX").
bool isReplacementTemporary(std::string_view name);

// Removes the user's own replacement temporaries of the folder (file-system form) that no program
// is writing any more: those unwritten for a day (a save writes until its rename; another host's
// save in a shared folder names a process that this host cannot see) whose process has ended here
// as well (or whose process id now belongs to another user, or to a program started after the file
// was last written), and those named without a process last written before this program started.
// Another user's temporaries stay. Returns how many went.
int removeStaleTemporaries(const std::string& folder);

// The one way a user's file (a scene, an export, a film, a picture) is replaced. The new content
// goes to a temporary beside the target that symbolic links lead to (followLinks: a link the
// kernel would not follow, or a loop, opens nothing), with the target's permission bits, its
// access list and the other extended attributes the user may set and, where the user may give
// it, its group (a new file gets the umask's bits and the folder's group); a target whose access
// list cannot be carried over is not replaced; commit() flushes it to the disk, renames it over the
// target and makes the rename durable with the folder. The target is never removed first and never
// written in place: until commit() succeeds it stays as it was. Being a new file, it also takes the
// target's place in the folder only: other hard links to the old file keep the old content. The
// temporary is named ".~qvsave.PID.XXXXXX", whatever the target's name and however long, so that
// leftovers of a killed program are known and removed by the next replacement in that folder
// (removeStaleTemporaries). A writer that can only write by name may fill temporary() itself, in
// place or by renaming its own file onto it.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& target); // file-system form
    ~ReplacingFile();                                  // an uncommitted temporary goes
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return !temporary_.empty(); }
    int descriptor() const { return fd_; } // -1 once closed
    const std::string& temporary() const { return temporary_; }
    const std::string& target() const { return target_; } // after the links
    bool write(const void* data, std::size_t size);
    // Closes the descriptor (a writer by name then has the file to itself).
    bool close();
    // Takes a finished file (file-system form) as the new content by renaming it onto the
    // temporary; false when it cannot be moved there (another file system, say).
    bool adopt(const std::string& file);
    bool commit();
    void abandon();

private:
    bool readAttributes();
    bool takeTargetsOwnership(int fd) const;

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    unsigned mode_ = 0;
    int64_t group_ = -1; // the target's group; -1 for a new file
    std::vector<std::pair<std::string, std::string>> attributes_; // the target's, by name
    bool failed_ = false;
};

} // namespace qvpath
