// The texture settings: a bitmap on the selected shape, on one of its meshes or on every shape
// of the selected part, with the mapping (method, axis, repeats or tile size, switches, mirror
// and rotation). Modal; Preview and Remove act on the engine at once, Cancel restores the
// backup taken at opening.
#pragma once

#include "appearancedialogs.h"

#include <QDialog>
#include <QRect>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Tex_MainForm : public QDialog {
    Q_OBJECT
public:
    explicit Tex_MainForm(QWidget* parent = nullptr);

    // Opening: defaults, unit labels, the backup and the selection's texture.
    void openOnSelection();
    void showTexture(int32_t texture);

    int16_t clickOKCmd = 0;

    QLineEdit* filenameText;
    QPushButton* referenceCmd;
    QComboBox* methodCombo;
    QComboBox* directionCombo;
    QCheckBox* modulationCheck;
    QCheckBox* transparencyCheck;
    QCheckBox* sealCheck;
    QRadioButton* sizeModeOption[2];
    QLineEdit* hDivText;
    QLineEdit* vDivText;
    QLineEdit* widthText;
    QLineEdit* heightText;
    QLabel* unitLabel[2];
    QLabel* textureImage;
    QComboBox* rotateCombo;
    QComboBox* reverseCombo;
    QCheckBox* primitiveCheck;
    QComboBox* primitiveCombo;
    QPushButton *okCmd, *previewCmd, *cancelCmd, *removeCmd;

protected:
    void reject() override;

private:
    void accept() override;
    void methodRule(int method);
    void sizeOption(int index);
    void enableApply();
    void apply();
    void remove();
    void reference();
    void meshChoice();
    void showPicture(const QString& path, int32_t width, int32_t height);
    void clearPicture();
    void finishClose();

    int16_t sizeMode_ = 0;
    QRect previewBox_;
    bool closed_ = false;
};
