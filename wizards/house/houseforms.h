// The house-preparation wizard's four steps. One HouseWizard holds the answers for the run and
// moves between the forms; the answers are kept in the registry through the engine's routines.
#pragma once

#include "housescript.h"
#include "vendrareg.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class HouseWizard;

extern const char* const kHouseTitle; // "家を作る準備"

// What every step has: the caption, the picture on the left and the buttons along the bottom.
class StepForm : public QDialog {
public:
    StepForm(HouseWizard& wizard, int step, QWidget* parent = nullptr);
    QPushButton* CancelCmd;
    QPushButton* BeforeCmd;
    QPushButton* NextCmd; // "完了" (FinishCmd) on the last step
    QLabel* Picture;      // the step's picture on the left

    // Closing a step's window, or Escape, ends the wizard as Cancel does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    QWidget* body() const { return body_; }
    // A number field: Enter is swallowed, leaving it runs the check.
    QLineEdit* numberField(float* value);
    HouseWizard& wizard_;

private:
    QWidget* body_;
};

class Form1 : public StepForm {
public:
    explicit Form1(HouseWizard& wizard);
    QRadioButton* HouseTypeOption[4];
};

class Form2 : public StepForm {
public:
    explicit Form2(HouseWizard& wizard);
    QLineEdit* LandSizeText[3];  // 1 width, 2 depth
    QLineEdit* HouseSizeText[3]; // 1 width, 2 depth
    QLineEdit* GridIntervalText;
    QLabel* LandAreaLabel;
    QLabel* HouseAreaLabel;

private:
    void sizeChanged(bool land, int index);
};

class Form3 : public StepForm {
public:
    explicit Form3(HouseWizard& wizard);
    QLineEdit* ThicknessText[3]; // 1 wall, 2 floor
    QLineEdit* HeightText[3];    // 1 ceiling height, 2 foundation
};

class Form4 : public StepForm {
public:
    explicit Form4(HouseWizard& wizard);
    QPlainTextEdit* ResultText;
    QCheckBox* HouseExistCheck;
    QPushButton* FinishCmd;
};

class HouseWizard {
public:
    // Paths as CP932 bytes; onEnd runs when the wizard finishes or is cancelled.
    HouseWizard(std::string scriptPath, std::string parameterPath, std::function<void()> onEnd);
    ~HouseWizard();

    void start(); // binds the engine, reads the registry, shows step 1
    StepForm* current() const { return current_.get(); }
    int step() const { return step_; }
    void go(int step); // Next and Back
    void cancel();
    void finish(); // writes the files and the answers, then ends
    bool ended() const { return ended_; }

    // The input check of a field that is left: the accepted value, or the previous one back in
    // the field with the first failed rule's message.
    float CheckNumericInput(QLineEdit* field, float current);

    QStringList summary() const;
    void storeSize(const char* valueName, const QString& text);

    house::HouseValues values;
    std::string scriptPath, parameterPath;
    VendraRegistry registry;
    QPoint position;

private:
    void readRegistry();
    // The sizes the modeller of that edition keeps, and its window's place.
    void readModellerValues(int32_t productCode);
    std::unique_ptr<StepForm> make(int step);

    std::function<void()> onEnd_;
    std::unique_ptr<StepForm> current_;
    int step_ = 0;
    int32_t environment_ = 0;
    bool registryRead_ = false;
    bool ended_ = false;
};

// A number as the forms show it: up to 7 significant digits, no trailing zeros.
QString plainNumber(float v);
// "＝ 68.06坪(225.00㎡)" for a width and a depth in metres.
QString areaText(float width, float depth);
