// The print dialog "印刷": printer, paper and orientation, the size and resolution of the
// printed picture, its margins and place on the page, and a title line with its font, shown on a
// miniature page. OK saves the settings (Environment PrintSetting and the Prn values) and
// prints; "設定を保存" saves them only.
#pragma once

#include "common/unitclass.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class PrintSetForm : public QDialog {
    Q_OBJECT
public:
    explicit PrintSetForm(QWidget* parent = nullptr);

    // Opens the dialog for the view (0 to 3; others count as 3) and prints after OK; true after
    // OK. The view's drawing area already holds the picture to print (its persistent image).
    static bool ExecuteEx(int16_t view);
    // The program's printer, paper and orientation as the saved settings' printer, where there
    // are saved settings: the printer set-up's choice is what the next opening shows.
    static void keepChosenPrinter();

    void LoadSetting();
    void SaveSetting();
    void LoadPrinterInfo();
    void LoadPaperSize();
    void ReadPrintableSize();
    void SetPreviewFact();
    void SetPreviewMarginSize();
    void SetPreviewImageSize();
    void SetPrintOffset();
    void SetPointMarginSize();
    void SetOutputSize();
    void ShowPixelCount();
    void ExpandPointSize();
    void SetPointSizeByPpi();
    void SetMarginWhenUnitChange();
    // -1 accepted, 0 refused (each refusal shown).
    int16_t CheckSetting();
    // Prints the page with the dialog's settings; false after a failure (reported).
    bool ExecutePrint();

    // What the page layout is made of, for the callers and the tests (points unless said).
    float printableWidth() const { return printableW_; }
    float printableHeight() const { return printableH_; }
    float outputWidthPoints() { return outW_.point(); }
    float outputHeightPoints() { return outH_.point(); }
    int outputWidthPixels() { return qRound(outW_.pixel()); }
    int outputHeightPixels() { return qRound(outH_.pixel()); }
    int printX() const { return printX_; }
    int printY() const { return printY_; }
    int16_t view() const { return view_; }
    void setView(int16_t view);

protected:
    // Escape, as Cancel: the message that printing was called off; the close box ends without it.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void printerChanged();
    void paperChanged();
    void outputSizeChanged();
    void ppiChanged();
    void unitChanged();
    void sizeTyped(int box);
    void marginTyped(int box);
    void titleTyped(int box);
    void chooseFont();
    void printerSetup();
    bool refuseUnusablePrinter();
    static void writePaperAndOrientation(int32_t key);
    void okClicked();
    void cancelClicked();
    int16_t unitIndex() const;
    double boxValue(QLineEdit* box) const;

    int16_t view_ = 3;
    bool closingByBox_ = false;
    UnitClass viewW_, viewH_, outW_, outH_;
    float printableW_ = 0, printableH_ = 0;
    float margin_[4] = {0, 0, 0, 0};
    float titleOffset_[2] = {0, 0};
    int printX_ = 0, printY_ = 0;
    double previewFact_ = 0;
    QString fontName_;
    int fontSize_ = 0;
    bool fontBold_ = false, fontItalic_ = false, fontUnderline_ = false;
    int lastGoodPrinter_ = 0;
    int paperRow_ = 0;
    bool sizeTyped_ = false, marginTyped_ = false, titleTyped_ = false;
    int16_t result_ = 0;
    QImage picture_;

    QComboBox* printerCombo_ = nullptr;
    QLabel* portName_ = nullptr;
    QPushButton* saveSetting_ = nullptr;
    QComboBox* sizeCombo_ = nullptr;
    QRadioButton* orientation_[2] = {};
    QLabel* paperSizeW_[3] = {};
    QLabel* paperSizeH_[3] = {};
    QComboBox* outputSizeCombo_ = nullptr;
    QLineEdit* widthText_ = nullptr;
    QLineEdit* heightText_ = nullptr;
    QCheckBox* fixRatio_ = nullptr;
    QComboBox* ppiCombo_ = nullptr;
    QLineEdit* ppiText_ = nullptr;
    QLabel* imageSizeLabel_ = nullptr;
    QFrame* paperPicture_ = nullptr;
    QFrame* marginImage_ = nullptr;
    QLabel* imageImage_ = nullptr;
    QComboBox* layoutCombo_ = nullptr;
    QLineEdit* marginText_[4] = {};
    QComboBox* unitCombo_ = nullptr;
    QCheckBox* titleCheck_ = nullptr;
    QLineEdit* titleMargin_[2] = {};
    QLineEdit* titleText_ = nullptr;
    QLabel* unitLabel_[8] = {};
};
