// The folder dialog of the outside dialog library (model/folderdialog.h).
#include "base/apiguard.h"
#include "model/engine.h"
#include "model/folderdialog.h"

#include "vendra.h"

extern "C" QV_API int32_t Qvi_SelectFolderDialog(QvBasicString* first, int32_t second,
                                                 QvBasicString* folder) try {
    const int32_t result = selectFolderDialog("Ossory.dll", basicText(first), second, folder);
    clearEngineError();
    return result;
} QV_GUARD
