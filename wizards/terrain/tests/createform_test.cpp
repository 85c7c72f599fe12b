// The terrain wizard's window driven as a user would: the step-1 checks, editing on the plan
// view, the files written on finish and reopening from them.
#include "createform.h"

#include "dialogs/notice.h"
#include "terrainfile.h"

#include "dialogtest.h"
#include "qvtest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Splits at CR LF. A CR LF at the very end adds no empty entry, so the last entry of a script is
// its last written line; text without a line end is kept as it is.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Gives each test its own folder for the two files and collects the notices the window raises. The
// tests work the window's controls and methods, then read its public state or the files.
class TerrainForm : public ::testing::Test {
protected:
    void SetUp() override {
        dialogtest::app();
        // The hook takes the notice's text and answers Ok, so a test can check what the user would
        // be told.
        qvdialog::setNoticeHook([this](const qvdialog::Notice& n) {
            notices.push_back(n.text);
            return QMessageBox::Ok;
        });
    }
    // The hook holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { qvdialog::setNoticeHook({}); }

    // The paths stay the same within a test, so a second open() finds the parameter file an
    // earlier window wrote and starts from it.
    std::unique_ptr<TCreateForm> open(bool withPaths = true) {
        auto form = withPaths ? std::make_unique<TCreateForm>(script(), parameters())
                              : std::make_unique<TCreateForm>("", "");
        form->show();
        return form;
    }
    std::string script() const { return dir.file("wizard script.qzs"); }
    std::string parameters() const { return dir.file("wizard params.dat"); }

    // Fills step 1 and presses Next.
    static void stepOne(TCreateForm& f, const char* width, const char* depth, const char* xi,
                        const char* yi, const char* minH = "0", const char* maxH = "25") {
        // The extents are set before the intervals, because an interval larger than its extent is
        // replaced and raises a notice as soon as its text changes.
        f.Edit2->setText(width);
        f.Edit3->setText(depth);
        f.Edit4->setText(minH);
        f.Edit9->setText(maxH);
        f.Edit5->setText(xi);
        f.Edit6->setText(yi);
        f.NextCmdClick();
    }

    qvtest::TempDir dir;
    QStringList notices;
};

// ---- Step 1 -------------------------------------------------------------------------------

struct StepOneCase {
    // The texts are typed into the fields as they stand, so a case can hold values that the checks
    // refuse.
    const char *width, *depth, *xi, *yi, *minH, *maxH;
    const char* message; // null: step 2 is reached
};

class TerrainStepOne : public TerrainForm, public ::testing::WithParamInterface<StepOneCase> {};

TEST_P(TerrainStepOne, ChecksWhenNextIsPressed) {
    const StepOneCase c = GetParam();
    auto f = open();
    stepOne(*f, c.width, c.depth, c.xi, c.yi, c.minH, c.maxH);
    if (c.message) {
        // Exactly one notice: a case that breaks one rule must not set off a second message.
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0], u(c.message));
        EXPECT_EQ(f->currentStep(), 1);
    } else {
        EXPECT_TRUE(notices.isEmpty()) << notices.join("|").toStdString();
        EXPECT_EQ(f->currentStep(), 2);
        EXPECT_EQ(f->windowTitle(), u("地形簡易作成ウィザード ステップ(2/2)"));
        EXPECT_EQ(f->NextCmd->text(), u("完了"));
    }
}

const char* const kCellLimit = "メッシュ点数が制限値(10000)を超えています。メッシュ間隔を大きくす"
                               "るか、地形の大きさを小さくしてください。";
const char* const kMinMax = "最小高度には最大高度より小さい値を入力してください";
const char* const kZero = "地形の大きさとメッシュ間隔には1以上の値を入力してください";

// A zero extent is paired with a zero interval, since an interval above the extent would raise the
// other notice first. The grids of 100 x 100 and 100 x 101 cells lie on and just over the limit,
// and 7 with 7 shows that equal heights are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerrainStepOne,
    ::testing::Values(StepOneCase{"100", "100", "5", "5", "0", "25", nullptr},
                      StepOneCase{"100", "100", "1", "1", "0", "25", nullptr},    // 10000
                      StepOneCase{"100", "101", "1", "1", "0", "25", kCellLimit}, // 10100
                      StepOneCase{"100", "100", "5", "5", "7", "7", kMinMax},
                      StepOneCase{"100", "100", "5", "5", "9", "3", kMinMax},
                      StepOneCase{"0", "100", "0", "5", "0", "25", kZero},
                      StepOneCase{"100", "0", "5", "0", "0", "25", kZero},
                      StepOneCase{"100", "100", "0", "5", "0", "25", kZero}));

