// The terrain wizard's window: step 1 takes the grid's parameters, step 2 edits the heights on
// a plan view with a height colour bar; on finish the script and the parameter file are written.
#pragma once

#include "terrainfile.h"

#include <QDialog>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TCreateForm;

extern const char* const kTerrainTitle; // "地形簡易作成ウィザード"

// The plan view: cells coloured by height, mesh lines and the selection markers painted over
// them; the mouse picks points and drags rectangles.
class PlanView : public QWidget {
public:
    explicit PlanView(TCreateForm* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TCreateForm* form_;
};

class ColorBar : public QWidget {
public:
    explicit ColorBar(TCreateForm* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TCreateForm* form_;
};

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent);

    QLabel* ProgramIcon; // the program's icon
};

class TCreateForm : public QDialog {
public:
    // Paths as CP932 bytes; either may be empty.
    TCreateForm(std::string scriptPath, std::string parameterPath, QWidget* parent = nullptr);
    ~TCreateForm() override;

    // Height model (the grid and its editing).
    void AllocateGrid();
    bool ApplyStepOne(bool firstCall); // false when a field could not be read
    bool ValidateStepOne();
    QRgb HeightColor(int32_t height) const;
    void PickPoint(int x, int y);
    void SelectInRectangle(QPoint press, QPoint release);
    void SetAllSelected(bool flag);
    void ClearMarkedSelection();
    void SelectColorBand();
    void ApplyHeight();
    void RaiseWithFalloff(int32_t column, int32_t row, int32_t delta);
    void SaveUndo();
    void RestoreUndo();
    void SetRangeMode(bool flag);
    void FreeGrid();

    // Files.
    void WriteParameterFile();
    void WriteShapeScript();
    bool ReadParameterFile();

    // Window.
    void UpdateStepCaption();
    void NextCmdClick();
    void PrevCmdClick();
    void FitView();
    void ZoomIn();
    void ZoomOut();
    void AllView();
    void ColorBarClick(int y);
    void HelpBtnClick();
    int currentStep() const; // 1 or 2

    int32_t height(int32_t column, int32_t row) const;
    void setHeight(int32_t column, int32_t row, int32_t value);
    bool selected(int32_t column, int32_t row) const;
    QString helpPage() const;

    // Controls, named as the window's designer named them.
    QStackedWidget* PageControl1;
    QPushButton* NextCmd;
    QPushButton* PrevCmd;
    QPushButton* CancelCmd;
    QPushButton* HelpBtn;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit9, *Edit5, *Edit6;
    QComboBox* ComboBox2;
    QLabel *XMeshLabel, *YMeshLabel;
    QLabel* Image1; // the picture of step 1
    QLabel* UnitLabels[6];
    QScrollArea* ScrollBox1;
    QWidget* PlanHost;
    PlanView* PaintBox1;
    ColorBar* ColorBarPB;
    QPushButton *ZoomInCmd, *ZoomOutCmd, *AllViewCmd, *SelectCmd, *DeselectCmd, *UndoCmd;
    QPushButton *MeshCmd, *VersionCmd, *SetHeightCmd;
    QRadioButton *PointModeCmd, *RangeModeCmd;
    QLabel* RangeLabel;
    QLineEdit* RangeEdit;
    QSpinBox* UpDown2;
    QLabel *PXLabel, *PYLabel, *XLabel, *YLabel;
    QLineEdit* HeightEdit;
    QSpinBox* UpDown1;
    TAboutBox* AboutBox;

    // Parameters and state of the height model.
    terrain::TerrainParameters params;
    int32_t cellsX = 0;
    int32_t cellsY = 0;
    std::vector<uint8_t> flags;       // selection, per point
    std::vector<int32_t> undoHeights; // before the last Set
    bool gridBuilt = false;
    int32_t selectedCount = 0;
    bool multiSelection = false;
    int32_t pickedColumn = 0;
    int32_t pickedRow = 0;
    bool selectAll = false;
    bool rangeMode = true;
    int32_t highlightColor = -1; // a colour-table entry, -1 none
    bool parameterLoaded = false;
    double zoom = 1.0;
    int pixelsX = 0;
    int pixelsY = 0;
    bool pickMarkerShown = false;
    bool mouseDown = false;
    bool mouseMoved = false;
    QPoint bandStart, bandEnd;
    std::string scriptPath, parameterPath, helpFolder;

private:
    friend class PlanView;
    void buildStepOne(QWidget* page);
    void buildStepTwo(QWidget* page);
    bool readField(QLineEdit* field, int32_t* value);
    void showPointDisplays(const QString& px, const QString& py, const QString& x,
                           const QString& y);
    void updateHeightSpin();
    void updateRadiusSpin();
    void onIntervalChanged(QLineEdit* interval, QLineEdit* extent);
    void onRadiusChanged();
    void onHeightEditFinished();
    void updateCellLabel(bool x);
    std::size_t index(int32_t column, int32_t row) const;
    QString unitText() const;
    void readHelpFolder();
};
