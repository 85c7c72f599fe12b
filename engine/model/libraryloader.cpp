/*
 * Loads a library through qvloader when constructed, hands out its routines by name and unloads it
 * on destruction.
 */
#include "libraryloader.h"

#include "engine.h"
#include "loader/loader.h"

Qvc_LibraryLoader::Qvc_LibraryLoader(const char* fileName) : fileName_(duplicateText(fileName)) {
    load();
}

Qvc_LibraryLoader::~Qvc_LibraryLoader() {
    delete[] fileName_;
    if (module_)
        qvloader::unload(module_);
}

void Qvc_LibraryLoader::setName(const char* fileName) {
    if (!fileName)
        return;
    delete[] fileName_;
    fileName_ = duplicateText(fileName);
}

int Qvc_LibraryLoader::load() {
    if (!fileName_)
        return 0;
    // A module already loaded is kept, so a name changed through setName does not replace it.
    if (!module_)
        module_ = qvloader::load(fileName_);
    return module_ ? 1 : 0;
}

void* Qvc_LibraryLoader::getProc(const char* routine) const {
    if (!module_ || !routine)
        return nullptr;
    return qvloader::symbol(module_, routine);
}
