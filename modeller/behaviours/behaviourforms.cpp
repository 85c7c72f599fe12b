/*
 * Shows the ScheduleForm through the shared least form, ignoring the part number.
 */
#include "behaviourforms.h"

#include "common/leastform.h"

#include <QString>

void ActionSet(int32_t) {
    execLeastForm("ScheduleForm", QStringLiteral("動作設定"));
}
