// Shared pieces of the engine's unit tests: a message box recorder and the program folder of the
// current product pointed at a folder of the test's choosing.
#pragma once

#include "msgbox/msgbox.h"
#include "productregistry/productregistry.h"

#include "vendra.h"

#include <string>
#include <vector>

namespace enginetest {

struct Box {
    std::string text;
    std::string title;
    int32_t style;
};

// Installs itself as the message box hook for its lifetime and keeps every box shown.
class BoxRecorder {
public:
    BoxRecorder() { qvSetMessageBoxHook(&BoxRecorder::record, this); }
    ~BoxRecorder() { qvSetMessageBoxHook(nullptr, nullptr); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<Box> boxes;

private:
    static int32_t record(const char* text, const char* title, int32_t style, void* user) {
        static_cast<BoxRecorder*>(user)->boxes.push_back({text, title, style});
        return QV_IDOK;
    }
};

// Selects product 6604 (row 0), which the machine root knows no folder of, and names `folder` as
// its program folder in the user root; the product row and default root come back afterwards.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& folder) {
        regSetProductCode(6604);
        regSetDefaultRoot(1);
        const RegKey key = regOpenKey("Directories");
        regSetValueString(key, "ProgramDir", folder.c_str());
        regCloseKey(key);
    }
    ~ProgramFolder() {
        regSetDefaultRoot(1);
        regDeleteKey("Directories");
        regSetProductCode(7019);
        regSetDefaultRoot(0);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
};

} // namespace enginetest
