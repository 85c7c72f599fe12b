// Sizes a window of fixed size to what its texts need at its font: at least the size it was
// drawn with, wider where a line of text needs it, and as high as its word-wrapped texts need
// at that width.
#pragma once

#include <QSize>

class QWidget;

namespace qvdialog {

void fitToTexts(QWidget* window, QSize least);

} // namespace qvdialog
