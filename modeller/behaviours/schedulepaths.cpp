// The schedule editor's openers: on a walk (the first one, or the one of a view-table row), on a
// new walk made from the current view, or on a part's action alone.
#include "behaviourdialogs.h"

#include "scheduleform.h"

#include "vendra.h"

void createNewPath() {
    ScheduleForm::load()->openNewWalk();
}

void editPath() {
    ScheduleForm::load()->openWalk(-1);
}

void editPathBy(int32_t walk) {
    ScheduleForm::load()->openWalk(walk + 2);
}

void ActionSet(int32_t parts) {
    if (parts < 0)
        return;
    ScheduleForm::load()->openAction(parts);
}
