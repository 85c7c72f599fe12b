// The File menu's scene commands: new, open, save (overwrite, save as, the current layer),
// reading part files, DXF drawings and scripts into the current layer, the question before a
// scene is replaced, and opening a file by its path. The modeller writes the thumbnail every
// scene file begins with; the engine writes the data behind it.
#include "files/scenecommands.h"

#include "common/runrecords.h"

#include "files/filedialogs.h"
#include "files/filehelpers.h"
#include "files/fileshost.h"

#include "files/etcfileform.h"

#include "common/commandhelp.h"
#include "common/commonhost.h"
#include "common/edition.h"
#include "common/filecopies.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "files/texqueryform.h"
#include "parts/layerlist.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"
#include "shapes/selection.h"

#include "angles/angles.h"
#include "runtime/runtime.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

QString productTitle() {
    return QString::fromUtf8(currentEdition().productTitle);
}

bool makeProgramTempFolder() {
    const std::string folder = qvruntime::programSubFolder("~qztmp");
    TempFolder = folder.empty() ? QString() : fromEngineText(folder);
    return !TempFolder.isEmpty();
}

QString tempFile(const char* name) {
    if (!makeProgramTempFolder())
        return QString();
    return TempFolder + QLatin1Char('/') + QLatin1String(name);
}

void pushSearchPath(const QString& folder) {
    EngineString text(QDir::toNativeSeparators(folder));
    Qvi_SetSearchPath(0, 0, text.ref());
}

void popSearchPaths() {
    Qvi_DeleteSearchPath(0, 0);
    Qvi_DeleteSearchPath(0, 0);
}

void removeQuietly(const QString& path) {
    std::error_code error;
    fs::remove(fs::path(path.toStdString()), error);
}

int32_t bitmapFileSize(const QString& path, int32_t* width, int32_t* height) {
    EngineString name(path);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    const int32_t result = Qvi_GetBmpSize(name.ref(), &w, &h, &bits, &size);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return result == 0 ? size : (result < 0 ? result : -1);
}

int thumbnailReduction(int width, int height) {
    return int(std::nearbyint(double(std::max(width, height)) / 100.0));
}

namespace {

bool startsAsBitmap(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == QByteArrayLiteral("BM");
}

bool rootHasContent() {
    return Qvi_GetChildPartsNum(0) != 0 || Qvi_GetPartsModelIndex(0) != -1;
}

void selectNewPart(int32_t part) {
    SelectionState.parts = part;
    Qvi_SelectParts(part);
    Qvb_ApplyPartHandles(part);
}

} // namespace

// ---- New ------------------------------------------------------------------------------------

void Mai_NewFile() {
    CommonHost* window = commonHost();
    FilesHost* files = filesHost();
    if (!window || !files)
        return;
    Qvi_SetPartsDisp(0, 0);
    Qvi_OffAllLights();
    Qvb_RedrawView(3);
    Qvi_SetPartsDisp(0, 1);
    files->initializeMainWindow(1);
    Qvi_ViewInitialize();
    setClippingVolumesFromAreas();
    Qvi_ViewWholePerspective(1, 0, 1);
    Qvi_ViewWholeOrthogonal(1);
    Qvi_TurnLights(0);
    Qvi_OnLight(0);
    files->refreshSceneShown();
    Qvb_ApplyUiState(InteractionMode);
    window->Mai_LayoutViews();
    window->updateTitle();
}

// ---- The question before the scene is replaced -----------------------------------------------

int16_t Mai_AskSaveChanges() {
    if (!rootHasContent() || SceneModified == 0) {
        modellerRun().settleRecovery();
        return 1;
    }
    const int32_t answer =
        showMessageBox(QStringLiteral("ファイルを開く前に、変更を保存しますか？"),
                       QStringLiteral("保存確認"), QV_MB_YESNOCANCEL | QV_MB_ICONWARNING);
    if (answer == QV_IDCANCEL)
        return 0;
    if (answer == QV_IDYES) {
        // The thumbnail is taken from the perspective view, which must be shown for it.
        CommonHost* window = commonHost();
        FilesHost* files = filesHost();
        if (!window || !files)
            return 0;
        if (!Qvb_IsViewShown(3))
            files->splitMenuClick(4);
        if (window->Mai_WriteQzFile(1) == -1)
            return 0;
    }
    // The scene is saved or the user lets it go: a recovered one no longer needs its autosaves.
    modellerRun().settleRecovery();
    return 1;
}

