// The action sounds dialog "効果音の設定": the four sound files of one model's action (start and
// end of the forward movement, start and end of the return). Modal; OK writes all four slots.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QLineEdit;
class QPushButton;

class SoundForm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog for the model's action; actionNum is the number of keys the schedule
    // editor holds (with one key only the first slot can be set). Returns when it is closed.
    static void SoundSet(int32_t modelindex, int32_t actionNum, QWidget* parent = nullptr);

    void OKCmd_Click();
    void RestoreCmd_Click();
    void RefButton_Click(int slot);

    QLineEdit* FileNameText[4]{};
    QPushButton* RefButton[4]{};

private:
    SoundForm(int32_t model, int32_t actionNum, QWidget* parent);
    int32_t model_;
    std::array<int32_t, 4> readOn_{};
    std::array<QString, 4> readName_;
};
