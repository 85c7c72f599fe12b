// The part hierarchy window on a real X server over the real engine: opened from the main
// window's menu over scenes built through the engine, its nodes, keys, texts, images and child
// order, the key helpers, the level file, the menus per node kind, the upkeep after the main
// window's commands, the stay-on-top hint, the popups and the close box.
#include "modellertest.h"
#include "viewpixels.h"

#include "appearance/colormainform.h"
#include "appearance/colormodule.h"
#include "appearance/lightform.h"
#include "appearance/textureform.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/wizardlists.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/viewcommands.h"
#include "parts/layerlist.h"
#include "parts/levitemform.h"
#include "parts/levwindowform.h"
#include "parts/parttree.h"
#include "settings/qvregistclass.h"
#include "shapes/selection.h"
#include "text/cp932.h"
#include "walk/viwnumericform.h"
#include "walk/viwremoveform.h"

#include "surfacewindow.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// The literals hold Japanese text in UTF-8, so they go through fromUtf8. Plain keys and menu names
// elsewhere in these tests are ASCII and use fromLatin1, which would garble the Japanese ones.
QString name(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The editor keeps its state in globals that outlive a test, so the fixture sets them before the
// main window is built and clears part of them again afterwards. The tree window belongs to the
// main window: tests reach it through Lev_WindowForm::current() and never delete it themselves.
class PartTreeTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startAfresh();
        RunOption = 0;
        CurrentLayerPart = 0;
        ClipboardKind = 0;
        UndoKind = LastUndoKind = 0;
        OpenShapeDialog = -1;
        PartDialogKind = 0;
        SelectionState = {};
        PartTreeShown = false;
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        // An X server grants activation some time after the request, so the test waits for it.
        // Without an active window, later key presses might not reach the tree.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        ASSERT_FALSE(TempFolder.isEmpty());
    }
    // The main window goes first, because the check after it is that the tree window has gone too.
    // The globals are cleared last, when no window is left to react to them. After a SetUp that
    // failed early, window_ is null and the reset does nothing.
    void TearDown() override {
        window_.reset();
        EXPECT_EQ(Lev_WindowForm::current(), nullptr) << "the window goes with the main window";
        SelectionState = {};
        CurrentLayerPart = 0;
        ClipboardKind = 0;
        OpenShapeDialog = -1;
        InteractionMode = UiMode::Viewing;
    }

    // The window as the user opens it.
    Lev_WindowForm* openTree() {
        window_->menuClick(QStringLiteral("PartsLevelViewMenu"));
        Lev_WindowForm* form = Lev_WindowForm::current();
        // A failed EXPECT lets the function go on and return the null pointer, since a fatal
        // assertion cannot be used in a function that returns a value. Callers that go on to use
        // the pointer assert it themselves.
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(waitUntil([&] { return form->isVisible(); }));
        }
        return form;
    }
    // Dereferences current() unchecked, so this and the helpers built on it may be used only while
    // the tree window is open.
    KeyedTree& tv() { return Lev_WindowForm::current()->tree(); }
    // Node positions count from 1 and 0 means that no node has the key. That differs from
    // Qvb_TreeFindNode, which answers -1, so tests compare the two with different values.
    int at(const QString& key) { return tv().find(key); }
    QString text(const QString& key) { return tv().text(at(key)); }
    int image(const QString& key) { return tv().image(at(key)); }
    // An empty key asks for the top-level nodes, which have no parent node to look up. The order
    // of the answer is the order of display, and the tests compare it as a whole list.
    QStringList childKeys(const QString& key) {
        QStringList keys;
        const std::vector<int> children = key.isEmpty() ? topLevel() : tv().children(at(key));
        for (int child : children)
            keys << tv().key(child);
        return keys;
    }
    // Walks the positions from 1 to count() and keeps those whose parent is 0, the value for a
    // node without a parent.
    std::vector<int> topLevel() {
        std::vector<int> top;
        for (int p = 1; p <= tv().count(); ++p)
            if (tv().parent(p) == 0)
                top.push_back(p);
        return top;
    }
    // A click on a node as the user makes it.
    void click(const QString& key, Qt::MouseButton button = Qt::LeftButton) {
        // Sends a real mouse event, so the selection runs through the window's own handlers. The
        // assertion on the node leaves only this helper, not the calling test, so a test that
        // depends on the click should first assert that the key exists.
        QTreeWidget* widget = Lev_WindowForm::current()->TV();
        QTreeWidgetItem* node = tv().item(at(key));
        ASSERT_NE(node, nullptr) << key.toStdString();
        {
            // The user opens the ancestors first; the test does it without their Expand.
            const QSignalBlocker quiet(widget);
            widget->scrollToItem(node);
        }
        QApplication::processEvents();
        // visualItemRect gives coordinates in the viewport, which is also the widget that receives
        // an item view's mouse events. The rectangle is read after the scroll and the event round,
        // since it is only useful once the node is laid out and in view.
        const QPoint point = widget->visualItemRect(node).center();
        QTest::mouseClick(widget->viewport(), button, Qt::NoModifier, point);
    }
    QAction* item(const char* name) {
        return Lev_WindowForm::current()->item(QString::fromLatin1(name));
    }

    void setPartName(int32_t part, const QString& text) {
        EngineString n(text);
        Qvi_SetPartsName(part, n.ref());
    }
    int32_t newPart(int32_t parent, const char* utf8) {
        const int32_t part = Qvi_CreateChildParts(parent);
        setPartName(part, name(utf8));
        return part;
    }
    // Shapes get their indexes in the order of the types: {9, 10} makes shape 0 of type 9 and
    // shape 1 of type 10. Part 0 is the root and takes a model like other parts; a negative part
    // leaves the model unattached.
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
    // The editor's SelectionState and the engine's selection are separate records, so both are
    // set. Deselecting has to come first, as it would otherwise drop the selection just made. The
    // tree is not told: a test that expects a mark calls the matching Qvb_Tree function as well.
    void selectPart(int32_t part) {
        Mdl_DeselectAll();
        SelectionState.parts = part;
        Qvi_SelectParts(part);
    }
    void selectShape(int32_t model, int32_t shape) {
        Mdl_DeselectAll();
        SelectionState.model = model;
        SelectionState.shape = shape;
        SelectionState.shapeType = int16_t(Qvi_GetShapeType(model, shape));
        Qvi_SelectShape(model, shape);
    }
    // Writes the ten settings LevItemVisible0 to LevItemVisible9, with -1 for shown and 0 for
    // hidden. Tests call it before openTree, so that the first build of the tree already finds the
    // values.
    void setSwitches(bool on) {
        for (int kind = 0; kind < 10; ++kind)
            writeUserLong("Environment", ("LevItemVisible" + std::to_string(kind)).c_str(),
                          on ? -1 : 0);
    }
    // A main window command as its menu item runs it (its mode application makes its pending
    // undo kind the one Undo acts on).
    void command(const char* name) { window_->menuClick(QString::fromLatin1(name)); }

    std::unique_ptr<MainWindow> window_;
    // Lives until the fixture is destroyed, which is after TearDown, so files made here still
    // exist while the main window is being closed.
    qvtest::TempDir dir_;
};

// The scene of most tests: a part holding a model of two shapes and a hidden child, and a model
// used by three parts, lights, a viewpoint and a walk.
struct Scene {
    // Unset indexes are -1 because 0 is a real value: part 0 is the root, and engine indexes may
    // start at 0.
    int32_t table = -1, leg = -1, lampA = -1, lampB = -1, lampC = -1;
    int32_t tableModel = -1, shared = -1, legModel = -1;
    int32_t viewpoint = -1, walk = -1, spot = -1;
};

// The root gets 机, 灯A and 灯C; below 机 lie its model, the hidden 脚 with a model of its own, and 灯B.
// The model 笠 hangs on all three lamps. 灯A is created before 灯B but comes after it in pre-order,
// which lets a test tell tree order from creation order.
Scene buildScene(PartTreeTest& t) {
    Scene s;
    s.table = t.newPart(0, "机");
    s.tableModel = t.newModel(s.table, "天板", {0, 1});
    s.leg = t.newPart(s.table, "脚");
    s.legModel = t.newModel(s.leg, "脚形状", {2});
    Qvi_SetPartsDisp(s.leg, 0);
    s.lampA = t.newPart(0, "灯A");
    s.shared = t.newModel(s.lampA, "笠", {1});
    s.lampB = t.newPart(s.table, "灯B");
    Qvi_AddModel(s.lampB, s.shared);
    s.lampC = t.newPart(0, "灯C");
    Qvi_AddModel(s.lampC, s.shared);
    s.spot = Qvi_CreateLight();
    LightRecord light{};
    EngineString lightName(name("スポット"));
    {
        EngineString old;
        // Reading the record first keeps the values the engine gave the new light, so that only
        // the kind and the name change when it is written back.
        Qvi_GetLight(s.spot, &light, old.ref());
    }
    light.kind = 2;
    Qvi_SetLight(s.spot, &light, lightName.ref());
    s.viewpoint = Qvi_CreateView(1);
    Vector3 eye{1, 2, 3}, direction{0, 1, 0};
    float fov = 45, bank = 0, distance = 10;
    EngineString viewName(name("玄関"));
    Qvi_SetView(1, s.viewpoint, &eye, &direction, &fov, &bank, &distance, viewName.ref());
    s.walk = Qvi_CreateLead();
    // The first argument picks the list: 1 for the registered viewpoints, the walk's own index for
    // the points of a walk. The walk gets no name of its own here; the tree shows the name given
    // to this first point.
    const int32_t point = Qvi_CreateView(s.walk);
    EngineString walkName(name("散歩"));
    Qvi_SetView(s.walk, point, &eye, &direction, &fov, &bank, &distance, walkName.ref());
    return s;
}

