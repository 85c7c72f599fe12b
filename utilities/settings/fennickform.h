// The settings utility's window: the engine build the modeller loads and whether textures are
// converted to RGB colour, kept in Environment of the second edition's user root.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QvRegistClass;

extern const char* const kSettingsTitle; // "Marlowen PRO 環境設定ユーティリティ"

class FennickForm : public QDialog {
public:
    // libraryFolder: where libvendra.so is looked for (the lib/ folder beside this program's).
    FennickForm(QvRegistClass& settings, QString libraryFolder, QWidget* parent = nullptr);

    void OKCmdClick();
    void CancelCmdClick();
    void Qvb_ErrorMsg(int32_t errorno, const QString& ErrorMsg);
    void Qvb_ErrorQuit(int32_t errorno, const QString& ErrorMsg);

    // The choice shown: 1 the OpenGL build (the only one this platform has).
    int32_t CurrentMode = 1;

    QLabel* Label1;
    QRadioButton* Option1;
    QLabel* Label3;
    QRadioButton* Option2;
    QLabel* Label2;
    QCheckBox* Check1;
    QLabel* Label4;
    QLabel* NoteLabel;
    QPushButton* OKCmd;
    QPushButton* CancelCmd;

private:
    QvRegistClass& settings_;
    QString libraryFolder_;
};
