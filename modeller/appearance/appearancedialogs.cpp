/*
 * Aims the texture settings at one given colour before opening them.
 */
#include "appearancedialogs.h"

#include "colormodule.h"
#include "textureform.h"

int16_t Tex_ShowMainFormForColor(int16_t targetColor) {
    TargetColor = targetColor;
    return Tex_ShowMainForm();
}
