#include "appearanceforms.h"

#include "envmainform.h"
#include "common/mainwindowhost.h"
#include "parts/levwindowform.h"

void Env_MainForm() {
    // The hierarchy window steps below the dialog while it is open.
    Lev_FrameDialog(true);
    {
        EnvMainForm form(mainWindowHost());
        form.exec();
    }
    Lev_FrameDialog(false);
}
