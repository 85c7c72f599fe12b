// The folder dialog of the outside dialog library (model/folderdialog.h).
#include "model/engine.h"
#include "model/folderdialog.h"

#include "vendra.h"

extern "C" int32_t Qvi_SelectFolderDialog(QvBasicString* first, int32_t second,
                                          QvBasicString* folder) {
    const int32_t result = selectFolderDialog("Ossory.dll", basicText(first), second, folder);
    clearEngineError();
    return result;
}
