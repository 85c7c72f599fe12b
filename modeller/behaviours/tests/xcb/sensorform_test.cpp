// The sensor editor on the real main window and engine: the list edits, Cancel giving back the
// sensors of opening, the target boxes and their messages, the boxes dragged, stepped and
// scaled with the mouse and the keys of the drawing areas, the handles of a previewed box, and
// a box made here walked into.
#include "behaviourtest.h"
#include "realboxes.h"
#include "windowmanager.h"

#include "behaviours/sensorform.h"
#include "common/geometry.h"
#include "common/numberformat.h"
#include "walk/walkstate.h"

#include <QCheckBox>
#include <QRadioButton>
#include <cmath>
#include <vector>

using namespace behaviourtest;

namespace {

std::vector<SensorRecord> sensorsOf(int32_t part) {
    std::vector<SensorRecord> out;
    const int32_t n = Qvi_GetSensorNum(part);
    for (int32_t i = 0; i < n; ++i) {
        SensorRecord r;
        EngineString name;
        Qvi_GetSensor(part, i, name.ref(), &r.centre, &r.size, &r.event, &r.target);
        r.name = name.text();
        out.push_back(r);
    }
    return out;
}

void addSensor(int32_t part, const SensorRecord& r) {
    SensorRecord copy = r;
    EngineString name(copy.name);
    Qvi_AddSensor(part, Qvi_GetSensorNum(part), name.ref(), &copy.centre, &copy.size, copy.event,
                  copy.target);
}

QStringList namesOf(int32_t part) {
    QStringList names;
    for (const SensorRecord& r : sensorsOf(part))
        names << r.name;
    return names;
}

void expectSame(const std::vector<SensorRecord>& a, const std::vector<SensorRecord>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_FLOAT_EQ(a[i].centre.x, b[i].centre.x);
        EXPECT_FLOAT_EQ(a[i].centre.y, b[i].centre.y);
        EXPECT_FLOAT_EQ(a[i].centre.z, b[i].centre.z);
        EXPECT_FLOAT_EQ(a[i].size.x, b[i].size.x);
        EXPECT_FLOAT_EQ(a[i].size.y, b[i].size.y);
        EXPECT_FLOAT_EQ(a[i].size.z, b[i].size.z);
        EXPECT_EQ(a[i].event, b[i].event);
        EXPECT_EQ(a[i].target, b[i].target);
    }
}

class SensorTest : public BehaviourTest {
public:
    // The editor opened from the main window's menu on the part as the current layer.
    SensorEditor* openOn(int32_t part) {
        CurrentLayerPart = part;
        Qvi_SetCurrentParts(part);
        window_->menuClick(QStringLiteral("SensorMenu"));
        SensorEditor* editor = SensorEditor::current();
        EXPECT_NE(editor, nullptr);
        if (editor) {
            EXPECT_TRUE(waitUntil([editor] { return editor->isVisible(); }));
        }
        return editor;
    }
    void closed() {
        EXPECT_TRUE(waitUntil([] { return SensorEditor::current() == nullptr; }));
        EXPECT_FALSE(SensorEditorOpen);
        EXPECT_EQ(InteractionMode, UiMode::Selecting);
        Qvi_SetCurrentParts(0);
        CurrentLayerPart = 0;
    }
    // A press on a row of the list, as the user makes it.
    void pressRow(SensorEditor* editor, int row) {
        auto* list = child<QListWidget>(editor, "SensorList");
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    void showAll() {
        Qvi_ViewWholeOrthogonal(1);
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
        Qvb_RedrawViews();
    }
    // Everything shown, with the plan views' centre (where their pick lines start) above the
    // boxes.
    void showAllFromAbove() {
        showAll();
        Vector3 above{};
        Qvi_GetTheCenter(&above);
        above.z = 20000;
        Qvi_SetTheCenter(&above);
        Qvb_RedrawViews();
    }
    QPoint pixelOf(int view, const Vector3& point) {
        Qvb_RedrawViews();
        int32_t x = 0, y = 0;
        EXPECT_EQ(Qvi_GetPosInWindow(view, &point, &x, &y), 0);
        return {x, y};
    }
    QWindow* area(int view) { return window_->surface(view); }
    void drag(int view, QPoint from, QPoint to) {
        QTest::mousePress(area(view), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(area(view), from + QPoint(to.x() > from.x() ? 3 : -3, 0));
        QTest::mouseMove(area(view), to);
        QTest::mouseRelease(area(view), Qt::LeftButton, Qt::NoModifier, to);
    }
};

} // namespace

TEST_F(SensorTest, AddOnAPartWithoutSensorsCoversItsBoxAndOkKeepsIt) {
    // A flat part: its box has no height, the new sensor gets the smallest edge.
    const int32_t part = boxPart({0, 0, 0}, {1000, 2000, 0});
    SensorEditor* editor = openOn(part);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(InteractionMode, UiMode::SensorDialog);
    EXPECT_TRUE(SensorEditorOpen);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("センサーの設定"));
    EXPECT_EQ(child<QListWidget>(editor, "SensorList")->count(), 0);
    for (const char* control : {"SensorNameText", "PosText(0)", "SizeText(2)", "PartsIndexText"})
        EXPECT_FALSE(child<QWidget>(editor, control)->isEnabled()) << control;
    for (const char* control : {"DelCommand", "SwapCommand(0)", "SwapCommand(1)", "PartsCommand"})
        EXPECT_FALSE(child<QWidget>(editor, control)->isEnabled()) << control;

