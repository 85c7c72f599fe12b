// The "バージョン情報" window: product name, version, the user and company of the installation
// and the graphics library the engine runs on; centred on the screen, shown modally.
#pragma once

#include <QDialog>

class QLabel;

class VersionInfo : public QDialog {
    Q_OBJECT
public:
    explicit VersionInfo(QWidget* parent = nullptr);
    QLabel* label(const char* name) const;
};
