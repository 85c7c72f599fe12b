// The control's about box: its icon, name and version, and an OK button.
#pragma once

#include "panesash_export.h"

#include <QDialog>
#include <QPixmap>

class PANESASH_EXPORT SplitAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit SplitAboutBox(QWidget* parent = nullptr);

    // The control's icon: four panes and the crossing bars, drawn rather than loaded, so that
    // the library carries no picture files.
    static QPixmap controlIcon(int size = 32);
};
