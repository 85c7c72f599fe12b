/*
 * Makes sure the angle dialog is shown, then hands it the viewpoint.
 */
#include "openers.h"

#include "viweasyform.h"

void Viw_ShowEasyFormOn(MainWindowHost* main, int32_t viewIndex) {
    Viw_ShowEasyForm(main)->editView(viewIndex);
}
