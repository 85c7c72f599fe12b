// The schedule editor's walk openers in their least form: the editor's window is a named empty
// form until its area is built, but the walk it is opened on and the state around it are real.
#include "behaviourforms.h"

#include "common/enginetext.h"
#include "common/leastform.h"
#include "common/redraw.h"
#include "mainwindow/mainstate.h"
#include "mainwindow/menustate.h"

#include "vendra.h"

#include <QDialog>

namespace {

// The editor's walk: the row it edits and whether it made it.
int32_t EditedWalk = -1;
bool NewWalk = false;

void openEditor() {
    QDialog* form = showLeastForm("ScheduleForm", QStringLiteral("スケジュール"));
    if (!form || form->property("walkClose").toBool())
        return;
    form->setProperty("walkClose", true);
    QObject::connect(form, &QDialog::finished, form, [](int result) {
        // Cancel takes a new walk away and gives an edited one its backup back.
        if (result != QDialog::Accepted && EditedWalk >= 2) {
            if (NewWalk)
                Qvi_DeleteLead(EditedWalk);
            else
                Qvi_RestorePath(EditedWalk);
        }
        NewWalk = false;
        EditedWalk = -1;
        ScheduleEditorOpen = false;
        if (RouteOverlay >= 3)
            RouteOverlay = int16_t(RouteOverlay - 3);
        Qvb_ApplyUiState(0);
        Qvb_RedrawViews();
    });
}

} // namespace

void createNewPath() {
    const int32_t lead = Qvi_CreateLead();
    if (lead < 2)
        return;
    EditedWalk = lead;
    NewWalk = true;
    Vector3 eye{}, direction{};
    float fovy = 0, bank = 0, distance = 0;
    Qvi_GetView(0, 0, &eye, &direction, &fovy, &bank, &distance, nullptr);
    const double intervals[2] = {2.1, 1.0};
    for (double interval : intervals) {
        const int32_t index = Qvi_CreateView(lead);
        Qvi_SetViewWithTime(lead, index, &eye, &direction, &fovy, &bank, &distance, interval);
    }
    Qvi_SavePath(lead);
    ScheduleEditorOpen = true;
    openEditor();
}

void editPath() {
    EngineString name;
    const int32_t first = Qvi_GetViewNameTop(2, name.ref());
    if (first < 2)
        return;
    EditedWalk = first;
    NewWalk = false;
    Qvi_SavePath(first);
    ScheduleEditorOpen = true;
    openEditor();
}

void editPathBy(int32_t walk) {
    Vector3 eye{}, direction{};
    float fovy = 0, bank = 0, distance = 0;
    const int32_t row = walk + 2;
    if (row < 2 || Qvi_GetView(row, 0, &eye, &direction, &fovy, &bank, &distance, nullptr) != 0) {
        editPath();
        return;
    }
    EditedWalk = row;
    NewWalk = false;
    Qvi_SavePath(row);
    ScheduleEditorOpen = true;
    openEditor();
}