    click(editor, "AddCommand");
    const std::vector<SensorRecord> added = sensorsOf(part);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name, QStringLiteral("新規センサー"));
    EXPECT_EQ(added[0].event, 1);
    EXPECT_EQ(added[0].target, -1);
    EXPECT_NEAR(added[0].size.x, 1000, 1e-2);
    EXPECT_NEAR(added[0].size.y, 2000, 1e-2);
    EXPECT_NEAR(added[0].size.z, 0.0001, 1e-7);
    EXPECT_EQ(editor->SelSensor, 0);
    EXPECT_TRUE(child<QRadioButton>(editor, "EventOption(1)")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(editor, "PartsOption(0)")->isChecked());
    EXPECT_EQ(child<QLineEdit>(editor, "SensorNameText")->text(), QStringLiteral("新規センサー"));
    EXPECT_EQ(child<QLineEdit>(editor, "SizeText(0)")->text(), formatNumber(1000, LengthFormat));
    EXPECT_FALSE(child<QWidget>(editor, "SwapCommand(0)")->isEnabled());
    EXPECT_FALSE(child<QWidget>(editor, "SwapCommand(1)")->isEnabled());

    click(editor, "OKCommand");
    closed();
    EXPECT_EQ(SceneModified, 1);
    EXPECT_EQ(sensorsOf(part).size(), 1u);
}

