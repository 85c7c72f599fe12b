#include "appearanceforms.h"

#include "colormakeform.h"
#include "common/commonhost.h"
#include "envmainform.h"
#include "parts/levwindowform.h"

namespace {

// The hierarchy window steps below a modal dialog while it is open.
template <typename Dialog> void belowTheHierarchyWindow(Dialog&& dialog) {
    Lev_FrameDialog(true);
    dialog();
    Lev_FrameDialog(false);
}

} // namespace

void Env_MainForm() {
    belowTheHierarchyWindow([] {
        EnvMainForm form(commonHost());
        form.exec();
    });
}

void Col_ShowMakeForm() {
    belowTheHierarchyWindow([] {
        Col_MakeForm::OpeningFile.clear();
        Col_MakeForm form(mainWindowWidget());
        form.exec();
    });
}
