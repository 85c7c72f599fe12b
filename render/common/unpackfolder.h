// The private folder into which the renderers unpack the pictures archived in a binary render
// file. Each process has its own ("~qzbtmp-<pid>" below the private runtime folder), shared by both
// renderer libraries of the process, emptied at each binary read and removed when the process
// ends, so that no process deletes or reads another's pictures.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvrender {

// The folder's name below the private runtime folder: "~qzbtmp-<pid>".
std::string unpackFolderName();

// The folder's path (CP932, no trailing separator), made with mode 0700 when missing; below the
// program's own folder (qvruntime::programFolder) where the private runtime folder cannot take
// it; empty when neither can be had safely. The first call of a library also removes the
// folders left by processes of this user that no longer run.
std::string unpackFolder();

// Removes the folders left by processes of this user that no longer run (a crash, a kill);
// unpackFolder() does it once per library by itself.
void removeStaleUnpackFolders();

// Empties the folder (made when missing): every file in it is deleted. Returns the folder's
// path, or an empty string when it cannot be made.
std::string clearUnpackFolder();

// Deletes the folder's files and the folder. Runs by itself when the process ends or the library
// is unloaded; calling it early is harmless, the next unpackFolder() makes the folder again.
void removeUnpackFolder();

// The path of a base name in the folder; empty when the name is not a plain base name (see
// qvlha::isPlainBaseName) or the folder cannot be had.
std::string unpackedPath(std::string_view name);

// Unpacks the file `name` from an LHA archive given as bytes: the bytes go to a private temporary
// archive in the folder, the member whose base name is `name` is extracted under `name`, and the
// temporary archive is removed. Returns the unpacked file's path, or an empty string when the
// name is not a plain base name, the folder cannot be had or the archive does not hold that member
// intact.
std::string unpackArchivedFile(std::string_view name, const void* archive, std::size_t size);

} // namespace qvrender