TEST_F(TerrainForm, StartsAtStepOneWithTheDefaults) {
    auto f = open();
    EXPECT_EQ(f->currentStep(), 1);
    EXPECT_EQ(f->windowTitle(), u("地形簡易作成ウィザード ステップ(1/2)"));
    EXPECT_FALSE(f->PrevCmd->isEnabled());
    EXPECT_EQ(f->Edit1->text(), u("エレベーショングリッド１"));
    // The default extent of 100 with an interval of 5 gives 20 cells each way.
    EXPECT_EQ(f->cellsX, 20);
    EXPECT_EQ(f->cellsY, 20);
    EXPECT_EQ(f->params.radius, 15);
    // isVisibleTo asks for the button's own state, so the result does not depend on whether the
    // window is on screen.
    EXPECT_FALSE(f->HelpBtn->isVisibleTo(f.get()));
}

TEST_F(TerrainForm, AnIntervalLargerThanTheExtentTakesTheExtent) {
    auto f = open();
    f->Edit2->setText("40");
    // No button is pressed here: the change of text alone brings the notice and the correction, 45
    // becoming the width of 40.
    f->Edit5->setText("45");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], u("地形よりメッシュ間隔を大きく設定することはできません"));
    EXPECT_EQ(f->Edit5->text(), "40");
    f->Edit3->setText("30");
    // The depth has its own interval and is checked by itself: 31 is above 30 and becomes 30.
    f->Edit6->setText("31");
    EXPECT_EQ(f->Edit6->text(), "30");
}

TEST_F(TerrainForm, AnEmptyFieldStopsStepOneWithAConversionError) {
    auto f = open();
    // A lone minus sign is the beginning of a number but not one yet, so the field is not empty
    // and Next can still be pressed; the conversion then fails.
    f->Edit4->setText("-");
    f->NextCmdClick();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("'-'"));
    EXPECT_EQ(f->currentStep(), 1);
    // An empty extent is caught earlier, by disabling Next.
    f->Edit2->setText("");
    EXPECT_FALSE(f->NextCmd->isEnabled());
}

TEST_F(TerrainForm, TheGridRoundsTheWidthUpToWholeCells) {
    auto f = open();
    stepOne(*f, "103", "100", "5", "5");
    // 103 / 5 is 20.6, so 21 cells; the width in the parameters becomes 21 x 5 = 105 to match
    // them.
    EXPECT_EQ(f->cellsX, 21);
    EXPECT_EQ(f->params.width, 105);
    EXPECT_EQ(f->Edit2->text(), "103"); // the field keeps the typed text
    // One more point than cells each way: 22 columns by 21 rows.
    EXPECT_EQ(f->params.heights.size(), 22u * 21u);
}

TEST_F(TerrainForm, ARaisedMinimumShiftsEveryHeightAndClamps) {
    auto f = open();
    stepOne(*f, "100", "100", "5", "5");
    f->setHeight(3, 4, 20);
    f->PrevCmdClick();
    // The minimum goes from 0 to 10, so each height rises by 10: the untouched points from 0 to
    // 10, the edited one from 20 to 30.
    stepOne(*f, "100", "100", "5", "5", "10", "25");
    EXPECT_EQ(f->height(0, 0), 10);
    EXPECT_EQ(f->height(3, 4), 25); // 30 clamped to the maximum
    EXPECT_EQ(f->params.radius, 15);
    // A lowered maximum alone changes no height; those above it show white.
    f->PrevCmdClick();
    stepOne(*f, "100", "100", "5", "5", "10", "20");
    EXPECT_EQ(f->height(3, 4), 25);
    EXPECT_EQ(f->HeightColor(25), qRgb(255, 255, 255));
}

// ---- Editing ------------------------------------------------------------------------------

