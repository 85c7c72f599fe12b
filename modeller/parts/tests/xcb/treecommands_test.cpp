// The commands of the part hierarchy window on a real X server over the real engine: cut,
// copy, link copy, paste and delete with the main window's undo, drag and drop inside the tree
// (dropped through the tree's own drop handling with the internal drag data), the palette
// texture drop, the object commands with their guards and dialogs, the switches, rename, the
// selection command and the layer commands.
#include "modellertest.h"

#include "appearance/colormodule.h"
#include "appearance/palettestrip.h"
#include "appearance/palettetexform.h"
#include "behaviours/scheduleform.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/viewcommands.h"
#include "parts/layerlist.h"
#include "parts/levwindowform.h"
#include "parts/parttree.h"
#include "parts/treecommands.h"
#include "settings/qvregistclass.h"
#include "shapes/pasteoffset.h"
#include "shapes/selection.h"
#include "walk/viweasyform.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// The literals are decoded as UTF-8 whatever the locale is, so this source has to stay UTF-8 for
// the Japanese names and messages to compare equal.
QString name(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Builds a node key from its prefix and an engine index: key("P", 12) is "P12", and key("P", 0) is
// the root's own key "P0". The index is a plain decimal without padding, and the prefix has to be
// Latin-1.
QString key(const char* prefix, int32_t a) {
    return QString::fromLatin1(prefix) + QString::number(a);
}

// Gives the offset alone; rotation and size go into throwaway variables because the engine call
// fills all three. The vectors start at zero, so a read that writes nothing looks like a part at
// the origin.
Vector3 location(int32_t part) {
    Vector3 l{}, r{}, s{};
    Qvi_GetPartsOffset(part, &l, &r, &s);
    return l;
}

// Compares each axis with an absolute tolerance of 1e-4, since the expected values are sums of
// floats. 200 and 200.00005 count as the same, 200 and 200.001 do not.
bool same(const Vector3& a, const Vector3& b) {
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f &&
           std::abs(a.z - b.z) < 1e-4f;
}

// Takes a snapshot in the engine's child order. The tests use the last entry as the part made or
// pasted most recently, so a change in the order in which the engine lists children would break
// them.
std::vector<int32_t> children(int32_t part) {
    std::vector<int32_t> result;
    for (int32_t k = 0; k < Qvi_GetChildPartsNum(part); ++k)
        result.push_back(Qvi_GetChildPartsIndex(part, k));
    return result;
}

QString shapeName(int32_t model, int32_t shape) {
    EngineString n;
    Qvi_GetShapeName(model, shape, n.ref());
    return n.text();
}

// Keeps the order in which the boxes appeared, so that comparing with an expected list checks the
// wording, the number and the sequence of the messages together.
QStringList texts(const std::vector<Box>& boxes) {
    QStringList result;
    for (const Box& box : boxes)
        result << box.text;
    return result;
}

// Each test gets a new main window over an emptied engine. The commands share their state through
// globals, which the fixture puts back by hand on both sides of a test. Helpers that read the
// tree, such as at, click, run and drop, need the hierarchy window to be open already, while
// newPart and newModel write to the engine alone.
class TreeCommandsTest : public ::testing::Test {
public:
    // The globals are reset before the main window is built, so that its construction already sees
    // the empty state. A failed ASSERT here makes GoogleTest skip the test body but still run
    // TearDown, which therefore has to cope with an empty window_.
    void SetUp() override {
        // The application helper has to run before the platform name is read, because Qt knows the
        // platform only once an application object exists.
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startAfresh();
        RunOption = 0;
        CurrentLayerPart = 0;
        ClipboardKind = 0;
        UndoKind = LastUndoKind = 0;
        // The two dialog globals have different idle values: -1 means that no shape dialog is
        // open, while 0 means that no part dialog is.
        OpenShapeDialog = -1;
        PartDialogKind = 0;
        SelectionState = {};
        PartTreeShown = false;
        TreeUndoInProgress = TreeCutPending = 0;
        Pal_method = 0;
        Pal_UseDefalut = 0;
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        // Activation is answered by the X server and the window manager some time after the
        // request, so the test waits for it. Shortcuts sent to a window that is not active would
        // not reach their actions.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    }
    void TearDown() override {
        // A dialog left open by a failed test would otherwise stay in the process and be found by
        // the next one. topLevelWidgets returns its list by value, so closing windows inside the
        // loop does not disturb the iteration.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top) && top->isVisible())
                top->close();
        // The window goes before the globals are cleared, so that anything its destruction still
        // writes into them is overwritten by the defaults below.
        window_.reset();
        SelectionState = {};
        CurrentLayerPart = 0;
        ClipboardKind = 0;
        OpenShapeDialog = -1;
        PartDialogKind = 0;
        InteractionMode = UiMode::Viewing;
        ScheduleEditorOpen = false;
        CameraDialogKind = 0;
        RouteOverlay = 0;
        Pal_method = 0;
    }

    // Opens the window through the main window's menu, the way a user reaches it. The checks are
    // EXPECT and not ASSERT because an ASSERT can't be used in a function that returns a value, so
    // a caller may get null after a recorded failure.
    Lev_WindowForm* openTree() {
        window_->menuClick(QStringLiteral("PartsLevelViewMenu"));
        Lev_WindowForm* f = Lev_WindowForm::current();
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_TRUE(waitUntil([&] { return f->isVisible(); }));
        }
        return f;
    }
    Lev_WindowForm* form() { return Lev_WindowForm::current(); }
    // A fresh scene for the next case of a table.
    void freshScene() {
        // Only the scene, the selection, the layer, the clipboard kind and the undo kinds are
        // reset. The main window and an open hierarchy window live on with their old nodes, which
        // is why a case builds its scene and then calls showTree.
        Qvi_Initialize();
        SelectionState = {};
        CurrentLayerPart = 0;
        ClipboardKind = 0;
        UndoKind = LastUndoKind = 0;
        Qvb_ApplyUiState(UiMode::Selecting);
    }
    // The tree of the scene as it is now: opened, or built again when open.
    void showTree() {
        if (Lev_WindowForm::current())
            form()->Qvb_FormInit();
        else
            openTree();
    }
    // Dereferences the current form without a check, so the hierarchy window must be open before
    // this or a helper built on it is used.
    KeyedTree& tv() { return form()->tree(); }
    // Node numbers start at 1, the root's node, and 0 means that no node has that key. The tests
    // therefore check for a present node with "greater than 0" and for a removed one with "equal
    // to 0".
    int at(const QString& k) { return tv().find(k); }
    QString text(const QString& k) { return tv().text(at(k)); }
    // The picture numbers compared for parts are 2 for a shown part with nothing below it, 5 for
    // the same part as the layer and 6 when it is selected. A layer with nodes below it has 7, or
    // 8 when it is the selected part too, and a part switched off has 19.
    int image(const QString& k) { return tv().image(at(k)); }
    QAction* item(const char* n) { return form()->item(QString::fromLatin1(n)); }
    // Returns viewport coordinates, so the events made from the point have to go to the tree's
    // viewport and not to the tree widget. A missing node is recorded as a failure and gives the
    // point (0, 0).
    QPoint pointOf(const QString& k) {
        QTreeWidget* widget = form()->TV();
        QTreeWidgetItem* node = tv().item(at(k));
        EXPECT_NE(node, nullptr) << k.toStdString();
        if (!node)
            return {};
        {
            // Scrolling to a node also opens its collapsed ancestors, which would emit signals.
            // They are blocked here so that finding a point does not run the tree's own handlers,
            // and the inner scope lets the signals through again before the events are processed.
            const QSignalBlocker quiet(widget);
            widget->scrollToItem(node);
        }
        // Pending layout and scroll work has to finish first, or the rectangle read below could
        // belong to the old scroll position.
        QApplication::processEvents();
        return widget->visualItemRect(node).center();
    }
    // A click on a node as the user makes it.
    void click(const QString& k) {
        const QPoint point = pointOf(k);
        QTest::mouseClick(form()->TV()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        // Confirms that the click really reached the node before a command acts on it. A fatal
        // failure leaves only this helper and the calling test goes on, so later failures in the
        // same test may just follow from this one.
        ASSERT_EQ(tv().key(tv().selected()), k);
    }
    // A node chosen and a menu item of the window run, as the user does from the menu bar.
    void run(const QString& node, const char* menuItem) {
        click(node);
        QAction* action = item(menuItem);
        ASSERT_NE(action, nullptr) << menuItem;
        // A disabled QAction ignores trigger, so a command that unexpectedly does nothing may
        // simply have its item disabled for that node. A modal dialog opens inside this call,
        // which is why the tests create their DialogAnswer before they call run.
        action->trigger();
        QApplication::processEvents();
    }
    // Runs a main window command by its menu name. The default index of -1 is for items that are
    // not numbered; CopyMenu with index 1 is the link copy.
    void command(const char* n, int index = -1) {
        window_->menuClick(QString::fromLatin1(n), index);
    }

    // A drag of one node onto another, ended by a drop, through the tree's own drag-over and
    // drop handling with the internal drag data.
    void drop(const QString& source, const QString& target, bool shift) {
        // The click makes the source the selected node, and its number is then stored as the
        // dragged node. The state of a running drag is set by hand because no QDrag is started:
        // the enter, move and drop events are handed to the viewport one at a time.
        click(source);
        form()->DragNode = tv().selected();
        TreeDragActive = true;
        form()->TreeMouseDown = -1;
        QMimeData data;
        data.setData(kTreeNodeMime, source.toUtf8());
        // The target's point is taken after the click on the source, since bringing either node
        // into view may scroll the tree and make an earlier point stale.
        const QPoint point = pointOf(target);
        const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QWidget* viewport = form()->TV()->viewport();
        // Both actions are offered, so the modifier alone decides: Shift copies and no modifier
        // moves. The modifiers are repeated in each event because every event carries its own
        // state.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(viewport, &move);
        // The move event has to set the highlight before the drop is sent. Checking it here
        // separates a wrong target from a wrong command.
        ASSERT_EQ(tv().key(tv().dropHighlight()), target) << "the drop target is highlighted";
        QDropEvent dropped(QPointF(point), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                           mods);
        // The event is delivered synchronously, so a message box raised by the drop comes up
        // inside this call. The callers create their BoxRecorder before they call drop.
        QApplication::sendEvent(viewport, &dropped);
        QApplication::processEvents();
    }

    // Writes to the engine only, so an open tree does not show the part until it is built again.
    // Parent 0 is the root.
    int32_t newPart(int32_t parent, const char* utf8) {
        const int32_t part = Qvi_CreateChildParts(parent);
        EngineString n(name(utf8));
        Qvi_SetPartsName(part, n.ref());
        return part;
    }
    // The shapes are numbered from 0 in the order of the given types, where 1 is a sphere and 2 a
    // box. A negative part leaves the model attached to no part.
    int32_t newModel(int32_t part, const char* utf8, std::initializer_list<int32_t> types) {
        const int32_t model = Qvi_CreateModel();
        EngineString n(name(utf8));
        Qvi_SetModelName(model, n.ref());
        for (int32_t type : types)
            Qvi_CreateShape(model, type);
        if (part >= 0)
            Qvi_AddModel(part, model);
        return model;
    }
    // The model node of a model (its first node) and a shape node.
    QString modelKey(int32_t model) {
        // A model shared by several parts has a node under each of them, and the first one found
        // is used. Without a node the key is empty, so the click that follows fails visibly.
        const int32_t node = Qvb_TreeFindNode(1, model);
        return node > 0 ? tv().key(node) : QString();
    }
    // A shape's key contains the key of its model node: "SH", the shape's index, "_" and then the
    // model key. The keys of texture items put a further prefix such as "ST6" in front of this
    // one.
    QString shapeKey(int32_t model, int32_t shape) {
        return QStringLiteral("SH%1_").arg(shape) + modelKey(model);
    }
    // Selects a model node so that its shapes are listed.
    void listShapes(int32_t model) { click(modelKey(model)); }

    std::unique_ptr<MainWindow> window_;
    // Holds the bitmaps some tests write. TearDown destroys the window before the fixture's
    // members go, so the directory outlasts everything that might still use its files.
    qvtest::TempDir dir_;
};

// A part holding a model of three boxes with a child part, a second part, and a box model in
// the second part.
struct Scene {
    // a, b and c are part indexes while boxes and other are model indexes, two separate number
    // ranges in the engine. -1 marks a value not filled in yet.
    int32_t a = -1, b = -1, c = -1, boxes = -1, other = -1;
};

// Sets up the engine alone and is called before the tree is opened or rebuilt. The root gets the
// children a and b in that order, and the layer list test relies on it.
Scene buildScene(TreeCommandsTest& t) {
    Scene s;
    s.a = t.newPart(0, "甲");
    s.boxes = t.newModel(s.a, "箱群", {2, 2, 2});
    s.c = t.newPart(s.a, "丙");
    s.b = t.newPart(0, "乙");
    // These shapes have a different type from the boxes, so a box that arrives at index 2 by a
    // move can be told from the shapes that were there.
    s.other = t.newModel(s.b, "別", {1, 1});
    // The shapes built, so that the parts have their extents.
    for (int32_t model : {s.boxes, s.other})
        for (int32_t shape = 0; shape < Qvi_GetShapeNum(model); ++shape) {
            Vector3 l{}, r{}, size{};
            Qvi_GetShapeOffset(model, shape, &l, &r, &size);
            Qvi_SetShapeOffset(model, shape, &l, &r, &size);
        }
    // Part a is moved away from the origin so that a paste "in place" can't pass by accident: a
    // position that was lost would read as (0, 0, 0), not (100, 200, 0).
    Vector3 l{100, 200, 0}, r{0, 0, 0}, size{1, 1, 1};
    Qvi_SetPartsOffset(s.a, &l, &r, &size);
    return s;
}

} // namespace

// ---- Clipboard, delete and undo --------------------------------------------------------------

TEST_F(TreeCommandsTest, CopiedPartPastesTwiceDisplacedAndCutPastesBackInPlace) {
    const Scene s = buildScene(*this);
    openTree();
    const Vector3 origin = location(s.a);

    run(key("P", s.a), "Copy");
    // A clipboard kind of 2 stands for a part and 1 for a shape. The kind is kept apart from the
    // engine's buffers, so the buffer is checked as well.
    EXPECT_EQ(ClipboardKind, 2);
    EXPECT_EQ(Qvi_CheckPartsBuffer(), 1);
    run(key("P", s.b), "Paste");
    run(key("P", s.b), "Paste");
    std::vector<int32_t> copies = children(s.b);
    ASSERT_EQ(copies.size(), 2u);
    const Vector3 first = location(copies[0]), second = location(copies[1]);
    EXPECT_FALSE(same(first, origin)) << "a paste is displaced from the copied part";
    // The displacement is measured and not assumed. If the first paste moved the part from (100,
    // 200, 0) to (105, 205, 0), the step would be (5, 5, 0) and the second copy would have to lie
    // at (110, 210, 0).
    const Vector3 step{first.x - origin.x, first.y - origin.y, first.z - origin.z};
    EXPECT_TRUE(same(second, Vector3{first.x + step.x, first.y + step.y, first.z + step.z}))
        << "the second paste repeats the displacement";
    EXPECT_GT(at(key("P", copies[1])), 0) << "the pasted parts get their nodes";
    EXPECT_EQ(tv().key(tv().parent(at(key("P", copies[1])))), key("P", s.b));
    EXPECT_EQ(SceneModified, 1);

    // Cut, then paste into the root: the part comes back where it was; the next is displaced.
    run(key("P", s.a), "PartsCut");
    EXPECT_EQ(at(key("P", s.a)), 0);
    EXPECT_EQ(Qvi_DoesContainParts(s.a, 0), 0) << "the cut part left the scene";
    run("P0", "Paste");
    const std::vector<int32_t> top = children(0);
    // The pasted part is looked up as the root's last child, so the test does not depend on
    // whether the engine gives it the index of the part that was cut.
    const int32_t back = top.back();
    EXPECT_TRUE(same(location(back), origin));
    EXPECT_GT(at(key("P", back)), 0);
    run("P0", "Paste");
    EXPECT_FALSE(same(location(children(0).back()), origin));
}

TEST_F(TreeCommandsTest, UndoTakesATreePasteAwayAndASecondUndoBringsItBack) {
    const Scene s = buildScene(*this);
    openTree();
    run(key("P", s.c), "Copy");
    run(key("P", s.b), "Paste");
    ASSERT_EQ(children(s.b).size(), 1u);
    // The undo kinds checked in these tests are 4 after a paste of a part, 5 after a cut made by
    // undo, 15 after a delete, and 0 when nothing can be undone.
    EXPECT_EQ(LastUndoKind, 4);
    EXPECT_TRUE(window_->itemEnabled("UndoMenu"));

    command("UndoMenu");
    EXPECT_TRUE(children(s.b).empty()) << "the undo cuts the pasted part again";
    // The part b always keeps the node of its own instance group, so a count of 1 means that the
    // pasted part's node is gone.
    EXPECT_EQ(tv().childCount(at(key("P", s.b))), 1) << "only the model node is left";
    EXPECT_EQ(LastUndoKind, 5) << "the undo's cut can be undone";
    command("UndoMenu");
    ASSERT_EQ(children(s.b).size(), 1u) << "the second undo pastes it back";
    EXPECT_GT(at(key("P", children(s.b)[0])), 0);

    // A shape: the undo cuts the pasted shape and leaves nothing to undo.
    listShapes(s.boxes);
    run(shapeKey(s.boxes, 1), "Copy");
    // Pasting a shape on a part's node puts it into the model that part holds, so the count there
    // rises from 2 to 3. Dropping a shape on a part's node is refused instead, as the drop tests
    // show.
    run(key("P", s.b), "Paste");
    EXPECT_EQ(Qvi_GetShapeNum(s.other), 3);
    command("UndoMenu");
    EXPECT_EQ(Qvi_GetShapeNum(s.other), 2);
    EXPECT_EQ(LastUndoKind, 0);
}

TEST_F(TreeCommandsTest, UndoOfAShapeCutPastesTheShapeBackIntoItsModel) {
    const Scene s = buildScene(*this);
    openTree();
    listShapes(s.boxes);
    // The last of the three shapes is cut, so index 2 is the one that becomes free and the name
    // can be compared under the same index after the undo.
    const QString cutName = shapeName(s.boxes, 2);
    run(shapeKey(s.boxes, 2), "PartsCut");
    EXPECT_EQ(Qvi_GetShapeNum(s.boxes), 2);
    EXPECT_EQ(at(shapeKey(s.boxes, 2)), 0);
    EXPECT_EQ(ClipboardKind, 1);
    command("UndoMenu");
    ASSERT_EQ(Qvi_GetShapeNum(s.boxes), 3);
    EXPECT_EQ(shapeName(s.boxes, 2), cutName);
}

TEST_F(TreeCommandsTest, CutsAndDeletesMoveTheCurrentLayerOutOfTheRemovedSubtree) {
    struct Case {
        const char* what;
        const char* menuItem;
        bool layerIsChild; // the layer is the removed part's child, else the part itself
    };
    const Case cases[] = {{"cut of the layer", "PartsCut", false},
                          {"cut of an ancestor", "PartsCut", true},
                          {"delete of the layer", "DeleteMenu", false},
                          {"delete of an ancestor", "DeleteMenu", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshScene();
        const Scene s = buildScene(*this);
        showTree();
        // Part a is the one removed in every case; only the layer differs. With c as the layer,
        // the command has to notice that the layer lies somewhere below the removed part and not
        // just compare the two indexes.
        const int32_t layer = c.layerIsChild ? s.c : s.a;
        Mai_DispSelectLevel(layer);
        ASSERT_EQ(CurrentLayerPart, layer);
        run(key("P", s.a), c.menuItem);
        EXPECT_EQ(CurrentLayerPart, 0);
        EXPECT_EQ(at(key("P", s.a)), 0);
        if (!c.layerIsChild) {
            // Node 1 is the root's node, the parent of part a.
            EXPECT_EQ(tv().selected(), 1) << "the parent's node is selected";
        }
        EXPECT_EQ(image("P0"), 7) << "the root is marked as the layer again";
        // The undo of a delete brings the part back under its old index, so the key built from s.a
        // is valid again. The menu name is turned into a std::string because comparing the two
        // char pointers would compare addresses.
        if (std::string(c.menuItem) == "DeleteMenu" && c.layerIsChild) {
            // The undo shows the part again and puts the layer back where it was.
            command("UndoMenu");
            EXPECT_GT(at(key("P", s.a)), 0);
            EXPECT_EQ(CurrentLayerPart, s.c);
        }
    }
}

// 階層 ▸ 階層リスト mirrors the tool bar's layer list after every command that builds the list
// again: the entries the menu shows are the list's, in its order.
TEST_F(TreeCommandsTest, TheLayerMenuMirrorsTheLayerListAfterEveryRebuild) {
    auto listed = [this] {
        QStringList entries;
        QComboBox* layers = window_->partsLayerCombo();
        for (int entry = 0; entry < layers->count(); ++entry)
            entries << layers->itemText(entry);
        return entries;
    };
    // Asks for the 16 numbered menu entries and keeps those that exist and are visible, in index
    // order. The result can then be compared with the combo box entry by entry.
    auto inMenu = [this] {
        QStringList entries;
        for (int entry = 0; entry < 16; ++entry)
            if (QAction* item = window_->item(QStringLiteral("PartsLayerItemMenu"), entry);
                item && item->isVisible())
                entries << item->text();
        return entries;
    };
    // The commands were run in the hierarchy window, so the main window has to become active again
    // before Ctrl+Z can reach its shortcut. The ASSERT leaves only this lambda, not the test.
    auto undoByKey = [this] {
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
    };
    struct Case {
        const char* what;
        const char* menuItem; // the tree's command on the listed part
        bool undo;            // then Ctrl+Z in the main window
        bool listedAfter;     // the part is in the list afterwards
    };
    const Case cases[] = {{"a delete in the tree", "DeleteMenu", false, false},
                          {"a delete in the tree, undone", "DeleteMenu", true, true},
                          {"a cut in the tree", "PartsCut", false, false},
                          {"a cut in the tree, undone", "PartsCut", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshScene();
        const Scene s = buildScene(*this);
        // Only a and b are switched into the layer list, so part c must not appear in it although
        // it is part of the scene.
        for (int32_t part : {s.a, s.b})
            Qvi_SetPartsLayerDispSW(part, 1);
        showTree();
        // The switches were set directly in the engine, which does not touch the combo box. The
        // list is rebuilt here so that the case starts from a matching list and menu.
        relistLayers();
        ASSERT_EQ(listed(), (QStringList{name("最上層"), name("甲"), name("乙")}));
        ASSERT_EQ(inMenu(), listed());
        run(key("P", s.a), c.menuItem);
        if (c.undo)
            undoByKey();
        EXPECT_EQ(listed().contains(name("甲")), c.listedAfter);
        EXPECT_EQ(inMenu(), listed());
    }
}

TEST_F(TreeCommandsTest, DeletingTheFirstOfThreeSharingPartsNamesTheModelAtTheNext) {
    const int32_t x = newPart(0, "灯A");
    const int32_t shared = newModel(x, "笠", {1});
    const int32_t y = newPart(0, "灯B");
    // Adding the same model to a second part makes a link, not a copy. The first node of the model
    // shows its name and each later one shows "リンク" with the model's index in brackets.
    Qvi_AddModel(y, shared);
    const int32_t z = newPart(0, "灯C");
    Qvi_AddModel(z, shared);
    openTree();
    // The key is read before the delete and used again afterwards, so the test also requires the
    // remaining node to keep its key while its text changes from a link to the name.
    const QString linkY = tv().key(tv().children(at(key("P", y)))[0]);
    ASSERT_EQ(text(linkY), name("リンク[%1]").arg(shared));
    run(key("P", x), "DeleteMenu");
    EXPECT_EQ(text(linkY), name("笠[%1]").arg(shared));
    EXPECT_EQ(text(tv().key(tv().children(at(key("P", z)))[0])), name("リンク[%1]").arg(shared));
    EXPECT_EQ(ClipboardKind, 2);
    EXPECT_EQ(LastUndoKind, 15);
}

// The part that shows the shared model's name next is one of the scene: neither the clipboard's
// hidden copy that a link copy leaves behind it nor a part deleted before.
TEST_F(TreeCommandsTest, DeletingTheFirstSharingPartNamesTheModelAtAPartOfTheScene) {
    // The three ways leave a different part between the deleted one and the part that has to take
    // over the name: a clipboard copy made by keys, one made by menus, or a part that was deleted
    // earlier.
    enum class Way { TreeKeys, MainWindowMenus, ThirdDeletedFirst };
    struct Case {
        const char* what;
        Way way;
    };
    const Case cases[] = {{"a link copy pasted by the tree's keys", Way::TreeKeys},
                          {"a link copy pasted by the main window's menus", Way::MainWindowMenus},
                          {"a sharing part deleted before", Way::ThirdDeletedFirst}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshScene();
        const int32_t x = newPart(0, "灯A");
        const int32_t shared = newModel(x, "笠", {1});
        showTree();
        Lev_WindowForm* f = form();
        ASSERT_NE(f, nullptr);
        int32_t named = -1;
        if (c.way == Way::TreeKeys) {
            // Here the keys belong to the hierarchy window, so this window and not the main one
            // has to be active before they are sent.
            f->activateWindow();
            ASSERT_TRUE(waitUntil([&] { return f->isActiveWindow(); }));
            click(key("P", x));
            QTest::keyClick(f->TV(), Qt::Key_D, Qt::ControlModifier);
            click(QStringLiteral("P0"));
            QTest::keyClick(f->TV(), Qt::Key_V, Qt::ControlModifier);
            named = children(0).back();
        } else if (c.way == Way::MainWindowMenus) {
            Mdl_DeselectAll();
            // A selection lives both in this global and in the engine, and both are set as a click
            // in the views would leave them. CopyMenu with index 1 then makes the link copy from
            // the selected part.
            SelectionState.parts = x;
            Qvi_SelectParts(x);
            command("CopyMenu", 1);
            command("PasteMenu");
            named = children(0).back();
        } else {
            // Part y stands before the third part in the scene and is deleted first. When x goes
            // too, the search for the next part that shares the model has to pass over y and reach
            // the third one.
            const int32_t y = newPart(0, "灯B");
            Qvi_AddModel(y, shared);
            named = newPart(0, "灯C");
            Qvi_AddModel(named, shared);
            showTree();
            run(key("P", y), "DeleteMenu");
        }
        // Makes sure that the paste really produced a new part; otherwise the delete below would
        // remove the very part whose node is examined.
        ASSERT_NE(named, x);
        ASSERT_GT(at(key("P", named)), 0);
        const QString link = tv().key(tv().children(at(key("P", named)))[0]);
        ASSERT_EQ(text(link), name("リンク[%1]").arg(shared));
        run(key("P", x), "DeleteMenu");
        EXPECT_EQ(text(link), name("笠[%1]").arg(shared));
    }
}

TEST_F(TreeCommandsTest, DeletingAShapeKeepsTheSelectionOnTheSameShape) {
    struct Case {
        const char* what;
        bool otherModel;
        int32_t selected, deleted, expected; // expected -1: the selection ended
    };
    // Deleting a shape moves the later ones down by one index. With shape 2 selected and shape 0
    // deleted the same shape is now number 1, while a selection before the deleted shape or in
    // another model keeps its number.
    const Case cases[] = {{"a shape of another model selected", true, 1, 0, 1},
                          {"a later shape of the same model", false, 2, 0, 1},
                          {"the selected shape itself", false, 1, 1, -1},
                          {"an earlier shape stays", false, 0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshScene();
        const Scene s = buildScene(*this);
        showTree();
        const int32_t selectedModel = c.otherModel ? s.other : s.boxes;
        Mdl_DeselectAll();
        SelectionState.model = selectedModel;
        SelectionState.shape = c.selected;
        Qvi_SelectShape(selectedModel, c.selected);
        listShapes(s.boxes);
        run(shapeKey(s.boxes, c.deleted), "DeleteMenu");
        EXPECT_EQ(Qvi_GetShapeNum(s.boxes), 2);
        // When the selected shape itself is deleted, the model index has to go to -1 together with
        // the shape index, so that no half of the old selection remains.
        EXPECT_EQ(SelectionState.model, c.expected == -1 ? -1 : selectedModel);
        EXPECT_EQ(SelectionState.shape, c.expected);
        EXPECT_EQ(LastUndoKind, 15);
        command("UndoMenu");
        EXPECT_EQ(Qvi_GetShapeNum(s.boxes), 3) << "the undo shows the shape again";
    }
}

// ---- Drops -----------------------------------------------------------------------------------

// A refused drop of a shape onto a part, with the current layer on a part pasted after the
// shapes were listed: every shape node keeps a shape's picture, the layer node its mark.
TEST_F(TreeCommandsTest, ARefusedShapeDropLeavesTheShapesPicturesAndTheLayerMark) {
    const Scene s = buildScene(*this);
    showTree();
    listShapes(s.other);
    listShapes(s.boxes);
    run(key("P", s.c), "Copy");
    run("P0", "Paste");
    const int32_t pasted = children(0).back();
    // PartsWindow makes the pasted part the layer. The part's node was added after the shape
    // nodes, and the refused drop must not mix up the pictures of the two.
    run(key("P", pasted), "PartsWindow");
    ASSERT_EQ(CurrentLayerPart, pasted);
    // The picture is recorded and not written as a number, since the test is about it staying
    // unchanged and not about which one it is.
    const int layerImage = tv().image(at(key("P", pasted)));
    listShapes(s.boxes);
    auto images = [&] {
        QList<int> shown;
        for (int32_t shape = 0; shape < 3; ++shape)
            shown << tv().image(at(shapeKey(s.boxes, shape)));
        for (int32_t shape = 0; shape < 2; ++shape)
            shown << tv().image(at(shapeKey(s.other, shape)));
        return shown;
    };
    const QList<int> before = images();
    BoxRecorder boxes;
    drop(shapeKey(s.other, 0), key("P", s.a), false);
    EXPECT_EQ(texts(boxes.boxes), QStringList{name("形状をパーツには移動できません")});
    EXPECT_EQ(images(), before);
    EXPECT_EQ(tv().image(at(key("P", pasted))), layerImage);
}

TEST_F(TreeCommandsTest, DropsMoveCopyOrRefuseAsTheKindsAllow) {
    struct Case {
        const char* what;
        bool shift;
        // Source and target are functions because the keys exist only after the scene and the tree
        // of the case have been built. Each case gets a new scene, so keys computed in the table
        // would be too early.
        std::function<QString(TreeCommandsTest&, const Scene&)> source, target;
        QStringList boxes;
        std::function<void(TreeCommandsTest&, const Scene&)> check;
    };
    // Takes a member of Scene and returns a function that reads it from the scene of the running
    // case, which lets one table serve the many scenes.
    auto part = [](int32_t Scene::*member) {
        return [member](TreeCommandsTest&, const Scene& s) { return key("P", s.*member); };
    };
    auto model = [](int32_t Scene::*member) {
        return [member](TreeCommandsTest& t, const Scene& s) { return t.modelKey(s.*member); };
    };
    // Shape nodes are listed only after their model node was selected, so the model is clicked
    // before the key is built.
    auto boxShape = [](TreeCommandsTest& t, const Scene& s) {
        t.listShapes(s.boxes);
        return t.shapeKey(s.boxes, 0);
    };
    const Case cases[] = {
        {"a part onto itself",
         false,
         part(&Scene::a),
         part(&Scene::a),
         {},
         [](TreeCommandsTest&, const Scene&) { EXPECT_EQ(children(0).size(), 2u); }},
        {"a part onto its descendant",
         false,
         part(&Scene::a),
         part(&Scene::c),
         {name("選択パーツを移動してもよろしいですか？"),
          name("自分の下に移動/コピーはできません")},
         [](TreeCommandsTest&, const Scene& s) {
             // The user has confirmed the move, but a part can't become a child of its own
             // descendant. Both parent links must be unchanged, or a and c would form a loop cut
             // off from the root.
             EXPECT_EQ(Qvi_GetParentPartsIndex(s.c), s.a);
             EXPECT_EQ(Qvi_GetParentPartsIndex(s.a), 0);
         }},
        {"a part moved",
         false,
         part(&Scene::c),
         part(&Scene::b),
         {name("選択パーツを移動してもよろしいですか？")},
         [](TreeCommandsTest& t, const Scene& s) {
             // The engine's parent and the tree's parent node are checked separately, because the
             // command has to change both and they could drift apart.
             EXPECT_EQ(Qvi_GetParentPartsIndex(s.c), s.b);
             EXPECT_EQ(t.tv().key(t.tv().parent(t.at(key("P", s.c)))), key("P", s.b));
         }},
        {"a part copied with Shift",
         true,
         part(&Scene::a),
         part(&Scene::b),
         {name("選択パーツをコピーしてもよろしいですか？")},
         [](TreeCommandsTest& t, const Scene& s) {
             ASSERT_EQ(children(s.b).size(), 1u);
             const int32_t copy = children(s.b)[0];
             EXPECT_EQ(Qvi_GetParentPartsIndex(s.a), 0) << "the source stays";
             EXPECT_FALSE(same(location(copy), location(s.a))) << "displaced like a paste";
             EXPECT_GT(t.at(key("P", copy)), 0);
             EXPECT_EQ(LastUndoKind, 4);
         }},
        {"a shape onto a part",
         false,
         boxShape,
         part(&Scene::b),
         {name("形状をパーツには移動できません")},
         [](TreeCommandsTest& t, const Scene& s) {
             EXPECT_EQ(Qvi_GetShapeNum(s.boxes), 3);
             // The refused shape's node stays a shape's node, like its siblings.
             const int node = t.at(t.shapeKey(s.boxes, 0));
             ASSERT_GT(node, 0);
             EXPECT_EQ(t.tv().childCount(node), 0);
             EXPECT_EQ(t.tv().image(node), t.tv().image(t.at(t.shapeKey(s.boxes, 1))));
             // The expected text is derived from the neighbour: the text of shape 1 with "(1)"
             // replaced by "(0)" has to equal the text of shape 0. This avoids writing the name
             // the engine gives a new shape into the test.
             EXPECT_EQ(t.tv().text(node), t.tv()
                                              .text(t.at(t.shapeKey(s.boxes, 1)))
                                              .replace(QLatin1String("(1)"), QLatin1String("(0)")));
         }},
        {"a shape copied onto a part",
         true,
         boxShape,
         part(&Scene::b),
         {name("形状をパーツにはコピーできません")},
         [](TreeCommandsTest&, const Scene& s) { EXPECT_EQ(Qvi_GetShapeNum(s.other), 2); }},
        {"an instance group into a part without one",
         false,
         model(&Scene::boxes),
         part(&Scene::c),
         {name("選択したインスタンスグループを移動してもよろしいですか？")},
         [](TreeCommandsTest&, const Scene& s) {
             EXPECT_EQ(Qvi_GetPartsModelIndex(s.c), s.boxes);
             EXPECT_EQ(Qvi_GetPartsModelIndex(s.a), -1);
         }},
        {"an instance group into a part with one",
         false,
         model(&Scene::boxes),
         part(&Scene::b),
         {name("選択したインスタンスグループを移動してもよろしいですか？"),
          name("移動先パーツに既にインスタンスグループがあるため移動できません")},
         [](TreeCommandsTest&, const Scene& s) {
             EXPECT_EQ(Qvi_GetPartsModelIndex(s.a), s.boxes);
             EXPECT_EQ(Qvi_GetPartsModelIndex(s.b), s.other);
         }},
        {"an instance group copied into a part without one",
         true,
         model(&Scene::other),
         part(&Scene::c),
         {name("選択したインスタンスグループをコピーしてもよろしいですか？")},
         [](TreeCommandsTest&, const Scene& s) {
             // Copying an instance group by a drop does not duplicate the model: both parts hold
             // the same model index afterwards, so it is a link.
             EXPECT_EQ(Qvi_GetPartsModelIndex(s.c), s.other);
             EXPECT_EQ(Qvi_GetPartsModelIndex(s.b), s.other);
         }},
        {"an instance group onto an instance group",
         false,
         model(&Scene::other),
         model(&Scene::boxes),
         {name("インスタンスグループをインスタンスグループには移動できません")},
         [](TreeCommandsTest&, const Scene&) {}},
        {"a part onto an instance group",
         true,
         part(&Scene::c),
         model(&Scene::other),
         {name("パーツをインスタンスグループにはコピーできません")},
         [](TreeCommandsTest&, const Scene& s) { EXPECT_EQ(Qvi_GetParentPartsIndex(s.c), s.a); }},
        {"a shape moved into another model",
         false,
         boxShape,
         model(&Scene::other),
         {name("選択した形状を移動してもよろしいですか？")},
         [](TreeCommandsTest&, const Scene& s) {
             EXPECT_EQ(Qvi_GetShapeNum(s.boxes), 2);
             EXPECT_EQ(Qvi_GetShapeNum(s.other), 3);
             // The moved shape is appended, so it is looked for at index 2, behind the two shapes
             // that were there. Type 2 shows that it is the box.
             EXPECT_EQ(Qvi_GetShapeType(s.other, 2), 2);
         }},
        {"a shape copied into another model",
         true,
         boxShape,
         model(&Scene::other),
         {name("選択した形状をコピーしてもよろしいですか？")},
         [](TreeCommandsTest&, const Scene& s) {
             EXPECT_EQ(Qvi_GetShapeNum(s.boxes), 3);
             EXPECT_EQ(Qvi_GetShapeNum(s.other), 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshScene();
        const Scene s = buildScene(*this);
        showTree();
        // The user's own copies: a sphere in the shape buffer, a part in the part buffer.
        ASSERT_EQ(Qvi_CopyShapeToBuffer(s.other, 0), 0);
        const int32_t held = newPart(0, "控え");
        // The held part is deleted from the scene once it is in the buffer, so finding its name
        // after the drop proves that the buffer still holds it. A drop must not use up what the
        // user copied earlier.
        ASSERT_GE(Qvi_CopyPartsToBuffer(held, 0), 0);
        Qvi_DeleteParts(held);
        ClipboardKind = 1;
        // A shape of the other model is selected while the drop happens.
        Mdl_DeselectAll();
        SelectionState.model = s.other;
        SelectionState.shape = 1;
        Qvi_SelectShape(s.other, 1);
        // The held part was made and deleted in the engine after the tree was shown, so the tree
        // is built again before any key is looked up in it.
        form()->Qvb_FormInit();
        // The source is worked out before the target because finding a shape's key clicks on
        // nodes. The BoxRecorder comes after both, so it records only what the drop itself shows.
        const QString source = c.source(*this, s);
        const QString target = c.target(*this, s);
        BoxRecorder boxes;
        drop(source, target, c.shift);
        EXPECT_EQ(texts(boxes.boxes), c.boxes);
        c.check(*this, s);
        EXPECT_EQ(form()->ShiftDown, 0);
        EXPECT_FALSE(TreeDragActive);
        // The user's copies are still there, and the clipboard kind as it was.
        EXPECT_EQ(ClipboardKind, 1);
        ASSERT_EQ(Qvi_CheckShapeBuffer(), 1);
        // A model that belongs to no part serves to look into the shape buffer: pasting into it
        // shows the type of the held shape without touching the models under test.
        const int32_t probe = Qvi_CreateModel();
        ASSERT_EQ(Qvi_PasteShapeFromBuffer(probe), 0);
        EXPECT_EQ(Qvi_GetShapeType(probe, 0), 1) << "the held sphere";
        ASSERT_EQ(Qvi_CheckPartsBuffer(), 1);
        const int32_t pasted = Qvi_PastePartsFromBuffer(0);
        ASSERT_GT(pasted, 0);
        EngineString heldName;
        Qvi_GetPartsName(pasted, heldName.ref());
        EXPECT_EQ(heldName.text(), name("控え"));
        // A moved shape does not stay selected under an index that moved with it.
        if (QString(c.what).startsWith(QStringLiteral("a shape moved"))) {
            EXPECT_EQ(SelectionState.shape, -1);
        }
    }
}

TEST_F(TreeCommandsTest, DraggingNearTheEdgesScrollsTheTreeOneStepPerEvent) {
    // Many parts for lines, and a deep chain of long names for columns.
    for (int i = 0; i < 60; ++i)
        newPart(0, "とても長い名前のパーツです");
    int32_t deep = 0;
    for (int i = 0; i < 14; ++i)
        deep = newPart(deep, "とても長い名前のパーツです");
    openTree();
    QTreeWidget* widget = form()->TV();
    QScrollBar* v = widget->verticalScrollBar();
    QScrollBar* h = widget->horizontalScrollBar();
    // The bars need enough range for a step in both directions from the middle. With a vertical
    // maximum of 5 the middle is 2, so one line up or down is still possible.
    ASSERT_TRUE(waitUntil([&] { return v->maximum() > 4 && h->maximum() > 0; }))
        << v->maximum() << " " << h->maximum();
    // The size is that of the whole tree widget, frame and scroll bars included, and the points
    // are given in its coordinates. They are mapped into the viewport before the events are sent,
    // as the viewport receives them.
    const int w = widget->width(), ht = widget->height();
    struct Case {
        const char* what;
        QPoint inTree;
        int dx, dy;
    };
    const Case cases[] = {
        {"top", {w / 2, 10}, 0, -1},           {"bottom", {w / 2, ht - 10}, 0, 1},
        {"left", {10, ht / 2}, -1, 0},         {"right", {w - 10, ht / 2}, 1, 0},
        {"top left", {10, 10}, -1, -1},        {"top right", {w - 10, 10}, 1, -1},
        {"bottom left", {10, ht - 10}, -1, 1}, {"bottom right", {w - 10, ht - 10}, 1, 1},
        {"middle", {w / 2, ht / 2}, 0, 0}};
    QMimeData data;
    data.setData(kTreeNodeMime, QByteArray("P1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDragActive = true;
        const QPoint point = widget->viewport()->mapFrom(widget, c.inTree);
        QDragEnterEvent enter(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget->viewport(), &enter);
        // The bars are centred after the enter event and before the move, so that the measured
        // difference comes from this single move event, whatever the enter event did.
        v->setValue(v->maximum() / 2);
        h->setValue(h->maximum() / 2);
        const int v0 = v->value(), h0 = h->value();
        QDragMoveEvent move(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget->viewport(), &move);
        EXPECT_EQ(v->value() - v0, c.dy * v->singleStep());
        // A column is the bar's single step; the last column may be shorter.
        const int moved = h->value() - h0;
        if (c.dx == 0) {
            EXPECT_EQ(moved, 0);
        } else {
            EXPECT_GT(moved * c.dx, 0);
            EXPECT_LE(std::abs(moved), h->singleStep());
        }
    }
    // Over the window's label above the tree: one line up.
    QLabel* label = form()->findChild<QLabel*>(QStringLiteral("Label1"));
    // The label is a widget of its own and not part of the tree, so it has to handle the drag
    // events itself; they are sent to it directly.
    ASSERT_NE(label, nullptr);
    QDragEnterEvent enter(label->rect().center(), Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(label, &enter);
    v->setValue(v->maximum() / 2);
    const int v0 = v->value();
    QDragMoveEvent over(label->rect().center(), Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &over);
    EXPECT_EQ(v->value(), v0 - v->singleStep());
    // No drop ends this imitated drag, and the fixture does not reset the flag, so it is cleared
    // here for the tests that follow.
    TreeDragActive = false;
}

TEST_F(TreeCommandsTest, DragsDoNotStartFromTheRootGroupsOrItems) {
    const Scene s = buildScene(*this);
    openTree();
    for (const QString& k : {QStringLiteral("P0"), QStringLiteral("LT"), QStringLiteral("LP-1"),
                             QStringLiteral("WP")}) {
        SCOPED_TRACE(k.toStdString());
        const QPoint point = pointOf(k);
        QWidget* viewport = form()->TV()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, point);
        // The move is built by hand so that it reports the left button as held. It goes 30 pixels
        // to the right, beyond Qt's default drag distance of 10, so a node that allowed dragging
        // would start a drag here.
        QMouseEvent move(QEvent::MouseMove, QPointF(point + QPoint(30, 0)),
                         viewport->mapToGlobal(QPointF(point + QPoint(30, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        EXPECT_FALSE(TreeDragActive);
        // The release ends the press, so that the next node in the loop begins with no button
        // held.
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, point);
    }
    (void)s;
}

TEST_F(TreeCommandsTest, APaletteTextureLandsOnTheHighlightedMeshPartOrShape) {
    // The setting is written before the tree opens, so that the tree is built with it. Both tests
    // that look for texture items in the tree set it.
    writeUserLong("Environment", "LevItemVisible8", -1);
    // Indexes of two digits everywhere: model 11 and up, shape 10, the texture items of
    // meshes 5 ("ST6") and 10 ("ST11").
    for (int i = 0; i < 11; ++i)
        Qvi_CreateModel();
    const int32_t part = newPart(0, "塀");
    // Eleven boxes make index 10 the last one. Code that read just one digit of an index would end
    // up at shape 1, and the checks on the indexes would notice.
    const int32_t boxes = newModel(part, "箱", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
    ASSERT_GE(boxes, 10);
    const int32_t shape = 10;
    for (int32_t k = 0; k <= shape; ++k) {
        Vector3 l{}, r{}, size{};
        Qvi_GetShapeOffset(boxes, k, &l, &r, &size);
        Qvi_SetShapeOffset(boxes, k, &l, &r, &size);
    }
    ASSERT_EQ(Qvi_GetPrimitiveListNum(boxes, shape), 6) << "a box has a mesh per face";
    const QString bmp = QString::fromStdString(dir_.file("brick.bmp"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    PaletteStrip* strip = window_->paletteStrip();
    ASSERT_NE(strip, nullptr);
    EngineString file(bmp);
    // Mesh 5 needs a texture of its own before the tree is opened, because the tree has an item
    // only for a texture that is present.
    ASSERT_EQ(Qvi_SetPrimitiveTexture(boxes, shape, 5, Qvi_CreateTexture(file.ref())), 0);
    openTree();
    listShapes(boxes);
    const QString shapeNode = shapeKey(boxes, shape);
    // The number after "ST" is the mesh index plus one: "ST6" is mesh 5 and "ST11" is mesh 10.
    // "ST0" is left for the texture of the shape as a whole.
    ASSERT_GT(at(QStringLiteral("ST6") + shapeNode), 0);
    // The item of mesh 10 as the tree keys it; the box has no such mesh, so nothing may change.
    tv().add(QStringLiteral("ST0") + shapeNode, QStringLiteral("ST11") + shapeNode,
             QStringLiteral("mesh 10"), 17);
    struct Case {
        const char* what;
        QString node;
        // level and method are the entries chosen in the strip's two combo boxes, while palMethod
        // goes straight into Pal_method. The expected method depends on the last two together:
        // method 4 with palMethod 4 has to give 3, and method 2 with palMethod 4 has to give 6.
        int16_t level, method, palMethod;
        int32_t mesh; // -1 the whole shape; the part's texture goes to the shapes too
        int32_t expectedMethod;
        bool lands;
    };
    const Case cases[] = {
        {"the part with 全体", key("P", part), 0, 1, 0, -1, 1, true},
        {"the shape with 形状 and 入れ替え", shapeNode, 2, 4, 4, -1, 3, true},
        {"the shape with the second method table", shapeNode, 2, 2, 4, -1, 6, true},
        {"mesh 5 with 面", QStringLiteral("ST6") + shapeNode, 3, 0, 0, 5, 0, true},
        {"mesh 10 of a box with 面", QStringLiteral("ST11") + shapeNode, 3, 0, 0, 10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click(c.node);
        strip->CmbObjectLv->setCurrentIndex(c.level);
        strip->CmbMethod->setCurrentIndex(c.method);
        // Set after the combo boxes, so that anything their change handlers write into it is
        // replaced by the value of the case.
        Pal_method = c.palMethod;
        SceneModified = 0;
        const int32_t before = c.mesh >= 0 ? Qvi_GetPrimitiveTexture(boxes, shape, c.mesh)
                                           : Qvi_GetShapeTexture(boxes, shape);
        std::vector<int32_t> meshes;
        for (int32_t k = 0; k < 6; ++k)
            meshes.push_back(Qvi_GetPrimitiveTexture(boxes, shape, k));
        const int32_t otherShape = Qvi_GetShapeTexture(boxes, 0);
        const int32_t shapeBefore = Qvi_GetShapeTexture(boxes, shape);
        QMimeData data;
        // The strip's drag data: a texture (kind 2), its index, its path.
        data.setData(kPaletteItemMime, (QStringLiteral("2\n0\n") + bmp).toUtf8());
        // A palette drag enters and moves over the tree, leaving the highlight where the
        // click put it, then drops.
        const QPoint point = pointOf(c.node);
        QWidget* viewport = form()->TV()->viewport();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // The move event points 40 pixels below the node. Dragging a tree node moves the highlight
        // along, but a palette drag must leave it on the node that was clicked.
        QDragMoveEvent move(point + QPoint(0, 40), Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        EXPECT_EQ(tv().key(tv().dropHighlight()), c.node);
        QDropEvent dropped(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
        const int32_t after = c.mesh >= 0 ? Qvi_GetPrimitiveTexture(boxes, shape, c.mesh)
                                          : Qvi_GetShapeTexture(boxes, shape);
        // For a single mesh the other five have to keep their textures. For the whole shape c.mesh
        // is -1, so all six are compared and only the shape's own texture may change.
        for (int32_t k = 0; k < 6; ++k)
            if (k != c.mesh) {
                EXPECT_EQ(Qvi_GetPrimitiveTexture(boxes, shape, k), meshes[std::size_t(k)])
                    << "mesh " << k << " is left";
            }
        // A box has the meshes 0 to 5, so the item for mesh 10 names nothing that exists. The drop
        // must not fall back to the shape or to another mesh, nor mark the scene as modified.
        if (!c.lands) {
            EXPECT_EQ(Qvi_GetShapeTexture(boxes, shape), shapeBefore);
            EXPECT_EQ(Qvi_GetShapeTexture(boxes, 0), otherShape);
            EXPECT_EQ(SceneModified, 0);
            continue;
        }
        ASSERT_GE(after, 0);
        EXPECT_NE(after, before);
        int32_t method = -1;
        Qvi_GetTextureInfo(after, &method, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(method, c.expectedMethod);
        EXPECT_EQ(SceneModified, 1);
    }
}

// ---- Object commands -------------------------------------------------------------------------

namespace {

// Cancels every shown window that has a Cancel button (the shape and placement dialogs).
void cancelOpenDialogs() {
    // Finds the buttons by their object name across all widgets, so the caller need not know which
    // dialog is open. Hidden dialogs are skipped, because clicking their button would run a cancel
    // for something that is not open.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* cancel = qobject_cast<QPushButton*>(widget))
            if (cancel->objectName() == QStringLiteral("CancelCmd") && cancel->isVisible())
                cancel->click();
    QApplication::processEvents();
}

// Returns null when the window is hidden or was never created; a form that is kept after closing
// is not reported.
QWidget* shownWindow(const char* objectName) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == QLatin1String(objectName))
            return top;
    return nullptr;
}

} // namespace

TEST_F(TreeCommandsTest, ShapeEditOpensTheDialogOnlyForTheLayersShapesWithNoneOpen) {
    const Scene s = buildScene(*this);
    openTree();
    listShapes(s.boxes);
    // A shape of another layer: nothing.
    run(shapeKey(s.boxes, 1), "ShapeEdit");
    EXPECT_EQ(OpenShapeDialog, -1);
    EXPECT_EQ(SelectionState.shape, -1);

    // The same command on the same shape works once the shape's part is the layer. The shapes are
    // listed again because the change of layer may have altered what the tree shows.
    Mai_DispSelectLevel(s.a);
    listShapes(s.boxes);
    run(shapeKey(s.boxes, 1), "ShapeEdit");
    EXPECT_EQ(OpenShapeDialog, 2) << "the box dialog";
    EXPECT_EQ(SelectionState.model, s.boxes);
    EXPECT_EQ(SelectionState.shape, 1);
    EXPECT_EQ(SelectionState.parts, -1);
    // With the dialog open another shape's edit does nothing.
    click(shapeKey(s.boxes, 2));
    // The command is called directly and not through its menu item, so that its own guard against
    // a second dialog is tested whether or not the item is enabled.
    Lev_ObjectCommand(*form(), QStringLiteral("ShapeEdit"));
    EXPECT_EQ(SelectionState.shape, 1);
    cancelOpenDialogs();
    EXPECT_EQ(OpenShapeDialog, -1);
    // After it closed the next edit opens.
    run(shapeKey(s.boxes, 2), "ShapeEdit");
    EXPECT_EQ(OpenShapeDialog, 2);
    EXPECT_EQ(SelectionState.shape, 2);
    cancelOpenDialogs();
    // A part of the layer: its placement dialog, with the part selected.
    run(key("P", s.c), "SetPositionMenu");
    EXPECT_EQ(PartDialogKind, 1);
    EXPECT_EQ(SelectionState.parts, s.c);
    cancelOpenDialogs();
    EXPECT_EQ(PartDialogKind, 0);
}

TEST_F(TreeCommandsTest, ObjectCommandsOpenTheirDialogsOnTheNodesObject) {
    const Scene s = buildScene(*this);
    openTree();
    struct Case {
        const char* what;
        // A function, because the shape's node exists only after its model node was clicked, and
        // that click has to happen anew for each case.
        std::function<QString(TreeCommandsTest&)> node;
        const char* menuItem;
        const char* dialog;
        int32_t parts, model, shape; // the selection while the dialog is open
        bool restored;               // the selection is given back afterwards
    };
    auto shapeNode = [&s](TreeCommandsTest& t) {
        t.listShapes(s.boxes);
        return t.shapeKey(s.boxes, 1);
    };
    auto modelNode = [&s](TreeCommandsTest& t) { return t.modelKey(s.boxes); };
    auto partNode = [&s](TreeCommandsTest&) { return key("P", s.c); };
    const Case cases[] = {
        {"anchor of a shape", shapeNode, "VrmlAnchorMenu", "Vrm_AnchorForm", -1, s.boxes, 1, true},
        {"anchor of an instance group", modelNode, "VrmlAnchorMenu", "Vrm_AnchorForm", s.a, -1, -1,
         true},
        {"inline of a shape", shapeNode, "VRMLInlineMenu", "Vrm_InlineForm", -1, s.boxes, 1, true},
        {"linked files", modelNode, "SetObjectMenu", "Run_ObjectRelSetForm", s.a, -1, -1, true},
        {"routes", partNode, "RuteMenu", "RouteForm", s.c, -1, -1, false},
        {"attribute", modelNode, "SetAttributeMenu", "Atr_SetForm", s.b, -1, -1, false},
        {"texture", shapeNode, "SetTextureMenu", "Tex_MainForm", -1, s.boxes, 1, false},
        {"colour", shapeNode, "SetColorMenu", "Col_MainForm", s.b, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A part selected in the views beforehand.
        Mdl_DeselectAll();
        // Part b is selected beforehand so that a restored selection can be recognised. If nothing
        // had been selected, "given back" and "cleared" would look the same.
        SelectionState.parts = s.b;
        Qvi_SelectParts(s.b);
        const QString node = c.node(*this);
        SelectionStateRecord during;
        int16_t modeDuring = -1;
        // The answer has to be in place before the command runs, since the modal dialog keeps
        // control inside run. The callback copies the globals while the dialog is up and then
        // rejects it, which lets run return.
        DialogAnswer answer([&](QWidget* dialog) {
            during = SelectionState;
            modeDuring = InteractionMode;
            static_cast<QDialog*>(dialog)->reject();
        });
        run(node, c.menuItem);
        EXPECT_EQ(answer.seen, QString::fromLatin1(c.dialog));
        // The selection during the attribute and colour dialogs is not compared, so the part,
        // model and shape values in those two rows are not checked.
        if (std::string(c.menuItem) != "SetAttributeMenu" &&
            std::string(c.menuItem) != "SetColorMenu") {
            EXPECT_EQ(during.parts, c.parts);
            EXPECT_EQ(during.model, c.model);
            EXPECT_EQ(during.shape, c.shape);
        }
        if (std::string(c.menuItem) == "SetTextureMenu" ||
            std::string(c.menuItem) == "SetColorMenu") {
            EXPECT_EQ(modeDuring, UiMode::ColourDialog);
        }
        if (c.restored) {
            EXPECT_EQ(SelectionState.parts, s.b);
            EXPECT_EQ(SelectionState.model, -1);
        }
    }
    // The action opens the schedule editor beside the windows, on the node's owning part.
    Mdl_DeselectAll();
    // This window is not modal, so no DialogAnswer is needed and run returns while it is still
    // open. The command was given on the model's node, but the selection is the part that holds
    // the model.
    run(modelNode(*this), "ModelActionMenu");
    ScheduleForm* schedule = ScheduleForm::current();
    ASSERT_NE(schedule, nullptr);
    EXPECT_TRUE(schedule->isVisible());
    EXPECT_EQ(SelectionState.parts, s.a);
    EXPECT_EQ(SelectionState.model, -1);
    schedule->CancelCmd->click();
    EXPECT_TRUE(waitUntil([] {
        return ScheduleForm::current() == nullptr || !ScheduleForm::current()->isVisible();
    }));
}

namespace {

// A walk of one point "散歩" with that view; its view-table row.
int32_t newWalk(const Vector3& eye, const Vector3& direction, float fov, float bank,
                float distance) {
    // The walk is a row in the view table and its name is stored with its point, not with the row.
    // The tests read the name back from point 0 for that reason.
    const int32_t walk = Qvi_CreateLead();
    const int32_t point = Qvi_CreateView(walk);
    EngineString walkName(name("散歩"));
    Qvi_SetView(walk, point, &eye, &direction, &fov, &bank, &distance, walkName.ref());
    return walk;
}

} // namespace

TEST_F(TreeCommandsTest, ItemEditOpensTheSensorWalkViewpointAndLightEditors) {
    const Scene s = buildScene(*this);
    Vector3 eye{1, 2, 3}, direction{0, 1, 0};
    float fov = 45, bank = 0, distance = 10;
    const int32_t walk = newWalk(eye, direction, fov, bank, distance);
    // The single viewpoints live in row 1 of the same table and appear under "LP", whereas the
    // walk made above has a row of its own and appears under "WP".
    const int32_t view = Qvi_CreateView(1);
    EngineString viewName(name("玄関"));
    Qvi_SetView(1, view, &eye, &direction, &fov, &bank, &distance, viewName.ref());
    openTree();

    // The groups themselves do nothing.
    for (const char* group : {"LT", "LP", "WP"}) {
        click(QString::fromLatin1(group));
        // Called directly so that the command's own check for group nodes is tested, independent
        // of the menu state.
        Lev_ObjectCommand(*form(), QStringLiteral("PartsAttri"));
        EXPECT_EQ(InteractionMode == UiMode::WalkPathEditing || CameraDialogKind == 2 ||
                      LightPanelShown != 0,
                  false)
            << group;
    }

    click(key("WP", walk));
    QTreeWidget* widget = form()->TV();
    // The walk is opened by a double click and the viewpoint and light below by the menu item, so
    // both ways into the editors are covered.
    QTest::mouseDClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                       pointOf(key("WP", walk)));
    EXPECT_TRUE(ScheduleEditorOpen);
    EXPECT_EQ(InteractionMode, UiMode::WalkPathEditing);
    EXPECT_EQ(RouteOverlay, 3);
    QWidget* schedule = shownWindow("ScheduleForm");
    ASSERT_NE(schedule, nullptr);
    schedule->close();
    // The flag is waited for and not read at once, since closing may finish only when later events
    // are processed. The next editor must not open while this one still counts as open.
    ASSERT_TRUE(waitUntil([] { return !ScheduleEditorOpen; }));
    EXPECT_EQ(RouteOverlay, 0);

    run(key("LP", view), "PartsAttri");
    EXPECT_EQ(CameraDialogKind, 2);
    ASSERT_NE(Viw_EasyFormLoaded(), nullptr);
    EXPECT_TRUE(Viw_EasyFormLoaded()->isVisible());
    EXPECT_EQ(InteractionMode, UiMode::ViewpointDialog);
    Viw_EasyFormLoaded()->CancelCmd_Click();
    ASSERT_TRUE(waitUntil([] { return CameraDialogKind == 0; }));

    // The first light of the group is taken by its node's key, so the test needs no knowledge of
    // the indexes the engine gives its lights.
    const QString light = tv().key(tv().children(at("LT"))[0]);
    run(light, "PartsAttri");
    EXPECT_NE(LightPanelShown, 0);
    EXPECT_NE(shownWindow("Lit_MainForm"), nullptr);
    if (QWidget* editor = shownWindow("Lit_MainForm"))
        editor->close();
    ASSERT_TRUE(waitUntil([] { return LightPanelShown == 0; }));

    // The sensors of the layer's own part: it becomes the layer, mode 13, the editor beside.
    Mai_DispSelectLevel(s.a);
    run(key("P", s.a), "SenserMenu");
    EXPECT_EQ(CurrentLayerPart, s.a);
    EXPECT_EQ(InteractionMode, UiMode::SensorDialog);
    QWidget* sensors = shownWindow("SensorDefineForm");
    ASSERT_NE(sensors, nullptr);
    sensors->close();
}

TEST_F(TreeCommandsTest, DisplayLockAndLightSwitchesChangeTheSceneAndTheNodes) {
    const Scene s = buildScene(*this);
    const int32_t spot = Qvi_CreateLight();
    openTree();
    struct Case {
        const char* what;
        int32_t part;
        bool layer, selected;
        int onImage;
    };
    // The cases build on each other without a fresh scene: the third keeps part a as the layer
    // from the second and adds the selection, which turns the expected picture from 7 into 8.
    const Case cases[] = {{"a childless part", s.c, false, false, 2},
                          {"the layer with children", s.a, true, false, 7},
                          {"the layer that is the selected part", s.a, true, true, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.layer)
            Mai_DispSelectLevel(c.part);
        if (c.selected)
            SelectionState.parts = c.part;
        SceneModified = 0;
        run(key("P", c.part), "SetDispMenu");
        // Starts at 1 so that a read that writes nothing fails the check for 0. While the part is
        // switched off it has picture 19 in all three cases; the layer and selection marks come
        // back when it is shown again.
        int32_t shown = 1;
        Qvi_GetPartsDisp(c.part, &shown);
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(image(key("P", c.part)), 19);
        EXPECT_EQ(SceneModified, 1);
        SceneModified = 0;
        run(key("P", c.part), "SetDispMenu");
        Qvi_GetPartsDisp(c.part, &shown);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(image(key("P", c.part)), c.onImage);
        EXPECT_EQ(SceneModified, 1);
    }
    Mai_DispSelectLevel(0);

    // Lock of a shape: all masks 0 and checked, then free again.
    listShapes(s.boxes);
    SceneModified = 0;
    run(shapeKey(s.boxes, 0), "LockMenu");
    // The masks start at 7 so that zeros must have come from the engine. A locked shape has all
    // three at 0, and a free one has 7 in each, which gives the sum of 21 checked below.
    int32_t move = 7, rotate = 7, size = 7;
    Qvi_GetShapeHandleControlSW(s.boxes, 0, &move, &rotate, &size);
    EXPECT_EQ(move + rotate + size, 0);
    EXPECT_TRUE(item("LockMenu")->isChecked());
    EXPECT_EQ(SceneModified, 1);
    run(shapeKey(s.boxes, 0), "LockMenu");
    Qvi_GetShapeHandleControlSW(s.boxes, 0, &move, &rotate, &size);
    EXPECT_EQ(move + rotate + size, 21);
    EXPECT_FALSE(item("LockMenu")->isChecked());
    // Lock of a part.
    run(key("P", s.b), "LockMenu");
    Qvi_GetPartsHandleControlSW(s.b, &move, &rotate, &size);
    EXPECT_EQ(move + rotate + size, 0);

    // A light switched on and off: the node's text follows.
    const QString light = key("LT", spot);
    // The test reads how the new light starts and expects the opposite after one switch, so it
    // does not depend on the engine's default.
    const bool wasOn = Qvi_GetLightSwitch(spot) == 1;
    SceneModified = 0;
    run(light, "LightOnOffMenu");
    EXPECT_EQ(Qvi_GetLightSwitch(spot) == 1, !wasOn);
    EXPECT_TRUE(text(light).endsWith(wasOn ? QStringLiteral("(OFF)") : QStringLiteral("(ON)")));
    EXPECT_EQ(SceneModified, 1);
    run(light, "LightOnOffMenu");
    EXPECT_TRUE(text(light).endsWith(wasOn ? QStringLiteral("(ON)") : QStringLiteral("(OFF)")));
}

// ---- Rename, selection and layers ------------------------------------------------------------

TEST_F(TreeCommandsTest, RenamesShowTheBareNameAndWriteTheEngine) {
    const Scene s = buildScene(*this);
    // The direction has length 1, since 0.36 + 0.64 = 1, so it comes back the same even if it is
    // normalised when it is stored.
    const Vector3 eye{1, 2, 3}, direction{0, 0.6f, 0.8f};
    const float fov = 40, bank = 5, distance = 12;
    const int32_t walk = newWalk(eye, direction, fov, bank, distance);
    openTree();
    const QString group = modelKey(s.boxes);
    const QString before = text(group);
    ASSERT_EQ(before, name("箱群[%1]").arg(s.boxes));

    struct Case {
        const char* what;
        QString node;
        QString shown, typed;
        bool ok;
        QString after;
    };
    // The order matters: the cancelled rename comes first, on the same node as the next case,
    // which then has to find the old name still in the box.
    const Case cases[] = {
        {"an instance group, cancelled", group, name("箱群"), name("没"), false, before},
        {"an instance group", group, name("箱群"), name("新箱"), true,
         name("新箱[%1]").arg(s.boxes)},
        {"a part", key("P", s.b), name("乙"), name("乙改"), true, name("乙改")},
        {"a walk", key("WP", walk), name("散歩"), name("遠足"), true, name("遠足")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString shown;
        SceneModified = 0;
        DialogAnswer answer([&](QWidget* dialog) {
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("NameText"));
            // The box has to offer the bare name, "箱群", and not the node's text, which also
            // carries the model's index in brackets. Otherwise accepting it unchanged would add
            // the index to the name.
            shown = box->text();
            box->setText(c.typed);
            if (c.ok)
                static_cast<QDialog*>(dialog)->accept();
            else
                static_cast<QDialog*>(dialog)->reject();
        });
        run(c.node, "NameEdit");
        EXPECT_EQ(answer.seen, QStringLiteral("Lev_NameEditForm"));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(text(c.node), c.after);
        // The flag is expected in every case of the table, the cancelled rename included.
        EXPECT_EQ(SceneModified, 1);
        // The part-name field above the tree follows a renamed part.
        if (c.node.startsWith(QLatin1Char('P')))
            EXPECT_EQ(form()->Label2(0)->text(), c.after);
    }
    EngineString modelName;
    Qvi_GetModelName(s.boxes, modelName.ref());
    EXPECT_EQ(modelName.text(), name("新箱"));
    Vector3 e{}, d{};
    float f = 0, b = 0, dist = 0;
    EngineString n;
    // A walk's name shares its record with the eye, the direction and the other view values, so
    // the whole record is read back to show that the rename changed nothing else.
    Qvi_GetView(walk, 0, &e, &d, &f, &b, &dist, n.ref());
    EXPECT_EQ(n.text(), name("遠足"));
    EXPECT_TRUE(same(e, eye));
    EXPECT_TRUE(same(d, direction));
    EXPECT_FLOAT_EQ(f, fov);
    EXPECT_FLOAT_EQ(b, bank);
    EXPECT_FLOAT_EQ(dist, distance);
}

// The status bar names the working layer by its new name as soon as it is renamed; another
// part's rename leaves it alone.
TEST_F(TreeCommandsTest, RenamingTheWorkingLayerRenamesItInTheStatusBar) {
    const Scene s = buildScene(*this);
    openTree();
    Mai_DispSelectLevel(s.a);
    StatusPanel* layer = window_->statusPanels()->panel(QStringLiteral("CurrentParts"));
    ASSERT_EQ(layer->text(), name("(%1)甲").arg(s.a));
    struct Case {
        const char* what;
        int32_t part;
        const char* typed;
        QString shown;
    };
    // The second case builds on the first: renaming part b has to leave the layer's new name in
    // the status bar, not the name the test started with.
    const Case cases[] = {
        {"the working layer", s.a, "甲改", name("(%1)甲改").arg(s.a)},
        {"another part", s.b, "乙改", name("(%1)甲改").arg(s.a)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogAnswer answer([&](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("NameText"))->setText(name(c.typed));
            static_cast<QDialog*>(dialog)->accept();
        });
        run(key("P", c.part), "NameEdit");
        EXPECT_EQ(answer.seen, QStringLiteral("Lev_NameEditForm"));
        EXPECT_EQ(layer->text(), c.shown);
    }
}

TEST_F(TreeCommandsTest, MakeSelectedEndsAPartSelectedBeforeAShape) {
    const Scene s = buildScene(*this);
    openTree();
    Mai_DispSelectLevel(s.a);
    // The child part selected in the views first.
    run(key("P", s.c), "PartsSelect");
    EXPECT_EQ(SelectionState.parts, s.c);
    EXPECT_EQ(InteractionMode, UiMode::PartSelected);
    EXPECT_EQ(image(key("P", s.c)), 6);
    listShapes(s.boxes);
    run(shapeKey(s.boxes, 2), "PartsSelect");
    EXPECT_EQ(SelectionState.parts, -1) << "the part's selection ended";
    EXPECT_EQ(SelectionState.model, s.boxes);
    EXPECT_EQ(SelectionState.shape, 2);
    EXPECT_EQ(SelectionState.shapeType, 2);
    EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
    EXPECT_EQ(image(key("P", s.c)), 2) << "the part's mark went";
    // The root does nothing.
    const SelectionStateRecord kept = SelectionState;
    click("P0");
    // Called directly, so the result comes from the command itself and not from a disabled menu
    // item.
    Lev_LayerCommand(*form(), QStringLiteral("PartsSelect"));
    EXPECT_EQ(SelectionState.shape, kept.shape);
}

TEST_F(TreeCommandsTest, LayerCommandsMoveTheLayerAndKeepTheListsInStep) {
    const Scene s = buildScene(*this);
    openTree();
    QComboBox* layers = window_->partsLayerCombo();
    ASSERT_NE(layers, nullptr);

    Mai_DispSelectLevel(s.c);
    run(key("P", s.c), "MoveUpMenu");
    EXPECT_EQ(CurrentLayerPart, s.a);
    EXPECT_TRUE(item("MoveUpMenu")->isEnabled());
    // The command goes one level up from the current layer and not from the clicked node. The node
    // is c both times, yet the layer goes from c to a and then from a to the root.
    run(key("P", s.c), "MoveUpMenu");
    EXPECT_EQ(CurrentLayerPart, 0);
    EXPECT_FALSE(item("MoveUpMenu")->isEnabled()) << "one up from a child of the root";

    Mai_DispSelectLevel(s.c);
    run(key("P", s.b), "TopWindow");
    EXPECT_EQ(CurrentLayerPart, 0);
    EXPECT_FALSE(item("MoveUpMenu")->isEnabled());
    EXPECT_TRUE(item("PartsWindow")->isEnabled());
    EXPECT_TRUE(item("CreateChildPartsMenu")->isEnabled());

    run(key("P", s.b), "PartsWindow");
    EXPECT_EQ(CurrentLayerPart, s.b);
    EXPECT_EQ(image(key("P", s.b)), 7);

    // The layer list switch: on adds and lists the part, off refills without it.
    Mai_DispSelectLevel(0);
    click(key("P", s.a));
    ASSERT_FALSE(item("AddPartsToListMenu")->isChecked());
    run(key("P", s.a), "AddPartsToListMenu");
    int32_t listed = 0;
    Qvi_GetPartsLayerDispSW(s.a, &listed);
    EXPECT_EQ(listed, 1);
    // The combo box stores the part's index as the data of each entry, so a part is found by index
    // whatever its name is. findData gives -1 when there is no such entry.
    EXPECT_GE(layers->findData(s.a), 0);
    EXPECT_EQ(layers->currentData().toInt(), 0) << "the current layer is selected again";
    run(key("P", s.a), "AddPartsToListMenu");
    Qvi_GetPartsLayerDispSW(s.a, &listed);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(layers->findData(s.a), -1);
}

TEST_F(TreeCommandsTest, RenameBoxTakesTheEnginesBytesAndRefusesCharactersCp932Lacks) {
    const Scene s = buildScene(*this);
    const int32_t walk = newWalk({1, 2, 3}, {0, 1, 0}, 45, 0, 10);
    openTree();
    struct Case {
        const char* what;
        QString node;
        QString typed;
        QString kept; // what the box holds after the typing
        bool refused; // a message named the refused character
    };
    // Each of these characters takes 2 bytes in CP932, so a part's 30 bytes hold 15 of them. With
    // "a" in front a walk's 31 bytes hold 1 + 15 * 2, and a sixteenth character would need 33.
    const QString twenty = QString(20, QChar(0x6F22)); // "漢" twenty times, 40 bytes
    const Case cases[] = {
        {"a part: 30 bytes", key("P", s.b), twenty, QString(15, QChar(0x6F22)), false},
        {"a walk: 31 bytes, a character never cut", key("WP", walk), QStringLiteral("a") + twenty,
         QStringLiteral("a") + QString(15, QChar(0x6F22)), false},
        {"a character CP932 lacks", key("P", s.b), QStringLiteral("ab") + QChar(0xD55C),
         QStringLiteral("ab"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is there before the typing starts, because the message about a refused
        // character appears while the rename dialog is still open.
        BoxRecorder boxes;
        QString held;
        DialogAnswer answer([&](QWidget* dialog) {
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("NameText"));
            box->clear();
            // Typed a character at a time, as the keyboard gives them.
            for (const QChar ch : c.typed) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(box, &press);
            }
            held = box->text();
            static_cast<QDialog*>(dialog)->accept();
        });
        run(c.node, "NameEdit");
        EXPECT_EQ(held, c.kept);
        EXPECT_EQ(text(c.node), c.kept);
        EXPECT_EQ(!boxes.boxes.empty(), c.refused);
    }
}

TEST_F(TreeCommandsTest, DeletingTextureItemsWalksAndPartsFromTheTree) {
    writeUserLong("Environment", "LevItemVisible8", -1);
    const Scene s = buildScene(*this);
    const QString bmp = QString::fromStdString(dir_.file("brick.bmp"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    EngineString file(bmp);
    ASSERT_EQ(Qvi_SetShapeTexture(s.boxes, 1, Qvi_CreateTexture(file.ref())), 0);
    ASSERT_EQ(Qvi_SetPrimitiveTexture(s.boxes, 1, 5, Qvi_CreateTexture(file.ref())), 0);
    const int32_t walk = newWalk({1, 2, 3}, {0, 1, 0}, 45, 0, 10);
    // The walk was made directly in the engine, so its entry in the play bar's list is added by
    // hand. The delete below has to take this entry away.
    QComboBox* walks = window_->playBarWalkCombo();
    ASSERT_NE(walks, nullptr);
    walks->addItem(name("散歩"), walk);
    openTree();
    listShapes(s.boxes);
    const QString shape = shapeKey(s.boxes, 1);
    // The menu state keeps the item disabled on texture items and walks; the delete command
    // itself still handles them.
    auto remove = [this](const QString& node) {
        click(node);
        EXPECT_FALSE(item("DeleteMenu")->isEnabled());
        form()->DeleteMenu_Click();
    };

    SceneModified = 0;
    // The mesh's texture is removed before the shape's own, so the check that follows can show
    // that the shape's texture survived the first delete.
    remove(QStringLiteral("ST6") + shape);
    EXPECT_LT(Qvi_GetPrimitiveTexture(s.boxes, 1, 5), 0) << "mesh 5 lost its texture";
    EXPECT_EQ(at(QStringLiteral("ST6") + shape), 0);
    EXPECT_GE(Qvi_GetShapeTexture(s.boxes, 1), 0);
    EXPECT_EQ(SceneModified, 1) << "saving knows about the lost texture";
    EXPECT_EQ(SelectionState.shape, 1);

    SceneModified = 0;
    remove(QStringLiteral("ST0") + shape);
    EXPECT_LT(Qvi_GetShapeTexture(s.boxes, 1), 0);
    EXPECT_EQ(SceneModified, 1);

    SceneModified = 0;
    remove(key("WP", walk));
    EXPECT_EQ(at(key("WP", walk)), 0);
    EXPECT_GT(at(QStringLiteral("WP")), 0) << "the walk group stays";
    // The walk has to leave the play bar as well as the tree, or the bar would still offer a walk
    // that no longer exists.
    EXPECT_EQ(walks->findData(walk), -1);
    EXPECT_EQ(SceneModified, 1);

    // A childless part's delete: the parent keeps the childless image; undo brings it back.
    run(key("P", s.c), "DeleteMenu");
    EXPECT_EQ(at(key("P", s.c)), 0);
    EXPECT_EQ(Qvi_GetChildPartsNum(s.a), 0);
    command("UndoMenu");
    EXPECT_EQ(Qvi_GetChildPartsNum(s.a), 1);
    EXPECT_GT(at(key("P", children(s.a)[0])), 0);
}

TEST_F(TreeCommandsTest, ChildPartCommandMakesTheNewPartTheLayerUnderTheSelectedPart) {
    const Scene s = buildScene(*this);
    openTree();
    DialogAnswer answer([](QWidget* dialog) {
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("NewNameText"));
        box->setText(name("子"));
        static_cast<QDialog*>(dialog)->accept();
    });
    SceneModified = 0;
    run(key("P", s.b), "CreateChildPartsMenu");
    EXPECT_EQ(answer.seen, QStringLiteral("Prt_NameForm"));
    const std::vector<int32_t> made = children(s.b);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(CurrentLayerPart, made[0]);
    EXPECT_EQ(text(key("P", made[0])), name("子"));
    EXPECT_EQ(tv().key(tv().parent(at(key("P", made[0])))), key("P", s.b));
    // The new part becomes the layer but is not in the layer list, so the combo box has nothing to
    // select and stands at -1.
    EXPECT_EQ(window_->partsLayerCombo()->currentIndex(), -1);
    EXPECT_EQ(SceneModified, 1);
}

// The main window's Ctrl+H with the hierarchy window open: the new part's node carries the
// current-layer mark, the old layer's node loses it, and the status bar names the new layer.
TEST_F(TreeCommandsTest, ANewPartMadeWithTheTreeOpenIsMarkedAsTheLayer) {
    const Scene s = buildScene(*this);
    // The layer is set in the global and in the engine before the tree is opened, so the tree has
    // to mark it while it is being built and not through a later layer change.
    CurrentLayerPart = s.a;
    Qvi_SetCurrentParts(s.a);
    openTree();
    ASSERT_NE(form(), nullptr);
    const int leafLayer = 5, bigLayer = 7;
    EXPECT_EQ(image(key("P", s.a)), bigLayer);
    DialogAnswer answer([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("NewNameText"))->setText(name("丁"));
        static_cast<QDialog*>(dialog)->accept();
    });
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    QTest::keyClick(window_.get(), Qt::Key_H, Qt::ControlModifier);
    // The shortcut may be handled after keyClick returns, so the test waits until the name dialog
    // was seen before it looks at the result.
    ASSERT_TRUE(waitUntil([&] { return !answer.seen.isEmpty(); }));
    QApplication::processEvents();
    EXPECT_EQ(answer.seen, QStringLiteral("Prt_NameForm"));
    const std::vector<int32_t> made = children(s.a);
    ASSERT_EQ(made.size(), 2u);
    // Part a already has the child c at position 0, so the new part is at position 1.
    const int32_t part = made[1];
    EXPECT_EQ(CurrentLayerPart, part);
    ASSERT_GT(at(key("P", part)), 0);
    EXPECT_EQ(image(key("P", part)), leafLayer);
    // The old layer still has nodes below it, so only its mark may go; the test checks that it
    // lost picture 7 and does not fix which picture replaces it.
    EXPECT_NE(image(key("P", s.a)), bigLayer);
    EXPECT_EQ(mainStatusBar()->panel(QStringLiteral("CurrentParts"))->text(),
              QStringLiteral("(%1)").arg(part) + name("丁"));
}

TEST_F(TreeCommandsTest, TheWindowsKeysRunCopyPasteAndMakeSelected) {
    const Scene s = buildScene(*this);
    Lev_WindowForm* f = openTree();
    ASSERT_NE(f, nullptr);
    f->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return f->isActiveWindow(); }));
    click(key("P", s.c));
    QTest::keyClick(f->TV(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardKind, 2);
    click(key("P", s.b));
    QTest::keyClick(f->TV(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(children(s.b).size(), 1u);
    // F2 makes a direct child of the layer the selection.
    click(key("P", s.b));
    // The layer is the root after the setup, so b is one of its direct children and can be
    // selected. Part c would not be one, since it lies below a.
    QTest::keyClick(f->TV(), Qt::Key_F2);
    EXPECT_EQ(SelectionState.parts, s.b);
}