// Gives keys such as "P5" or "LT2". The key of a model node also needs the running number that
// callers append, as in "M5_0".
QString key(const char* prefix, int32_t a) {
    return QString::fromLatin1(prefix) + QString::number(a);
}

} // namespace

TEST_F(PartTreeTest, TheMenuItemOpensTheWholeTreeWithTheRootSelectedAndMarked) {
    const Scene s = buildScene(*this);
    EXPECT_TRUE(window_->itemEnabled("PartsLevelViewMenu"));
    Lev_WindowForm* form = openTree();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(PartTreeShown);
    EXPECT_EQ(form->windowTitle(), name("パーツ階層図"));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->windowFlags() & Qt::Tool);
    EXPECT_FALSE(window_->itemEnabled("PartsLevelViewMenu")) << "one window at a time";
    EXPECT_TRUE(QFile::exists(levelFilePath()));

    // The groups follow the root's subtree at the top level.
    EXPECT_EQ(childKeys(QString()), (QStringList{"P0", "LT", "LP", "WP"}));
    // The root's node has position 1, the first one built. Selection and drop highlight are
    // checked separately, because the highlight is the mark the user sees and has to move along
    // with the selection.
    EXPECT_EQ(tv().selected(), 1);
    EXPECT_EQ(tv().dropHighlight(), 1);
    EXPECT_EQ(image("P0"), 7) << "the root as current layer";

    // Pre-order with the engine's child order; no item nodes on a first start.
    const QString table = key("P", s.table), leg = key("P", s.leg);
    // The number after the underscore counts model nodes in pre-order from 0 and is no engine
    // index. In this scene 天板 gets 0, 脚形状 1, and the three uses of 笠 get 2 below 灯B, 3 below 灯A
    // and 4 below 灯C.
    const QString tableModel = key("M", s.tableModel) + "_0";
    EXPECT_EQ(childKeys("P0"), (QStringList{table, key("P", s.lampA), key("P", s.lampC)}));
    EXPECT_EQ(childKeys(table), (QStringList{tableModel, leg, key("P", s.lampB)}));
    EXPECT_EQ(text(table), name("机"));
    EXPECT_EQ(image(table), 3);
    EXPECT_EQ(text(tableModel), name("天板[%1]").arg(s.tableModel));
    EXPECT_EQ(image(tableModel), 4);
    // This child is only a placeholder. Its key ends in the bare model index, for example "SH0_5",
    // while a shape that has been listed ends in the key of its model node, "SH0_M5_0". The two
    // forms must not be mixed up when looking for a shape.
    EXPECT_EQ(childKeys(tableModel), QStringList{key("SH0_", s.tableModel)})
        << "shapes are listed when the model node is selected";
    EXPECT_EQ(image(leg), 19) << "a hidden part";

    // Model "笠" used by three parts: the first in pre-order lists shapes, the others link.
    // "灯B" lies under "机" and comes first.
    const QString sharedB = QStringLiteral("M%1_2").arg(s.shared);
    const QString sharedA = QStringLiteral("&%1_3").arg(s.shared);
    const QString sharedC = QStringLiteral("&%1_4").arg(s.shared);
    EXPECT_EQ(childKeys(key("P", s.lampB)), QStringList{sharedB});
    EXPECT_EQ(text(sharedB), name("笠[%1]").arg(s.shared));
    EXPECT_EQ(childKeys(sharedB), QStringList{key("SH0_", s.shared)});
    EXPECT_EQ(childKeys(key("P", s.lampA)), QStringList{sharedA});
    EXPECT_EQ(text(sharedA), name("リンク[%1]").arg(s.shared));
    EXPECT_EQ(tv().childCount(at(sharedA)), 0);
    EXPECT_EQ(childKeys(key("P", s.lampC)), QStringList{sharedC});
    EXPECT_EQ(image(sharedC), 4);

    // Lights, the current view and the viewpoint, the walk.
    const QStringList lights = childKeys("LT");
    // One light exists besides the one the scene creates. The size is asserted because the next
    // checks index the list.
    ASSERT_EQ(lights.size(), 2);
    EXPECT_EQ(lights[1], key("LT", s.spot));
    EXPECT_EQ(text(lights[1]), name("スポット(OFF)"));
    EXPECT_EQ(image(lights[1]), 51);
    // The scene does not touch this light, so the test accepts either state and checks only that
    // one is shown.
    EXPECT_TRUE(text(lights[0]).endsWith(QStringLiteral("(ON)")) ||
                text(lights[0]).endsWith(QStringLiteral("(OFF)")));
    EXPECT_EQ(childKeys("LP"), (QStringList{"LP-1", key("LP", s.viewpoint)}));
    EXPECT_FALSE(text("LP-1").isEmpty());
    EXPECT_EQ(text(key("LP", s.viewpoint)), name("玄関"));
    EXPECT_EQ(image("LP"), 47);
    EXPECT_EQ(childKeys("WP"), QStringList{key("WP", s.walk)});
    EXPECT_EQ(text(key("WP", s.walk)), name("散歩"));
    EXPECT_EQ(image(key("WP", s.walk)), 48);

    // Parts with child parts are expanded; models, groups and leaves are not.
    EXPECT_TRUE(tv().isExpanded(at("P0")));
    EXPECT_TRUE(tv().isExpanded(at(table)));
    EXPECT_FALSE(tv().isExpanded(at(tableModel)));
    EXPECT_FALSE(tv().isExpanded(at("LT")));

    // Each image index has a picture of its own.
    EXPECT_EQ(tv().imageCount(), 51);
    const QImage root = tv().item(at("P0"))->icon(0).pixmap(16, 16).toImage();
    const QImage part = tv().item(at(key("P", s.lampA)))->icon(0).pixmap(16, 16).toImage();
    EXPECT_FALSE(root.isNull());
    EXPECT_NE(root, part);
}

TEST_F(PartTreeTest, AnEmptySceneStillShowsTheThreeGroups) {
    openTree();
    EXPECT_EQ(childKeys(QString()), (QStringList{"P0", "LT", "LP", "WP"}));
    EXPECT_TRUE(childKeys("P0").isEmpty());
    // value(0) gives an empty string for an empty list, so a missing node fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(childKeys("LP").value(0), QStringLiteral("LP-1"));
    EXPECT_TRUE(childKeys("WP").isEmpty());
}

TEST_F(PartTreeTest, KeyHelpersReadTheIndexesOfEveryKeyKind) {
    openTree();
    KeyedTree& t = tv();
    // The helpers are checked on keys alone, so the nodes built from the engine are dropped and
    // the numbers below need not exist there.
    t.clear();
    // A tree of the key forms, with P10 before P1 so that numbers, not prefixes, are compared.
    t.add({}, "P0", "root", 1);
    t.add("P0", "P10", "ten", 2);
    t.add("P0", "P1", "one", 2);
    t.add("P1", "M3_7", "model", 4);
    t.add("M3_7", "SH4_M3_7", "shape", 20);
    t.add("SH4_M3_7", "ST0SH4_M3_7", "tex", 17);
    t.add("ST0SH4_M3_7", "ST2SH4_M3_7", "mesh", 17);
    t.add("P10", "&3_8", "link", 4);
    t.add("P1", "DP12", "placement", 9);
    t.add({}, "LP", "views", 47);
    t.add("LP", "LP-1", "current", 47);
    struct Case {
        const char* key;
        int16_t kind;
        int32_t index, shape, parentParts;
    };
    // The answers depend on the form of the key. "SH4_M3_7" gives model 3, shape 4 and part 1,
    // which holds the model two levels up. "ST2SH4_M3_7" below it gives model 3 but no shape, and
    // 3 in place of a part. "DP12" gives its own 12 although it lies under P1, and the link "&3_8"
    // gives 0, not 3.
    const Case cases[] = {
        {"ST2SH4_M3_7", 4, 3, -1, 3}, {"SH4_M3_7", 4, 3, 4, 1}, {"DP12", 1, 12, -1, 1},
        {"LP-1", 1, 0, -1, 0},        {"&3_8", 1, 0, -1, 10},   {"P10", 2, 10, -1, 0},
        {"M3_7", 1, 3, -1, 1},        {"P0", 2, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // The Selected helpers and Qvb_TreeGetParentParts take no node; they read the one selected
        // in the tree, so each case selects its node first.
        t.select(t.find(QString::fromLatin1(c.key)));
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Qvb_TreeGetSelectedKind(), c.kind);
        EXPECT_EQ(Qvb_TreeGetSelectedIndex(), c.index);
        EXPECT_EQ(Qvb_TreeGetSelectedShape(), c.shape);
        EXPECT_EQ(Qvb_TreeGetParentParts(), c.parentParts);
    }
    // The first argument chooses parts (0) or models (1). P10 stands before P1 in the tree, so a
    // search that compared only the start of the key would stop at P10 when asked for 1. A search
    // without a match gives -1.
    EXPECT_EQ(Qvb_TreeFindNode(0, 1), t.find("P1"));
    EXPECT_EQ(Qvb_TreeFindNode(0, 10), t.find("P10"));
    EXPECT_EQ(Qvb_TreeFindNode(1, 3), t.find("M3_7")) << "a link copy is never the model node";
    EXPECT_EQ(Qvb_TreeFindNode(0, 2), -1);
    EXPECT_EQ(Qvb_TreeFindShapeNode(3, 4), t.find("SH4_M3_7"));
    EXPECT_EQ(Qvb_TreeFindShapeNode(4, 4), -1);
    // The second key is given without its running number: "M3" is met by "M3_7" below P1. Below
    // P10 there is only the link "&3_8", which does not count as the model node.
    EXPECT_FALSE(Qvb_TreeNodeAbsent("P1", "M3"));
    EXPECT_TRUE(Qvb_TreeNodeAbsent("P10", "M3"));
    EXPECT_FALSE(Qvb_TreeNodeAbsent("P0", "P10"));

    // Positions move down when a subtree goes.
    const int lp = t.find("LP");
    // The subtree of P1 is six nodes: P1, M3_7, SH4_M3_7, its two ST nodes and DP12. LP therefore
    // moves from position 10 to 4. A position kept across a removal is stale and has to be looked
    // up again by key.
    t.remove(t.find("P1"));
    EXPECT_EQ(t.find("LP"), lp - 6);
    EXPECT_EQ(t.find("SH4_M3_7"), 0);
    EXPECT_EQ(Qvb_TreeFindShapeNode(3, 4), -1);
}