TEST_F(TerrainForm, HeightColoursFollowTheBands) {
    // With a range of 0 to 25 each metre step up to 24 has its own colour. Heights under the
    // minimum share the lowest colour, and those from 24 up are white.
    auto f = open();
    stepOne(*f, "100", "100", "5", "5", "0", "25");
    EXPECT_EQ(f->HeightColor(0), qRgb(0, 0, 0));
    EXPECT_EQ(f->HeightColor(-5), qRgb(0, 0, 0));
    EXPECT_EQ(f->HeightColor(1), qRgb(0, 51, 0));
    EXPECT_EQ(f->HeightColor(4), qRgb(0, 127, 0));
    EXPECT_EQ(f->HeightColor(23), qRgb(255, 255, 222));
    EXPECT_EQ(f->HeightColor(24), qRgb(255, 255, 255));
    EXPECT_EQ(f->HeightColor(25), qRgb(255, 255, 255));
}

TEST_F(TerrainForm, AClickPicksTheNearestPointAndSetRaisesTheNeighbours) {
    auto f = open();
    stepOne(*f, "100", "100", "5", "5");
    // 20 cells of 16 pixels and one closing line make the plan 321 pixels wide, the divisor in the
    // sums below.
    ASSERT_EQ(f->pixelsX, 16);
    // 20 x 171 / 321 = 10.65 rounds up, 20 x 168 / 321 = 10.47 down.
    QTest::mouseClick(f->PaintBox1, Qt::LeftButton, {}, QPoint(171, 168));
    EXPECT_EQ(f->pickedColumn, 11);
    EXPECT_EQ(f->pickedRow, 10);
    // A second click replaces the first pick instead of adding to it, so the count stays at 1.
    QTest::mouseClick(f->PaintBox1, Qt::LeftButton, {}, QPoint(171, 171));
    EXPECT_EQ(f->pickedRow, 11);
    EXPECT_EQ(f->selectedCount, 1);
    EXPECT_FALSE(f->multiSelection);
    EXPECT_EQ(f->PXLabel->text(), "11");
    // The display counts rows from the near edge while the model counts from the far one: 20 - 11
    // = 9, and 9 x 5 = 45m.
    EXPECT_EQ(f->PYLabel->text(), "9");
    EXPECT_EQ(f->XLabel->text(), "55m");
    EXPECT_EQ(f->YLabel->text(), "45m");
    EXPECT_TRUE(f->SetHeightCmd->isEnabled());

    f->HeightEdit->setText("20");
    f->ApplyHeight();
    EXPECT_EQ(f->height(11, 11), 20);
    // Radius 15 = 3 cells = 48 pixels: d = trunc(15 * 321 / 100 + 1) = 49.
    const int d = 49;
    // The falloff is a quarter of a sine wave: full height at distance 0, falling to nothing at d.
    // For 20 at the centre the neighbours get 17, 10 and 0 at 16, 32 and 48 pixels, and the fourth
    // at 64 lies beyond d.
    for (int k = 1; k <= 4; ++k) {
        const double m = double(k * 16);
        const int expected =
            m <= d ? int(std::sin(((m + d) / (2.0 * d)) * 3.141592653589793) * 20) : 0;
        EXPECT_EQ(f->height(11 + k, 11), expected) << k;
        // The same values are expected along a row and along a column, as the distance counts and
        // not the direction.
        EXPECT_EQ(f->height(11, 11 - k), expected) << k;
        EXPECT_LT(f->height(11 + k, 11), 20);
    }
    EXPECT_EQ(f->height(15, 11), 0); // outside the circle
    EXPECT_TRUE(f->UndoCmd->isEnabled());
}

