// The notices only the wizards give, over the suite's message boxes (dialogs/notice.h).
#pragma once

#include <QString>

class QWidget;

namespace wizardui {

// Finishing a wizard started by hand, without the two paths the modeller gives it: the box
// that says that its result goes nowhere and where to start it from.
void noticeStartedWithoutModeller(QWidget* parent, const QString& title);

} // namespace wizardui
