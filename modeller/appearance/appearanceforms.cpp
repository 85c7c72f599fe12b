#include "appearanceforms.h"

#include "common/leastform.h"

#include <QString>

void Lit_ShowLightPanel(int32_t) {
    showLeastForm("Lit_MainForm", QStringLiteral("光源設定"));
}

void OpenUsingPaletteFromMenu(int32_t) {
    execLeastForm("Col_MainForm", QStringLiteral("色編集"));
}

void Tex_MainForm() {
    execLeastForm("Tex_MainForm", QStringLiteral("テクスチャ設定"));
}

void Env_MainForm() {
    execLeastForm("Env_MainForm", QStringLiteral("一般設定"));
}
