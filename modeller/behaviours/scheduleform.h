// The schedule editor "導線・動作設定": one frame grid for a walk's points and the path actions
// that start part actions along it (the walk tab), and for one part's key-framed action (the
// action tab), with the edit commands, a preview of either tab and the action's sounds. Modeless
// and topmost; most edits go to the engine at once, and the editor keeps backups so that Cancel
// puts the engine back: the walk's points and path actions, and for every part whose action it
// loaded that action (keys, type, repeat, switch, sounds) and what the loading created.
#pragma once

#include "common/uimode.h"
#include "vendra.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTabBar;
class TimelinePicture;

struct ActionKey {
    float time = 0;
    Vector3 location{}, rotation{}, size{1, 1, 1};
};

// A path action of the edited walk: Time is seconds times CellWidth (-1 for a part row without
// a path action yet), RowY the top of its part's row from the first row, Slot the engine's
// path-action index (-1 while there is none).
struct PathActionEntry {
    float Time = -1;
    int32_t RowY = 0;
    int32_t Part = -1;
    int32_t Slot = -1;
};

// One part's action as it was before the editor first loaded it in this opening.
struct ActionBackupRecord {
    int32_t model = -1;
    int16_t created = 0; // 0 nothing, 1 the action, 2 the model and the action
    std::vector<ActionKey> keys;
    int32_t type = 3;
    int32_t repeat = 1;
    int32_t soundSwitch = 0;
    std::array<int32_t, 4> soundOn{};
    std::array<QString, 4> soundFile;
};

class ScheduleForm : public QMainWindow {
    Q_OBJECT
public:
    // The open editor, or null.
    static ScheduleForm* current();
    // The editor, loaded when it is not.
    static ScheduleForm* load();

    // ---- Openers --------------------------------------------------------------------------
    void openWalk(int32_t walkRow); // -1: the first walk
    void openNewWalk();
    void openAction(int32_t part);

    // ---- Public procedures ----------------------------------------------------------------
    void SetViewParamater();
    void drawRoute(int view, class QPainter& painter);
    void Prt_SetData();

    // ---- Buttons and menus ----------------------------------------------------------------
    void OKCmd_Click();
    void CancelCmd_Click();
    void PreviewCmd_Click();
    void ClosePanel_Click();
    void DeleteAll_Click();
    void FPSMenu_Click(int index);
    void ScheduleTab_Click(int index);
    void WalkNameCombo_Click();
    void ViewEditMenu_Click();
    void RouteDisplayMenu_Click();
    void AddMenu_Click();
    void DeleteMenu_Click();
    void CutMenu_Click();
    void CopyMenu_Click();
    void PasteMenu_Click();
    void ShiftMenu_Click();
    void SoundMenu_Click();
    void SoundSetMenu_Click();
    void SyncMenu_Click();
    void UpdatePers_Click();
    void PlayTimer_Timer();

    // ---- State shared by the tabs ---------------------------------------------------------
    int16_t CurrentTab = 0;
    int32_t FramesPerSecond = 4;
    int32_t CellWidth = 8, RowHeight = 12;
    int32_t PlayMarkX = -12;
    bool Previewing = false;
    double PreviewStart = 0;
    bool ShiftPending = false, DragArmed = false, ShiftDrag = false, SuppressChange = false;
    bool WalkModified = false;
    std::vector<int32_t> SelectedItems;
    int32_t SelectedCount = -1;
    int16_t ReturnMode = UiMode::Viewing;
    int32_t EditedPart = -1, EditedModel = -1;
    Vector3 PartBaseOffset[3]{};
    int16_t CreatedByEditor = 0;
    int32_t ActionCursorX = -10, ActionRangeStart = 0, ActionRangeEnd = -10, ActionScroll = 0;
    std::vector<ActionKey> Keys;
    int32_t CurrentKey = 0;
    int32_t ActionType = 3, LoopCount = 1, SoundSwitch = 0;
    ActionBackupRecord ActionBackup;
    std::map<int32_t, ActionBackupRecord> PartBackups; // by part, the first load of each
    int32_t EditedWalk = -1;
    bool NewWalk = false;
    int32_t CursorPicture = -1, CursorX = -10, CursorY = -10;
    int32_t RangeStart = 0, RangeEnd = -10, LabelRowY = -10;
    int32_t FirstRow = 1, RouteScroll = 0, ItemAtCursor = -1;
    std::vector<double> PointTimes;
    std::vector<int32_t> PartRows; // rows 1.. at index 0..
    std::vector<PathActionEntry> Entries, EntryBackup;
    int32_t CurrentEntry = -1, NextRowY = 0;
    bool RouteDisplay = false;
    // Clipboards: count -1 empty, 0 one item at the cursor, n a block.
    struct ClipKey {
        double time;
        ActionKey key;
    };
    struct ClipPoint {
        double time;
        Vector3 eye, direction;
        float fov, bank, distance;
    };
    struct ClipEntry {
        double time;
        int32_t part;
    };
    std::vector<ClipKey> KeyClipboard;
    std::vector<ClipPoint> PointClipboard;
    std::vector<ClipEntry> EntryClipboard;
    int32_t ClipKeyCount = -1, ClipPointCount = -1, ClipEntryCount = -1;

