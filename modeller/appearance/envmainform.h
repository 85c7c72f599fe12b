// The general settings dialog "一般設定": a tab strip over a stack of pages (background, fog,
// clipping, grid and unit, walk-through, shading, joystick, search paths, autosave, palette
// folders). It reads everything when it opens and applies everything at OK; the search path
// edits and the joystick calibration steps reach the engine at once and Cancel undoes them.
#pragma once

#include "vendra.h"

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>

class CommonHost;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTabBar;
class PalettePathPage;
class SearchPathPage;

// The density curve picture of a fog mode (0 none, 1 linear, 2 exponential, 3 squared), with
// its axis labels; size in pixels.
QImage fogCurvePicture(int mode, QSize size);

class EnvMainForm : public QDialog {
public:
    explicit EnvMainForm(CommonHost* main);
    ~EnvMainForm() override;

    // The page of the tab (1 to 10): tabs 1 to 5 show pages 0 to 4, tabs 6 to 10 pages 6 to 10.
    static int pageOfTab(int tab) { return tab - 1 + (tab - 1 > 4 ? 1 : 0); }

    void Env_LoadBack();
    void Env_UpdateBack();
    void Env_ResizePreviewPicture(int16_t width, int16_t height);
    void Bak_FitToBitmap();
    void Env_LoadFog();
    void Env_UpdateFog();
    void Env_LoadClip();
    void Env_UpdateClip();
    void Env_LoadGrid();
    void Env_UpdateGrid();

    QTimer& joyTimer() { return joyTimer_; }
    int calibrationStep() const { return calibrationStep_; }

protected:
    void reject() override; // Cancel and the close box
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBackPage(QWidget* page);
    void buildFogPage(QWidget* page);
    void buildClipPage(QWidget* page);
    void buildGridPage(QWidget* page);
    void buildWalkPage(QWidget* page);
    void buildShadingPage(QWidget* page);
    void buildJoystickPage(QWidget* page);
    void buildAutoSavePage(QWidget* page);
    QLineEdit* numberBox(QWidget* page, const char* name);

    void Env_LoadUnit();
    void Env_UpdateUnit();
    void Env_LoadWalk();
    void Env_UpdateWalk();
    void Env_LoadShading();
    void Env_UpdateShading();
    void Env_LoadJoystick();
    void Env_UpdateJoystick();
    void Env_LoadAutoSave();
    void Env_UpdateAutoSave();
    void Env_LayoutFourViews();

    void OKCmd_Click();
    void Env_Tab_Click(int index);
    void UnitOption_Click(int unit);
    void BackTypeOption_Click();
    void FixOption_Click(int index);
    void FogOption_Click(int index);
    void MethodCombo_Click();
    void AutoSaveSwitch_Click();
    void CalibrateButton_Click();
    void JoyTimer_Timer();
    void showJoystickIdleText();
    void activateBackground();
    void validate(QLineEdit* box);
    void showUnitNames();
    void reformatLengths();

    CommonHost* main_;
    QWidget* mainWidget_; // the main window itself, null without one
    QTabBar* tab_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QPushButton* okCmd_ = nullptr;

    // Background page.
    std::array<QRadioButton*, 2> backTypeOption_{};
    QLabel* colorSample_ = nullptr;
    QPushButton* setCmd_ = nullptr;
    QPushButton* browseCmd_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QLineEdit* filenameText_ = nullptr;
    QWidget* windowSizeFrame_ = nullptr;
    QCheckBox* fitToBitmapCheck_ = nullptr;
    QLabel* previewPicture_ = nullptr;
    int32_t backOn_ = 0, backMode_ = 0;
    QString backFile_;
    int32_t backColour_ = 0;   // read at opening (0x00BBGGRR)
    int32_t dialogColour_ = 0; // the colour dialog's current colour
    QRect previewInitial_, previewCurrent_;

