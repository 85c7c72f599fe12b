// The colour module: the mirror of the scene's colour table, the one working colour that every
// colour dialog edits, the flags those dialogs share, and the entry points through which the
// main window, the palette strip and the part hierarchy add, edit, delete and apply colours.
#pragma once

#include "vendra.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

struct ColorListEntry {
    int16_t index = -1; // engine colour index
    QString name;
};

inline ColorRecord WorkColor{};
inline ColorRecord WorkColorBackup{};
inline std::vector<ColorListEntry> ColorList;
inline int32_t ColorCount = 0;
inline int32_t ColorPos = 0;
inline int16_t TargetColor = -1; // negative: every colour in use
inline bool ColorEdited = false;
inline bool ColorPreviewed = false;
inline int16_t AskBeforeApply = 0;
inline bool EditorWide = false;

struct PickerUndoRecord {
    int32_t model = -1; // -1: nothing to take back
    int32_t shape = -1;
    int32_t colour = -1;
};
inline PickerUndoRecord PickerUndo;

// The colour dialog whose name list follows the module's list (the colour editor while open).
class ColorNameListHost {
public:
    virtual ~ColorNameListHost() = default;
    virtual void colorNameAppended(const QString& name) = 0;
};
inline ColorNameListHost* ColorNameList = nullptr;

// Rebuilds the list in the engine's index order; the working colour becomes the first colour's
// (and stays as it is in a scene without colours).
void Col_LoadColorList();
// The working colour to the colour sample.
void Col_SetSampleColor();
void Col_ScaleObjectColor(const float object[3], float factor, float out[3]);
float Col_MaxComponent(const float triple[3]);
void Col_AddListEntry(int32_t index, const QString& name);
// A scene colour of the working values; false when the engine has no room (nothing is added).
bool Col_CreateNamedColor(const QString& name);
// The palette strip's colour commands: mode 0 add, 1 edit, 2 delete; tab 1 the scene's colours,
// 2 and up colour file folders. -1 when something changed, 0 when not.
int32_t Col_EditColor(int32_t mode, int32_t tab, int32_t position, const QString& folder,
                      const QString& fileName);
int32_t Col_DeleteSceneColor(int32_t position);
bool Qvb_DeleteFIleColor(const QString& path);
// True when the selection took the colour (not refused, nothing to colour or answered No).
bool Col_SetSelectionColor(int32_t colour);
void Col_ApplySelectedColor();
void Col_DeleteAllColors();

// The index of the list entry whose engine index is that one, -1 when none is.
int32_t Col_ListPositionOf(int32_t index);
// The colour's name as the list holds it for that engine index, empty when none.
QString Col_ListNameOf(int32_t index);
// The colour file name rule: the text after a last dot at the third character or later becomes
// "qzc", otherwise ".qzc" is appended; an empty name stays empty.
QString Col_ColorFileName(const QString& name);
// Writes a colour file: the sample picture as a BMP, then the colour behind it. The file is
// made under a temporary name and renamed over the target when complete; on failure the target
// stays as it was and the message says why. True when written.
bool Col_WriteColorFile(const QString& path, const QImage& sample, const ColorRecord& record,
                        const QString& name);
// Reads the colour behind a colour file's picture; false (and the record untouched) when the
// file is no colour file.
bool Col_ReadColorFile(const QString& path, ColorRecord& record, QString& name);
// The sample of a colour dialog's picture box, as a colour file keeps it.
QImage Col_SamplePicture(class QWidget* picture);
