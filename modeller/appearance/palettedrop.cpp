// Drags from the palette strip and what a drop does: a part file read as a new child part of the
// current layer and placed where it was dropped, a texture image mapped onto the part, element
// part, shape or face under the drop point (or the selection), a colour given to the part or
// shape there with its textures removed, and a scene colour saved as a colour file into another
// colour folder by a drop on its tab.
#include "palettestrip.h"

#include "files/filedialogs.h"
#include "files/filehelpers.h"

#include "appearance/appearancehost.h"
#include "appearance/colormodule.h"
#include "appearance/palettemdlform.h"
#include "appearance/palettetexform.h"
#include "common/commonhost.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "common/viewrecords.h"
#include "files/scenecommands.h"
#include "files/texqueryform.h"
#include "parts/layerlist.h"
#include "parts/partshost.h"
#include "parts/parttree.h"
#include "settings/enginetext.h"
#include "shapes/createsettings.h"
#include "shapes/selection.h"
#include "shapes/wallfit.h"
#include "walk/walkhost.h"

#include <QAction>
#include <QComboBox>
#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <cmath>

namespace {

// Both tables are indexed by PaletteKind - 1, so kind 1 is a colour, 2 a texture image and 3 a
// part file, and a new kind needs an entry in each.
const char* const kStripIcons[3] = {"DragCOL.ico", "DragBMP.ico", "DragQZM.ico"};
const char* const kAreaIcons[3] = {"DragCOL2.ico", "DragBMP2.ico", "DragQZM2.ico"};

// Walk-through and playback end before a drop changes the scene.
void endWalking(AppearanceHost* host) {
    if (InteractionMode == UiMode::Walking)
        walkHost()->ExitWalkThrough_Click();
    else if (InteractionMode == UiMode::Playback)
        host->exitPlay();
}

} // namespace

// Asked when a cell is pressed and again when something is dropped on a drawing area, since the
// state can change between the two.
bool PaletteStrip::dropAllowed() const {
    return !ScheduleEditorOpen && OpenShapeDialog == -1 && PartDialogKind == 0 &&
           InteractionMode != UiMode::FileBrowser;
}

// Fills the outputs from the selected entry, and leaves them untouched when it returns false. What
// flen holds depends on the entry: a file size for a part file, but the negated engine colour
// index for a scene colour.
bool PaletteStrip::DragFileInfo(QString& fpath, QString& fname, int32_t& width, int32_t& height,
                                int32_t& flen, int16_t& format) const {
    if (PaletteSelectedIndex < 0 || PaletteSelectedIndex >= int(entries.size()))
        return false;
    const PaletteEntry& entry = entries[std::size_t(PaletteSelectedIndex)];
    fpath = PaletteFolder;
    fname = entry.name;
    width = entry.width;
    height = entry.height;
    flen = entry.size;
    format = entry.kind;
    return true;
}

// The payload is three lines of text: kind, entry index and full path. acceptsDrag compares the
// first two with the strip's present state, and the drop itself takes the path from the entry list
// again, not from this text.
QMimeData* PaletteStrip::dragData() const {
    auto* data = new QMimeData;
    QString folder, name;
    int32_t w = 0, h = 0, size = 0;
    int16_t kind = 0;
    DragFileInfo(folder, name, w, h, size, kind);
    const QString text = QString::number(PaletteKind) + QLatin1Char('\n') +
                         QString::number(PaletteSelectedIndex) + QLatin1Char('\n') + folder + name;
    data->setData(QString::fromLatin1(kPaletteMimeType), text.toUtf8());
    return data;
}

bool PaletteStrip::acceptsDrag(const QMimeData* data) const {
    if (!data || !data->hasFormat(QString::fromLatin1(kPaletteMimeType)) || TreeDragActive)
        return false;
    // Only the drag of the entry still selected, of the kind still shown.
    const QStringList fields = QString::fromUtf8(data->data(QString::fromLatin1(kPaletteMimeType)))
                                   .split(QLatin1Char('\n'));
    // A payload starting "2", "5" passes while the strip still shows kind 2 with entry 5 selected.
    // The last test refuses a payload of index -1, which would otherwise match an empty selection.
    return fields.size() >= 2 && fields[0].toInt() == PaletteKind &&
           fields[1].toInt() == PaletteSelectedIndex && PaletteSelectedIndex >= 0;
}

