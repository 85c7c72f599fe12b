// Pictures of the views: what a drawing area shows captured into its persistent image, the
// perspective view saved as a bitmap without labels (the scene thumbnail), and printed.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

class QPrinter;

// Afterwards the area's persistent image holds the pixels shown on the screen (its canvas);
// the screen is unchanged. The image, null when the area has none.
const QImage& Qvb_CopyViewImage(int view);
// The area's persistent image as the last capture left it.
const QImage& persistentViewImage(int view);

// The perspective view redrawn without names and axes, saved as an uncompressed 24-bit BMP at
// the path (written under a temporary name and renamed when complete); false when it cannot.
bool Qvb_SaveViewImage(const QString& path);

// The capture dropped again: the area's persistent image emptied.
void dropViewImage(int view);

// The print command of a view (2 top, 3 perspective) through the print dialog, as the main
// window's print commands install it; Qvb_PrintPersView runs it for the perspective view
// ("プリンタが設定されていません" while none is installed).
void setViewPrintCommand(std::function<void(int16_t view)> command);
void Qvb_PrintPersView();
// The same print on a printer the caller set up (no dialog); false when painting failed.
bool printPersViewOn(QPrinter& printer);
