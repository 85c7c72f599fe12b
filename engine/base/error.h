// The engine's error convention: the codes several areas report, the last error, the message
// file lookup and box, and the text and Basic-string helpers every exported routine shares.
#pragma once

#include "vendra.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Engine error codes the routines of several areas report.
enum EngineError : int32_t {
    kErrNone = -1,
    kErrBadIndex = -2,
    kErrBadSubIndex = -3,
    kErrOpen = -11,
    kErrRead = -12,
    kErrWrite = -13,
    kErrSeek = -14,
    kErrMemory = -16,
    kErrTableFull = -17,
    kErrNotLoaded = -2000, // travels between loaders only, never reported
    kErrBlockEnd = -2301,  // returned by the block stream, never reported
};

// Stores the code as the last error and, for a negative code whose message file line has a
// severity above 3 minus the message level, shows its text; returns the code. Codes of 0 and
// above are stored and show nothing.
int32_t setEngineError(int32_t code);
// Stores the code as the last error and shows nothing: for a failure whose own message, one
// that names what failed, the caller has shown. Returns the code.
int32_t keepEngineError(int32_t code);
// Every exported routine that succeeds ends with this (last error 0).
void clearEngineError();
int32_t engineLastError();
int32_t engineMessageLevel();

// Severity (3 ERR, 2 WRN, 1 INF, 0 none) and text of a code in the message file; shows the
// "error" box when the file cannot be opened (severity 0 then).
struct EngineMessage {
    int32_t severity = 0;
    char text[256] = {};
};
EngineMessage lookupEngineMessage(int32_t code);

// The title of the engine's message boxes: the engine library as it is named on this system.
constexpr const char* kEngineBoxTitle = "libvendra.so";

// Formats into 256 bytes and, for level 0 or 1, shows it in a box titled kEngineBoxTitle.
void printMessage(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// At most size-1 bytes of a C string, always terminated, never cutting a CP932 character; a null
// source gives an empty text.
void copyText(char* destination, const char* source, std::size_t size);
char* duplicateText(const char* text); // new[] copy; null gives null
int32_t startsWithNoCase(const char* prefix, const char* text);
// 1 when no byte of the text is 0x80 or above (an empty text gives 1).
int32_t isAsciiText(const char* text);

// Replaces the caller's Basic string by a copy of the text (null: empty); 1, or 0 with -16
// reported and the caller's string unchanged when memory runs out.
int32_t setBasicString(QvBasicString* target, const char* text);
// The C-string view of a Basic string argument (a null reference or string gives "").
const char* basicText(const QvBasicString* s);

// The folder that holds the message file. The registry that names it is read above this layer,
// which installs its lookup here; without one the file is looked for at the root.
using ProgramFolderLookup = std::string (*)();
void setProgramFolderLookup(ProgramFolderLookup lookup);