TEST_F(PartTreeTest, LevelFileLinesKeepNamesWithBarsAndDropABrokenCharacter) {
    struct Case {
        const char* what;
        std::string line;
        const char* parent;
        const char* own;
        QString name;
        int32_t children;
    };
    // In Shift-JIS パ is 0x83 0x70 and ポ is 0x83 0x7C, whose second byte is the code of "|". When パ
    // is cut after its first byte, the 0x83 and the separator behind it look exactly like ポ.
    const std::string pa = qvtext::sj("パ"); // its trail byte is not "|", its lead is 0x83
    // A line holds two padded keys, the name and the number of children, with bars between them.
    // The name may contain bars, so the count is what follows the last one: "a|b|c|1" gives the
    // name "a|b|c" and 1. Padding before the name is dropped, and a line may end with or without
    // CR LF.
    const Case cases[] = {
        {"part line", "P5         |P5         |" + std::string(26, ' ') + "wing|1\r\n", "P5", "P5",
         "wing", 1},
        {"model line", "P5         |M3         |" + std::string(27, ' ') + "box|0", "P5", "M3",
         "box", 0},
        {"a bar in the name", "P0         |P2         |" + std::string(24, ' ') + "a|b|c|1", "P0",
         "P2", "a|b|c", 1},
        {"a trail byte that is a bar",
         "P0         |P4         |" + std::string(28, ' ') + qvtext::sj("ポ") + "|0", "P0", "P4",
         name("ポ"), 0},
        {"cut inside a two-byte character",
         "P0         |P6         |" + std::string(29, 'x') + pa[0] + "|1", "P0", "P6",
         QString(29, QLatin1Char('x')), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelLine line = Qvb_SplitLevelLine(c.line);
        EXPECT_EQ(line.parentKey, QString::fromLatin1(c.parent));
        EXPECT_EQ(line.ownKey, QString::fromLatin1(c.own));
        EXPECT_EQ(line.name, c.name);
        EXPECT_EQ(line.children, c.children);
    }
}

TEST_F(PartTreeTest, AReadLevelFileBuildsItsNamesAndAMissingFileBuildsNone) {
    openTree();
    Lev_WindowForm* form = Lev_WindowForm::current();
    BoxRecorder boxes; // the parts of a hand-made file are not in the engine
    // A name the engine cut at 30 bytes in the middle of "テ" and one holding "|".
    const std::string te = qvtext::sj("テスト");
    // 29 letters and the first byte of テ make 30 bytes, the width of the name column. The half
    // character has to vanish from the node's text and leave the 29 letters.
    std::string cut(29, 'a');
    cut += te[0];
    QFile file(levelFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In the last line the name is "x|y|", so two bars stand side by side before the count 0. Only
    // the second of them is the separator.
    const std::string text = "P0         |P0         |" + std::string(26, ' ') + "root|1\r\n" +
                             "P0         |P1         |" + cut + "|0\r\n" +
                             "P0         |P2         |" + std::string(26, ' ') + "x|y||0\r\n";
    file.write(text.data(), qint64(text.size()));
    file.close();
    // Loading takes two steps: this call puts the lines into the window's List2, and
    // Qvb_TreeBuildNodes then makes nodes from that list. Building without reading first would use
    // whatever lines the list still holds.
    Qvb_ReadLevelFile();
    EXPECT_EQ(form->List2()->count(), 3);
    Qvb_TreeBuildNodes(-1, 1);
    EXPECT_EQ(tv().text(tv().find("P1")), QString(29, QLatin1Char('a')));
    EXPECT_EQ(tv().text(tv().find("P2")), QStringLiteral("x|y|"));
    QFile::remove(levelFilePath());
    // With the file gone the read has to empty the list as well. Otherwise the next build would
    // show the three old parts again; as it is, even the root node is missing and only the groups
    // remain.
    Qvb_ReadLevelFile();
    EXPECT_EQ(form->List2()->count(), 0);
    Qvb_TreeBuildNodes(-1, 1);
    EXPECT_EQ(childKeys(QString()), (QStringList{"LT", "LP", "WP"}));
}

namespace {

// Writes the shape's own placement back, so its position and size stay as they were. The call is
// made for what setting an offset does to the primitive lists, whose number the test asserts right
// after it.
void rebuildShape(int32_t model, int32_t shape) {
    Vector3 location, rotation, size;
    Qvi_GetShapeOffset(model, shape, &location, &rotation, &size);
    Qvi_SetShapeOffset(model, shape, &location, &rotation, &size);
}

// Each call creates a new engine texture, even for a path used before, so the shapes of a test do
// not share an index.
int32_t texture(const QString& path) {
    EngineString file(path);
    return Qvi_CreateTexture(file.ref());
}

} // namespace

TEST_F(PartTreeTest, ItemNodesTexturesAndColoursFollowTheSwitches) {
    // The switches are off on a first start, so without this call the tree would hold no item
    // nodes.
    setSwitches(true);
    const int32_t part = newPart(0, "壁の部屋");
    const int32_t model = newModel(part, "壁群", {9, 10});
    rebuildShape(model, 0);
    rebuildShape(model, 1);
    ASSERT_EQ(Qvi_GetPrimitiveListNum(model, 0), 3);
    ASSERT_GE(Qvi_GetPrimitiveListNum(model, 1), 1);
    const QString bmp = QString::fromStdString(dir_.file("brick.bmp"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    // The two shapes differ on purpose. Shape 0 has a texture of its own and others on primitives
    // 0 and 2; shape 1 has one on primitive 0 only. That covers a gap in the primitives and a
    // shape that needs the texture heading without a texture of its own.
    ASSERT_EQ(Qvi_SetShapeTexture(model, 0, texture(bmp)), 0);
    ASSERT_EQ(Qvi_SetPrimitiveTexture(model, 0, 0, texture(bmp)), 0);
    ASSERT_EQ(Qvi_SetPrimitiveTexture(model, 0, 2, texture(bmp)), 0);
    ASSERT_EQ(Qvi_SetPrimitiveTexture(model, 1, 0, texture(bmp)), 0);
    // Colours with a gap in the indexes: the shape's colour is named by its index.
    std::vector<int32_t> colours;
    for (const char* n : {"赤", "緑", "青"}) {
        const int32_t c = Qvi_CreateColor();
        ColorRecord record{};
        Qvi_GetColor(c, &record, nullptr);
        EngineString colourName(name(n));
        Qvi_SetColor(c, &record, colourName.ref());
        colours.push_back(c);
    }
    // Deleting the middle colour moves 青 to second place among the remaining ones while its index
    // stays. A lookup by place in a list would miss it; the expected "色 - 青" shows that the index
    // is used.
    Qvi_DelColor(colours[1]);
    ASSERT_EQ(Qvi_SetShapeColor(model, 1, colours[2]), 0);
    // An attribute whose name field is the first 48 bytes, an action, an anchor, sensors.
    const int32_t attribute = Qvi_CreateAttribute();
    Qvi_AddAttribute(model, attribute);
    // In the 48 bytes of the name field there is room for the two blanks, the two bytes of 扉 and
    // 44 of the 50 letters: 2 + 2 + 44 = 48. The node text drops the leading blanks, hence the 44
    // in the expected string.
    EngineString attributeText(QStringLiteral("  ") + name("扉") + QString(50, 'n') + "tail");
    Qvi_SetAttribute(attribute, attributeText.ref(), 1);
    Qvi_CreateNewAction(model);
    EngineString description(QStringLiteral("d")), url(QStringLiteral("http://x/"));
    Qvi_SetPartsAnchor(part, description.ref(), url.ref());
    Vector3 centre{0, 0, 0}, size{1, 1, 1};
    EngineString sensor(QStringLiteral("s"));
    Qvi_AddSensor(part, -1, sensor.ref(), &centre, &size, 1, -1);

    openTree();
    const QString p = key("P", part), m = key("M", model) + "_0";
    // Item nodes come before the model among a part's children, and before the shapes among a
    // model's. Their keys are a letter put in front of the key of the node they belong to, so the
    // placement node of P5 is "DP5".
    EXPECT_EQ(childKeys(p), (QStringList{"D" + p, "F" + p, m}));
    EXPECT_EQ(text("D" + p), name("配置位置"));
    EXPECT_EQ(image("D" + p), 9);
    EXPECT_EQ(text("F" + p), name("ｾﾝｻｰ(1)"));
    // Item nodes are children, so no placeholder is needed.
    EXPECT_EQ(childKeys(m), (QStringList{"T" + m, "C" + m, "A" + m}));
    EXPECT_EQ(text("T" + m), name("属性:") + name("扉") + QString(44, 'n'));
    EXPECT_EQ(text("C" + m), name("動作(1)"));
    EXPECT_EQ(text("A" + m), name("ｱﾝｶｰ(http://x/)"));
    EXPECT_EQ(image("A" + m), 14);

    // Selecting the model node lists its shapes with their items.
    click(m);
    const QString wall = "SH0_" + m, roof = "SH1_" + m;
    EXPECT_EQ(childKeys(m), (QStringList{"T" + m, "C" + m, "A" + m, wall, roof}));
    // A shape's picture is 20 plus its type, and 33 plus its type while it is the selected shape.
    // Type 9 therefore shows 29 here and would show 42 when marked.
    EXPECT_EQ(image(wall), 20 + 9);
    EXPECT_EQ(childKeys(wall), (QStringList{"ST0" + wall, "SC" + wall}));
    EXPECT_TRUE(text("ST0" + wall).startsWith(name("ﾃｸｽﾁｬ - ")));
    // ST0 stands for the shape's own texture and heads the others. A primitive's node has the
    // primitive's number plus one, so primitives 0 and 2 appear as ST1 and ST3, and the untextured
    // primitive 1 leaves a gap.
    EXPECT_EQ(childKeys("ST0" + wall), (QStringList{"ST1" + wall, "ST3" + wall}));
    EXPECT_TRUE(text("ST3" + wall).startsWith(name("ﾃｸｽﾁｬ[")));
    EXPECT_TRUE(text("ST3" + wall).contains(QStringLiteral("]-")));
    EXPECT_EQ(childKeys(roof), (QStringList{"ST0" + roof, "SC" + roof}));
    EXPECT_EQ(text("ST0" + roof), name("ﾃｸｽﾁｬ"));
    EXPECT_EQ(childKeys("ST0" + roof).size(), 1);
    EXPECT_EQ(text("SC" + roof), name("色 - 青"));
    EXPECT_EQ(Lev_WindowForm::current()->Label2(1)->text(), name("壁群[%1]").arg(model));

    // "表示項目(&D)": hiding every kind and OK rebuilds the tree without item nodes.
    Lev_WindowForm* form = Lev_WindowForm::current();
    bool hintCleared = false;
    // The trigger below returns only when the modal dialog has closed. The timer is therefore
    // started first and fires inside the dialog's own event loop, where it presses the buttons.
    // The same pattern serves the other modal dialogs in these tests.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Lev_ItemSelectForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        hintCleared = !(form->windowFlags() & Qt::WindowStaysOnTopHint);
        dialog->findChild<QPushButton*>(QStringLiteral("CmdSelect(1)"))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
    });
    form->item(QStringLiteral("DispItem"))->trigger();
    EXPECT_TRUE(hintCleared) << "the dialog is above the window while it is open";
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(childKeys(p), QStringList{m});
    // With the item nodes gone, the model would have no child left, so the placeholder is back.
    EXPECT_EQ(childKeys(m), QStringList{key("SH0_", model)});
    // Starts at the value for shown, so that a setting which was never written cannot pass for the
    // expected 0.
    int32_t stored = -1;
    EXPECT_TRUE(readLong(1, "Environment", "LevItemVisible8", &stored));
    EXPECT_EQ(stored, 0);
}

TEST_F(PartTreeTest, TheMenusFollowTheSelectedNodeKind) {
    setSwitches(true);
    const Scene s = buildScene(*this);
    // Lies two levels below 机, so its placement node covers a part that is far from the current
    // layer, which is the root in this test.
    const int32_t grandchild = newPart(s.leg, "爪");
    openTree();
    // The enabled value counts only for an item expected to be visible. {"SenserMenu", false,
    // true} thus checks that the item is hidden and says nothing about its enabled state.
    struct Expect {
        const char* item;
        bool visible;
        bool enabled;
    };
    struct Case {
        const char* what;
        // A function rather than a string, so the key is worked out when the case runs. Keys that
        // depend on the scene are read through references to the test's locals.
        std::function<QString()> node;
        std::function<void()> setUp;
        std::vector<Expect> items;
    };
    const QString tableModel = key("M", s.tableModel) + "_0";
    const std::vector<Case> cases = {
        {"the root",
         [] { return QStringLiteral("P0"); },
         [] {},
         {{"PartsAttri2", true, false},
          {"CreateChildPartsMenu", true, true},
          {"PartsAttri", false, false},
          {"DeleteMenu", true, false},
          {"PartsWindow", true, false},
          {"MoveUpMenu", true, false}}},
        {"a child of the layer",
         [&] { return key("P", s.table); },
         [] {},
         {{"PartsAttri2", true, true},
          {"PartsSelect", true, true},
          {"SetPositionMenu", true, true},
          {"SenserMenu", false, true},
          {"AddPartsToListMenu", true, true},
          {"ShapeEdit", false, true},
          {"Paste", true, false}}},
        {"a grandchild of the layer",
         [&] { return key("P", s.leg); },
         [] {},
         {{"PartsSelect", true, false}, {"SetPositionMenu", true, false}}},
        {"the placement of a part two levels down",
         [&] { return "DP" + QString::number(grandchild); },
         [] {},
         {{"PartsAttri", true, false}, {"PartsAttri2", false, true}}},
        {"a model",
         [&] { return tableModel; },
         [] {},
         {{"LockMenu", false, true},
          {"PartsAttri2", true, true},
          {"SetAttributeMenu", true, true},
          {"SetColorMenu", false, true},
          {"Copy", true, false},
          {"DeleteMenu", true, false}}},
        {"a shape with a shape dialog open",
         [&] { return "SH0_" + tableModel; },
         [] { OpenShapeDialog = 0; },
         {{"ShapeEdit", true, false},
          {"SetColorMenu", true, false},
          {"SetTextureMenu", true, false},
          {"PartsAttri2", true, true},
          {"Copy", true, true},
          {"LInkCopy", true, false}}},
        {"a shape without a dialog",
         [&] { return "SH1_" + tableModel; },
         [] { OpenShapeDialog = -1; },
         {{"ShapeEdit", true, false /* its owner is not the layer */},
          {"SetColorMenu", true, true},
          {"LockMenu", true, true}}},
        {"a light",
         [&] { return key("LT", s.spot); },
         [] {},
         {{"PartsAttri", true, true}, {"NameEdit", true, false}, {"DeleteMenu", true, false}}},
        {"the light group",
         [] { return QStringLiteral("LT"); },
         [] {},
         {{"PartsAttri", true, false}}},
        {"a walk",
         [&] { return key("WP", s.walk); },
         [] {},
         {{"PartsAttri", true, true}, {"NameEdit", true, true}}},
        {"a link copy",
         [&] { return QStringLiteral("&%1_4").arg(s.shared); },
         [] {},
         {{"PartsAttri", true, false}, {"Copy", true, false}}},
    };
    // The shape nodes appear once their model node was selected.
    click(tableModel);
    // Asserted because two cases below click shape nodes, which do not exist while the model has
    // only its placeholder.
    ASSERT_GT(at("SH1_" + tableModel), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs before the click, since the menus are worked out when the node is selected.
        // OpenShapeDialog stays as a case leaves it: the case with a dialog sets 0 and the one
        // after it sets -1 again, so their order matters.
        c.setUp();
        const QString node = c.node();
        // A missing node ends the test here. The assertion inside click() would leave only that
        // helper, and the checks would then run against the node selected before.
        ASSERT_GT(at(node), 0) << node.toStdString();
        click(node);
        EXPECT_EQ(tv().key(tv().selected()), node);
        for (const Expect& e : c.items) {
            SCOPED_TRACE(e.item);
            EXPECT_EQ(item(e.item)->isVisible(), e.visible);
            if (e.visible) {
                EXPECT_EQ(item(e.item)->isEnabled(), e.enabled);
            }
        }
    }
    OpenShapeDialog = -1;
    click(key("P", s.table));
    EXPECT_EQ(Lev_WindowForm::current()->Label2(0)->text(), name("机"));

    // After the main window cut a shape, paste is open on shape and part nodes only.
    CurrentLayerPart = s.table;
    // The shape belongs to the model of 机, which has just been made the current layer. The other
    // shape stays, so that a shape node is left to click on after the cut.
    selectShape(s.tableModel, 1);
    command("CutMenu");
    // ClipboardKind is 1 after a shape was cut and 2 after a part. Together with the kind of the
    // selected node it decides whether Paste is enabled, which is why both kinds are tried on a
    // shape node and on a part node.
    EXPECT_EQ(ClipboardKind, 1);
    click("SH0_" + tableModel);
    EXPECT_TRUE(item("Paste")->isEnabled());
    click(key("P", s.leg));
    EXPECT_TRUE(item("Paste")->isEnabled());
    click(tableModel);
    EXPECT_FALSE(item("Paste")->isEnabled());
    // After a part cut, on part nodes only.
    selectPart(s.lampB);
    command("CutMenu");
    EXPECT_EQ(ClipboardKind, 2);
    click(key("P", s.leg));
    EXPECT_TRUE(item("Paste")->isEnabled());
    click("SH0_" + tableModel);
    EXPECT_FALSE(item("Paste")->isEnabled());
}

TEST_F(PartTreeTest, TheMainWindowsCommandsKeepTheTreeInStep) {
    const Scene s = buildScene(*this);
    openTree();
    const QString table = key("P", s.table), lampA = key("P", s.lampA);
    const QString tableModel = key("M", s.tableModel) + "_0";

    // A pick-like selection marks the part; the layer moves mark the layer.
    selectPart(s.lampA);
    // selectPart does not touch the tree, so the mark is set here. A part's picture depends on its
    // role and on whether it has children: 2 without and 3 with children when plain, 5 and 7 as
    // the current layer, and 8 when selected with children. A hidden part shows 19.
    Qvb_TreeMarkParts(CurrentLayerPart, s.lampA);
    EXPECT_EQ(image(lampA), 8) << "its link copy is a child";
    EXPECT_EQ(image("P0"), 7);

    // Cut of a part drops its node; undo puts it back under the layer.
    command("CutMenu");
    EXPECT_EQ(at(lampA), 0);
    EXPECT_EQ(image("P0"), 7) << "the layer keeps its mark";
    command("UndoMenu");
    // The restored part is found through the selection the undo leaves behind, so the check does
    // not rely on the node's old position.
    const int back = Qvb_TreeFindNode(0, SelectionState.parts);
    ASSERT_GT(back, 0);
    EXPECT_EQ(tv().key(tv().parent(back)), QStringLiteral("P0"));
    EXPECT_EQ(tv().image(back), 8) << "the restored part is the selected part";

    // Paste of a copied part adds a node with the subtree under the layer.
    selectPart(s.table);
    command("CopyMenu");
    command("PasteMenu");
    const int32_t pasted = SelectionState.parts;
    ASSERT_GT(pasted, 0);
    const int pastedNode = at(key("P", pasted));
    ASSERT_GT(pastedNode, 0);
    EXPECT_EQ(tv().key(tv().parent(pastedNode)), QStringLiteral("P0"));
    EXPECT_EQ(tv().image(pastedNode), 8);
    EXPECT_GE(tv().childCount(pastedNode), 2) << "its model and its child parts";

    // Delete of a shape relists the layer's model node; undo lists it again. The layer moves
    // open the window's layer items.
    EXPECT_FALSE(item("TopWindow")->isEnabled());
    // Moving the layer changes two marks: 机 becomes the current layer with children (7) and the
    // root falls back to a plain part with children (3). TopWindow is enabled only now, because
    // from the root there is no higher layer to go to.
    Mai_DispSelectLevel(s.table);
    EXPECT_TRUE(item("TopWindow")->isEnabled());
    EXPECT_EQ(image(table), 7);
    EXPECT_EQ(image("P0"), 3);
    click(tableModel);
    ASSERT_GT(at("SH1_" + tableModel), 0);
    selectShape(s.tableModel, 1);
    // Takes its shape from SelectionState, so the selection has to be made first. Shape 1 has type
    // 1 and changes from picture 21 to 34.
    Qvb_TreeSetShapeIcon();
    EXPECT_EQ(image("SH1_" + tableModel), 33 + 1);
    command("DeleteMenu");
    EXPECT_EQ(at("SH1_" + tableModel), 0);
    EXPECT_GT(at("SH0_" + tableModel), 0);
    command("UndoMenu");
    EXPECT_EQ(image("SH1_" + tableModel), 33 + 1) << "the restored shape is marked";
    Mdl_DeselectAll();
    // Deselecting alone takes the mark off the node; no further tree call is needed.
    EXPECT_EQ(image("SH1_" + tableModel), 20 + 1);

    // A rename, and a new part's node.
    selectPart(s.leg);
    // The tree call after this takes neither a part nor a name. The part has to be selected and
    // already renamed in the engine when it runs.
    setPartName(s.leg, name("長い脚"));
    Qvb_TreeSetPartName();
    EXPECT_EQ(text(key("P", s.leg)), name("長い脚"));
    // Creating a part in the engine does not change the tree. The node appears with the call
    // below, as the last child of the given parent, and gets picture 2 because it has no children.
    const int32_t fresh = newPart(s.table, "新");
    Qvb_TreeAddPartNode(s.table, fresh, name("新"));
    EXPECT_EQ(image(key("P", fresh)), 2);
    EXPECT_EQ(childKeys(table).last(), key("P", fresh));

    // "最新情報(&R)" rebuilds the whole tree, model keys counted from 0 again.
    Qvi_DivorceModel(s.lampC);
    // The model was taken from 灯C in the engine only, so the link node stays until this rebuild.
    // The node added by hand survives the rebuild because its part exists in the engine.
    Lev_WindowForm::current()->item(QStringLiteral("NewData"))->trigger();
    EXPECT_GT(at(tableModel), 0);
    EXPECT_GT(at(key("P", fresh)), 0);
    EXPECT_TRUE(childKeys(key("P", s.lampC)).isEmpty());
    EXPECT_EQ(tv().selected(), 1);

    // Removing the last child of a part gives it image 2; removing one of the root's children
    // leaves the root's image.
    const int32_t only = newPart(s.lampC, "子");
    Qvb_TreeAddPartNode(s.lampC, only, name("子"));
    EXPECT_EQ(image(key("P", s.lampC)), 3);
    // Qvb_TreePartRemoved takes the part from the selection, so the part must still be selected
    // when it is called. It changes only the tree; the engine keeps the part in this test.
    selectPart(only);
    Qvb_TreePartRemoved();
    EXPECT_EQ(image(key("P", s.lampC)), 2);
    const int rootImage = image("P0");
    selectPart(s.lampC);
    Qvb_TreePartRemoved();
    EXPECT_EQ(at(key("P", s.lampC)), 0);
    EXPECT_EQ(image("P0"), rootImage);

    // A hidden part marked as selected keeps image 19.
    Mai_DispSelectLevel(s.table);
    Qvb_TreeMarkParts(s.table, s.leg);
    EXPECT_EQ(image(key("P", s.leg)), 19);

    // Lights, viewpoints and walks lose their nodes; one without a node changes nothing.
    const int before = tv().count();
    // Each of the three calls removes one node, which the count confirms: nothing else may
    // disappear with them. Lights are passed as 16-bit numbers, viewpoints and walks as 32-bit
    // ones.
    Qvb_TreeLightRemoved(int16_t(s.spot));
    Qvb_TreeViewRemoved(s.viewpoint);
    Qvb_TreeWalkRemoved(s.walk);
    EXPECT_EQ(at(key("LT", s.spot)), 0);
    EXPECT_EQ(at(key("LP", s.viewpoint)), 0);
    EXPECT_EQ(at(key("WP", s.walk)), 0);
    EXPECT_EQ(tv().count(), before - 3);
    Qvb_TreeViewRemoved(77);
    EXPECT_EQ(tv().count(), before - 3);
}

TEST_F(PartTreeTest, TheUpdatesDoNothingWhileTheWindowIsClosed) {
    const Scene s = buildScene(*this);
    selectPart(s.table);
    command("CutMenu");
    EXPECT_EQ(Lev_WindowForm::current(), nullptr);
    // The editing commands make these calls whether or not the tree is shown. Without a window
    // they have to return quietly, and they must not create one.
    Qvb_TreePartAdded();
    Qvb_TreeMarkParts(0, -1);
    Qvb_UndoDelete();
    EXPECT_EQ(Lev_WindowForm::current(), nullptr);
}

TEST_F(PartTreeTest, WindowOrderPopupsMinimisingAndTheCloseBox) {
    const Scene s = buildScene(*this);
    const int32_t floor = newModel(0, "床", {0});
    Lev_WindowForm* form = openTree();
    ASSERT_NE(form, nullptr);
    // The hint goes off and on again without moving the window; not while minimised.
    const QPoint place = form->pos();
    // -2 takes the stay-on-top hint off and -1 puts it back.
    form->SetWindowPos(-2);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible());
    form->SetWindowPos(-1);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(waitUntil([&] { return form->pos() == place; }));
    // In this state the request is ignored: the hint is still set after -2.
    form->setWindowState(Qt::WindowMaximized);
    form->SetWindowPos(-2);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    form->setWindowState(Qt::WindowNoState);

    // A dialog of the main window opens above the window, which comes back on top after it.
    bool belowDialog = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        belowDialog = !(form->windowFlags() & Qt::WindowStaysOnTopHint);
        static_cast<QDialog*>(dialog)->reject();
    });
    window_->menuClick(QStringLiteral("EnvMenu"));
    EXPECT_TRUE(belowDialog);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // A message box as well.
    belowDialog = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        belowDialog = !(form->windowFlags() & Qt::WindowStaysOnTopHint);
        static_cast<QDialog*>(box)->reject();
    });
    {
        // Within this scope the box really appears on the screen, so the timer can find it as the
        // active modal widget. Elsewhere BoxRecorder stands in for the boxes.
        RealMessageBoxes onTheScreen;
        showMessageBox(QStringLiteral("?"), QStringLiteral("確認"), QV_MB_OK);
    }
    EXPECT_TRUE(belowDialog);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);

    // Popups by node kind.
    struct Case {
        QString node;
        QMenu* popup;
    };
    // The node's kind alone does not decide the popup. The model 床 hangs on the root part and gets
    // none, while the model of 机 gets the same popup as a part.
    const Case cases[] = {{QStringLiteral("P0"), nullptr},
                          {key("P", s.table), form->partsAttri2Menu()},
                          {tv().key(Qvb_TreeFindNode(1, floor)), nullptr},
                          {tv().key(Qvb_TreeFindNode(1, s.tableModel)), form->partsAttri2Menu()},
                          {QStringLiteral("LT"), nullptr},
                          {key("LT", s.spot), form->lightPopupMenu()},
                          {QStringLiteral("LP-1"), nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.toStdString());
        click(c.node, Qt::RightButton);
        EXPECT_EQ(tv().key(tv().selected()), c.node) << "the right button selects too";
        if (c.popup) {
            // The popup has to be seen and closed within its own case. Left open, it would take
            // the next case's click, and the check that no popup is active would fail for nodes
            // without one.
            EXPECT_TRUE(waitUntil([&] { return c.popup->isVisible(); }));
            c.popup->close();
            EXPECT_TRUE(waitUntil([&] { return !c.popup->isVisible(); }));
        } else {
            QApplication::processEvents();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        }
    }
    // The Delete key does nothing where the delete command is disabled.
    bool deleted = false;
    // Qt does not emit triggered for a disabled action, so the flag shows whether the key led to
    // the command. The lambda refers to a local variable; the action goes with the window, which
    // is closed before the test ends.
    QObject::connect(form->item(QStringLiteral("DeleteMenu")), &QAction::triggered,
                     [&] { deleted = true; });
    click(QStringLiteral("LP-1"));
    QTest::keyClick(form->TV(), Qt::Key_Delete);
    EXPECT_FALSE(deleted);
    click(key("P", s.table));
    // This really deletes 机, not just the flag's sake: the reopened tree further down is expected
    // to lack it.
    QTest::keyClick(form->TV(), Qt::Key_Delete);
    EXPECT_TRUE(deleted);

    // Minimising the main window hides the window and restoring shows it again.
    window_->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(form->isVisible());
    window_->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(form->isVisible());

    // The close box deletes the level file and lets the main window open it again.
    ASSERT_TRUE(QFile::exists(levelFilePath()));
    // The window is destroyed some time after close() returns. The guarded pointer turns null at
    // that moment, and the plain form pointer must not be used from here on.
    QPointer<Lev_WindowForm> closing(form);
    form->close();
    EXPECT_TRUE(waitUntil([&] { return closing.isNull(); }));
    EXPECT_FALSE(PartTreeShown);
    EXPECT_EQ(Lev_WindowForm::current(), nullptr);
    EXPECT_FALSE(QFile::exists(levelFilePath()));
    EXPECT_TRUE(window_->itemEnabled("PartsLevelViewMenu"));
    Lev_WindowForm* again = openTree();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(at(key("P", s.lampA)), 0);
    EXPECT_EQ(at(key("P", s.table)), 0) << "the Delete key deleted it";
    again->item(QStringLiteral("PartsEnd"))->trigger();
    EXPECT_FALSE(PartTreeShown);
}

