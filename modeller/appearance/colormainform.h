// The colour editor: one material colour of the scene or of a colour file, with a live sample.
// It edits the colour module's working colour and writes the engine only on Preview, Update, a
// rename and OK; the four openings below run it modally.
#pragma once

#include "appearancedialogs.h"
#include "colorsample.h"
#include "formparts.h"
#include "vendra.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

class Col_MainForm : public QDialog {
    Q_OBJECT
public:
    explicit Col_MainForm(QWidget* parent = nullptr);
    ~Col_MainForm() override;

    static Col_MainForm* current();

    // Opening steps shared by the four openings; the entry of TargetColor is chosen.
    void openSample();
    void Col_FillEditor();
    void Col_Reset();
    void Col_DrawSample();
    void TypeOption_Click(int index);
    void rememberTexts();
    // A name appended to the module's list goes into the name list and is chosen.
    void appendName(const QString& name);
    // Chooses a list entry, as a click does (the question about unsaved edits included).
    void chooseEntry(int position, bool afterRename = false);
    // Update: the working values become the current entry's colour.
    void updateColour(bool fromButton);

    bool okFlag = false;
    bool fileMode = false;
    QImage savedSample; // the sample picture as OK took it, for the colour file

    QComboBox* colorName;
    QLineEdit* colorNameText;
    QLineEdit* valueText[11];
    QLabel* valueLabel[10];
    QSlider* valueSlider[11];
    QComboBox* refractCombo;
    QRadioButton* typeOption[2];
    QCheckBox* checkerModeCheck;
    QWidget* previewPicture;
    QLabel* savePict;
    QLineEdit* saveFileName;
    QLineEdit* saveFilePath;
    QPushButton *okCmd, *cancelCmd, *resetCmd, *previewCmd, *updateCmd, *newCmd, *deleteCmd;
    QPushButton *refCmd, *pathRefCmd, *editCmd;
    QLabel* indexLabel;
    QWidget* fileRows;

protected:
    void reject() override;
    void paintEvent(class QPaintEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;

private:
    void valueCommitted(int n);
    void sliderMoved(int n, int value);
    void apply(int n, double value);
    void recomputeDerived();
    void setSlider(int n, int value);
    void renameEntry();
    void preview();
    void resetButton();
    void newColor();
    void deleteColor();
    void accept() override;
    void cancel();
    void chooseObjectColor();
    void finishClose();
    bool hasEntry() const;
    int16_t entryIndex() const;

    bool filling_ = false;
    bool nameEdited_ = false;
    bool closingAfterOk_ = false;
    bool closed_ = false;
    ColorSampleView sample_;
    QString openName_, openFileName_, openPath_;
};

// Col_NewForm: the name of a new scene colour.
class Col_NewForm : public NewNameForm {
    Q_OBJECT
public:
    explicit Col_NewForm(QWidget* parent = nullptr);
};

bool OpenUsingPalette(int32_t openType, int32_t targetColorListIndex);
bool OpenFilePalette(int32_t openType, const QString& colorFilePath, const QString& colorFileName);
// The working colour back to its backup (the open editor shows it again).
void Col_Reset();
// A scene colour with the working values and that name, chosen in the editor.
void Col_NewColor(const QString& name);
