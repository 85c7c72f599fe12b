// Paths inside the engine: native '/' paths of CP932 bytes. A name stored by a Windows program
// has '\' turned to '/' (CP932-aware); the file layer converts to the file system's UTF-8 when it
// opens a file and back when a name comes from the file system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qvpath {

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
// when complete; false (and no change to the target) when anything fails.
bool writeFileAtomically(std::string_view cp932, const void* data, std::size_t size);

} // namespace qvpath