TEST_F(PartTreeTest, OpeningASceneFileRebuildsTheShownTree) {
    const int32_t saved = newPart(0, "保存済み");
    newModel(saved, "箱", {0});
    const QString file = QString::fromStdString(dir_.file("~qztmp3652636001"));
    EngineString path(file), comment(QStringLiteral("c"));
    // Saved before the second part exists, so the file holds only 保存済み.
    ASSERT_EQ(Qvi_SaveFile(0, path.ref(), comment.ref(), 0, 3), 0);
    openTree();
    // Added to the engine and to the tree, so that a tree left unchanged by the loading would
    // still show it and fail the comparison.
    const int32_t extra = newPart(0, "余分");
    Qvb_TreeAddPartNode(0, extra, name("余分"));
    ASSERT_GT(at(key("P", extra)), 0);
    window_->Mai_OpenNamedFile(file, 1);
    ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);
    // Loading may number the parts anew, so the index is asked from the engine instead of reusing
    // the one from before the save.
    const int32_t loaded = Qvi_GetChildPartsIndex(0, 0);
    EXPECT_EQ(childKeys("P0"), QStringList{key("P", loaded)});
    EXPECT_EQ(text(key("P", loaded)), name("保存済み"));
    EXPECT_EQ(tv().selected(), 1);
}

