/*
 * Keeps the colour state that the dialogs share and carries out their work on the engine and on
 * colour files. Col_LoadColorList copies the engine's colours into ColorList and the first one
 * into WorkColor; creating or deleting a single colour afterwards changes engine and list
 * together. Entries count only below ColorCount, as the vector holds spare ones behind them. A
 * list position and an engine index are different numbers, and Col_ListPositionOf turns the second
 * into the first. Colour files are a bitmap with the colour record and name stored by the engine.
 */
#include "colormodule.h"

#include "colormainform.h"
#include "colorsample.h"

#include "common/filecopies.h"
#include "common/mainstate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include <QFile>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr int32_t kExclamation = 0x30;
constexpr int32_t kQuestion = 0x20;
constexpr int32_t kYesNo = 4;

// Call before writing entry number count. One step of ten is enough because entries are added
// singly: with size 1 and count 1 the list grows to 11.
void growFor(int32_t count) {
    if (count >= int32_t(ColorList.size()))
        ColorList.resize(ColorList.size() + 10);
}

} // namespace

void Col_LoadColorList() {
    ColorList.assign(std::max(0, Qvi_GetMaxColorNum()) + 1, ColorListEntry{});
    ColorCount = 0;
    ColorPos = 0;
    EngineString name;
    // A negative index ends the walk. The same name buffer serves each step, so its text is stored
    // before the next call.
    for (int32_t index = Qvi_GetTopColorIndex(name.ref()); index >= 0;
         index = Qvi_GetNextColorIndex(name.ref())) {
        growFor(ColorCount);
        ColorList[ColorCount++] = {int16_t(index), name.text()};
    }
    // A scene without colours keeps the working colour as it is: there is no entry 0 to read.
    if (ColorCount > 0)
        Qvi_GetColor(ColorList[0].index, &WorkColor, nullptr);
}

// Hands WorkColor to the engine's sample without drawing; callers draw afterwards. The first
// argument picks the property and follows the engine's numbering, not the row order of the
// dialogs. Highlight and opacity are single values, so the rest is filled with 0.
void Col_SetSampleColor() {
    const ColorRecord& c = WorkColor;
    Qvi_SetColorSample(1, c.object[0], c.object[1], c.object[2]);
    Qvi_SetColorSample(0, c.ambient[0], c.ambient[1], c.ambient[2]);
    Qvi_SetColorSample(2, c.specular[0], c.specular[1], c.specular[2]);
    Qvi_SetColorSample(3, c.emission[0], c.emission[1], c.emission[2]);
    Qvi_SetColorSample(7, c.highlight, 0, 0);
    Qvi_SetColorSample(4, c.opacity, 0, 0);
}

void Col_ScaleObjectColor(const float object[3], float factor, float out[3]) {
    const float m = Col_MaxComponent(object);
    for (int i = 0; i < 3; ++i)
        out[i] = m != 0 ? object[i] / m * factor : 0.0f;
}

float Col_MaxComponent(const float triple[3]) {
    return std::max({triple[0], triple[1], triple[2]});
}

// Lists a colour the engine already has and makes it the current one. The count is raised before
// the editor is told, so the editor finds a complete list.
void Col_AddListEntry(int32_t index, const QString& name) {
    growFor(ColorCount);
    ColorPos = ColorCount;
    ColorList[ColorCount] = {int16_t(index), name};
    ++ColorCount;
    if (ColorNameList)
        ColorNameList->colorNameAppended(name);
}

bool Col_CreateNamedColor(const QString& name) {
    const int32_t index = Qvi_CreateColor();
    if (index < 0)
        return false;
    EngineString engineName(name);
    Qvi_SetColor(index, &WorkColor, engineName.ref());
    // Must follow Qvi_SetColor: it puts WorkColor back to its backup, and in the other order the
    // new colour would receive the backup's values instead of the edited ones.
    Col_Reset();
    Col_AddListEntry(index, name);
    return true;
}

int32_t Col_ListPositionOf(int32_t index) {
    for (int32_t i = 0; i < ColorCount; ++i)
        if (ColorList[i].index == index)
            return i;
    return -1;
}