TEST_F(SensorTest, InsertDeleteAndMoveFollowTheirRulesAndCancelGivesBackTheList) {
    const int32_t part = boxPart({0, 0, 0}, {1000, 1000, 1000});
    const int32_t other = boxPart({3000, 0, 0}, {500, 500, 500});
    const std::vector<SensorRecord> opening = {
        {QStringLiteral("入口"), {1, 2, 3}, {10, 20, 30}, 0, -1},
        {QStringLiteral("窓"), {4, 5, 6}, {40, 50, 60}, 2, other},
        {QStringLiteral("奥"), {7, 8, 9}, {70, 80, 90}, 3, -1},
    };
    for (const SensorRecord& r : opening)
        addSensor(part, r);
    SensorEditor* editor = openOn(part);
    ASSERT_NE(editor, nullptr);
    const QString added = QStringLiteral("新規センサー");
    struct Step {
        const char* what;
        int row;            // the row pressed first, -1 none
        const char* button; // then this button, or null
        QStringList names;  // the engine's list afterwards
        int32_t selected;
    };
    const Step steps[] = {
        {"a press selects", 1, nullptr, {opening[0].name, opening[1].name, opening[2].name}, 1},
        {"add with a selection inserts before it",
         -1,
         "AddCommand",
         {opening[0].name, added, opening[1].name, opening[2].name},
         1},
        {"a press on the selected row clears the selection",
         1,
         nullptr,
         {opening[0].name, added, opening[1].name, opening[2].name},
         -1},
        {"add without a selection appends",
         -1,
         "AddCommand",
         {opening[0].name, added, opening[1].name, opening[2].name, added},
         4},
        {"deleting the first selects the one moved up",
         0,
         "DelCommand",
         {added, opening[1].name, opening[2].name, added},
         0},
        {"down moves the selection with the sensor",
         2,
         "SwapCommand(1)",
         {added, opening[1].name, added, opening[2].name},
         3},
        {"deleting the last selects the one before",
         -1,
         "DelCommand",
         {added, opening[1].name, added},
         2},
        {"up from the first place is not offered", 0, nullptr, {added, opening[1].name, added}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.row >= 0)
            pressRow(editor, s.row);
        if (s.button)
            click(editor, s.button);
        EXPECT_EQ(namesOf(part), s.names);
        EXPECT_EQ(editor->SelSensor, s.selected);
        auto* list = child<QListWidget>(editor, "SensorList");
        ASSERT_EQ(list->count(), s.names.size());
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->item(i)->text(), s.names[i]);
    }
    EXPECT_FALSE(child<QWidget>(editor, "SwapCommand(0)")->isEnabled());
    EXPECT_TRUE(child<QWidget>(editor, "SwapCommand(1)")->isEnabled());
    SceneModified = 0;
    click(editor, "CancelCommand");
    closed();
    expectSame(sensorsOf(part), opening);
    EXPECT_EQ(SceneModified, 0);

    // The only sensor deleted leaves nothing selected; the close box restores it too.
    const int32_t single = boxPart({0, 5000, 0}, {100, 100, 100});
    addSensor(single, opening[1]);
    editor = openOn(single);
    ASSERT_NE(editor, nullptr);
    pressRow(editor, 0);
    click(editor, "DelCommand");
    EXPECT_EQ(editor->SelSensor, -1);
    EXPECT_EQ(Qvi_GetSensorNum(single), 0);
    editor->close();
    closed();
    expectSame(sensorsOf(single), {opening[1]});
}