TEST_F(PartTreeTest, UndoOfATreeDeleteBringsTheShapeOrThePartBack) {
    const int32_t outer = newPart(0, "外");
    const int32_t model = newModel(outer, "外形", {0, 1});
    const int32_t inner = newPart(outer, "内");
    openTree();
    const QString modelKey = tv().key(Qvb_TreeFindNode(1, model));

    // A shape deleted from the tree comes back into its part's model, listed and marked.
    Mai_DispSelectLevel(outer);
    click(modelKey);
    ASSERT_GT(at("SH1_" + modelKey), 0);
    // A deleted shape is only hidden in the engine, which is what makes an undo possible. The test
    // plays the delete step by step: it hides the shape, sets the globals the undo reads, and lets
    // the tree relist the model.
    ASSERT_EQ(Qvi_HideShape(model, 1), 0);
    ClipboardKind = 1;
    UndoParentPart = outer;
    SelectionState.model = model; // as the delete keeps it for the relisting
    SelectionState.shape = -1;
    Qvb_TreeShapeRemoved();
    EXPECT_EQ(at("SH1_" + modelKey), 0);
    // Set directly because no menu command did the deleting here; UndoMenu acts on this value.
    LastUndoKind = 15;
    command("UndoMenu");
    EXPECT_EQ(SelectionState.model, model);
    EXPECT_EQ(SelectionState.shape, 1);
    EXPECT_EQ(image("SH1_" + modelKey), 33 + 1);

    // A part deleted together with the current layer below it: the layer is current again.
    Mai_DispSelectLevel(inner);
    EXPECT_EQ(image(key("P", inner)), 5);
    Mai_DispSelectLevel(0);
    selectPart(outer);
    // The tree is updated while the part is still selected and present in the engine, and the part
    // is hidden after that. Its child goes with it, so both nodes have to come back with the undo.
    Qvb_TreePartRemoved();
    ASSERT_EQ(Qvi_HideParts(outer), 0);
    Mdl_DeselectAll();
    ClipboardKind = 2;
    UndoParentPart = 0;
    UndoLayerPart = inner;
    LastUndoKind = 15;
    command("UndoMenu");
    EXPECT_EQ(CurrentLayerPart, inner);
    EXPECT_EQ(UndoLayerPart, -1);
    // The restored part becomes the selection while its child becomes the current layer, so the
    // two marks lie on different nodes. UndoLayerPart is back at -1, so a later undo does not move
    // the layer again.
    EXPECT_EQ(SelectionState.parts, outer);
    const int back = at(key("P", outer));
    ASSERT_GT(back, 0);
    EXPECT_EQ(tv().key(tv().parent(back)), QStringLiteral("P0"));
    EXPECT_EQ(image(key("P", inner)), 5) << "the layer's node is marked";
    EXPECT_GT(at(key("P", inner)), 0);

    // A shape whose model is gone comes back nowhere, not even into the model made for it in
    // the freed slot, and that model is taken away again.
    const int32_t lone = newModel(inner, "単", {0});
    // Hiding the shape and then deleting its model leaves the undo with a shape that has no home.
    // The model index is free again and may be given to the next model created.
    ASSERT_EQ(Qvi_HideShape(lone, 0), 0);
    Qvi_DivorceModel(inner);
    Qvi_DeleteModel(lone);
    ClipboardKind = 1;
    UndoParentPart = inner;
    LastUndoKind = 15;
    {
        BoxRecorder boxes;
        command("UndoMenu");
    }
    EXPECT_EQ(SelectionState.model, -1);
    EXPECT_EQ(SelectionState.shape, -1);
    EXPECT_EQ(Qvi_GetPartsModelIndex(inner), -1);
    const int32_t made = newModel(inner, "後", {0});

    // When the shape's own model is gone while the part has another, nothing comes back.
    const int32_t other = newPart(inner, "別");
    // Here the shape comes from the model of 別, while the parent set for the undo is 内, which
    // holds another model. The shape must not end up in that one.
    const int32_t gone = newModel(other, "消", {0});
    ASSERT_EQ(Qvi_HideShape(gone, 0), 0);
    Qvi_DivorceModel(other);
    Qvi_DeleteModel(gone);
    // Counted before the undo, so that the final check notices a shape wrongly added to the
    // surviving model.
    const int32_t shapes = Qvi_GetShapeNum(made);
    LastUndoKind = 15;
    {
        BoxRecorder boxes;
        command("UndoMenu");
    }
    EXPECT_EQ(SelectionState.model, -1);
    EXPECT_EQ(SelectionState.shape, -1);
    EXPECT_EQ(Qvi_GetPartsModelIndex(inner), made);
    EXPECT_EQ(Qvi_GetShapeNum(made), shapes);
    // The fixture's TearDown does not reset this global, so the test does.
    UndoParentPart = -1;
}

