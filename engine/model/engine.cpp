/*
 * Holds the scene's process-wide indices, flag and counter in file-local variables behind plain
 * getters and setters, and looks up the program folder in the registry. The setters store what
 * they are given without checks or locking, so callers keep the values consistent. programFolder
 * is handed to the base layer during static initialisation.
 */
#include "engine.h"

#include "productregistry/productregistry.h"

#include <string>

// ---- Engine state ----------------------------------------------------------------------------

namespace {

bool gInitialized = false;

// -1 marks an index as unset, since 0 is a usable parts index.
int32_t gBufferRoot = -1;
int32_t gHiddenRoot = -1;
int32_t gHiddenParent = -1;
int32_t gBackupRoot = -1;
int32_t gCurrentParts = -1;
int32_t gPartsWritten = 0;

} // namespace

bool engineInitialized() {
    return gInitialized;
}
void setEngineInitialized(bool initialized) {
    gInitialized = initialized;
}

int32_t bufferRoot() {
    return gBufferRoot;
}
void setBufferRoot(int32_t parts) {
    gBufferRoot = parts;
}
int32_t hiddenRoot() {
    return gHiddenRoot;
}
void setHiddenRoot(int32_t parts) {
    gHiddenRoot = parts;
}
int32_t hiddenParent() {
    return gHiddenParent;
}
void setHiddenParent(int32_t parts) {
    gHiddenParent = parts;
}
int32_t backupRoot() {
    return gBackupRoot;
}
void setBackupRoot(int32_t parts) {
    gBackupRoot = parts;
}
int32_t currentPartsIndex() {
    return gCurrentParts;
}
void setCurrentPartsIndex(int32_t parts) {
    gCurrentParts = parts;
}
int32_t partsWrittenCounter() {
    return gPartsWritten;
}
void setPartsWrittenCounter(int32_t count) {
    gPartsWritten = count;
}

// ---- Message file folder ---------------------------------------------------------------------

std::string programFolder() {
    std::string folder;
    bool found = false;
    for (int32_t root = 0; root <= 1 && !found; ++root) {
        // This changes the registry's default root for later callers too, which is why it is set
        // to 1 after the loop whatever was found.
        regSetDefaultRoot(root);
        if (regCheckKey("Directories") != 0)
            continue;
        const RegKey key = regOpenKey("Directories");
        if (!key)
            continue;
        for (const char* name : {"ProgramDir", "InstallDir"}) {
            // The first name that exists decides for this root. If ProgramDir exists but cannot be
            // read, InstallDir is not tried, and the loop moves on to the next root.
            if (regCheckValue(key, name) == 0) {
                found = regGetValueString(key, name, &folder) == 0;
                break;
            }
        }
        regCloseKey(key);
    }
    regSetDefaultRoot(1);
    return found ? folder : std::string();
}

namespace {

// The base layer reads the message file; where it lies is the registry's to say.
const bool kProgramFolderInstalled = (setProgramFolderLookup(&programFolder), true);

} // namespace
