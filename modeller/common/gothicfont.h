// The modeller's Japanese faces: the fixed-pitch gothic of the view labels and the dialogs, and
// the proportional gothic of the roof plan, with fall-backs where IPA fonts are not installed.
#pragma once

#include <QFont>

QFont gothicFont(double points);
QFont proportionalGothicFont(double points);