TEST_F(PartTreeTest, KeysAndExpandingSelectAsClicksDo) {
    setSwitches(true);
    const int32_t part = newPart(0, "棚");
    const int32_t model = newModel(part, "棚板", {0});
    Lev_WindowForm* form = openTree();
    const QString partKey = key("P", part);
    const QString modelKey = tv().key(Qvb_TreeFindNode(1, model));
    // The arrow keys move the selection and the menus follow.
    click(QStringLiteral("P0"));
    // The root is expanded and the part is its first child, so one step down reaches it. No mouse
    // is involved, which shows that highlight, menus and labels follow the selection itself.
    QTest::keyClick(form->TV(), Qt::Key_Down);
    EXPECT_EQ(tv().key(tv().selected()), partKey);
    EXPECT_EQ(tv().dropHighlight(), at(partKey));
    EXPECT_EQ(form->Label2(0)->text(), name("棚"));
    // Expanding a model node selects it and lists its shapes; expanding a shape node leaves
    // the selection where it was.
    form->TV()->expandItem(tv().item(at(modelKey)));
    EXPECT_EQ(tv().key(tv().selected()), modelKey);
    const QString shapeKey = "SH0_" + modelKey;
    ASSERT_GT(at(shapeKey), 0);
    // The colour item exists because the switches are on. It gives the shape node a child, and
    // without one there would be nothing to expand.
    EXPECT_GT(tv().childCount(at(shapeKey)), 0) << "its colour item";
    click(partKey);
    form->TV()->expandItem(tv().item(at(shapeKey)));
    EXPECT_EQ(tv().key(tv().selected()), partKey);
    // A command that selects by code with the Expand suppressed.
    form->ExpandSuppressed = -1;
    // Qt reports an expansion only when the item was closed, so it is collapsed first. Otherwise
    // the next line would do nothing and the check would pass without testing the suppression.
    form->TV()->collapseItem(tv().item(at(modelKey)));
    form->TV()->expandItem(tv().item(at(modelKey)));
    EXPECT_EQ(tv().key(tv().selected()), partKey);
    form->ExpandSuppressed = 0;
}

