/*
 * Loads a dialog library by name, calls its folder selection routine and passes a chosen folder on
 * to the caller's string.
 */
#include "folderdialog.h"

#include "engine.h"
#include "libraryloader.h"

#include <cstring>

namespace {

using SelectFolderRoutine = int32_t (*)(const char* first, int32_t second, char* buffer,
                                        int32_t capacity);

constexpr int32_t kFolderBufferSize = 260;

} // namespace

int32_t selectFolderDialog(const char* library, const char* first, int32_t second,
                           QvBasicString* folder) {
    Qvc_LibraryLoader loader(library);
    auto routine = reinterpret_cast<SelectFolderRoutine>(loader.getProc("Qci_SelectFolderDialog"));
    if (!routine)
        return 0;
    char buffer[kFolderBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    // The routine is told 259 of the 260 bytes, so the last one stays free for the terminator set
    // afterwards.
    const int32_t result = routine(first, second, buffer, kFolderBufferSize - 1);
    buffer[kFolderBufferSize - 1] = '\0';
    if (result == 1 && buffer[0])
        setBasicString(folder, buffer);
    return result;
}