void PaletteStrip::Img_MouseDown(int cell, int button, int shift, bool startDrag) {
    // In light editing a left drag in a drawing area moves the current light, so the left button
    // is refused here while the right one still gets through.
    if (!dropAllowed() || (button == 1 && InteractionMode == UiMode::LightEditing))
        return;
    // cell counts from the first visible entry: with PaletteTopIndex 12, cell 3 is entry 15. Cells
    // past the end of the list are empty and ignore the press.
    if (PaletteTopIndex + cell >= int(entries.size()))
        return;
    // The selection has to move first, because the lines below, dragData and the drop all read
    // PaletteSelectedIndex.
    DispSelect(cell);
    const PaletteEntry& entry = entries[std::size_t(PaletteSelectedIndex)];
    // Width and height are tested separately, so 256×64 passes and 300×256 brings the message. The
    // entry stays selected, but no drag starts.
    if (PaletteKind == 2 && (!Qvb_IsPowerOfTwo(entry.width) || !Qvb_IsPowerOfTwo(entry.height))) {
        showMessageBox(QStringLiteral("このイメージのサイズは、%1×%2です。\n"
                                      "テクスチャは縦及び横のサイズがそれぞれ\n"
                                      "２のｎ乗のイメージでないと利用できません。")
                           .arg(entry.width)
                           .arg(entry.height),
                       productTitle(), QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    // The right button opens the editor for a colour and does nothing for the other kinds. It
    // returns before any drag state is touched.
    if (button == 2) {
        if (PaletteKind == 1) {
            Col_EditColor(1, currentFolderTab(), PaletteSelectedIndex, PaletteFolder, entry.name);
            TabStrip2_Click();
        }
        return;
    }
    // Bit 2 of shift is Ctrl. Holding it at the press stores 0, which makes pickDropTarget keep
    // the current selection; -1 makes it pick whatever lies under the drop point.
    DragPickTarget = (shift & 2) ? 0 : -1;
    // Cleared so that acceptsBrowserDrag turns this drag down and the drop goes down the palette
    // path.
    DragFromBrowser = 0;
    const bool walking = isWalkingMode(InteractionMode);
    if (PaletteKind == 1) {
        if (currentFolderTab() == 1) {
            // Folder tab 1 lists the scene's own colours, whose size field holds the negated
            // colour index: a size of -7 selects colour 7.
            Qvi_SetCurrentColor(-entry.size);
            CmdColMak[2]->setEnabled(ColorCount > 1 && !walking);
        } else {
            CmdColMak[2]->setEnabled(!walking);
        }
        CmdColMak[1]->setEnabled(!walking);
    } else if (PaletteKind == 3) {
        CommentViewCmd->setEnabled(!walking);
    }
    // acceptsDrag refuses everything while this flag is set, so a value left over from a tree drag
    // would block the drop.
    TreeDragActive = false;
    if (!startDrag)
        return;
    // Qt deletes the QDrag object itself once the drag is over, and setMimeData hands it the data
    // as well, so nothing is freed here.
    auto* drag = new QDrag(Img[cell]);
    drag->setMimeData(dragData());
    const QPixmap strip(ImageFolder + QString::fromLatin1(kStripIcons[PaletteKind - 1]));
    const QPixmap area(ImageFolder + QString::fromLatin1(kAreaIcons[PaletteKind - 1]));
    if (!strip.isNull())
        drag->setPixmap(strip);
    // Over a drawing area (the only place that takes the drop) the pointer is the area's icon.
    if (!area.isNull())
        drag->setDragCursor(area, Qt::CopyAction);
    // The pointer sits 16 pixels in from the image's corner on both axes. DrawAreaPicture_DragDrop
    // subtracts the same 16, so the two values must change together.
    drag->setHotSpot(QPoint(16, 16));
    // exec returns only when the drag has ended, so the drop is handled while this call is still
    // running.
    drag->exec(Qt::CopyAction);
}

// ---- Drops on a drawing area ------------------------------------------------------------------

bool PaletteStrip::acceptsBrowserDrag(const QMimeData* data) const {
    return data && DragFromBrowser && !TreeDragActive &&
           data->hasFormat(QString::fromLatin1(kBrowserMimeType));
}

// Browser drags are tested first, then drags from the strip. A release at (200, 120) picks at
// (184, 104). Any unfinished model creation is cancelled only once the dropped entry is known to
// be readable.
void PaletteStrip::DrawAreaPicture_DragDrop(int view, const QMimeData* data, float x, float y) {
    // The drag image's corner, where its arrow points, is the place dropped on.
    const float px = x - 16, py = y - 16;
    if (acceptsBrowserDrag(data)) {
        if (!dropAllowed())
            return;
        PaletteEntry entry;
        QString folder;
        // The browser fills in name, dimensions and size but not entry.kind, so dropPart sees the
        // default kind of a PaletteEntry.
        if (FileSelectForm::DragFileInfo(folder, entry.name, entry.width, entry.height,
                                         entry.size) != 1)
            return;
        partsHost()->Mai_CancelModelCreate(false);
        dropPart(view, folder, entry, px, py);
        Qvb_RedrawViews();
        return;
    }
    if (!acceptsDrag(data) || !dropAllowed())
        return;
    QString folder, name;
    int32_t w = 0, h = 0, size = 0;
    int16_t kind = 0;
    if (!DragFileInfo(folder, name, w, h, size, kind))
        return;
    // Taken as a copy, so the entry stays valid even if the strip's list is refilled while the
    // drop is being carried out.
    const PaletteEntry entry = entries[std::size_t(PaletteSelectedIndex)];
    partsHost()->Mai_CancelModelCreate(false);
    if (PaletteKind == 3)
        dropPart(view, folder, entry, px, py);
    else if (PaletteKind == 2)
        dropTexture(view, folder + name, px, py);
    else
        dropColour(view, entry, folder + name, px, py);
    Qvb_RedrawViews();
}

// Loads the file under the current layer, selects the new part, works out its offset from its
// bounding box and the pick line, then brings the mode, tree, layer lists and title up to date.
// Kind -1 goes through the DXF reader with the palette's import settings; other kinds go through
// the normal loader.
void PaletteStrip::dropPart(int view, const QString& folder, const PaletteEntry& entry, float px,
                            float py) {
    const QString path = folder + entry.name;
    int32_t part = -1;
    if (entry.kind == -1) {
        Qvb_SetStatusMessage(QStringLiteral("データ読み込み中．．．しばらくお待ち下さい"));
        {
            BusyPointer busy;
            EngineString file(path);
            part = Qvi_DXFRead(file.ref(), Pal_Dxf_face, Pal_Dxf_poly, Pal_Dxf_mesh, Pal_Dxf_unit,
                               CurrentLayerPart);
        }
        if (part < 0) {
            Qvb_RedrawViews();
            Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
            return;
        }
        Qvb_SetStatusMessage(QStringLiteral("読み込みが終了しました"));
    } else {
        // -1 is the answer that lets the load go on. With any other answer the drop ends here,
        // before the scene or the search paths have changed.
        if (Mai_CheckFileVersion(path, entry.size) != -1)
            return;
        {
            BusyPointer busy;
            // The two search paths apply to this load alone, so popSearchPaths must run before the
            // block is left, also when the load failed.
            pushSearchPath(folder);
            pushSearchPath(TempFolder);
            EngineString file(path), comment;
            int32_t flags = 0;
            part = Qvi_LoadFile(CurrentLayerPart, file.ref(), comment.ref(), entry.size, &flags);
            // Emptied and read again after the load, so that the list matches the colours the
            // scene holds now.
            ColorList.clear();
            Col_LoadColorList();
            popSearchPaths();
        }
        // Leaves before Mdl_DeselectAll, so a failed load keeps the user's earlier selection.
        if (part < 0) {
            Qvb_RedrawViews();
            Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
            return;
        }
    }
    Mdl_DeselectAll();
    SelectionState.parts = part;
    Qvi_SelectParts(part);
    Qvb_ApplyPartHandles(part);
    Vector3 L{}, rotation{}, scale{}, bmin{}, bmax{};
    Qvi_GetPartsOffset(part, &L, &rotation, &scale);
    Qvi_GetPartsBoundary(part, 0, &bmin);
    Qvi_GetPartsBoundary(part, 1, &bmax);
    // C is the centre of the bounding box, which need not coincide with the part's offset L. The
    // placement below moves L by the distance from C to the target point.
    const Vector3 C{(bmin.x + bmax.x) / 2, (bmin.y + bmax.y) / 2, (bmin.z + bmax.z) / 2};

    Vector3 point{}, D{}, P{};
    Qvb_GetPickLine(view, px, py, point, D, P);
    int32_t hitPart = -1, model = -1, shape = -1, mesh = -1, face = -1, corner = -1;
    float r = 0;
    // The new part is left out of the pick; it is already in the scene and could otherwise be hit
    // by its own drop. A result of 0 means a hit, with r as the distance along the line.
    const bool hit = Qvi_SelectWithout(part, &P, &D, 0, &hitPart, &model, &shape, &mesh, &face,
                                       &corner, &r) == 0;
    const CreateSettingsRecord& settings = CreateSettings;
    const Vector3 R = settings.basePlane;
    Vector3 loc = L;
    const QAction* openWindowMode = window_->item(QStringLiteral("OpenWindowMode"));
    const bool wallMode = openWindowMode && openWindowMode->isChecked();
    // The base plane serves both when surface placement is off and when it is on but the line hits
    // nothing.
    if (settings.allocateType != 1 || !hit) {
        Vector3 Q = point;
        // In view 3 the picked point has no usable depth of its own, so the place is where the
        // pick line meets a plane through the base point R.
        if (view == 3)
            Qvi_LinePlaneIntersect(&P, &D, &R, 2, &Q);
        // Centres the box on Q. With L.x 10, a box from 0 to 40 and Q.x 100, C.x is 20 and loc.x
        // becomes 90: the box moves by 80 and spans 80 to 120.
        loc = {L.x + Q.x - C.x, L.y + Q.y - C.y, L.z + Q.z - C.z};
        // The depth axis of the view is then overwritten so that one side of the box lies on the
        // base plane: the upper side when baseDir is below 1, the lower side otherwise. With L.z
        // 0, R.z 0, bmin.z -5 and baseDir[2] 1, loc.z is 5 and the bottom rests at 0.
        if (view == 0)
            loc.y = L.y + R.y - (settings.baseDir[1] < 1 ? bmax.y : bmin.y);
        else if (view == 1)
            loc.x = L.x + R.x - (settings.baseDir[0] < 1 ? bmax.x : bmin.x);
        else
            loc.z = L.z + R.z - (settings.baseDir[2] < 1 ? bmax.z : bmin.z);
    } else {
        // D need not have unit length, so r is divided by it: D (0, 0, -2) with r 10 gives t 5 and
        // a point 10 units away. A zero direction gives t 0, which leaves H at P instead of
        // dividing by zero.
        const float length = std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z);
        const float t = length > 0 ? r / length : 0;
        const Vector3 H{P.x + D.x * t, P.y + D.y * t, P.z + D.z * t};
        // The axis facing the viewer makes the part touch the surface it was dropped on.
        auto touch = [&](float h, float d, float l, float lo, float hi) {
            // Looking along +d, the box's high side meets the surface; otherwise its low side
            // does, so the part stays on the viewer's side. With h 100, l 0, lo -5 and hi 20, d 1
            // gives 80 (box 75 to 100) and d -1 gives 105 (box 100 to 125).
            return d > 0 ? h - (hi - l) : h + (l - lo);
        };
        if (wallMode) {
            loc = {H.x, H.y, H.z - (bmin.z + bmax.z) / 2};
            if (view == 2 || (view == 3 && PerspectiveAxis == 0))
                loc.z = touch(H.z, D.z, L.z, bmin.z, bmax.z);
        } else {
            loc = {L.x + H.x - C.x, L.y + H.y - C.y, L.z + H.z - C.z};
            // View 3 has no fixed depth axis, so PerspectiveAxis chooses it: 1 is treated like
            // view 0 (y), 2 like view 1 (x), and other values use z.
            if (view == 0 || (view == 3 && PerspectiveAxis == 1))
                loc.y = touch(H.y, D.y, L.y, bmin.y, bmax.y);
            else if (view == 1 || (view == 3 && PerspectiveAxis == 2))
                loc.x = touch(H.x, D.x, L.x, bmin.x, bmax.x);
            else
                loc.z = touch(H.z, D.z, L.z, bmin.z, bmax.z);
        }
    }
    if (wallMode) {
        // Each pass writes the offset to the engine before fitting, so the second pass starts from
        // the first one's result. The call after the loop stores what the second pass produced.
        for (int pass = 0; pass < 2; ++pass) {
            Qvi_SetPartsOffset(part, &loc, &rotation, &scale);
            Mdl_FitPartIntoWalls(loc, rotation, scale);
        }
    }
    Qvi_SetPartsOffset(part, &loc, &rotation, &scale);
    EngineString partName;
    Qvi_GetPartsName(part, partName.ref());
    // A part still carrying the root name takes the file's name without its last four characters,
    // so "desk.dxf" becomes "desk". The lower bound of 0 keeps the length from going negative for
    // very short names.
    if (partName.text() == QStringLiteral("ルート")) {
        EngineString newName(entry.name.left(std::max<qsizetype>(0, entry.name.size() - 4)));
        Qvi_SetPartsName(part, newName.ref());
    }
    SceneModified = 1;
    // Must come before the mode test below, because ending a walk or playback can change
    // InteractionMode. Path editing and recording keep their own mode.
    endWalking(host_);
    if (InteractionMode != UiMode::WalkPathEditing && InteractionMode != UiMode::Recording)
        Qvb_ApplyUiState(UiMode::PartSelected);
    if (PartTreeShown) {
        Qvb_TreePartAdded();
        Qvb_TreeMarkParts(CurrentLayerPart, part);
    }
    Qvb_FillLayerCombo();
    Qvb_SelectLayerCombo(CurrentLayerPart);
    Mai_PartsLayerListToMenu();
    // The strip is showing the scene's colours, and the loaded file may have added some, so the
    // tab is filled again.
    if (PaletteKind == 1 && currentFolderTab() == 1)
        TabStrip2_Click();
    Qvb_QueryUnloadedTextures();
    SelectionState.dragHandleKind = -1;
    window_->updateTitle();
}

// ---- Textures
// ------------------------------------------------------------------------------------

void PaletteStrip::RemovePrimitiveTexture() {
    // Works on the selected shape, not on arguments, so callers must have that shape in
    // SelectionState. Without one it does nothing.
    const SelectionStateRecord& s = SelectionState;
    if (s.model < 0 || s.shape < 0)
        return;
    const int32_t meshes = Qvi_GetPrimitiveListNum(s.model, s.shape);
    for (int32_t m = 0; m < meshes; ++m)
        Qvi_RemovePrimitiveTexture(s.model, s.shape, m);
}

// Clears the face textures of the part's own model and then of its children at every depth. A part
// without a model (negative index) just passes the call on to its children.
void PaletteStrip::RemovePrimitiveTextureFromParts(int32_t parts) {
    const int32_t model = Qvi_GetPartsModelIndex(parts);
    if (model >= 0) {
        const int32_t shapes = Qvi_GetShapeNum(model);
        for (int32_t s = 0; s < shapes; ++s) {
            const int32_t meshes = Qvi_GetPrimitiveListNum(model, s);
            for (int32_t m = 0; m < meshes; ++m)
                Qvi_RemovePrimitiveTexture(model, s, m);
        }
    }
    const int32_t children = Qvi_GetChildPartsNum(parts);
    for (int32_t k = 0; k < children; ++k)
        RemovePrimitiveTextureFromParts(Qvi_GetChildPartsIndex(parts, k));
}

int32_t PaletteStrip::Mai_CreatePaletteTexture(const QString& image) {
    EngineString file(image);
    const int32_t texture = Qvi_CreateTexture(file.ref());
    if (texture < 0)
        return texture;
    const int choice = CmbMethod->currentIndex();
    // List choices 0 to 3 are used as they are and later ones become 3. When Pal_method is 4 or
    // more, the first four move up by 4: choice 2 then gives method 6, while choice 5 still gives
    // 3.
    int32_t method = choice >= 4 ? 3 : choice;
    if (choice < 4 && Pal_method >= 4)
        method += 4;
    const int32_t result =
        Qvi_SetTextureInfo(texture, method, CmbDirection->currentIndex(), Pal_HDiv, Pal_VDiv,
                           Pal_modulation, Pal_reverse, float(Pal_rotate));
    // Callers test for a negative value only, so a failure to set the mapping is reported just
    // like a failure to create the texture.
    return result < 0 ? result : texture;
}

// Walks the part and its children. A shape that has a texture gets just a new image and keeps its
// mapping; one without gets a texture made from the palette settings. The first failure stops the
// whole walk, and shapes already handled keep their new image.
bool PaletteStrip::Mai_ReplacePartsTextures(int32_t parts, const QString& image) {
    const int32_t model = Qvi_GetPartsModelIndex(parts);
    if (model >= 0) {
        const int32_t shapes = Qvi_GetShapeNum(model);
        for (int32_t s = 0; s < shapes; ++s) {
            const int32_t texture = Qvi_GetShapeTexture(model, s);
            if (texture < 0) {
                const int32_t made = Mai_CreatePaletteTexture(image);
                if (made < 0)
                    return false;
                Qvi_SetShapeTexture(model, s, made);
                Qvi_CalcShapeTexture(model, s);
            } else {
                EngineString file(image);
                if (Qvi_ChangeTextureImage(texture, file.ref()) < 0)
                    return false;
            }
        }
    }
    const int32_t children = Qvi_GetChildPartsNum(parts);
    for (int32_t k = 0; k < children; ++k)
        if (!Mai_ReplacePartsTextures(Qvi_GetChildPartsIndex(parts, k), image))
            return false;
    return true;
}

// target 1 part, 2 shape, 3 face; true when done (also with no target).
bool PaletteStrip::Mai_ApplyPaletteTexture(int target, int32_t parts, int32_t model, int32_t shape,
                                           int32_t mesh, const QString& image) {
    const bool keep = Pal_UseDefalut == 1;
    if (target == 1) {
        // The backup has to precede every change, as it is the state undo goes back to. UndoKind
        // is set only after the texture has been applied.
        Qvi_BackupParts(parts);
        RemovePrimitiveTextureFromParts(parts);
        if (keep) {
            if (!Mai_ReplacePartsTextures(parts, image))
                return false;
        } else {
            const int32_t texture = Mai_CreatePaletteTexture(image);
            if (texture < 0)
                return false;
            Qvi_SetPartsTexture(parts, texture);
            Qvi_CalcPartsTexture(parts);
        }
        UndoKind = UndoEdit::PartTexture;
    } else if (target == 2 || target == 3) {
        Qvi_BackupShape(model, shape);
        // Read before the face textures are removed. For a shape this is the shape's own texture,
        // for a face that face's texture.
        const int32_t existing = target == 2 ? Qvi_GetShapeTexture(model, shape)
                                             : Qvi_GetPrimitiveTexture(model, shape, mesh);
        if (target == 2)
            RemovePrimitiveTexture();
        // Keeping the mapping needs a texture to keep, so a bare shape or face gets a new one even
        // in that mode.
        if (!keep || existing < 0) {
            const int32_t texture = Mai_CreatePaletteTexture(image);
            if (texture < 0)
                return false;
            if (target == 2) {
                Qvi_SetShapeTexture(model, shape, texture);
                Qvi_CalcShapeTexture(model, shape);
            } else {
                Qvi_SetPrimitiveTexture(model, shape, mesh, texture);
                Qvi_CalcPrimitiveTexture(model, shape, mesh);
            }
        } else {
            EngineString file(image);
            if (Qvi_ChangeTextureImage(existing, file.ref()) < 0)
                return false;
        }
        UndoKind = UndoEdit::ShapeTexture;
    }
    return true;
}

// Returns false when nothing was hit, which ends the drop. With Ctrl it returns true with element
// and mesh at -1, so the callers fall back on SelectionState.
bool PaletteStrip::pickDropTarget(int view, float px, float py, int level, int32_t& element,
                                  int32_t& mesh) {
    element = mesh = -1;
    if (DragPickTarget != -1)
        return true; // Ctrl held at the start: the selection as it is
    Mdl_DeselectAll();
    int32_t found = -1, below = -1, picked = -1;
    host_->pickDropSelection(view, px, py, level, found, below, picked);
    if (found != 0)
        return false;
    element = below;
    mesh = picked;
    return true;
}

void PaletteStrip::dropTexture(int view, const QString& path, float px, float py) {
    const int level = CmbObjectLv->currentIndex();
    int32_t element = -1, mesh = -1;
    if (!pickDropTarget(view, px, py, level, element, mesh))
        return;
    Vector3 a{}, b{}, c{}, d{}, e{};
    Qvi_GetHandleInfo(&a, &b, &c, &d, &e);
    // A copy taken after the pick, so it describes the dropped-on object and is unaffected by
    // later changes to the selection.
    const SelectionStateRecord s = SelectionState;
    const bool shapeKnown = s.model >= 0 && s.shape >= 0;
    int target = 0;
    int32_t parts = -1;
    // Level 1 prefers the element part from the pick. Without one, levels 0 and 1 use the selected
    // part and then the selected shape; level 2 needs a shape, and higher levels need a face as
    // well. If nothing fits, target stays 0 and no texture is applied.
    if (level == 1 && element >= 0) {
        target = 1;
        parts = element;
    } else if (level <= 1) {
        if (s.parts >= 0) {
            target = 1;
            parts = s.parts;
        } else if (shapeKnown) {
            target = 2;
        }
    } else if (level == 2) {
        target = shapeKnown ? 2 : 0;
    } else if (shapeKnown && mesh >= 0) {
        target = 3;
    }
    if (!Mai_ApplyPaletteTexture(target, parts, s.model, s.shape, mesh, path)) {
        Qvb_RedrawViews();
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return;
    }
    endWalking(host_);
    finishDrop();
}

// ---- Colours
// ---------------------------------------------------------------------------------------

void PaletteStrip::dropColour(int view, const PaletteEntry& entry, const QString& path, float px,
                              float py) {
    const int level = CmbColObject->currentIndex();
    int32_t element = -1, mesh = -1;
    if (!pickDropTarget(view, px, py, level, element, mesh))
        return;
    // Right for a scene colour, where size -7 means colour 7. For a colour file, kind -2, the
    // value is replaced below by a matching or newly created scene colour.
    int32_t colour = -entry.size;
    if (entry.kind == -2) {
        ColorRecord record{};
        QString name;
        if (!Col_ReadColorFile(path, record, name)) {
            Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
            return;
        }
        // The search below runs over ColorList, so it must be filled first or an existing colour
        // would be missed.
        if (ColorCount == 0)
            Col_LoadColorList();
        colour = -1;
        for (int32_t i = 0; i < ColorCount && i < int32_t(ColorList.size()); ++i) {
            const ColorListEntry& scene = ColorList[std::size_t(i)];
            ColorRecord existing{};
            EngineString existingName;
            Qvi_GetColor(scene.index, &existing, existingName.ref());
            // Name and values must both agree, so dropping the same file twice reuses one scene
            // colour, while a colour with the same name but other values gets a new entry.
            if (existingName.text() == name && Mai_IsSameColor(existing, record)) {
                colour = scene.index;
                break;
            }
        }
        if (colour < 0) {
            colour = Qvi_CreateColor();
            if (colour < 0) {
                Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
                return;
            }
            EngineString engineName(name);
            Qvi_SetColor(colour, &record, engineName.ref());
            ColorList.clear();
            Col_LoadColorList();
        }
    }
    const SelectionStateRecord s = SelectionState;
    const bool shapeKnown = s.model >= 0 && s.shape >= 0;
    int32_t parts = -1;
    // Levels 0 and 1 colour a part if there is one; from level 2 on, parts stays -1 and the
    // selected shape is coloured. There is no separate case for a single face.
    if (level == 1 && element >= 0)
        parts = element;
    else if (level <= 1)
        parts = s.parts;
    if (parts >= 0) {
        Qvi_BackupParts(parts);
        UndoKind = UndoEdit::PartColour;
        Qvi_SetPartsColor(parts, colour);
        RemovePrimitiveTextureFromParts(parts);
        Qvi_RemovePartsTexture(parts);
    } else if (shapeKnown) {
        Qvi_BackupShape(s.model, s.shape);
        UndoKind = UndoEdit::ShapeColour;
        Qvi_SetShapeColor(s.model, s.shape, colour);
        RemovePrimitiveTexture();
        Qvi_RemoveShapeTexture(s.model, s.shape);
    }
    endWalking(host_);
    finishDrop();
}

// Shared end of texture and colour drops. It runs after endWalking, so the mode it tests is the
// one left once walking or playback has ended.
void PaletteStrip::finishDrop() {
    SelectionStateRecord& s = SelectionState;
    // A shape selected inside a part is fixed before the selection is dropped, since its indices
    // are needed for the call. s is a reference, so clearing them changes the global selection.
    if (s.parts >= 0 && s.model >= 0 && s.shape >= 0) {
        Qvi_FixShape(s.model, s.shape);
        s.model = s.shape = -1;
    }
    Mdl_DeselectAll();
    SceneModified = 1;
    // Applying the current mode again refreshes the controls without leaving path editing or
    // recording; other modes go back to plain selecting.
    if (InteractionMode == UiMode::WalkPathEditing || InteractionMode == UiMode::Recording)
        Qvb_ApplyUiState(InteractionMode);
    else
        Qvb_ApplyUiState(UiMode::Selecting);
    window_->updateTitle();
}

// ---- A scene colour dropped on a colour folder tab
// -----------------------------------------------

void PaletteStrip::TabStrip2_DragDrop(const QMimeData* data, int x) {
    if (!acceptsDrag(data) || PaletteKind != 1 || currentFolderTab() != 1)
        return;
    // Tabs are numbered from 1 here but from 0 in Qt. A drop beside the tabs gives -1 + 1 = 0, and
    // the scene tab gives 1; both are refused below because neither is a folder to save in.
    const int tab = TabStrip2->tabAt(QPoint(x, TabStrip2->height() / 2)) + 1;
    if (tab <= 1)
        return;
    const QString caption = TabStrip2->tabText(tab - 1);
    if (showMessageBox(QStringLiteral("この色を[") + caption +
                           QStringLiteral("]にファイルとして保存しますか？"),
                       productTitle(), QV_MB_YESNO) != QV_IDYES)
        return;
    QString folder = PaletteFolders.value(tab);
    // The folder is passed on with a closing slash, the form in which folder and file name are
    // simply joined elsewhere in these drops.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    Col_EditColor(0, tab, PaletteSelectedIndex, folder,
                  entries[std::size_t(PaletteSelectedIndex)].name);
}
