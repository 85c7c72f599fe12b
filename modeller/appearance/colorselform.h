// The colour picker: a small topmost panel whose chosen scene colour a click in a drawing area
// (mode 9) paints onto a shape or a part; the last shape change can be taken back.
#pragma once

#include "colorsample.h"

#include <QWidget>
#include <cstdint>

class QCheckBox;
class QListWidget;
class QPushButton;

class Col_SelForm : public QWidget {
    Q_OBJECT
public:
    explicit Col_SelForm(QWidget* parent = nullptr);
    ~Col_SelForm() override;

    static Col_SelForm* current();

    void SetColorName();
    void DrawColorSample();

    QWidget* previewPicture;
    QCheckBox* askYesNoCheck;
    QPushButton* resetCmd;
    QPushButton* closeCmd;
    QListWidget* colorName;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;

private:
    void chooseColor(int row);
    void undoLast();

    ColorSampleView sample_;
};

// Shows the picker without a modal loop, after mode 9 has been applied.
Col_SelForm* Mai_ShowColorPicker();
// The colour chosen in the picker onto the shape or part that the mode-9 click selected.
void Col_ApplySelectedColor();