TEST_F(PartTreeTest, APickInADrawingAreaMarksTheShapeOrThePart) {
    ASSERT_TRUE(viewpixels::areasOnScreen(*window_));
    const int32_t rootModel = newModel(0, "床", {2});
    const int32_t part = newPart(0, "箱台");
    const int32_t partModel = newModel(part, "箱", {2});
    // The two shapes are 1000 in size with centres 6000 apart, so a click on one cannot hit the
    // other.
    Vector3 left{-3000, 0, 0}, right{3000, 0, 0}, turn{}, size{1000, 1000, 1000};
    Qvi_SetShapeOffset(rootModel, 0, &left, &turn, &size);
    Qvi_SetShapeOffset(partModel, 0, &right, &turn, &size);
    // The views are fitted after the shapes have been moved, so both pick points lie inside the
    // drawing areas.
    Qvi_ViewWholeOrthogonal(1);
    Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    Qvb_ApplyUiState(UiMode::Selecting);
    openTree();
    const QString rootModelKey = tv().key(Qvb_TreeFindNode(1, rootModel));
    click(rootModelKey);
    const QString shapeKey = "SH0_" + rootModelKey;
    ASSERT_GT(at(shapeKey), 0);
    // Redraws first so that the projection matches what is on the screen, then turns the point in
    // space into a pixel of drawing area 2 and presses and releases there. The lambda's assertion
    // leaves only the lambda; the caller checks the selection afterwards.
    auto pick = [&](const Vector3& point) {
        Qvb_RedrawViews();
        int32_t x = 0, y = 0;
        ASSERT_EQ(Qvi_GetPosInWindow(2, &point, &x, &y), 0);
        QTest::mousePress(window_->surface(2), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        QTest::mouseRelease(window_->surface(2), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    };
    pick(left);
    ASSERT_EQ(SelectionState.shape, 0);
    EXPECT_EQ(image(shapeKey), 33 + Qvi_GetShapeType(rootModel, 0));
    pick(right);
    // The root is the current layer. A hit on a shape of its own model selects that shape, while a
    // hit on a shape inside a child part selects the whole part, and the mark moves from the
    // shape's node to the part's.
    ASSERT_EQ(SelectionState.parts, part);
    EXPECT_EQ(image(shapeKey), 20 + Qvi_GetShapeType(rootModel, 0)) << "the old mark goes";
    EXPECT_EQ(image(key("P", part)), 8);
}

TEST_F(PartTreeTest, ResizingAndTheItemDialogOfAMaximisedWindow) {
    Lev_WindowForm* form = openTree();
    ASSERT_NE(form, nullptr);
    QTreeWidget* tv = form->TV();
    const int margin = form->width() - tv->width();
    form->resize(form->width() + 120, form->height() + 80);
    EXPECT_TRUE(waitUntil([&] { return form->width() - tv->width() == margin; }));
    // QRect::bottom() is the last row inside the rectangle, so for a tree reaching the lower edge
    // it is the height less one.
    EXPECT_EQ(tv->geometry().bottom(), form->centralWidget()->height() - 1);

    // The item dialog first brings a maximised window back to its normal size; Cancel keeps
    // the switches and the tree.
    form->setWindowState(Qt::WindowMaximized);
    const int nodes = tv->topLevelItemCount();
    bool normal = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Lev_ItemSelectForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        normal = !(form->windowState() & Qt::WindowMaximized);
        dialog->findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
    });
    form->item(QStringLiteral("DispItem"))->trigger();
    EXPECT_TRUE(normal);
    EXPECT_EQ(tv->topLevelItemCount(), nodes);
}

TEST_F(PartTreeTest, ReEditingAWizardPartPutsTheNewPartInTheTree) {
    struct Case {
        const char* mode;
        bool replaced;
    };
    // With "script" the outside program delivers a result and the new part replaces the old one.
    // With "broken" nothing usable comes back, and the old part has to stay selected and in the
    // tree.
    for (const Case& c : {Case{"script", true}, Case{"broken", false}}) {
        SCOPED_TRACE(c.mode);
        writeUserLong(QStringLiteral("WIZARD"), "WizardNum", 1);
        const QString sub = QStringLiteral("WIZARD\\w1");
        writeUserLong(sub, "WizardID", 10000);
        writeUserText(sub, "ExePath", QStringLiteral(QV_TEST_EXCHANGE_PROGRAM));
        writeUserText(sub, "WizardName", QStringLiteral("間取り"));
        // The wizard list is cached after its first use. Clearing the flag makes the editor read
        // the entry just written.
        WizardListLoaded = false;
        const QString parameters = QString::fromStdString(dir_.file("stored.qzp"));
        {
            QFile file(parameters);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("original\n");
        }
        const int32_t old = newPart(0, "間取り");
        // The part carries the id 10000 of the registered entry, but its own program path leads
        // nowhere. The replacement in the first round therefore depends on the program path of the
        // entry.
        EngineString wizardName(QStringLiteral("間取り")), program(QStringLiteral("/nowhere")),
            file(parameters);
        Qvi_SetWizard(old, 10000, wizardName.ref(), program.ref(), file.ref());
        openTree();
        ASSERT_GT(at(key("P", old)), 0);
        selectPart(old);
        Qvb_ApplyUiState(UiMode::PartSelected);
        // Set before the wizard is started, because the program receives its environment at that
        // moment. The old value returns at the end of the round.
        qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", c.mode);
        BoxRecorder boxes({QV_IDYES});
        window_->WizardTB_Click(true);
        const int32_t shown = SelectionState.parts;
        EXPECT_EQ(shown != old, c.replaced);
        const int node = at(key("P", shown));
        ASSERT_GT(node, 0);
        EXPECT_EQ(tv().key(tv().parent(node)), QStringLiteral("P0"));
        // Picture 6 or 8 depends on whether the part has children, which is not the point here, so
        // both are accepted.
        EXPECT_TRUE(tv().image(node) == 6 || tv().image(node) == 8) << "marked as selected";
        if (c.replaced) {
            EXPECT_EQ(at(key("P", old)), 0);
            Qvi_DeleteParts(shown);
            Qvi_ShowParts(0);
        }
        // Each round ends without its part and with the window closed, so the next one opens a new
        // tree that holds no leftovers.
        Qvi_DeleteParts(old);
        Lev_WindowForm::current()->PartsEnd_Click();
    }
}

// ---- The other editors' deletions and dialogs ---------------------------------------------------

namespace {

// Looks at the window's flags only and does not ask the X server for the actual stacking.
bool onTop(const QWidget* form) {
    return form->windowFlags() & Qt::WindowStaysOnTopHint;
}

} // namespace