TEST_F(TerrainForm, PointModeAndMultipleSelectionsRaiseNoNeighbour) {
    auto f = open();
    stepOne(*f, "100", "100", "5", "5");
    // Point mode has no use for a radius, so its field is disabled until range mode comes back.
    f->PointModeCmd->setChecked(true);
    EXPECT_FALSE(f->RangeEdit->isEnabled());
    // 20 x 160 / 321 = 9.97, which rounds to point 10 each way.
    f->PickPoint(160, 160);
    f->HeightEdit->setText("12");
    f->ApplyHeight();
    EXPECT_EQ(f->height(10, 10), 12);
    EXPECT_EQ(f->height(11, 10), 0);

    // Range mode is on again, so what keeps the neighbours flat below is the multiple selection
    // and not the mode.
    f->RangeModeCmd->setChecked(true);
    EXPECT_TRUE(f->RangeEdit->isEnabled());
    QTest::mousePress(f->PaintBox1, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(f->PaintBox1, QPoint(40, 40));
    // The rectangle ends at the release point, not at the last move: the points at 48 pixels lie
    // beyond 40 and are still expected.
    QTest::mouseRelease(f->PaintBox1, Qt::LeftButton, {}, QPoint(53, 53));
    EXPECT_TRUE(f->multiSelection);
    EXPECT_EQ(f->selectedCount, 4); // points (2,2), (2,3), (3,2), (3,3) at 32 and 48 pixels
    EXPECT_EQ(f->PXLabel->text(), u("複数"));
    f->HeightEdit->setText("7");
    f->ApplyHeight();
    EXPECT_EQ(f->height(2, 2), 7);
    EXPECT_EQ(f->height(3, 3), 7);
    EXPECT_EQ(f->height(4, 4), 0);
    // One cell away from a raised point and well within the radius of 15, yet unchanged.
    EXPECT_EQ(f->height(1, 2), 0);
}

TEST_F(TerrainForm, ARectangleDraggedUpwardsSelectsNothing) {
    auto f = open();
    stepOne(*f, "100", "100", "5", "5");
    // The corners are not put in order: a release above and left of the press leaves an empty
    // range.
    f->SelectInRectangle(QPoint(100, 100), QPoint(20, 20));
    EXPECT_EQ(f->selectedCount, 0);
    EXPECT_FALSE(f->SetHeightCmd->isEnabled());
    f->SelectInRectangle(QPoint(20, 20), QPoint(100, 100));
    EXPECT_EQ(f->selectedCount, 25); // pixels 32, 48, 64, 80, 96 each way
}

TEST_F(TerrainForm, SelectAllAndNone) {
    auto f = open();
    stepOne(*f, "100", "100", "5", "5");
    f->SelectCmd->click();
    // 21 x 21 points.
    EXPECT_EQ(f->selectedCount, 441);
    EXPECT_EQ(f->PXLabel->text(), u("全て"));
    // 99 is above the maximum of 25. The field is corrected along with the heights, so it shows
    // the value that was really set.
    f->HeightEdit->setText("99");
    f->ApplyHeight();
    EXPECT_EQ(f->HeightEdit->text(), "25"); // clamped to the maximum
    EXPECT_EQ(f->height(0, 0), 25);
    EXPECT_EQ(f->height(20, 20), 25);
    f->DeselectCmd->click();
    EXPECT_EQ(f->selectedCount, 0);
    EXPECT_EQ(f->PXLabel->text(), u("なし"));
    EXPECT_FALSE(f->SetHeightCmd->isEnabled());
}

TEST_F(TerrainForm, AColourBandSelectsItsPointsAndASecondClickRemovesIt) {
    auto f = open();
    stepOne(*f, "100", "100", "5", "5");
    f->setHeight(1, 1, 25);
    // setHeight does not clamp, so 30 stays above the maximum; it shares the white band with 25,
    // and both points are selected.
    f->setHeight(2, 5, 30);
    // Band 0 at the top is entry 24 (white); each band is 12 pixels high.
    f->ColorBarClick(5);
    EXPECT_EQ(f->highlightColor, 24);
    EXPECT_EQ(f->selectedCount, 2);
    EXPECT_TRUE(f->selected(1, 1));
    EXPECT_TRUE(f->selected(2, 5));
    EXPECT_EQ(f->PXLabel->text(), u("複数"));
    // The second click on a highlighted band takes back both the highlight and the selection.
    f->ColorBarClick(5);
    EXPECT_EQ(f->highlightColor, -1);
    EXPECT_EQ(f->selectedCount, 0);
    EXPECT_EQ(f->PXLabel->text(), u("なし"));
    // The bottom band (entry 0) holds every other point.
    f->ColorBarClick(24 * 12 + 3);
    EXPECT_EQ(f->highlightColor, 0);
    // 441 points less the two raised above.
    EXPECT_EQ(f->selectedCount, 439);
}

TEST_F(TerrainForm, UndoRestoresTheHeightsBeforeTheLastSet) {
    auto f = open();
    stepOne(*f, "100", "100", "5", "5");
    f->PointModeCmd->setChecked(true);
    f->PickPoint(80, 80);
    f->HeightEdit->setText("5");
    // Two sets in a row at the same point show which heights are kept: undo must go back to 5, the
    // state before the second set, and not to 0.
    f->ApplyHeight();
    f->PickPoint(80, 80);
    f->HeightEdit->setText("9");
    f->ApplyHeight();
    EXPECT_EQ(f->height(5, 5), 9);
    f->UndoCmd->click();
    EXPECT_EQ(f->height(5, 5), 5);
    // There is one level of undo, so the button is disabled after use; the selection is cleared as
    // well.
    EXPECT_FALSE(f->UndoCmd->isEnabled());
    EXPECT_EQ(f->selectedCount, 0);
}

// The grid's texts, then the expected pixels per cell and the size of the plan, which is cells x
// pixels + 1 for the closing mesh line.
struct PlanCase {
    const char *width, *depth, *xi, *yi;
    int pixelsX, pixelsY, planW, planH;
};

class TerrainPlan : public TerrainForm, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(TerrainPlan, FitsTheBox) {
    const PlanCase c = GetParam();
    auto f = open();
    stepOne(*f, c.width, c.depth, c.xi, c.yi);
    EXPECT_EQ(f->pixelsX, c.pixelsX);
    EXPECT_EQ(f->pixelsY, c.pixelsY);
    EXPECT_EQ(f->PaintBox1->width(), c.planW);
    EXPECT_EQ(f->PaintBox1->height(), c.planH);
    // The near edge sits at the bottom of the box.
    EXPECT_EQ(f->PaintBox1->y(), c.planH < 320 ? 320 - c.planH : 0);
}

// In the second case 5 units take 16 pixels and 10 take 32, so both axes keep one scale; 5 rows of
// cells then make 161 pixels. In the third, 100 cells of 6 pixels make a plan larger than the box.
INSTANTIATE_TEST_SUITE_P(Sizes, TerrainPlan,
                         ::testing::Values(PlanCase{"100", "100", "5", "5", 16, 16, 321, 321},
                                           PlanCase{"100", "50", "5", "10", 16, 32, 321, 161},
                                           PlanCase{"100", "100", "1", "1", 6, 6, 601, 601}));

TEST_F(TerrainForm, ZoomStopsWhereACellLeavesTheBoxOrShrinksBelowFivePixels) {
    auto f = open();
    stepOne(*f, "100", "100", "5", "5");
    // The count of 6 ends the loop even if the button were never disabled, so that fault would
    // show as a failed check and not as a hang.
    for (int i = 0; i < 6 && f->ZoomInCmd->isEnabled(); ++i)
        f->ZoomInCmd->click();
    EXPECT_FALSE(f->ZoomInCmd->isEnabled());
    EXPECT_LE(f->pixelsX, 320);
    // At 16 the cell has 16 x 16 = 256 pixels, the last doubling that stays within 320.
    EXPECT_EQ(f->zoom, 16.0); // 32 would make a cell of 512 pixels
    f->AllViewCmd->click();
    EXPECT_EQ(f->pixelsX, 16);
    for (int i = 0; i < 6 && f->ZoomOutCmd->isEnabled(); ++i)
        f->ZoomOutCmd->click();
    EXPECT_FALSE(f->ZoomOutCmd->isEnabled());
    EXPECT_GE(f->pixelsX, 5);
}

// ---- Files --------------------------------------------------------------------------------

TEST_F(TerrainForm, FinishWritesTheScriptAndTheParameterFile) {
    auto f = open();
    f->Edit1->setText(u("丘"));
    stepOne(*f, "100", "100", "5", "5");
    f->setHeight(2, 0, 7);
    // In step 2 the same button finishes the wizard and writes the files.
    f->NextCmdClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);

    // Entries 0 to 7 are the part's head, 8 to 15 the head of its single block, and the 441 points
    // begin at 16.
    const std::vector<std::string> l = lines(qvtest::readText(script()));
    ASSERT_GT(l.size(), 10u);
    EXPECT_EQ(l[0], "1");
    EXPECT_EQ(l[1], "SHAP");
    EXPECT_EQ(l[2], "PART");
    EXPECT_EQ(l[3], "2 \x8B\x75"); // the name as CP932 bytes with its count
    EXPECT_EQ(l[4], "0 0 0");
    EXPECT_EQ(l[6], "1 1 1");
    EXPECT_EQ(l[7], "1");
    const std::vector<std::string> head = {"POLY",  "4 POLY", "0 0 0", "0 0 0",
                                           "1 1 1", "-1",     "-1",    "441"};
    EXPECT_EQ(std::vector<std::string>(l.begin() + 8, l.begin() + 16), head);
    // Points run from the near row up, west to east: row 20 first, row 0 last.
    EXPECT_EQ(l[16], "0.000000 0.000000 0.000000");
    // Row 0 is the last of 21 rows, so its points begin at 420 and column 2 is number 422, which
    // is 440 - 18. The coordinates are 2 x 5, 20 x 5 and the height set above.
    EXPECT_EQ(l[16 + 440 - 18], "10.000000 100.000000 7.000000");
    EXPECT_EQ(l[16 + 441], "0");
    EXPECT_EQ(l[16 + 442], "400");
    EXPECT_EQ(l[16 + 443], "5");
    // The first cell's outline, with 21 points to a row: two points of the nearest row, the two
    // behind them, and the first one again.
    EXPECT_EQ(l[16 + 444], "0 1 22 21 0");
    EXPECT_EQ(l[16 + 445], "0");
    EXPECT_EQ(l[l.size() - 2], "0");
    EXPECT_EQ(l.back(), "EXIT");
    // 16 head lines, 441 points, 2 lines before the cells, 3 for each of the 400 cells, and 2 at
    // the end.
    EXPECT_EQ(l.size(), 16u + 441 + 2 + 3 * 400 + 2);

    const std::vector<uint8_t> bytes = qvtest::readFile(parameters());
    // 36 bytes of integers, 2 for the name and 4 for each height.
    ASSERT_EQ(bytes.size(), 36u + 2 + 4 * 441);
    std::vector<uint8_t> head2;
    for (uint32_t v : {2u})
        qvtest::put32(head2, v);
    head2.push_back(0x8B);
    head2.push_back(0x75);
    // In file order: unit, width, depth, minimum, maximum, the two intervals and the radius.
    for (uint32_t v : {0u, 100u, 100u, 0u, 25u, 5u, 5u, 15u})
        qvtest::put32(head2, v);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 38), head2);
    // Column 2, row 0 is height number 2 * 21.
    EXPECT_EQ(bytes[38 + 4 * 42], 7);
}