QString Col_ListNameOf(int32_t index) {
    for (int32_t i = 0; i < ColorCount && std::size_t(i) < ColorList.size(); ++i)
        if (ColorList[std::size_t(i)].index == index)
            return ColorList[std::size_t(i)].name;
    return QString();
}

// Returns -1 when the action was carried out and 0 when it was refused, cancelled or unknown. Tab
// 1 is the scene, other tabs are folders. Modes 1 and 2 need an existing entry, so a negative
// position ends them at once.
int32_t Col_EditColor(int32_t mode, int32_t tab, int32_t position, const QString& folder,
                      const QString& fileName) {
    switch (mode) {
    case 0:
        if (tab == 1)
            return OpenUsingPalette(0, -1) ? -1 : 0;
        // A scene colour dropped on a folder tab names its list position; the editor looks
        // entries up by engine index.
        if (position >= 0 && position < ColorCount)
            TargetColor = ColorList[position].index;
        return OpenFilePalette(0, folder, fileName) ? -1 : 0;
    case 1:
        if (position < 0)
            return 0;
        if (tab == 1)
            return OpenUsingPalette(1, position) ? -1 : 0;
        return OpenFilePalette(1, folder, fileName) ? -1 : 0;
    case 2:
        if (position < 0)
            return 0;
        if (tab == 1)
            return Col_DeleteSceneColor(position);
        // The two parts are simply joined, so folder has to bring its trailing separator.
        return Qvb_DeleteFIleColor(folder + fileName) ? -1 : 0;
    default:
        return 0;
    }
}

int32_t Col_DeleteSceneColor(int32_t position) {
    if (position < 0 || position >= ColorCount)
        return 0;
    if (showMessageBox(QStringLiteral("この色を削除します。よろしいですか？"),
                       QStringLiteral("色削除"),
                       kYesNo | kExclamation | kDefaultButton2) != QV_IDYES)
        return 0;
    const int32_t index = ColorList[position].index;
    // The engine is asked about use only after the user agreed; a colour in use stays, and nothing
    // has been changed by then.
    if (Qvi_GetColorUsedNum(index) >= 1) {
        showMessageBox(QStringLiteral("この色は使用中なので削除できません。"),
                       QStringLiteral("確認"), kExclamation);
        return 0;
    }
    Qvi_DelColor(index);
    // Later entries move down by one: after deleting position 1, the old position 2 is 1. The
    // blank entry added at the end keeps the vector's size.
    ColorList.erase(ColorList.begin() + position);
    ColorList.emplace_back();
    --ColorCount;
    SceneModified = 1;
    return -1;
}

bool Qvb_DeleteFIleColor(const QString& path) {
    if (showMessageBox(QStringLiteral("この色ファイルを削除します。よろしいですか？"),
                       QStringLiteral("色削除"),
                       kYesNo | kExclamation | kDefaultButton2) != QV_IDYES)
        return false;
    std::error_code error;
    if (std::filesystem::remove(std::filesystem::path(path.toStdString()), error))
        return true;
    // remove returns false without an error code when the file does not exist, so one is set here;
    // otherwise the message would report error 0.
    if (!error)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    showMessageBox(QStringLiteral("エラー番号  ") + QString::number(error.value()) +
                       QStringLiteral(" でエラーが発生しました。 \n") +
                       QString::fromStdString(error.message()) +
                       QStringLiteral("[Col_MainForm.Qvb_DeleteFIleColor]"),
                   QStringLiteral("エラー"), kExclamation);
    return false;
}

