// The light editor: a topmost tool window over the scene's lights (names, kind, colour and
// ambient share, direction dials, position, spot angle, switch), with a working copy of every
// light and a backup from the opening. While it is open the main window is in mode 6, in which
// a drag in a drawing area moves the current light.
#pragma once

#include "appearancedialogs.h"
#include "formparts.h"
#include "vendra.h"

#include <QDialog>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

struct LightListEntry {
    int16_t index = -1; // engine light index
    int16_t sw = 0;     // 1 on, 0 off
    QString name;
    LightRecord record{};
    int16_t changed = 0;
};

struct LightViewRecord {
    Vector3 eye{}, direction{};
    float fieldOfView = 0, bank = 0, distance = 0;
    QString name;
};

inline std::vector<LightListEntry> LightList;
inline std::vector<LightListEntry> LightBackup;
inline int32_t LightCount = 0;
inline int32_t LightCapacity = 0;
inline int32_t CurrentLightEntry = 0;
inline int16_t LightsPreviewed = 0;
inline LightViewRecord LightSavedView;

// A direction dial or elevation dial: the picture, its hand and the mouse on it.
class LightDial : public QWidget {
    Q_OBJECT
public:
    LightDial(bool elevation, QWidget* parent);
    void drawAngle(double t); // redraws with the hand at t degrees and writes the box
    void clearDial();
    double angle() const { return angle_; }
    bool cleared() const { return cleared_; }
    float centreX() const;
    float centreY() const;
    std::function<void(double)> angleDrawn; // the box follows the drawn hand
    std::function<void(double)> dragged;    // a drag set the angle
    std::function<void()> released;

protected:
    void paintEvent(class QPaintEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;
    void mouseMoveEvent(class QMouseEvent* event) override;
    void mouseReleaseEvent(class QMouseEvent* event) override;

private:
    void pointAt(QPointF p);
    bool elevation_;
    bool dragging_ = false;
    bool cleared_ = false;
    double angle_ = 0;
};

class Lit_MainForm : public QWidget {
    Q_OBJECT
public:
    explicit Lit_MainForm(QWidget* parent = nullptr);
    ~Lit_MainForm() override;
    static Lit_MainForm* current();

    void Lit_ShowLightEntry(int entry);
    void Lit_Redraw();
    void Lit_SetView();
    void addListName(const QString& name);
    void chooseLight(int entry);

    QComboBox* lightName;
    QRadioButton* switchOption[2];
    QComboBox* lightType;
    QPushButton* refCmd;
    QSlider* rgbScroll[4];
    QLineEdit* rgbValue[4];
    QLineEdit* elevationValue;
    QLineEdit* directionValue;
    LightDial* elevationPicture;
    LightDial* directionPicture;
    QLineEdit* xyzValue[3];
    QLabel* xyzUnit[3];
    QLineEdit* angleValue;
    QCheckBox* viewCheck;
    QPushButton *okCmd, *previewCmd, *cancelCmd, *restoreCmd, *newCmd, *deleteCmd;
    QLabel *elevationLabel, *directionLabel, *angleLabel, *locationLabel, *xyzLabel[3];

    int16_t liveUpdate = 1;
    double lastElevation = 0, lastDirection = 0;

protected:
    void closeEvent(class QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    LightListEntry& entry();
    void kindChosen(int kind);
    void switchChosen();
    void rename();
    void colourSlid(int i, int value);
    void colourTyped(int i);
    void elevationTyped();
    void directionTyped();
    void angleTyped();
    void positionTyped(int i);
    void chooseColour();
    void preview();
    void ok();
    void cancel();
    void restore();
    void newLight();
    void deleteLight();
    void writeEntry(const LightListEntry& e);
    void markWritten();

    bool nameEdited_ = false;
    bool closing_ = false;
};

class Lit_NewForm : public NewNameForm {
    Q_OBJECT
public:
    explicit Lit_NewForm(QWidget* parent = nullptr);
};

void Lit_ShowLightPanel(int32_t parts);
void Lit_CloseLightPanel();
void Lit_LoadLightList(int32_t parts);
void Lit_AddLightEntry(int32_t light, const QString& name);
void Lit_CreateNewLight(const QString& name);
void Lit_EnsureLights();
void Lit_SaveLightBackup();
void Lit_RestoreLightBackup();
// The drag of a light in a drawing area (mode 6) and the release after it.
void Lit_MoveLightByMouse(int view, int shift, float x, float y, float prevX, float prevY);
void Lit_ReloadCurrentLight();
