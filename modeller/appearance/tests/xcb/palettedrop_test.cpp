// Drops from the palette strip onto the real main window's drawing areas and engine: part files
// placed by the reference plane and its direction or on the surface under the pointer, texture
// images on the part, element part, shape or face, colours reused or added with the target's
// textures removed, the undo kind each records, and a scene colour saved by a drop on a tab.
// The drag itself (QDrag) is not driven under Xvfb: each drop is delivered to the strip's drop
// handler, or as a QDropEvent to the area's window, with the data the drag carries.
#include "palettefixture.h"

#include "appearance/palettemdlform.h"
#include "appearance/palettetexform.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "files/etcfileform.h"
#include "files/filedialogs.h"
#include "parts/parttree.h"
#include "settings/enginetext.h"
#include "shapes/createsettings.h"

#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cmath>

using namespace palettetest;

namespace {

constexpr float kBox = 1000;

class PaletteDropTest : public PaletteWindowTest {
public:
    void SetUp() override {
        PaletteWindowTest::SetUp();
        CreateSettings.allocateType = 1;
        CreateSettings.basePlane = {0, 0, 0};
        CreateSettings.baseDir[0] = 1;
        CreateSettings.baseDir[1] = -1;
        CreateSettings.baseDir[2] = 1;
        Pal_method = 0;
        Pal_HDiv = Pal_VDiv = 1;
        Pal_UseDefalut = 0;
        // A part with one box of two sub-parts, each with a box, beside the origin.
        target_ = Qvi_CreateChildParts(0);
        element_ = Qvi_CreateChildParts(target_);
        elementModel_ = boxIn(element_, {0, 0, 0});
        other_ = Qvi_CreateChildParts(target_);
        boxIn(other_, {0, 3000, 0});
        const Vector3 low = bound(element_, 0), high = bound(element_, 1);
        centre_ = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
        gap_ = {centre_.x, centre_.y + 1500, 0};
        Qvi_ViewWholeOrthogonal(0);
        Qvi_ViewWholePerspective(0, 0.0f, 1.0f);
        Qvb_RedrawViews();
    }
    void TearDown() override {
        CreateSettings = {};
        PaletteWindowTest::TearDown();
    }