TEST_F(SensorTest, TheNameAndTheTargetBoxesKeepWhatTheEngineCanHold) {
    const int32_t part = boxPart({0, 0, 0}, {1000, 1000, 1000});
    addSensor(part, {QStringLiteral("S"), {0, 0, 500}, {100, 100, 100}, 1, -1});
    // A part cut to the buffer is the buffered subtree's root: no target.
    const int32_t buffered = boxPart({0, 0, 0}, {10, 10, 10});
    const int32_t target = boxPart({0, 0, 0}, {10, 10, 10});
    ASSERT_GE(Qvi_CutPartsToBuffer(buffered), 0);
    ASSERT_EQ(Qvi_CheckPartsIndex(buffered), 1);
    SensorEditor* editor = openOn(part);
    ASSERT_NE(editor, nullptr);
    pressRow(editor, 0);

    // Thirty double-byte characters: the list shows them, the engine keeps its 30 bytes.
    const QString wide(30, QChar(0x3042));
    type(child<QLineEdit>(editor, "SensorNameText"), wide);
    EXPECT_EQ(child<QListWidget>(editor, "SensorList")->item(0)->text(), wide);
    click(editor, "PreviewCommand");
    EXPECT_EQ(sensorsOf(part)[0].name, wide.left(15));

    child<QRadioButton>(editor, "PartsOption(1)")->click();
    auto* index = child<QLineEdit>(editor, "PartsIndexText");
    EXPECT_TRUE(index->isEnabled());
    EXPECT_TRUE(index->text().isEmpty());
    struct Case {
        const char* what;
        QString typed;
        int32_t target; // the working target afterwards
        QString message;
    };
    const int32_t last = Qvi_GetLastPartsIndex();
    ASSERT_EQ(Qvi_CheckPartsIndex(last), 0);
    const Case cases[] = {
        {"a part's index", QString::number(target), target, {}},
        {"above the highest index the highest", QStringLiteral("99999"), last,
         QStringLiteral("入力値範囲オーバー")},
        {"the buffered root is refused", QString::number(buffered), last,
         sensorIndexMessage(buffered)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRecorder boxes;
        type(index, c.typed);
        EXPECT_EQ(editor->working().target, c.target);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_FALSE(boxes.boxes.empty());
            const Box& box = boxes.boxes.back();
            EXPECT_TRUE(box.text == c.message || box.title == c.message) << box.text.toStdString();
        }
        if (c.target != -1) {
            EXPECT_EQ(index->text(), QString::number(c.target));
        }
    }
    {
        BoxRecorder boxes;
        type(index, QString::number(buffered));
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("インデックス番号 ") +
                                               QString::number(buffered) +
                                               QStringLiteral("に該当するパーツはありません"));
        EXPECT_EQ(boxes.boxes.back().title, QString::fromUtf8(currentEdition().productName));
        EXPECT_EQ(boxes.boxes.back().style & 0x70, QV_MB_ICONWARNING);
    }
    // Choosing the current layer part in the picker means the sensor's own part.
    answerPicker(part);
    click(editor, "PartsCommand");
    EXPECT_TRUE(waitUntil([editor] { return editor->isVisible(); }));
    EXPECT_TRUE(child<QRadioButton>(editor, "PartsOption(0)")->isChecked());
    EXPECT_EQ(editor->working().target, -1);
    answerPicker(target);
    child<QRadioButton>(editor, "PartsOption(1)")->click();
    click(editor, "PartsCommand");
    EXPECT_EQ(editor->working().target, target);
    click(editor, "OKCommand");
    closed();
    EXPECT_EQ(sensorsOf(part)[0].target, target);
    EXPECT_EQ(sensorsOf(part)[0].name, wide.left(15));
}

// A bad size or target committed with Enter is told once, though the message takes the focus
// from the box and its leaving checks it again.
TEST_F(SensorTest, ABadBoxCommittedWithEnterIsToldOnce) {
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    const int32_t part = boxPart({0, 0, 0}, {1000, 1000, 1000});
    addSensor(part, {QStringLiteral("S"), {0, 0, 500}, {100, 100, 100}, 1, -1});
    SensorEditor* editor = openOn(part);
    ASSERT_NE(editor, nullptr);
    pressRow(editor, 0);
    child<QRadioButton>(editor, "PartsOption(1)")->click();
    struct Case {
        const char* box;
        const char* typed;
        QString kept; // empty: what the engine takes
    };
    const Case cases[] = {{"SizeText(0)", "-5", formatNumber(LengthStep, LengthFormat)},
                          {"PosText(1)", "abc", formatNumber(0, LengthFormat)},
                          {"PartsIndexText", "99999", QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        BoxAnswers answers;
        auto* box = child<QLineEdit>(editor, c.box);
        typeAndEnter(editor, box, QString::fromLatin1(c.typed));
        waitUntil([&] { return editor->isActiveWindow() && !answers.texts.isEmpty(); }, 3000);
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.texts.size(), 1)
            << answers.texts.join(QStringLiteral(" | ")).toStdString();
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(box->text(), c.kept);
        }
    }
    click(editor, "CancelCommand");
    closed();
}

