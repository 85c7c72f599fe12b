// The colour file editor: reads one colour file (or starts a new one from the scene's first
// colour), edits the object colour and the strengths as fractions, and writes the file in place
// or under another name. The caller sets OpeningFile and shows the dialog.
#pragma once

#include "colorsample.h"
#include "common/uimode.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QLineEdit;
class QPushButton;
class QSlider;

class Col_MakeForm : public QDialog {
    Q_OBJECT
public:
    explicit Col_MakeForm(QWidget* parent = nullptr);
    ~Col_MakeForm() override;

    // The colour file to edit, empty for a new file; read when the dialog is shown.
    static inline QString OpeningFile;

    void Col_Reset();
    void Col_DrawSample();
    QString libraryFolder() const { return folder_; }

    QLineEdit* colFileName;
    QLineEdit* colName;
    QLineEdit* valueText[8];
    QSlider* valueSlider[8];
    QWidget* previewPicture;
    QPushButton *updateCmd, *saveCmd, *readCmd, *cancelCmd, *resetCmd, *newCmd, *editCmd;

protected:
    void showEvent(class QShowEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;
    void reject() override;

private:
    void open();
    void fill();
    void typed(int n);
    void slid(int n, int value);
    void boxAction(int n, float value);
    void recomputeDerived();
    bool writeTo(const QString& path);
    void saveAs();
    void read();
    void newFile();
    void nameDone();
    QString newFilePath() const;
    void edited();

    QString folder_;
    QString loadedName_;
    bool opened_ = false;
    bool filling_ = false;
    bool nameEdited_ = false;
    int16_t openedInMode_ = UiMode::Viewing;
    ColorSampleView sample_;
};
