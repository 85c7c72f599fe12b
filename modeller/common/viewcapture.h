// Pictures of the views: what a drawing area shows captured into its persistent image, the
// perspective view saved as a bitmap without labels (the scene thumbnail), and printed.
#pragma once

#include <QImage>
#include <QString>

class QPrinter;

// Afterwards the area's persistent image holds the pixels shown on the screen (its canvas);
// the screen is unchanged. The image, null when the area has none.
const QImage& Qvb_CopyViewImage(int view);
// The area's persistent image as the last capture left it.
const QImage& persistentViewImage(int view);

// The perspective view redrawn without names and axes, saved as an uncompressed 24-bit BMP at
// the path (written under a temporary name and renamed when complete); false when it cannot.
bool Qvb_SaveViewImage(const QString& path);

// The perspective view through the printer dialog; "プリンタが設定されていません" without any
// printer. The labels are off for the print and come back afterwards.
void Qvb_PrintPersView();
// The same print on a printer the caller set up (no dialog); false when painting failed.
bool printPersViewOn(QPrinter& printer);