TEST_F(PartTreeTest, ALightDeletedInTheLightEditorLeavesTheTree) {
    const Scene s = buildScene(*this);
    Lev_WindowForm* form = openTree();
    ASSERT_NE(form, nullptr);
    const QStringList lights = childKeys("LT");
    ASSERT_TRUE(lights.contains(key("LT", s.spot)));
    // The answer is -1 when no editing dialog is open and 0 while one is.
    EXPECT_EQ(form->Lev_NoEditDialogOpen(), -1);

    window_->menuClick(QStringLiteral("LightMenu"));
    Lit_MainForm* editor = Lit_MainForm::current();
    ASSERT_NE(editor, nullptr);
    // While the light editor is open the window refuses its editing commands.
    EXPECT_EQ(form->Lev_NoEditDialogOpen(), 0);
    int entry = -1;
    for (int i = 0; i < LightCount; ++i)
        if (LightList[i].index == s.spot)
            entry = i;
    ASSERT_GT(entry, 0);
    // Setting a combo box's index by code does not emit activated, so the editor's handler is
    // called as well. Without it the delete button would act on the light chosen before.
    editor->lightName->setCurrentIndex(entry);
    editor->chooseLight(entry);
    {
        BoxRecorder yes({QV_IDYES});
        editor->deleteCmd->click();
        ASSERT_EQ(yes.boxes.size(), 1u);
    }
    EXPECT_EQ(at(key("LT", s.spot)), 0);
    // The expected list is the old one without the deleted light, so the remaining nodes have to
    // keep their keys and their order.
    QStringList left = lights;
    left.removeAll(key("LT", s.spot));
    EXPECT_EQ(childKeys("LT"), left);

    editor->cancelCmd->click();
    EXPECT_EQ(Lit_MainForm::current(), nullptr);
    EXPECT_EQ(form->Lev_NoEditDialogOpen(), -1);
    EXPECT_TRUE(onTop(form));
    // The deletion stays after Cancel, and so does the tree without the node.
    EXPECT_EQ(at(key("LT", s.spot)), 0);
}

TEST_F(PartTreeTest, AViewpointOrWalkDeletedInTheRemoveDialogLeavesTheTree) {
    struct Case {
        const char* menu;
        const char* prefix;
        // A pointer to a member lets one loop serve both dialogs: the viewpoint and the walk are
        // different fields of the same scene.
        int32_t Scene::*index;
    };
    const Scene s = buildScene(*this);
    Lev_WindowForm* form = openTree();
    ASSERT_NE(form, nullptr);
    for (const Case& c : {Case{"DeleteViewMenu", "LP", &Scene::viewpoint},
                          Case{"RemoveLead", "WP", &Scene::walk}}) {
        SCOPED_TRACE(c.menu);
        const QString node = key(c.prefix, s.*c.index);
        ASSERT_NE(at(node), 0);
        const int before = tv().count();
        bool below = false;
        bool listed = false;
        whenModal<Viw_RemoveForm>([&](Viw_RemoveForm* dialog) {
            below = !onTop(form);
            // The combo box keeps the engine index as item data, so the entry is found by index
            // and not by its text. When it is missing, listed stays false and entry 0 is used
            // instead of -1, so the dialog can still be driven and closed.
            const int entry = dialog->walkNameCombo()->findData(s.*c.index);
            listed = entry >= 0;
            dialog->walkNameCombo()->setCurrentIndex(std::max(entry, 0));
            // Changing the index by code does not emit activated, so the signal a user's choice
            // would give is sent by hand.
            emit dialog->walkNameCombo()->activated(std::max(entry, 0));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("RemoveCmd")),
                              Qt::LeftButton);
        });
        window_->menuClick(QString::fromLatin1(c.menu));
        EXPECT_TRUE(listed);
        EXPECT_TRUE(below);
        EXPECT_TRUE(onTop(form));
        EXPECT_EQ(at(node), 0);
        EXPECT_EQ(tv().count(), before - 1);
    }
}

TEST_F(PartTreeTest, AViewpointDeletedInTheCoordinateDialogLeavesTheTree) {
    const Scene s = buildScene(*this);
    Lev_WindowForm* form = openTree();
    ASSERT_NE(form, nullptr);
    const QString node = key("LP", s.viewpoint);
    ASSERT_NE(at(node), 0);
    window_->menuClick(QStringLiteral("ViewNumericSetMenu"));
    Viw_NumericForm* dialog = Viw_NumericFormLoaded();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(form->Lev_NoEditDialogOpen(), 0);
    // Entry 0 is the current view, whose data may equal a registered index.
    int entry = -1;
    for (int i = 1; i < dialog->viewNameCombo()->count(); ++i)
        if (dialog->viewNameCombo()->itemData(i).toInt() == s.viewpoint)
            entry = i;
    ASSERT_GT(entry, 0);
    dialog->viewNameCombo()->setCurrentIndex(entry);
    emit dialog->viewNameCombo()->activated(entry);
    ASSERT_TRUE(dialog->deleteCmd()->isEnabled());
    // The dialog stays open after the deletion, so the tree has to be updated at once and not when
    // the dialog closes.
    QTest::mouseClick(dialog->deleteCmd(), Qt::LeftButton);
    EXPECT_EQ(at(node), 0);
    EXPECT_NE(at(QStringLiteral("LP-1")), 0);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelCmd")), Qt::LeftButton);
    EXPECT_TRUE(onTop(form));
    EXPECT_EQ(form->Lev_NoEditDialogOpen(), -1);
}

TEST_F(PartTreeTest, TheColourAndViewpointDialogsPutTheWindowBelowThemWhileOpen) {
    const Scene s = buildScene(*this);
    selectShape(s.tableModel, 0);
    Lev_WindowForm* form = openTree();
    ASSERT_NE(form, nullptr);
    struct Case {
        const char* dialog;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Col_MainForm", [] { OpenUsingPaletteFromMenu(-1); }},
        {"Tex_MainForm", [] { Tex_ShowMainForm(); }},
        {"Viw_NameForm", [this] { command("RegisterView"); }},
        {"Viw_OtherForm", [this] { command("OtherViewData"); }},
        {"Viw_RemoveForm", [this] { command("DeleteViewMenu"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ASSERT_TRUE(onTop(form));
        QString up;
        bool below = false;
        // The dialog's object name is recorded so that a command which opened some other dialog
        // cannot pass. Rejecting it leaves the scene as it is for the next case.
        whenModal<QDialog>([&](QDialog* dialog) {
            up = dialog->objectName();
            below = !onTop(form);
            dialog->reject();
        });
        c.open();
        EXPECT_EQ(up, QString::fromLatin1(c.dialog));
        EXPECT_TRUE(below);
        EXPECT_TRUE(onTop(form));
    }
}

TEST_F(PartTreeTest, TheWindowOpensBesideTheMainWindowAndStepsBelowDialogsAsTheSameWindow) {
    const Scene s = buildScene(*this);
    Lev_WindowForm* form = openTree();
    ASSERT_NE(form, nullptr);
    // On the screen, clear of the main window's menu bar; the light editor as well.
    const QRect menuBar(window_->menuBar()->mapToGlobal(QPoint()), window_->menuBar()->size());
    // Waits until the window is visible, since its final geometry is not known before. The whole
    // window has to lie within the usable screen area, and it may not overlap the menu bar even
    // partly.
    auto placedWell = [&](QWidget* w) {
        EXPECT_TRUE(waitUntil([&] { return w->isVisible(); }));
        const QRect screen = w->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(w->geometry())) << w->objectName().toStdString();
        EXPECT_FALSE(w->geometry().intersects(menuBar)) << w->objectName().toStdString();
    };
    placedWell(form);
    command("LightMenu");
    ASSERT_NE(Lit_MainForm::current(), nullptr);
    placedWell(Lit_MainForm::current());
    Lit_CloseLightPanel();
    QApplication::processEvents();

    // Below each dialog while it is open, on top after it, and the same window all along.
    const WId id = form->winId();
    struct Case {
        const char* dialog;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Env_MainForm", [this] { command("EnvMenu"); }},
        {"Atr_SetForm",
         [this, &s] {
             // The attribute command works on a selected part, so the selection and the matching
             // mode are set before it runs.
             selectPart(s.table);
             Qvb_ApplyUiState(UiMode::PartSelected);
             command("SetAttributeMenu");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ASSERT_TRUE(onTop(form));
        QString up;
        bool below = false, sameWindow = false;
        whenModal<QDialog>([&](QDialog* dialog) {
            up = dialog->objectName();
            below = !onTop(form);
            sameWindow = form->isVisible() && form->winId() == id;
            dialog->reject();
        });
        c.open();
        EXPECT_EQ(up, QString::fromLatin1(c.dialog));
        EXPECT_TRUE(below);
        EXPECT_TRUE(sameWindow);
        EXPECT_TRUE(onTop(form));
        EXPECT_EQ(form->winId(), id);
    }

    // The placement dialog closed by its frame puts the window back on top.
    selectPart(s.table);
    Qvb_ApplyUiState(UiMode::PartSelected);
    command("AllocateMenu");
    QWidget* placement = nullptr;
    // This dialog is not modal, so the command returns while it is open and the test looks for it
    // by object name among the top-level widgets.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("Prt_AllocateForm") && w->isVisible())
                placement = w;
        return placement != nullptr;
    }));
    // Takes the hint off by hand, so that finding it set again after the close can only come from
    // closing the dialog.
    form->SetWindowPos(-2);
    ASSERT_FALSE(onTop(form));
    placement->close();
    QApplication::processEvents();
    EXPECT_TRUE(onTop(form));
    EXPECT_EQ(form->winId(), id);
}