TEST_F(SensorTest, MouseAndKeysMoveAndSizeTheSelectedBoxInThePlanView) {
    const int32_t part = boxPart({0, 0, 0}, {1000, 1000, 1000});
    const Vector3 centre{0, 0, 5000};
    addSensor(part, {QStringLiteral("下"), centre, {1000, 1000, 1000}, 1, -1});
    addSensor(part, {QStringLiteral("上"), {0, 0, 8000}, {1000, 1000, 1000}, 1, -1});
    SensorEditor* editor = openOn(part);
    ASSERT_NE(editor, nullptr);
    showAllFromAbove();
    Qvi_SetGridMode(Qvi_GetGridMode() & ~GRID_SNAP);
    float interval = 0;
    Qvi_GetGridInterval(&interval);

    // A press on the boxes selects the nearest; Space steps to the other one and back.
    const QPoint at = pixelOf(2, centre);
    QTest::mousePress(area(2), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(area(2), Qt::LeftButton, Qt::NoModifier, at);
    const int32_t first = editor->SelSensor;
    ASSERT_TRUE(first == 0 || first == 1);
    EXPECT_TRUE(editor->spaceArmed());
    EXPECT_EQ(Qvi_SelectNum(), 2);
    QTest::keyClick(area(2), Qt::Key_Space);
    EXPECT_EQ(editor->SelSensor, 1 - first);
    QTest::keyClick(area(2), Qt::Key_Space);
    EXPECT_EQ(editor->SelSensor, first);
    if (first != 0) {
        pressRow(editor, 0);
    }
    ASSERT_EQ(editor->SelSensor, 0);
    Qvb_RedrawViews();
    // A press or a short drag on empty space in any view ends the selection.
    for (int v : {2, 0, 1, 3}) {
        for (const QPoint empty : {QPoint(5, 5), at + QPoint(150, 100), at + QPoint(-120, 0)}) {
            SCOPED_TRACE(v);
            QTest::mousePress(area(v), Qt::LeftButton, Qt::NoModifier, empty);
            QTest::mouseMove(area(v), empty + QPoint(10, 10));
            QTest::mouseRelease(area(v), Qt::LeftButton, Qt::NoModifier, empty + QPoint(10, 10));
            EXPECT_EQ(editor->SelSensor, -1);
            pressRow(editor, 0);
        }
    }
    ASSERT_EQ(editor->SelSensor, 0);

    // A drag inside the box moves it in the plane of the top view.
    drag(2, at, at + QPoint(40, 0));
    SensorRecord moved = sensorsOf(part)[0];
    EXPECT_GT(moved.centre.x, centre.x + 1);
    EXPECT_NEAR(moved.centre.y, centre.y, 1e-2);
    EXPECT_FLOAT_EQ(moved.centre.z, centre.z);
    EXPECT_FLOAT_EQ(moved.size.x, 1000);
    EXPECT_EQ(child<QLineEdit>(editor, "PosText(0)")->text(),
              formatNumber(moved.centre.x, LengthFormat));

    // The keys: a step of half the interval, a tenth with Shift; Alt scales about the centre.
    struct KeyCase {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Vector3 step;
        float scale;
    };
    const KeyCase keys[] = {
        {"Right", Qt::Key_Right, Qt::NoModifier, {interval * 0.5f, 0, 0}, 1},
        {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, {0, interval * 0.1f, 0}, 1},
        {"Alt+Up doubles", Qt::Key_Up, Qt::AltModifier, {0, 0, 0}, 2},
        {"Alt+Down halves", Qt::Key_Down, Qt::AltModifier, {0, 0, 0}, 0.5f},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.what);
        const SensorRecord before = sensorsOf(part)[0];
        QTest::keyClick(area(2), k.key, k.modifiers);
        const SensorRecord after = sensorsOf(part)[0];
        EXPECT_NEAR(after.centre.x - before.centre.x, k.step.x, 1e-3);
        EXPECT_NEAR(after.centre.y - before.centre.y, k.step.y, 1e-3);
        EXPECT_NEAR(after.centre.z - before.centre.z, k.step.z, 1e-3);
        EXPECT_NEAR(after.size.x / before.size.x, k.scale, 1e-5);
        EXPECT_NEAR(after.size.z / before.size.z, k.scale, 1e-5);
    }

    // A size handle dragged past the opposite face leaves the smallest edge, never a negative
    // one: 0.00001, or 0.0001 when snapping to the grid.
    for (const bool snap : {false, true}) {
        SCOPED_TRACE(snap);
        // Deselected first, so that the editor does not write its copy over the reset.
        if (editor->SelSensor == 0)
            pressRow(editor, 0);
        ASSERT_EQ(editor->SelSensor, -1);
        SensorRecord reset = sensorsOf(part)[0];
        reset.centre = centre;
        reset.size = {1000, 1000, 1000};
        EngineString name(reset.name);
        Qvi_SetSensor(part, 0, name.ref(), &reset.centre, &reset.size, reset.event, reset.target);
        pressRow(editor, 0);
        ASSERT_EQ(editor->SelSensor, 0);
        Qvi_SetGridMode(snap ? (Qvi_GetGridMode() | GRID_SNAP) : (Qvi_GetGridMode() & ~GRID_SNAP));
        Qvb_RedrawViews();
        // The +X size handle lies on the line from the centre to the right.
        const QPoint c = pixelOf(2, centre);
        QPoint handle(-1, -1);
        for (int dx = 0; dx < 400 && handle.x() < 0; ++dx) {
            Vector3 point{}, direction{}, origin{};
            Qvb_GetPickLine(2, float(c.x() + dx), float(c.y()), point, direction, origin);
            int32_t kind = -1, number = 0;
            if (Qvi_SelectHandle(&origin, &direction, 0, &kind, &number) == 0 && kind == 1 &&
                number == 1)
                handle = QPoint(c.x() + dx, c.y());
        }
        ASSERT_GE(handle.x(), 0);
        const QPoint farLeft = pixelOf(2, {centre.x - 4000, centre.y, centre.z});
        drag(2, handle, farLeft);
        const SensorRecord sized = sensorsOf(part)[0];
        EXPECT_NEAR(sized.size.x, snap ? 0.0001 : 0.00001, 1e-8);
        EXPECT_GT(sized.size.x, 0);
        EXPECT_FLOAT_EQ(sized.size.y, 1000);
    }
    Qvi_SetGridMode(Qvi_GetGridMode() & ~GRID_SNAP);
    click(editor, "OKCommand");
    closed();
    // A pick line parallel to the drag plane, or to a handle's axis, leaves the box as it is
    // and shows nothing in the middle of a drag.
    BoxRecorder boxes;
    const Vector3 p{0, 0, 0}, along{1, 0, 0}, q{0, 0, 10};
    Vector3 out{};
    EXPECT_EQ(Qvi_LinePlaneIntersect(&p, &along, &q, 2, &out), -1812);
    EXPECT_EQ(Qvi_LineLineIntersect(&p, &along, &q, &along, &out), -1812);
    // A nearest point behind the line's start is still given.
    const Vector3 behind{-5, 0, 1}, across{0, 1, 0};
    EXPECT_EQ(Qvi_LineLineIntersect(&p, &along, &behind, &across, &out), 0);
    EXPECT_NEAR(out.x, -5, 1e-4);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Typing a new place and size and pressing "ﾌﾟﾚﾋﾞｭｰ" redraws the box there with its handles on
// it, not on the box as it was.
TEST_F(SensorTest, ThePreviewedBoxTakesItsHandlesAlong) {
    const int32_t part = boxPart({0, 0, 0}, {1000, 1000, 1000});
    addSensor(part, {QStringLiteral("S"), {0, 0, 500}, {1000, 1000, 1000}, 1, -1});
    SensorEditor* editor = openOn(part);
    ASSERT_NE(editor, nullptr);
    showAllFromAbove();
    pressRow(editor, 0);
    ASSERT_EQ(editor->SelSensor, 0);
    Qvb_RedrawViews();
    // The +X size handle at a point of the top view.
    auto sizeHandleAt = [&](Vector3 point) {
        const QPoint at = pixelOf(2, point);
        Vector3 p{}, direction{}, origin{};
        Qvb_GetPickLine(2, float(at.x()), float(at.y()), p, direction, origin);
        int32_t kind = -1, number = 0;
        return Qvi_SelectHandle(&origin, &direction, 0, &kind, &number) == 0 && kind == 1 &&
               number == 1;
    };
    ASSERT_TRUE(sizeHandleAt({500, 0, 500}));
    type(child<QLineEdit>(editor, "PosText(0)"), QStringLiteral("800"));
    click(editor, "PreviewCommand");
    EXPECT_FLOAT_EQ(sensorsOf(part)[0].centre.x, 800);
    EXPECT_TRUE(sizeHandleAt({1300, 0, 500}));
    EXPECT_FALSE(sizeHandleAt({500, 0, 500}));
    click(editor, "OKCommand");
    closed();
}

// A box made in the editor on a placed part, then walked into through the walk-through's own
// loop with a held key: the part's action starts on the way in and runs to its end while the
// walker stands in the box.
TEST_F(SensorTest, WalkingIntoTheBoxStartsThePartsAction) {
    const int32_t floor = boxPart({0, 0, -50}, {20000, 20000, 100});
    (void)floor;
    const int32_t door = boxPart({2000, 0, 1000}, {100, 800, 2000});
    Vector3 at{0, 2000, 0}, turn{}, one{1, 1, 1};
    Qvi_SetPartsOffset(door, &at, &turn, &one);
    const int32_t model = Qvi_GetPartsModelIndex(door);
    Qvi_CreateNewAction(model);
    Qvi_SetActionNum(model, 2);
    for (int32_t k = 0; k < 2; ++k) {
        float t = 2.0f * float(k);
        Vector3 l{0, 0, 1000.0f * float(k)}, r{}, s{1, 1, 1};
        Qvi_SetActionOffset(model, k, &t, &l, &r, &s);
    }
    Qvi_SetActionType(model, 3, 1);

    SensorEditor* editor = openOn(door);
    ASSERT_NE(editor, nullptr);
    click(editor, "AddCommand");
    ASSERT_EQ(editor->SelSensor, 0);
    // In the part's own frame: across the walker's way from 1 m to 2 m ahead of the start.
    const char* position[3] = {"1500", "-2000", "1500"};
    const char* size[3] = {"1000", "1000", "3000"};
    for (int i = 0; i < 3; ++i) {
        type(child<QLineEdit>(editor, QStringLiteral("PosText(%1)").arg(i).toLatin1().constData()),
             QString::fromLatin1(position[i]));
        type(child<QLineEdit>(editor, QStringLiteral("SizeText(%1)").arg(i).toLatin1().constData()),
             QString::fromLatin1(size[i]));
    }
    click(editor, "OKCommand");
    closed();
    ASSERT_EQ(Qvi_GetSensorNum(door), 1);

    SavedView v = currentCamera();
    v.eye = {0, 0, 1500};
    v.direction = {1, 0, 0};
    v.fieldOfView = 60;
    setCurrentCamera(v);
    window_->menuClick(QStringLiteral("MethodCheck"), 0); // walking on the floor
    window_->menuClick(QStringLiteral("WalkThrough"));
    ASSERT_EQ(InteractionMode, UiMode::Walking);
    ASSERT_TRUE(waitUntil([] { return WarpInProgress == 0; }));
    EXPECT_EQ(Qvi_GetActionStatus(door), 0);
    // Up held in the perspective view walks ahead.
    QTest::keyPress(area(3), Qt::Key_Up);
    EXPECT_TRUE(waitUntil([] { return currentCamera().eye.x > 1200; }));
    QTest::keyRelease(area(3), Qt::Key_Up);
    EXPECT_LT(currentCamera().eye.x, 2000); // still inside the box
    EXPECT_NE(Qvi_GetActionStatus(door), 0);
    // The walker stands still in the box; the door runs its two seconds to the end.
    EXPECT_TRUE(waitUntil([door] { return Qvi_GetActionStatus(door) == 2; }, 6000))
        << Qvi_GetActionStatus(door);
    window_->ExitWalkThrough_Click();
}