// ---- Loading ---------------------------------------------------------------------------------

int16_t Mai_CheckFileVersion(const QString& path, int32_t offset) {
    EngineString name(path);
    EngineString header;
    EngineString comment;
    if (Qvi_GetFileComment(name.ref(), offset, header.ref(), comment.ref()) != -2300)
        return -1;
    const int32_t answer = showMessageBox(
        QStringLiteral("このファイルは、より新しいバージョンで作成されています。\n"
                       "新しいバージョンで作成された部分は読み込まれません。\n"
                       "詳しくはホームページか、新しいバージョンのマニュアルをご覧ください。"),
        productTitle(), QV_MB_OKCANCEL | QV_MB_ICONWARNING);
    if (answer == QV_IDOK)
        return -1;
    Qvb_RedrawViews();
    Qvb_SetStatusMessage(QStringLiteral("読み込みを中止しました"));
    return 0;
}

LoadedViewCheck::LoadedViewCheck() {
    Qvi_GetUnitFactor(&unitFactor_);
    Qvi_GetGridInterval(&gridInterval_);
    Vector3 eye{}, direction{};
    float bank = 0;
    Qvi_GetView(0, 0, &eye, &direction, &fieldOfView_, &bank, &distance_, nullptr);
}

namespace {

// The largest side of the scene's bounds, 0 when it has none.
float sceneSize() {
    Vector3 lo{}, hi{};
    if (Qvi_GetPartsBoundary(0, 0, &lo) != 0 || Qvi_GetPartsBoundary(0, 1, &hi) != 0)
        return 0;
    const float size = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    return std::isfinite(size) && size > 0 ? size : 0;
}

// The engine's own views (a plan zoom of a unit a pixel, a camera six units from the origin) in
// a house measured in millimetres: the plan views span a few millimetres, with no grid interval
// in them, the eye stands inside the house, and a drag creates nothing one can see. A view that
// shows less than a hundredth of the scene (and, in a plan, less than one grid interval) is
// taken as one that no user zoomed to on purpose.
bool planTooNarrow(float gridInterval, float scene) {
    float narrowest = std::numeric_limits<float>::infinity();
    for (int32_t view = 0; view < 3; ++view) {
        float width = 0, height = 0;
        if (Qvi_GetVirtualWindowSize(view, &width, &height) == 0)
            narrowest = std::fmin(narrowest, std::fmin(width, height));
    }
    if (!std::isfinite(narrowest) || narrowest >= gridInterval)
        return false;
    return scene == 0 || narrowest < scene / 100;
}

bool sightTooNarrow(float fieldOfView, float distance, float scene) {
    const float width = 2 * distance * std::tan(fieldOfView * qvangle::kPiF / 360);
    return scene > 0 && width < scene / 100;
}

} // namespace

bool LoadedViewCheck::keepUsableViews() const {
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    auto finite = [](const Vector3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    float unitFactor = 0, gridInterval = 0;
    Qvi_GetUnitFactor(&unitFactor);
    Qvi_GetGridInterval(&gridInterval);
    Vector3 eye{}, direction{};
    float fieldOfView = 0, bank = 0, distance = 0;
    EngineString name;
    Qvi_GetView(0, 0, &eye, &direction, &fieldOfView, &bank, &distance, name.ref());
    const float scene = sceneSize();
    const bool gridBad = !positive(gridInterval);
    const bool planBad =
        !positive(unitFactor) || planTooNarrow(gridBad ? gridInterval_ : gridInterval, scene);
    const float sight = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                  direction.z * direction.z);
    const bool cameraBad = !positive(fieldOfView) || !(fieldOfView < 180) || !positive(distance) ||
                           !finite(eye) || !positive(sight) || !std::isfinite(bank) ||
                           sightTooNarrow(fieldOfView, distance, scene);
    if (!planBad && !gridBad && !cameraBad)
        return false;
    if (gridBad)
        Qvi_SetGridInterval(&gridInterval_);
    if (planBad)
        Qvi_SetUnitFactor(&unitFactor_);
    if (cameraBad) {
        if (!finite(eye))
            eye = {0, 0, 0};
        if (!positive(fieldOfView) || !(fieldOfView < 180))
            fieldOfView = fieldOfView_;
        if (!positive(distance))
            distance = distance_;
        if (!std::isfinite(bank))
            bank = 0;
        Qvi_SetView(0, 0, &eye, &direction, &fieldOfView, &bank, &distance, name.ref());
        // The sight of a new scene.
        if (!positive(sight) || !finite(direction))
            Qvi_ViewInitialize();
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    }
    if (planBad || gridBad)
        Qvi_ViewWholeOrthogonal(1);
    return true;
}

