// The propagation route dialog from the main window's menu over the real engine: the loop and
// duplicate refusals with their messages, deletion and "クリア", and OK writing the list order.
#include "behaviourtest.h"

#include "behaviours/propagationform.h"

#include <vector>

using namespace behaviourtest;

namespace {

std::vector<int32_t> routeOf(int32_t part) {
    std::vector<int32_t> out;
    const int32_t n = Qvi_GetActionRouteNum(part);
    for (int32_t i = 0; i < n; ++i)
        out.push_back(Qvi_GetActionRoute(part, i));
    return out;
}

QString nameOf(int32_t part) {
    EngineString name;
    Qvi_GetPartsName(part, name.ref());
    return name.text();
}

class RouteTest : public BehaviourTest {
public:
    // Opens the dialog on the part through the menu and runs steps in it; the steps close it.
    void withDialog(int32_t part, std::function<void(RouteDialog*)> steps) {
        SelectionState = {};
        SelectionState.parts = part;
        bool ran = false;
        onModal(QStringLiteral("RouteForm"), [&](QWidget* dialog) {
            ran = true;
            steps(qobject_cast<RouteDialog*>(dialog));
            if (dialog->isVisible())
                qobject_cast<QDialog*>(dialog)->reject();
        });
        window_->menuClick(QStringLiteral("RouteMenu"));
        EXPECT_TRUE(ran);
    }
    // "追加..." with the picker answered by the part; the messages shown meanwhile.
    std::vector<Box> add(RouteDialog* dialog, int32_t candidate) {
        BoxRecorder boxes;
        answerPicker(candidate);
        click(dialog, "AddCommand");
        return boxes.boxes;
    }
};

} // namespace

TEST_F(RouteTest, LoopsAndDuplicatesAreRefusedAndOkWritesTheListOrder) {
    const int32_t a = boxPart({0, 0, 0}, {10, 10, 10});
    const int32_t b = boxPart({0, 0, 0}, {10, 10, 10});
    const int32_t c = boxPart({0, 0, 0}, {10, 10, 10});
    const int32_t d = boxPart({0, 0, 0}, {10, 10, 10});
    Qvi_addActionRoute(a, b);
    Qvi_addActionRoute(b, c);
    const QString loop = QStringLiteral("動作の伝播がループするので登録できません。");
    const QString twice = QStringLiteral("すでに登録されています。");
    struct Case {
        const char* what;
        int32_t edited, candidate;
        QString refusal; // empty when the candidate is taken
    };
    const Case cases[] = {
        {"C reached from A: A on C loops", c, a, loop},
        {"the part itself loops", c, c, loop},
        {"C on A is allowed", a, c, {}},
        {"B already on A's route", a, b, twice},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        withDialog(k.edited, [&](RouteDialog* dialog) {
            ASSERT_NE(dialog, nullptr);
            const std::size_t before = dialog->route().size();
            const std::vector<Box> boxes = add(dialog, k.candidate);
            if (k.refusal.isEmpty()) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_EQ(dialog->route().size(), before + 1);
                EXPECT_EQ(child<QListWidget>(dialog, "RouteList")->item(int(before))->text(),
                          routeLine(k.candidate, nameOf(k.candidate)));
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].text,
                          QStringLiteral("パーツ") + QString::number(k.candidate) +
                              QStringLiteral("(") + nameOf(k.candidate) + QStringLiteral(")は、") +
                              (k.refusal == loop ? QStringLiteral("\n") : QString()) + k.refusal);
                EXPECT_EQ(boxes[0].title, QStringLiteral("動作伝播経路の追加"));
                EXPECT_EQ(dialog->route().size(), before);
            }
        });
    }
    // Nothing reaches the engine before OK; OK writes the list in its order.
    EXPECT_EQ(routeOf(a), (std::vector<int32_t>{b}));
    SceneModified = 0;
    withDialog(a, [&](RouteDialog* dialog) {
        EXPECT_TRUE(add(dialog, d).empty());
        EXPECT_TRUE(add(dialog, c).empty());
        click(dialog, "OKCommand");
    });
    EXPECT_EQ(routeOf(a), (std::vector<int32_t>{b, d, c}));
    EXPECT_EQ(SceneModified, 1);
}

TEST_F(RouteTest, DeleteAndClearKeepTheButtonsInStepAndAnEmptyListIsWritten) {
    const int32_t a = boxPart({0, 0, 0}, {10, 10, 10});
    const int32_t b = boxPart({0, 0, 0}, {10, 10, 10});
    const int32_t c = boxPart({0, 0, 0}, {10, 10, 10});
    // A part without route: only "追加..." can be used.
    withDialog(a, [&](RouteDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("動作伝播ルートの設定"));
        EXPECT_FALSE(child<QWidget>(dialog, "DelCommand")->isEnabled());
        EXPECT_FALSE(child<QWidget>(dialog, "ClearCommand")->isEnabled());
        EXPECT_TRUE(child<QWidget>(dialog, "AddCommand")->isEnabled());
    });
    Qvi_addActionRoute(a, b);
    Qvi_addActionRoute(a, c);
    withDialog(a, [&](RouteDialog* dialog) {
        auto* list = child<QListWidget>(dialog, "RouteList");
        ASSERT_EQ(list->count(), 2);
        // The last line deleted: the new last line is selected.
        list->setCurrentRow(1);
        emit list->itemClicked(list->item(1));
        click(dialog, "DelCommand");
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(list->currentRow(), 0);
        // "クリア" answered No keeps the lines, Yes empties the list.
        {
            BoxRecorder no({QV_IDNO});
            click(dialog, "ClearCommand");
            ASSERT_EQ(no.boxes.size(), 1u);
            EXPECT_EQ(no.boxes[0].text,
                      QStringLiteral("動作伝播経路を全て削除します。\nよろしいですか。"));
            EXPECT_EQ(no.boxes[0].title, QStringLiteral("動作伝播経路のクリア"));
            EXPECT_EQ(no.boxes[0].style & 0xF, QV_MB_YESNO);
        }
        EXPECT_EQ(list->count(), 1);
        {
            BoxRecorder yes({QV_IDYES});
            click(dialog, "ClearCommand");
        }
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(child<QWidget>(dialog, "DelCommand")->isEnabled());
        EXPECT_FALSE(child<QWidget>(dialog, "ClearCommand")->isEnabled());
        click(dialog, "OKCommand");
    });
    EXPECT_TRUE(routeOf(a).empty());
    // Cancel writes nothing.
    Qvi_addActionRoute(a, b);
    withDialog(a, [&](RouteDialog* dialog) {
        EXPECT_TRUE(add(dialog, c).empty());
        click(dialog, "CancelCommand");
    });
    EXPECT_EQ(routeOf(a), (std::vector<int32_t>{b}));
    // A five-digit index shows its last four digits in the line.
    EXPECT_EQ(routeLine(12345, QStringLiteral("x")), QStringLiteral("2345 | x"));
    EXPECT_EQ(routeLine(7, QStringLiteral("x")), QStringLiteral("   7 | x"));
}
