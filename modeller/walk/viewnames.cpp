/*
 * Keeps the view-name lists of the main window in step with the engine. Viw_SetViewNameCombo
 * passes the toolbar's and the walk bar's combo, and the walk panel's during walking or playback,
 * to Viw_FillViewNameCombo, which builds each list anew.
 */
#include "viewnames.h"

#include "common/mainstate.h"
#include "settings/enginetext.h"
#include "walk/walkform.h"
#include "walk/walkhost.h"

#include "vendra.h"

#include <QComboBox>

void Viw_FillViewNameCombo(QComboBox* combo) {
    if (!combo)
        return;
    static const char* const kFixed[7] = {"保存時の視点",   "真上から",    "正面から20°",
                                          "左側から20°",    "右側から20°", "斜め 左から 45°",
                                          "斜め 右から 45°"};
    // The former value is put back rather than true, so a caller that had already switched events
    // off keeps them off.
    const bool wasOn = ControlEventsOn;
    ControlEventsOn = false;
    combo->clear();
    EngineString current;
    const int32_t top = Qvi_GetViewNameTop(0, current.ref());
    combo->addItem(current.text(), top);
    // Negative data sets these apart from the registered entries, whose indexes are 0 or more: k =
    // 2 gives -3.
    for (int k = 0; k < 7; ++k)
        combo->addItem(QString::fromUtf8(kFixed[k]), -(k + 1));
    EngineString name;
    for (int32_t index = Qvi_GetViewNameTop(1, name.ref()); index >= 0;
         index = Qvi_GetViewNameNext(1, name.ref()))
        combo->addItem(name.text(), index);
    combo->setCurrentIndex(0);
    ControlEventsOn = wasOn;
}

void Viw_SetViewNameCombo() {
    WalkHost* window = walkHost();
    if (!window)
        return;
    // The toolbar's list and the walk bar's list hold the same entries.
    Viw_FillViewNameCombo(window->viewNameCombo());
    Viw_FillViewNameCombo(window->walkBarViewNameCombo());
    if (Viw_WalkForm* panel = window->walkForm();
        panel && (InteractionMode == UiMode::Walking || InteractionMode == UiMode::Playback))
        Viw_FillViewNameCombo(panel->viewNameCombo());
}