TEST_F(TerrainForm, LargeGridsAreWrittenInBlocks) {
    struct Case {
        const char *width, *depth;
        std::vector<std::string> pointCounts;
    };
    // 101 x 101 points need 2 x 2 blocks, each 51 x 51 = 2601 with the shared middle lines. 64 x
    // 65 points are 4160, just too many for one block, and split into 33 and 32 columns of 65, the
    // shared column counted in both.
    for (const Case& c : {Case{"100", "100", {"2601", "2601", "2601", "2601"}},
                          Case{"63", "64", {"2145", "2080"}}}) {
        // Without this the second window would load the first one's parameters and start at step
        // 2, where Next finishes at once.
        std::remove(parameters().c_str());
        auto f = open();
        stepOne(*f, c.width, c.depth, "1", "1");
        f->NextCmdClick();
        const std::vector<std::string> l = lines(qvtest::readText(script()));
        EXPECT_EQ(l[7], std::to_string(c.pointCounts.size()));
        std::vector<std::string> counts;
        // A block's point count stands seven lines below its POLY line. The following line is
        // compared too, so that the match is the head of a block.
        for (std::size_t k = 0; k + 7 < l.size(); ++k)
            if (l[k] == "POLY" && l[k + 1] == "4 POLY")
                counts.push_back(l[k + 7]);
        EXPECT_EQ(counts, c.pointCounts) << c.width;
    }
}