// Colours the selected shape or, without one, the selected part. False means nothing was changed:
// no selection, or the user said no. With AskBeforeApply at 0 no question appears.
bool Col_SetSelectionColor(int32_t colour) {
    SelectionStateRecord& s = SelectionState;
    if (s.model < 0 || s.shape < 0) {
        if (s.parts < 0)
            return false;
        if (AskBeforeApply &&
            showMessageBox(QStringLiteral("パーツの色変更は、元に戻せません。よろしいですか。"),
                           QStringLiteral("パーツの色変更"), kYesNo | kQuestion) != QV_IDYES)
            return false;
        Qvi_SetPartsColor(s.parts, colour);
        return true;
    }
    if (AskBeforeApply &&
        showMessageBox(QStringLiteral("選択された基本形状の色を変更します。よろしいですか。"),
                       QStringLiteral("基本形状の色変更"), kYesNo | kQuestion) != QV_IDYES)
        return false;
    // The old colour has to be read before it is overwritten. The branch for parts records
    // nothing, as its question says.
    PickerUndo = {s.model, s.shape, Qvi_GetShapeColor(s.model, s.shape)};
    Qvi_SetShapeColor(s.model, s.shape, colour);
    return true;
}

// Indexes are collected first so that the engine's walk does not run over a list that is
// shrinking. ColorList is left alone and is stale until Col_LoadColorList runs.
void Col_DeleteAllColors() {
    std::vector<int32_t> indexes;
    EngineString name;
    for (int32_t index = Qvi_GetTopColorIndex(name.ref()); index >= 0;
         index = Qvi_GetNextColorIndex(name.ref()))
        indexes.push_back(index);
    for (int32_t index : indexes)
        Qvi_DelColor(index);
}

QString Col_ColorFileName(const QString& name) {
    if (name.isEmpty())
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot among the first two characters is not taken as the start of an extension: "red.bmp"
    // gives "red.qzc", but "a.bmp" gives "a.bmp.qzc".
    if (dot >= 2)
        return name.left(dot + 1) + QStringLiteral("qzc");
    return name + QStringLiteral(".qzc");
}

// RGB888 drops the alpha channel. The result is 64 by 64 whatever the widget's size, with black
// where the grab is smaller.
QImage Col_SamplePicture(QWidget* picture) {
    QImage image = picture->grab().toImage().convertToFormat(QImage::Format_RGB888);
    return image.copy(0, 0, 64, 64);
}

bool Col_WriteColorFile(const QString& path, const QImage& sample, const ColorRecord& record,
                        const QString& name) {
    // Everything is built in a file beside the target, so a failure before the final replacement
    // leaves an existing colour file as it was.
    const QString temporary = path + QStringLiteral(".part");
    auto fail = [&](const QString& why) {
        QFile::remove(temporary);
        showMessageBox(QStringLiteral("色ファイルを保存できませんでした。\n") + path +
                           QStringLiteral("\n") + why,
                       QStringLiteral("エラー"), kExclamation);
        return false;
    };
    if (!sample.save(temporary, "BMP"))
        return fail(QStringLiteral("画像を書き込めません。"));
    EngineString file(temporary);
    int32_t width = 0, height = 0, bits = 0, fileSize = 0;
    // The picture's size is read back because the engine needs it to store the record;
    // Col_ReadColorFile obtains it the same way.
    if (Qvi_GetBmpSize(file.ref(), &width, &height, &bits, &fileSize) != 0 || fileSize <= 0)
        return fail(QStringLiteral("画像を読み返せません。"));
    EngineString engineName(name);
    if (Qvi_SaveColorFile(file.ref(), fileSize, &record, engineName.ref()) < 0)
        return fail(QStringLiteral("色を書き込めません。"));
    if (!replaceUserFileWith(path, temporary)) {
        QFile::remove(temporary);
        return fail(QStringLiteral("ファイルを置き換えられません。"));
    }
    return true;
}

// Returns false without a message, leaving that to the caller. record and name are assigned only
// after the whole read succeeded, so callers may pass their live values.
bool Col_ReadColorFile(const QString& path, ColorRecord& record, QString& name) {
    EngineString file(path);
    int32_t width = 0, height = 0, bits = 0, fileSize = 0;
    if (Qvi_GetBmpSize(file.ref(), &width, &height, &bits, &fileSize) != 0 || fileSize <= 0)
        return false;
    ColorRecord read{};
    EngineString readName;
    if (Qvi_LoadColorFile(file.ref(), fileSize, &read, readName.ref()) < 0)
        return false;
    record = read;
    name = readName.text();
    return true;
}
