#include "appearanceforms.h"

#include "common/leastform.h"

#include <QString>

void Env_MainForm() {
    execLeastForm("Env_MainForm", QStringLiteral("一般設定"));
}