TEST_F(TerrainForm, CancelAndMissingPathsWriteNothing) {
    {
        auto f = open();
        stepOne(*f, "100", "100", "5", "5");
        f->CancelCmd->click();
        EXPECT_EQ(f->result(), QDialog::Rejected);
    }
    // Cancelling is the user's own choice and needs no message.
    EXPECT_TRUE(notices.empty());
    // Finished without the modeller's paths: nothing is written, and the user is told why.
    {
        // The script's path is given and just the parameter file's is missing: even so, no script
        // may be written.
        auto f = std::make_unique<TCreateForm>(script(), "");
        // The first call goes on to step 2 and the second one finishes.
        f->NextCmdClick();
        f->NextCmdClick();
    }
    EXPECT_FALSE(qvtest::readFile(script()).size());
    EXPECT_FALSE(qvtest::readFile(parameters()).size());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(u("モデラーから起動されていない"))) << notices[0].toStdString();
}

TEST_F(TerrainForm, ReopensAtStepTwoFromAWrittenParameterFile) {
    {
        auto f = open();
        f->Edit1->setText(u("谷"));
        // The depth of 64 with an interval of 2 gives 32 cells, so rows and columns differ in
        // number and a mix-up of the two would show. Neither extent is rounded.
        stepOne(*f, "63", "64", "1", "2", "-5", "40");
        f->setHeight(3, 7, 33);
        // The last point of the last column and row, at the end of the stored heights.
        f->setHeight(63, 32, -5);
        f->NextCmdClick();
    }
    const std::vector<uint8_t> written = qvtest::readFile(parameters());
    auto f = open();
    EXPECT_TRUE(f->parameterLoaded);
    EXPECT_EQ(f->currentStep(), 2);
    EXPECT_EQ(f->Edit1->text(), u("谷"));
    EXPECT_EQ(f->Edit2->text(), "63");
    EXPECT_EQ(f->Edit4->text(), "-5");
    EXPECT_EQ(f->Edit6->text(), "2");
    EXPECT_EQ(f->cellsX, 63);
    EXPECT_EQ(f->cellsY, 32);
    EXPECT_EQ(f->height(3, 7), 33);
    // A point nobody edited: it holds the minimum of -5, not 0.
    EXPECT_EQ(f->height(0, 0), -5);
    // One press is enough, as the window is already at step 2. Saving without a change must give
    // the same bytes.
    f->NextCmdClick();
    EXPECT_EQ(qvtest::readFile(parameters()), written);
}

