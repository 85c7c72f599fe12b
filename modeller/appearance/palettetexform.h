// The palette texture defaults ("パレット設定－ﾃｸｽﾁｬ"): how a texture image dropped from the
// palette strip is mapped — repeat counts or the size of one image, shading, black as
// transparent, sticker, mirroring and rotation — kept for the run in the variables below, read
// from key Palette at start-up and written back by the dialog's OK.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

inline int32_t Pal_method = 0;     // 0 repeat counts, 4 sizes (4 or more counts as 4)
inline int32_t Pal_rotate = 0;     // 0, 90, 180 or 270 degrees
inline int32_t Pal_reverse = 0;    // 1 mirror horizontally, 2 vertically
inline float Pal_HDiv = 1;         // repeat count across, or the image width
inline float Pal_VDiv = 1;         // repeat count down, or the image height
inline int32_t Pal_modulation = 0; // 1 shading, 2 black transparent, 4 sticker
inline int32_t Pal_UseDefalut = 0; // 1: a drop keeps the mapping applied and changes the image
inline int32_t Pal_SizeMode = 0;

// Reads the seven values of key Palette, each missing one created with its default first.
void PaletteRegGet();
// Writes the seven values to key Palette (HDiv and VDiv as general number texts).
void PaletteRegSet();

class Pal_TexForm : public QDialog {
public:
    explicit Pal_TexForm(QWidget* parent = nullptr);
    void OKCmd_Click();

    // Runs instead of the modal loop while set (tests act on the dialog there).
    static inline std::function<void(Pal_TexForm*)> showHook;

private:
    void sizeModeChanged();
    QCheckBox* modulationCheck_;
    QCheckBox* transparencyCheck_;
    QCheckBox* sealCheck_;
    QRadioButton* sizeMode_[2];
    QLineEdit* hDiv_;
    QLineEdit* vDiv_;
    QLineEdit* width_;
    QLineEdit* height_;
    QLabel* repeatLabels_[2];
    QLabel* sizeLabels_[2];
    QLabel* unitLabel_[2];
    QCheckBox* rotateCheck_;
    QRadioButton* rotation_[3];
    QCheckBox* horizontalCheck_;
    QCheckBox* verticalCheck_;
    QCheckBox* defaultChk_;
};

// Shows the dialog modally; 1 after OK, else 0.
int16_t showPaletteTexForm(QWidget* parent);
