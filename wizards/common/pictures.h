// The pictures the wizards show beside their fields, drawn here rather than kept as files: the
// house wizard's picture of each step and the terrain wizard's picture of its first step.
#pragma once

#include <QPixmap>
#include <QSize>

namespace wizardui {

// The house on its site as step 1 to 4 of the house wizard looks at it: its storeys, its plan on
// the work grid, its heights and thicknesses, and the house made ready.
QPixmap houseStepPicture(int step, QSize size);

// A terrain of heights over its mesh, coloured low to high.
QPixmap terrainPicture(QSize size);

} // namespace wizardui