// Parameter files that the wizard never writes, as they may come back from a scene file.
TEST_F(TerrainForm, ADamagedParameterFileStartsAtStepOneWithTheDefaults) {
    terrain::TerrainParameters good;
    good.name = "hill";
    // The defaults make 21 x 21 points, so the count fits and the file is valid until a case below
    // damages it.
    good.heights.assign(441, 3);
    const std::vector<uint8_t> valid = terrain::formatParameters(good);
    // Works on its own copy of the bytes, so one case does not damage the next. The name has 4
    // bytes, which puts the unit at 8, the width at 12, the depth at 16 and the intervals at 28
    // and 32.
    auto field = [](std::vector<uint8_t> b, std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    std::vector<uint8_t> longName;
    // One byte over the limit for names, with the bytes for such a name really there, so the file
    // is not simply too short.
    qvtest::put32(longName, 256);
    longName.resize(4 + 256 + 32 + 4 * 441, 'a');
    std::vector<uint8_t> big = valid;
    // 20 x 600 is 12000 cells, above the limit of 10000.
    big = field(big, 16, 3000); // depth 3000 with interval 5: 20 x 600 cells
    // The large patterns are read as signed numbers: 0xFFFFFFF0 is -16 and 0xFFFFFF9C is -100. The
    // width 0x7FFFFFFF is positive and makes 429496730 columns of cells, so there it is the cell
    // limit that refuses.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(valid.begin(), valid.end() - 1)},
        {"one byte more",
         [&] {
             auto b = valid;
             b.push_back(0);
             return b;
         }()},
        {"name of 256 bytes", longName},
        {"negative name length", field(valid, 0, 0xFFFFFFF0u)},
        {"zero X interval", field(valid, 28, 0)},
        {"zero Y interval", field(valid, 32, 0)},
        {"zero depth", field(valid, 16, 0)},
        {"more than 10000 cells", big},
        {"huge width", field(valid, 12, 0x7FFFFFFF)},
        {"negative width", field(valid, 12, 0xFFFFFF9Cu)},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, as all of them share the checks below.
        SCOPED_TRACE(c.what);
        qvtest::writeFile(parameters(), c.bytes);
        auto f = open();
        EXPECT_FALSE(f->parameterLoaded);
        EXPECT_EQ(f->currentStep(), 1);
        EXPECT_EQ(f->Edit1->text(), u("エレベーショングリッド１"));
        EXPECT_EQ(f->cellsX, 20);
    }
    // The undamaged file is taken, so the refusals above come from the damage and not from the
    // base file.
    qvtest::writeFile(parameters(), valid);
    EXPECT_TRUE(open()->parameterLoaded);
}

