// The engine's one scene per process: the state (tables, special parts, current parts) lives in
// engine.cpp behind the accessors below and the table classes of base/table.h; the error
// convention comes from base/error.h.
#pragma once

#include "base/error.h"

#include <cstdint>
#include <string>

// True between Qvi_Initialize and Qvi_Terminate.
bool engineInitialized();
void setEngineInitialized(bool initialized);

// The special parts of the tree (-1 none): the cut/copy buffer root, the hidden subtree's root and
// the parts it was hidden from, and the undo backup root.
int32_t bufferRoot();
void setBufferRoot(int32_t parts);
int32_t hiddenRoot();
void setHiddenRoot(int32_t parts);
int32_t hiddenParent();
void setHiddenParent(int32_t parts);
int32_t backupRoot();
void setBackupRoot(int32_t parts);

// The parts whose subtree is edited, drawn and picked (0 after Qvi_Initialize).
int32_t currentPartsIndex();
void setCurrentPartsIndex(int32_t parts);

// Parts records written or read by the current save or load.
int32_t partsWrittenCounter();
void setPartsWrittenCounter(int32_t count);

// The graphics library the engine draws through (1, OpenGL).
constexpr int32_t kGraphicLibrary = 1;

// The program folder as the registry names it: "Directories" of the current product, the machine
// root first, then the user root ("ProgramDir", else "InstallDir"); empty when neither names one.
// The default root is left at 1.
std::string programFolder();