int16_t Mai_LoadSceneFile(const QString& folder, const QString& name, int32_t offset) {
    FilesHost* files = filesHost();
    if (!files)
        return 0;
    if (Mai_CheckFileVersion(folder + name, offset) != -1)
        return 0;
    BusyPointer busy;
    Mdl_DeselectAll();
    Qvb_SetStatusMessage(QStringLiteral("データ読み込み中．．．しばらくお待ち下さい"));
    Qvi_SetPartsDisp(0, 0);
    Qvi_OffAllLights();
    Qvb_RedrawViews();
    Qvi_SetPartsDisp(0, 1);
    files->initializeMainWindow(1);
    pushSearchPath(folder);
    pushSearchPath(TempFolder);
    files->clearTempFolder();
    EngineString path(folder + name);
    EngineString comment;
    int32_t flags = 0;
    const LoadedViewCheck views;
    const int32_t result = Qvi_LoadFile(-1, path.ref(), comment.ref(), offset, &flags);
    popSearchPaths();
    if (result < 0) {
        Qvb_RedrawViews();
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return 0;
    }
    views.keepUsableViews();
    Qvb_ApplyUiState(UiMode::Viewing);
    ScenePath = QFileInfo(folder + name).absoluteFilePath();
    CurrentFileComment = comment.text();
    CurrentFileFlags = flags;
    SceneModified = 0;
    if (offset > 0)
        Qvb_AddRecentFile(0, ScenePath);
    Qvb_SetStatusMessage(QStringLiteral("読み込みが終了しました"));
    return 1;
}

void afterSceneLoad() {
    CommonHost* window = commonHost();
    FilesHost* files = filesHost();
    if (!window || !files)
        return;
    BusyPointer busy;
    Qvb_QueryUnloadedTextures();
    Qvi_TurnLights(1);
    window->Mai_LayoutViews();
    files->refreshSceneShown();
    Qvb_ApplyUiState(InteractionMode);
    window->updateTitle();
}

void OpenMenu_Click() {
    Qvb_ShowCommandHelp(QStringLiteral("Open"));
    if (Mai_AskSaveChanges() != 1)
        return;
    QString folder, name;
    int32_t size = 0;
    if (FileSelectForm::QzmFileSelect(mainWindowWidget(), 0, 0, folder, name, size) != 1)
        return;
    if (Mai_LoadSceneFile(folder, name, size) != 1)
        return;
    afterSceneLoad();
    Qvb_RedrawViews();
}

// The file exists and can be read (Mai_OpenNamedFile has looked).
void openSceneByPath(const QString& file, int16_t autosave) {
    CommonHost* window = commonHost();
    if (!window || Mai_AskSaveChanges() != 1)
        return;
    // Autosave files are written without a thumbnail; one that has one anyway is read behind it.
    // Only a file that starts as a bitmap is measured as one: the engine reports any other file
    // as no bitmap in a box of its own, which a recovery must not show.
    int32_t offset = autosave == 1 && !startsAsBitmap(file) ? 0 : bitmapFileSize(file);
    if (offset <= 0 && autosave == 1)
        offset = 0;
    if (offset < 0) {
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return;
    }
    const QFileInfo info(file);
    if (Mai_LoadSceneFile(info.absolutePath() + QLatin1Char('/'), info.fileName(), offset) != 1)
        return;
    afterSceneLoad();
    // A recovered scene has no file: the next save asks for a name, and until it is saved the
    // work is in no file of the user's, so that the end asks to save it.
    if (autosave == 1) {
        ScenePath.clear();
        SceneModified = 1;
        modellerRun().recovering(file);
        window->updateTitle();
    }
    window->hostWidget()->update();
}

// ---- Reading into the current layer ------------------------------------------------------------

void ReadQzMenu_Click() {
    FilesHost* files = filesHost();
    if (!files)
        return;
    files->readBrowserDrags();
    Qvb_ShowCommandHelp(QStringLiteral("Readqz"));
    QString folder, name;
    int32_t size = 0;
    if (FileSelectForm::QzmFileSelect(mainWindowWidget(), 1, 1, folder, name, size) == 1)
        Mai_ReadQzFile(folder, name, size);
}

