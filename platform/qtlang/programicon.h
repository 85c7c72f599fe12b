#pragma once

class QPixmap;

// Makes the picture the icon of every window of the program, the ones without a parent
// included, so that the task bar and the window switcher show the program's own picture. The
// picture is offered in the sizes a desktop asks for (16 to 256 pixels, never larger than the
// picture itself), drawn down from it, so that no desktop has to scale a large one. A null
// picture changes nothing.
void qvInstallProgramIcon(const QPixmap& picture);