    int32_t boxIn(int32_t part, const Vector3& at) {
        const int32_t model = Qvi_CreateModel();
        EXPECT_EQ(Qvi_CreateShape(model, 2), 0);
        Vector3 location = at, rotation{}, size{kBox, kBox, kBox};
        Qvi_SetShapeOffset(model, 0, &location, &rotation, &size);
        Qvi_FixShape(model, 0);
        Qvi_AddModel(part, model);
        return model;
    }
    QPoint pixelOf(int view, Vector3 point) {
        Qvb_RedrawViews();
        int32_t x = 0, y = 0;
        EXPECT_EQ(Qvi_GetPosInWindow(view, &point, &x, &y), 0);
        return {x, y};
    }
    // Selects entry `index` of the strip as the mouse button on its cell does and drops it at
    // pixel `at` of the view (the place the drag image's corner points at).
    void drop(int view, int index, QPoint at, int shift = 0) {
        PaletteStrip* s = strip();
        ASSERT_LT(index, int(s->entries.size()));
        s->VScroll1->setValue(index / std::max(1, s->PaletteColumns));
        s->Img_MouseDown(index - s->PaletteTopIndex, 1, shift, false);
        ASSERT_EQ(s->PaletteSelectedIndex, index);
        std::unique_ptr<QMimeData> data(s->dragData());
        s->DrawAreaPicture_DragDrop(view, data.get(), float(at.x() + 16), float(at.y() + 16));
    }
    Vector3 bound(int32_t part, int corner) {
        Vector3 v{};
        Qvi_GetPartsBoundary(part, corner, &v);
        return v;
    }
    int32_t newestChild(int32_t parent) {
        return Qvi_GetChildPartsIndex(parent, Qvi_GetChildPartsNum(parent) - 1);
    }
    // A scene file of one box part, its root part named "ルート".
    QString writeBoxScene(const QString& path) {
        writeBmp(path, 8, 8);
        const int32_t offset = int32_t(QFileInfo(path).size());
        const int32_t part = Qvi_CreateChildParts(0);
        boxIn(part, {0, 0, 0});
        EngineString root(QStringLiteral("ルート"));
        Qvi_SetPartsName(part, root.ref());
        EngineString file(path), comment(QStringLiteral("箱"));
        EXPECT_EQ(Qvi_SaveFile(part, file.ref(), comment.ref(), offset, 0), 0);
        Qvi_DeleteParts(part);
        return path;
    }

protected:
    int32_t target_ = -1, element_ = -1, other_ = -1, elementModel_ = -1;
    Vector3 centre_{}, gap_{};
};

TEST_F(PaletteDropTest, TexturesGoToTheLevelChosenWithTheirUndoKind) {
    const QString textures = makeFolder(folder("tex"));
    writeBmp(textures + "/brick.bmp", 64, 32);
    writeBmp(textures + "/odd.bmp", 60, 64);
    registerFolders(1, {textures});
    showKind(2);
    ASSERT_EQ(entryNames(), (QStringList{"brick.bmp", "odd.bmp"}));
    const QPoint centre = pixelOf(2, centre_);
    const int32_t otherModel = Qvi_GetPartsModelIndex(other_);
    struct Case {
        const char* what;
        int level;
        int view;
        bool element, other; // textured afterwards
        int16_t undo;
    };
    const Case cases[] = {
        {"全体: the layer's child, all of it", 0, 2, true, true, 8},
        {"要素: the sub-part hit", 1, 2, true, false, 8},
        {"形状: the shape hit", 2, 3, true, false, 9},
        {"面: the face hit", 3, 3, true, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qvi_RemovePartsTexture(target_);
        PaletteStrip::RemovePrimitiveTextureFromParts(target_);
        UndoKind = LastUndoKind = 0;
        strip()->CmbObjectLv->setCurrentIndex(c.level);
        drop(c.view, 0, c.view == 2 ? centre : pixelOf(3, centre_));
        const bool onFace = c.level == 3;
        EXPECT_EQ(Qvi_GetShapeTexture(elementModel_, 0) >= 0, c.element && !onFace);
        bool faceTextured = false;
        for (int m = 0; m < Qvi_GetPrimitiveListNum(elementModel_, 0); ++m)
            faceTextured = faceTextured || Qvi_GetPrimitiveTexture(elementModel_, 0, m) >= 0;
        EXPECT_EQ(faceTextured, onFace);
        EXPECT_EQ(Qvi_GetShapeTexture(otherModel, 0) >= 0, c.other);
        EXPECT_EQ(LastUndoKind, c.undo);
        EXPECT_EQ(SceneModified, 1);
        EXPECT_EQ(InteractionMode, UiMode::Selecting);
        EXPECT_EQ(SelectionState.parts, -1);
    }

    // The mapping comes from the strip's choices and the texture defaults.
    Qvi_RemovePartsTexture(target_);
    strip()->CmbObjectLv->setCurrentIndex(2);
    strip()->CmbMethod->setCurrentIndex(1);
    strip()->CmbDirection->setCurrentIndex(2);
    Pal_method = 4;
    Pal_HDiv = 2.5f;
    Pal_VDiv = 1.2f;
    Pal_modulation = 3;
    drop(2, 0, centre);
    const int32_t texture = Qvi_GetShapeTexture(elementModel_, 0);
    ASSERT_GE(texture, 0);
    int32_t method = -1, axis = -1, switches = -1, reverse = -1;
    float u = 0, v = 0, rotation = -1;
    Qvi_GetTextureInfo(texture, &method, &axis, &u, &v, &switches, &reverse, &rotation);
    EXPECT_EQ(method, 5);
    EXPECT_EQ(axis, 2);
    EXPECT_FLOAT_EQ(u, 2.5f);
    EXPECT_FLOAT_EQ(v, 1.2f);
    EXPECT_EQ(switches, 3);

    // Ctrl held: the part selected before, without a pick (dropped on empty space).
    Qvi_RemovePartsTexture(target_);
    strip()->CmbObjectLv->setCurrentIndex(0);
    SelectionState.parts = other_;
    drop(2, 0, pixelOf(2, gap_), 2);
    EXPECT_GE(Qvi_GetShapeTexture(otherModel, 0), 0);
    EXPECT_LT(Qvi_GetShapeTexture(elementModel_, 0), 0);

    // Nothing under the pointer: nothing happens and nothing is reported.
    Qvi_RemovePartsTexture(target_);
    UndoKind = LastUndoKind = 0;
    drop(2, 0, pixelOf(2, gap_));
    EXPECT_LT(Qvi_GetShapeTexture(elementModel_, 0), 0);
    EXPECT_EQ(LastUndoKind, 0);

    // An image whose sides are not powers of two cannot be dragged.
    BoxRecorder boxes;
    strip()->Img_MouseDown(1, 1, 0, false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("このイメージのサイズは、60×64です。"));
}

TEST_F(PaletteDropTest, ColoursAreReusedOrAddedAndRemoveTheTargetsTextures) {
    const QString colours = makeFolder(folder("col/set"));
    ColorRecord red{};
    red.object[0] = 1;
    red.opacity = 1;
    ColorRecord otherRed = red;
    otherRed.object[1] = 0.5f;
    const QImage sample(64, 64, QImage::Format_RGB888);
    ASSERT_TRUE(Col_WriteColorFile(colours + "/a.qzc", sample, red, "赤"));
    ASSERT_TRUE(Col_WriteColorFile(colours + "/b.qzc", sample, otherRed, "赤"));
    registerFolders(0, {folder("col")});
    showKind(1);
    ASSERT_EQ(tabCaptions(), (QStringList{"使用中", "set"}));
    strip()->TabStrip2->setCurrentIndex(1);
    ASSERT_EQ(entryNames(), (QStringList{"a.qzc", "b.qzc"}));
    EXPECT_EQ(strip()->fname[0]->text(), "赤");

    // A textured part, per-mesh textures included.
    EngineString image(writeBmp(folder("t.bmp"), 64, 64));
    const int32_t texture = Qvi_CreateTexture(image.ref());
    ASSERT_GE(texture, 0);
    ASSERT_GT(Qvi_GetPrimitiveListNum(elementModel_, 0), 0);
    ASSERT_EQ(Qvi_SetPrimitiveTexture(elementModel_, 0, 0, texture), 0);
    Qvi_SetPartsTexture(target_, texture);
    const QPoint centre = pixelOf(2, centre_);
    strip()->CmbColObject->setCurrentIndex(0);
    const int32_t before = ColorCount;
    drop(2, 0, centre);
    ASSERT_EQ(ColorCount, before + 1);
    const int32_t added = ColorList[std::size_t(ColorCount - 1)].index;
    EXPECT_EQ(Qvi_GetShapeColor(elementModel_, 0), added);
    EXPECT_EQ(LastUndoKind, 12);
    EXPECT_LT(Qvi_GetShapeTexture(elementModel_, 0), 0);
    EXPECT_LT(Qvi_GetPrimitiveTexture(elementModel_, 0, 0), 0);

    // The same name and values again: the colour is reused.
    drop(2, 0, centre);
    EXPECT_EQ(ColorCount, before + 1);
    // The same name with other values: a second colour of that name.
    drop(2, 1, centre);
    ASSERT_EQ(ColorCount, before + 2);
    EXPECT_EQ(ColorList[std::size_t(ColorCount - 1)].name, "赤");
    EXPECT_EQ(Qvi_GetShapeColor(elementModel_, 0), ColorList[std::size_t(ColorCount - 1)].index);

    // A scene colour on the shape hit.
    strip()->TabStrip2->setCurrentIndex(0);
    ASSERT_EQ(int32_t(strip()->entries.size()), ColorCount);
    strip()->CmbColObject->setCurrentIndex(2);
    const int first = 0;
    drop(3, first, pixelOf(3, centre_));
    EXPECT_EQ(Qvi_GetShapeColor(elementModel_, 0), ColorList[0].index);
    EXPECT_EQ(LastUndoKind, 13);

    // Dropped on the colour folder's tab it is offered as a colour file there.
    strip()->Img_MouseDown(first, 1, 0, false);
    std::unique_ptr<QMimeData> data(strip()->dragData());
    BoxRecorder boxes({QV_IDNO});
    strip()->TabStrip2_DragDrop(data.get(), strip()->TabStrip2->tabRect(1).center().x());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "この色を[set]にファイルとして保存しますか？");
    EXPECT_EQ(boxes.boxes[0].style, QV_MB_YESNO);
    strip()->TabStrip2_DragDrop(data.get(), strip()->TabStrip2->tabRect(0).center().x());
    EXPECT_EQ(boxes.boxes.size(), 1u); // not on the scene colours' own tab
}

TEST_F(PaletteDropTest, PartsArePlacedByTheReferencePlaneOrOnTheSurfaceHit) {
    const QString parts = makeFolder(folder("parts"));
    writeBoxScene(parts + "/crate.hsd");
    writeText(
        parts + "/plate.dxf",
        "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1000\n21\n0\n31\n0\n"
        "12\n1000\n22\n1000\n32\n0\n13\n0\n23\n1000\n33\n0\n0\nENDSEC\n0\nEOF\n");
    registerFolders(2, {parts});
    showKind(3);
    ASSERT_EQ(entryNames(), (QStringList{"plate.dxf", "crate.hsd"}));
    const Vector3 top = bound(target_, 1);
    struct Case {
        const char* what;
        int view;
        Vector3 at;
        int16_t allocate;
        int axis;              // the axis along the view's line of sight
        int16_t direction;     // BaseDir of that axis
        float plane;           // the reference plane on that axis
        float lowest, highest; // along the axis; NAN: not checked
    };
    const float none = NAN;
    const Case cases[] = {
        {"top view, direction 1: stands on the plane", 2, gap_, 1, 2, 1, 0, 0, none},
        {"top view, direction -1: hangs below it", 2, gap_, 1, 2, -1, 0, none, 0},
        {"top view, a raised plane", 2, gap_, 1, 2, 1, 500, 500, none},
        {"top view onto the box: lies on its top", 2, centre_, 1, 2, 1, 0, top.z, none},
        {"top view onto the box, plane placement", 2, centre_, 0, 2, 1, 0, 0, none},
        {"front view, direction -1: in front of the plane", 0, gap_, 0, 1, -1, 0, none, 0},
        {"front view, direction 1: behind it", 0, gap_, 0, 1, 1, 0, 0, none},
        {"perspective, plane placement: on the plane under the pointer", 3, gap_, 0, 2, 1, 0, 0,
         none},
    };
    auto along = [](const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreateSettings.allocateType = c.allocate;
        CreateSettings.baseDir[c.axis] = c.direction;
        CreateSettings.basePlane = {0, 0, 0};
        (c.axis == 1 ? CreateSettings.basePlane.y : CreateSettings.basePlane.z) = c.plane;
        const int32_t children = Qvi_GetChildPartsNum(0);
        const QPoint at = pixelOf(c.view, c.at);
        drop(c.view, 1, at);
        ASSERT_EQ(Qvi_GetChildPartsNum(0), children + 1);
        const int32_t part = newestChild(0);
        EXPECT_EQ(SelectionState.parts, part);
        EXPECT_EQ(InteractionMode, UiMode::PartSelected);
        EXPECT_EQ(SceneModified, 1);
        EngineString name;
        Qvi_GetPartsName(part, name.ref());
        EXPECT_EQ(name.text(), "crate");
        const Vector3 low = bound(part, 0), high = bound(part, 1);
        if (!std::isnan(c.lowest)) {
            EXPECT_NEAR(along(low, c.axis), c.lowest, 1.0);
        }
        if (!std::isnan(c.highest)) {
            EXPECT_NEAR(along(high, c.axis), c.highest, 1.0);
        }
        // Under the pointer: the plan views show the box's middle there, the perspective view
        // the middle of its bottom.
        Vector3 foot{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
        if (c.view == 3)
            foot.z = low.z;
        const QPoint seen = pixelOf(c.view, foot);
        EXPECT_LE((seen - at).manhattanLength(), c.view == 3 ? 12 : 3);
        Qvi_DeleteParts(part);
        Mdl_DeselectAll();
    }
    CreateSettings.basePlane = {0, 0, 0};

    // A DXF drawing with the DXF options, named after its file.
    const int32_t children = Qvi_GetChildPartsNum(0);
    drop(2, 0, pixelOf(2, gap_));
    ASSERT_EQ(Qvi_GetChildPartsNum(0), children + 1);
    EngineString name;
    Qvi_GetPartsName(newestChild(0), name.ref());
    EXPECT_TRUE(name.text().startsWith("plate"));
    EXPECT_EQ(mainStatusBar()->panel("Message")->text(), "読み込みが終了しました");
}

TEST_F(PaletteDropTest, TheAreaWindowTakesTheDropEventOfAPaletteDrag) {
    const QString textures = makeFolder(folder("tex"));
    writeBmp(textures + "/brick.bmp", 64, 64);
    registerFolders(1, {textures});
    showKind(2);
    strip()->CmbObjectLv->setCurrentIndex(0);
    strip()->Img_MouseDown(0, 1, 0, false);
    std::unique_ptr<QMimeData> data(strip()->dragData());
    const QPointF at = QPointF(pixelOf(2, centre_)) + QPointF(16, 16);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->surface(2), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->surface(2), &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_GE(Qvi_GetShapeTexture(elementModel_, 0), 0);
    EXPECT_EQ(LastUndoKind, 8);

    // Other data, or a drag from the hierarchy tree, is refused.
    QMimeData text;
    text.setText("x");
    QDragEnterEvent other(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    other.ignore();
    QCoreApplication::sendEvent(window_->surface(2), &other);
    EXPECT_FALSE(other.isAccepted());
    TreeDragActive = true;
    QDragEnterEvent tree(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    tree.ignore();
    QCoreApplication::sendEvent(window_->surface(2), &tree);
    EXPECT_FALSE(tree.isAccepted());
    TreeDragActive = false;
}

TEST_F(PaletteDropTest, AThumbnailDraggedFromTheBrowserOntoADrawingAreaAddsTheFilesParts) {
    const QString scenes = makeFolder(folder("scenes"));
    writeBoxScene(scenes + "/crate" + QString::fromLatin1(currentEdition().dataExtension));
    writeUserString("Directories", "LastQzmPath", scenes + u'/');
    // The read-parts command opens the browser modeless, as a drag source.
    window_->menuClick(QStringLiteral("ReadQzMenu"));
    FileSelectForm* browser = FileSelectForm::modeless();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitUntil([&] { return browser->isVisible() && !browser->entries().empty(); }));
    // Nothing selected: no drag.
    EXPECT_EQ(browser->dragData(), nullptr);
    auto* cell = browser->findChild<QWidget*>(QStringLiteral("Img0"));
    ASSERT_NE(cell, nullptr);
    QTest::mousePress(cell, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(cell, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_EQ(browser->selectedIndex(), 0);
    std::unique_ptr<QMimeData> data(browser->dragData());
    ASSERT_NE(data, nullptr);

    const int32_t children = Qvi_GetChildPartsNum(0);
    const QPointF at = QPointF(pixelOf(2, gap_)) + QPointF(16, 16);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->surface(2), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Entering a drawing area the browser steps aside and keeps its folder.
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(QDir(CurrentDataFolder).canonicalPath(), QDir(scenes).canonicalPath());
    QDropEvent dropped(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->surface(2), &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    ASSERT_EQ(Qvi_GetChildPartsNum(0), children + 1);
    const int32_t part = newestChild(0);
    EXPECT_EQ(SelectionState.parts, part);
    EngineString name;
    Qvi_GetPartsName(part, name.ref());
    EXPECT_EQ(name.text(), "crate");
    EXPECT_NEAR(bound(part, 1).x - bound(part, 0).x, kBox, 1.0);
    EXPECT_EQ(SceneModified, 1);
    // The drop took the browser's file and unloaded it.
    EXPECT_EQ(FileSelectForm::modeless(), nullptr);

    // Without the read-parts command the same data is refused.
    strip()->DragFromBrowser = 0;
    QDragEnterEvent again(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    again.ignore();
    QCoreApplication::sendEvent(window_->surface(2), &again);
    EXPECT_FALSE(again.isAccepted());
}

} // namespace
