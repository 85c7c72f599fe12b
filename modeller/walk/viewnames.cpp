#include "viewnames.h"

#include "common/enginetext.h"
#include "mainwindow/mainstate.h"
#include "mainwindow/mainwindow.h"

#include "vendra.h"

#include <QComboBox>

void Viw_SetViewNameCombo() {
    MainWindow* window = MainWindow::current();
    if (!window)
        return;
    static const char* const fixed[7] = {"保存時の視点",  "真上から",     "正面から20°",
                                         "左側から20°",   "右側から20°",  "斜め左から45°",
                                         "斜め右から45°"};
    const bool was = ControlEventsOn;
    ControlEventsOn = false;
    // The toolbar's list and the walk bar's list hold the same entries.
    for (QComboBox* combo : {window->viewNameCombo(), window->walkBarViewNameCombo()}) {
        if (!combo)
            continue;
        combo->clear();
        combo->addItem(QStringLiteral("現在の視点"), 0);
        for (int i = 0; i < 7; ++i)
            combo->addItem(QString::fromUtf8(fixed[i]), -(i + 1));
        EngineString name;
        for (int32_t index = Qvi_GetViewNameTop(1, name.ref()); index >= 0;
             index = Qvi_GetViewNameNext(1, name.ref()))
            combo->addItem(name.text(), index);
        combo->setCurrentIndex(0);
    }
    ControlEventsOn = was;
}