void Mai_ReadQzFile(const QString& folder, const QString& name, int32_t offset) {
    CommonHost* window = commonHost();
    FilesHost* files = filesHost();
    if (!window || !files)
        return;
    if (Mai_CheckFileVersion(folder + name, offset) != -1) {
        Qvb_ApplyUiState(UiMode::Selecting);
        return;
    }
    int32_t part = -1;
    {
        BusyPointer busy;
        Qvb_SetStatusMessage(QStringLiteral("データ読み込み中．．．しばらくお待ち下さい"));
        pushSearchPath(folder);
        pushSearchPath(TempFolder);
        EngineString path(folder + name), comment;
        int32_t flags = 0;
        part = Qvi_LoadFile(CurrentLayerPart, path.ref(), comment.ref(), offset, &flags);
        popSearchPaths();
    }
    if (part < 0) {
        Qvb_RedrawViews();
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return;
    }
    Mdl_DeselectAll();
    selectNewPart(part);
    Vector3 location{}, rotation{}, size{};
    Qvi_GetPartsOffset(part, &location, &rotation, &size);
    Vector3 base{};
    {
        RegKeyHandle environment("Environment");
        QString x, y, z;
        getRegText(environment.handle(), "BasePlaneX", x, QStringLiteral("0.0"), true);
        getRegText(environment.handle(), "BasePlaneY", y, QStringLiteral("0.0"), true);
        getRegText(environment.handle(), "BasePlaneZ", z, QStringLiteral("0.0"), true);
        base = {float(leadingNumber(x)), float(leadingNumber(y)), float(leadingNumber(z))};
    }
    location.x += base.x;
    location.y += base.y;
    location.z += base.z;
    Qvi_SetPartsOffset(part, &location, &rotation, &size);
    EngineString partName;
    Qvi_GetPartsName(part, partName.ref());
    if (partName.text() == QStringLiteral("ルート")) {
        EngineString newName(name.left(std::max(0, int(name.size()) - 4)));
        Qvi_SetPartsName(part, newName.ref());
    }
    SceneModified = 1;
    Qvb_ApplyUiState(UiMode::PartSelected);
    Qvb_QueryUnloadedTextures();
    // The part brings its colours and its listed parts.
    files->reloadSceneColours();
    relistLayers();
    Qvb_RedrawViewsMarked();
    window->updateTitle();
    Qvb_SetStatusMessage(QStringLiteral("読み込みが終了しました"));
}

void ReadDxfMenu_Click() {
    CommonHost* window = commonHost();
    FilesHost* files = filesHost();
    if (!window || !files)
        return;
    files->readBrowserDrags();
    Qvb_ShowCommandHelp(QStringLiteral("ReadDxf"));
    QString path;
    int32_t switches[3] = {1, 1, 1};
    int32_t unit = 1;
    if (Etc_FileForm::DxfFileSelect(path, switches[0], switches[1], switches[2], unit) != 1)
        return;
    BusyPointer busy;
    Qvb_SetStatusMessage(QStringLiteral("データ読み込み中．．．しばらくお待ち下さい"));
    Mdl_DeselectAll();
    EngineString name(path);
    const int32_t part =
        Qvi_DXFRead(name.ref(), switches[0], switches[1], switches[2], unit, CurrentLayerPart);
    if (part < 0) {
        Qvb_RedrawViews();
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return;
    }
    selectNewPart(part);
    Vector3 centre{}, low{}, high{}, location{}, rotation{}, size{};
    Qvi_GetTheCenter(&centre);
    Qvi_GetPartsBoundary(part, 0, &low);
    Qvi_GetPartsBoundary(part, 1, &high);
    Qvi_GetPartsOffset(part, &location, &rotation, &size);
    location = {centre.x - (low.x + high.x) / 2, centre.y - (low.y + high.y) / 2,
                centre.z - (low.z + high.z) / 2};
    Qvi_SetPartsOffset(part, &location, &rotation, &size);
    SceneModified = 1;
    Qvb_ApplyUiState(UiMode::PartSelected);
    Qvb_RedrawViews();
    window->updateTitle();
    Qvb_SetStatusMessage(QStringLiteral("読み込みが終了しました"));
}

void OpenScriptMenu_Click() {
    CommonHost* window = commonHost();
    if (!window)
        return;
    QString path;
    if (Etc_FileForm::QzsFileSelect(path) != 1)
        return;
    EngineString name(path);
    Qvi_LoadScript(0, name.ref(), 0);
    relistLayers();
    SceneModified = 1;
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawViews();
    window->updateTitle();
}