    // ---- Controls (named as the form's controls) ------------------------------------------
    QTabBar* ScheduleTab = nullptr;
    QStackedWidget* pages = nullptr;
    QComboBox* WalkNameCombo = nullptr;
    TimelinePicture* RoutePicture[2]{};
    TimelinePicture* LabelPicture = nullptr;
    TimelinePicture* RulerPicture[2]{};
    TimelinePicture* ActionPicture = nullptr;
    QScrollBar *RouteHScroll = nullptr, *RouteVScroll = nullptr, *ActionHScroll = nullptr;
    QPushButton *OKCmd = nullptr, *CancelCmd = nullptr, *PreviewCmd = nullptr;
    QLabel* PartsNameText = nullptr;
    QLineEdit* LocateText[3]{};
    QLineEdit* RotateText[3]{};
    QLineEdit* SizeText[3]{};
    QComboBox *ActionTypeCombo = nullptr, *LoopCombo = nullptr;
    QLabel* LoopLabel = nullptr;
    QLineEdit* LoopNumText = nullptr;
    QAction *ViewEditMenu = nullptr, *AddMenu = nullptr, *CutMenu = nullptr, *CopyMenu = nullptr,
            *PasteMenu = nullptr, *DeleteMenu = nullptr, *ShiftMenu = nullptr, *DeleteAll = nullptr,
            *ClosePanel = nullptr, *RouteDisplayMenu = nullptr, *SyncMenu = nullptr,
            *UpdatePers = nullptr, *SoundMenu = nullptr, *SoundSetMenu = nullptr;
    QAction* FPSMenu[3]{};
    QTimer PlayTimer;

    // ---- Shared procedures ----------------------------------------------------------------
    void Sch_DrawRuler();
    void Sch_RemoveOverlappingKeys();
    bool Sch_HitTest(int32_t x, int32_t& index);
    void drawWalkRow();
    void drawGrid();
    void drawLabels();
    void drawActionLine();
    void redrawWalkPage();
    // Action tab
    void Sch_LoadAction();
    void Sch_RestoreKeysFromBackup();
    void Sch_WriteAction();
    void Sch_ReadKeyBoxes();
    void Sch_ShowKey(bool enabled);
    void Sch_SelectKey(int32_t index);
    void Sch_ShowMovedOffset();
    void Sch_ApplyBaseOffset(Vector3& location, Vector3& rotation, Vector3& size) const;
    bool Sch_IsChildOfCurrentPart(int32_t part) const;
    void Sch_StopActionPreview();
    void showPartAtCursor();
    void readBaseOffset();
    int32_t keyCell(float time) const;
    void ActionTypeCombo_Click(int index);
    void LoopCombo_Click(int index);
    // Walk tab
    void Sch_LoadPathActions();
    void Sch_RecreatePathActions();
    void Sch_DeletePartPathActions(int32_t part);
    int32_t Sch_NextEntryOfPart(int32_t i, int step) const;
    int32_t Sch_FindPointByTime(double t) const;
    void Sch_DrawActionSpan(int32_t part);
    void rebuildPointTimes();
    int32_t pointCount() const;
    double interval(int32_t point) const;
    void setInterval(int32_t point, double seconds);
    int32_t rowOfPart(int32_t part) const; // 1.., 0 none
    void discardWalkChanges();
    void nameWalk();
    // Commands
    int32_t Sch_CollectRangeItems();
    int32_t Sch_FindKeyByTime(double t) const;
    int32_t Sch_FindEntryByTime(int32_t part, double t) const;
    void Sch_SortPartEntries(int32_t part);
    void Sch_RemovePartRow(int32_t part);
    void Sch_UpdatePasteMenu();
    void setEditMenus(bool add, bool edit, bool copy, bool cutDelete);
    int32_t addEntry(int32_t part, double seconds, int32_t rowY); // the new entry's index
    int32_t newPartRow(int32_t part);                             // its RowY
    void showActionTabWhenNeeded();
    void removeActionTabWhenEmpty();
    // Closing
    void finish();

protected:
    void closeEvent(class QCloseEvent* event) override;

private:
    explicit ScheduleForm(QWidget* parent);
    ~ScheduleForm() override;
    void buildWalkPage(QWidget* page);
    void buildActionPage(QWidget* page);
    void buildMenus();
    void walkPress(int index, class QMouseEvent* event);
    void walkMove(int index, QMouseEvent* event);
    void walkRelease(int index, QMouseEvent* event);
    bool walkKey(int index, class QKeyEvent* event);
    void labelPress(QMouseEvent* event);
    void actionPress(QMouseEvent* event);
    void actionMove(QMouseEvent* event);
    void actionRelease(QMouseEvent* event);
    bool actionKey(QKeyEvent* event);
    void walkShiftTarget(int index, int32_t d);
    void rangeMove(int index, int32_t cells, bool shift);
    void actionShiftTarget(int32_t x);
    void stopPreviewIfRunning();
    void previewTickWalk();
    void previewTickAction();
    void stopActionPreviewAt();
    void commitKeyBox(QLineEdit* box);
    bool closing_ = false;
    bool unloadDone_ = false;
    int16_t routeRaise_ = 0;
    static constexpr int32_t kRangeDrag = -2;
    int32_t dragItem_ = -1; // the dragged point or entry once it moved, or kRangeDrag
    int32_t dragKey_ = -1;
    bool walkCursorDrawn_ = false;
};

// Stores the camera into the walk point under the schedule editor's cursor (the angle viewpoint
// dialog's OK, camera drags in mode 14); nothing while the editor is not open.
void SetViewParamater();