    // Fog page.
    std::array<QRadioButton*, 4> fogOption_{};
    QStackedWidget* fogPictures_ = nullptr;
    QLineEdit* fogDensityText_ = nullptr;
    QSlider* fogSlider_ = nullptr;
    int32_t fogMode_ = 0;
    float fogDensity_ = 0;

    // Clipping page.
    std::array<QRadioButton*, 2> fixOption_{};
    QLineEdit* nearText_ = nullptr;
    QLineEdit* farText_ = nullptr;
    QLineEdit* lowerText_ = nullptr;
    float near_ = 0, far_ = 0, lower_ = 0;

    // Grid and unit page, with the unseen base-size page.
    QCheckBox* visibleCheck_ = nullptr;
    QCheckBox* alignCheck_ = nullptr;
    QCheckBox* constGridCheck_ = nullptr;
    QCheckBox* axisCheck_ = nullptr;
    QLineEdit* intervalText_ = nullptr;
    QLineEdit* degreeText_ = nullptr;
    QLineEdit* baseSizeText_ = nullptr;
    QCheckBox* baseSizeAlignCheck_ = nullptr;
    std::array<QRadioButton*, 4> unitOption_{};
    std::array<QLabel*, 6> unitLabel_{};
    int32_t unit_ = 0, unitInForce_ = 0;
    float interval_ = 0, degree_ = 0, baseSize_ = 0;
    int16_t baseSizeMode_ = 0;
    QString format_;
    float minimum_ = 0.1f;

    // Walk-through page.
    QCheckBox* pollingCheck_ = nullptr;
    QComboBox* methodCombo_ = nullptr;
    QLabel* tallCaption_ = nullptr;
    QLabel* threshCaption_ = nullptr;
    QLineEdit* tallText_ = nullptr;
    QLineEdit* threshText_ = nullptr;
    QCheckBox* clickModeCheck_ = nullptr;
    float tall_ = 0, thresh_ = 0;

    // Shading page.
    QCheckBox* shadingCheck_ = nullptr;
    QCheckBox* textureCheck_ = nullptr;
    QCheckBox* syncCheck_ = nullptr;
    QCheckBox* syncWalkCheck_ = nullptr;
    QCheckBox* modulationCheck_ = nullptr;

    // Joystick page.
    QLabel* posPicture_ = nullptr;
    QLabel* throttlePicture_ = nullptr;
    std::array<QLabel*, 4> dirPicture_{};
    std::array<QLabel*, 2> buttonPicture_{};
    QPushButton* calibrateButton_ = nullptr;
    QLabel* joyCaption_ = nullptr;
    QTimer joyTimer_;
    QImage posImage_;
    struct Calibration {
        JoyAxisValues minimum{}, maximum{}, deadZone{};
        JoyAxisPosition centre{};
        int32_t throttle = 0;
    };
    Calibration calibrationCopy_;
    std::array<int32_t, 6> switchCopy_{};
    int32_t hatCopy_ = 0;
    int calibrationStep_ = 0;
    int32_t captured_ = -1;
    JoyAxisPosition firstCentre_{}, secondCentre_{};
    JoyAxisPosition rangeMin_{}, rangeMax_{};
    bool calibrationDone_ = false;
    QPoint crossAt_;
    bool crossDrawn_ = false;

    // Autosave page.
    QCheckBox* autoSaveSwitch_ = nullptr;
    QLineEdit* autoSaveIntervalText_ = nullptr;
    std::array<QRadioButton*, 2> execAutoSaveOption_{};
    std::array<QLabel*, 2> autoSaveNote_{};

    // Changed flags.
    bool unitChanged_ = false, baseSizeChanged_ = false, baseSizeModeChanged_ = false;
    bool gridModeChanged_ = false, intervalChanged_ = false, degreeChanged_ = false;
    bool shadingChanged_ = false, modulationChanged_ = false, pollingChanged_ = false;
    bool methodChanged_ = false, tallChanged_ = false, threshChanged_ = false;
    bool loading_ = false;

    SearchPathPage* searchPage_ = nullptr;
    PalettePathPage* palettePage_ = nullptr;
};