TEST_F(TerrainForm, TheFuzzEntryTakesWrittenFilesAndRefusesDamagedOnes) {
    terrain::TerrainParameters p;
    // The default parameters describe 441 points, so this is a complete file with negative
    // heights.
    p.heights.assign(441, -2);
    const std::vector<uint8_t> bytes = terrain::formatParameters(p);
    EXPECT_EQ(fuzzTerrainParameters(bytes.data(), bytes.size()), 0);
    terrain::TerrainParameters back;
    EXPECT_TRUE(terrain::parseParameters(bytes.data(), bytes.size(), &back));
    // One height short, so the length no longer matches the grid.
    EXPECT_FALSE(terrain::parseParameters(bytes.data(), bytes.size() - 4, &back));
    // Three bytes cannot even hold the name's length; the entry returns 0 because the bytes are
    // refused before the round trip.
    EXPECT_EQ(fuzzTerrainParameters(bytes.data(), 3), 0);
    // Every seed is a file the reader takes, and reopens the window at step 2.
    for (const std::vector<uint8_t>& seed : terrainParameterSeeds()) {
        EXPECT_TRUE(terrain::parseParameters(seed.data(), seed.size(), &back));
        EXPECT_EQ(fuzzTerrainParameters(seed.data(), seed.size()), 0);
        qvtest::writeFile(parameters(), seed);
        EXPECT_TRUE(open()->parameterLoaded);
    }
}

TEST_F(TerrainForm, HelpIsLookedForInTheRegisteredHelpFolder) {
    const std::string userRoot = qvtest::registryDir() + "/user.reg";
    // The registry file lies outside the test's own folder, so an earlier setting is removed
    // first.
    std::remove(userRoot.c_str());
    // With no folder registered, the page's path starts at its own leading slash.
    EXPECT_EQ(open()->helpPage(), "/chap/appen01.htm");
    // The wizard opened (and so made) the key in the user root.
    EXPECT_NE(qvtest::readText(userRoot).find(
                  "[HKEY_CURRENT_USER\\SoftWare\\Ostrada\\Marlowen PRO\\Directories]"),
              std::string::npos);
    qvtest::writeText(userRoot, "REGEDIT4\n\n[HKEY_CURRENT_USER\\SoftWare\\Ostrada\\Marlowen "
                                "PRO\\Directories]\n\"HelpDir\"=\"/opt/marlowen/help\"\n");
    EXPECT_EQ(open()->helpPage(), "/opt/marlowen/help/chap/appen01.htm");
    // Removed again so that tests run later do not find this help folder.
    std::remove(userRoot.c_str());
}

} // namespace

namespace {

// Both steps and the version box show all their texts whole; step 1 shows its picture and the
// version box the program's icon, the one staged for the wizard list.
TEST_F(TerrainForm, EveryTextWholeAndThePicturesShown) {
    // Without paths there is no parameter file to load, so the window starts at step 1, the page
    // looked at first.
    auto f = open(false);
    // Lets the pending layout and paint events run, so that the texts are measured at their final
    // sizes.
    QApplication::processEvents();
    EXPECT_EQ(dialogtest::cutTexts(f.get()), QStringList());
    EXPECT_TRUE(f->Image1->isVisible());
    // More than 20 colours tell a real picture from an empty or plain label.
    EXPECT_GT(dialogtest::colourCount(dialogtest::shownPicture(f->Image1)), 20);

    stepOne(*f, "100", "100", "5", "5");
    ASSERT_EQ(f->PageControl1->currentIndex(), 1);
    QApplication::processEvents();
    EXPECT_EQ(dialogtest::cutTexts(f.get()), QStringList());
    // The plan box keeps its size, so that the plan fits it as drawn.
    EXPECT_EQ(f->ScrollBox1->size(), QSize(327, 327));

    f->AboutBox->show();
    QApplication::processEvents();
    EXPECT_EQ(dialogtest::cutTexts(f->AboutBox), QStringList());
    const QImage staged(QString::fromStdString(qvtest::stageDir() +
                                               "/share/quorvel/WIZARD/GLENMARROW/glenmarrow.png"));
    // An image that failed to load is null; the test stops here so that the comparison below is
    // made with a real icon.
    ASSERT_FALSE(staged.isNull());
    const QPixmap icon = dialogtest::shownPicture(f->AboutBox->ProgramIcon);
    EXPECT_TRUE(f->AboutBox->ProgramIcon->isVisible());
    // Both sides are brought to one pixel format, so the comparison is about the picture and not
    // about how it is stored.
    EXPECT_EQ(icon.toImage().convertToFormat(QImage::Format_ARGB32),
              staged.convertToFormat(QImage::Format_ARGB32));
    f->AboutBox->hide();
    EXPECT_TRUE(notices.isEmpty());
}

} // namespace
