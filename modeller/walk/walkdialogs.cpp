/*
 * Loads the angle viewpoint dialog if needed and hands it the index to edit.
 */
#include "walkdialogs.h"

#include "viweasyform.h"

void Viw_ShowEasyFormOn(CommonHost* main, int32_t viewIndex) {
    Viw_ShowEasyForm(main)->editView(viewIndex);
}
