// The property page against a real splitter: what it shows, what it writes and what it refuses.
#include "splitctrl.h"
#include "splitproppage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers every message box that opens while it lives, keeping the texts.
class MessageBoxCatcher {
public:
    // Answering works by polling: each tick looks at the active modal widget, stores a message
    // box's text and closes the box with Ok. The tick runs inside the box's own event loop, so a
    // catcher must be alive before the call that may open a box; otherwise that call waits for a
    // user.
    MessageBoxCatcher() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The cast lets other modal widgets, such as a page run modally, stay open.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start(5);
    }
    QStringList texts;

private:
    // Declared after texts and so destroyed first, which ends the connection while the list it
    // fills still exists.
    QTimer timer_;
};

// Replaces a field's text as the user types it.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    // With the old text selected, the first key replaces it instead of adding to it.
    edit->selectAll();
    // An empty string would send no key at all, so the selection is deleted with Backspace.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    // Fails if the field filters or alters a key: "abc" has to reach the field for apply() to
    // refuse it. A fatal failure here leaves typeInto but not the test that called it.
    ASSERT_EQ(edit->text(), text);
}

// Gives each test a fresh 400 by 300 splitter crossing at 100, 150. Border and DispModeEx are left
// as the control starts, and several tests count on those being 2 and 4.
class SplitPropPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<QWidget>();
        host_->resize(500, 400);
        split_ = new CSplitCtrl(host_.get());
        split_->setGeometry(0, 0, 400, 300);
        host_->show();
        split_->SetCrossX(100);
        split_->SetCrossY(150);
    }
    // Shown without a modal loop, so the call returns at once and a test can type and call apply()
    // itself. The page is given split_, and as a local of the test it is gone before the fixture
    // drops host_.
    std::unique_ptr<CSplitPropPage> openPage() {
        auto page = std::make_unique<CSplitPropPage>(split_);
        page->show();
        return page;
    }
    // Uses EXPECT because ASSERT needs a function returning void. A missing field is therefore
    // reported and returned as null, and the caller has to stop if it matters.
    template <typename T> T* field(CSplitPropPage& page, const char* name) {
        auto* widget = page.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    std::unique_ptr<QWidget> host_;
    // Nothing here deletes the control; it is built with host_ as its parent.
    CSplitCtrl* split_ = nullptr;
};

// Without a control the page keeps its own starting values, already shown in the edits, and
// apply() has nothing to write yet succeeds.
TEST(SplitPropPage, MembersBeforeTheFirstExchange) {
    CSplitPropPage page(nullptr);
    EXPECT_EQ(page.crossX(), 250);
    EXPECT_EQ(page.crossY(), 250);
    EXPECT_TRUE(page.dispMode());
    EXPECT_EQ(page.border(), 2);
    EXPECT_EQ(page.dispModeEx(), 4);
    EXPECT_EQ(page.findChild<QLineEdit*>("BorderEdit")->text(), QStringLiteral("2"));
    EXPECT_EQ(page.findChild<QLineEdit*>("DispModeExEdit")->text(), QStringLiteral("4"));
    EXPECT_TRUE(page.apply());
}

TEST_F(SplitPropPageTest, ShowsTheControlsValuesAndTheirStates) {
    // 3 and 2 differ from the starting 2 and 4, so a page that showed its own defaults would fail.
    split_->SetBorder(3);
    split_->SetDispModeEx(2);
    auto page = openPage();
    EXPECT_EQ(page->windowTitle(), QStringLiteral("一般"));

    struct Case {
        const char* name;
        int id;
        const char* text;
        bool enabled;
    };
    // The crossing is shown but disabled; border width and divisions can be edited. Id 205,
    // missing here, belongs to the check box tested below.
    const Case cases[] = {
        {"BorderEdit", 202, "3", true},
        {"CrossXEdit", 203, "100", false},
        {"CrossYEdit", 204, "150", false},
        {"DispModeExEdit", 206, "2", true},
    };
    for (const Case& c : cases) {
        auto* edit = field<QLineEdit>(*page, c.name);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->property("controlId").toInt(), c.id) << c.name;
        EXPECT_EQ(edit->text(), QLatin1String(c.text)) << c.name;
        EXPECT_EQ(edit->isEnabled(), c.enabled) << c.name;
    }
    auto* check = field<QCheckBox>(*page, "DispModeCheck");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("表示"));
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(check->property("controlId").toInt(), 205);

    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>())
        labels << label->text();
    for (const char* text :
         {"ボーダー幅", "分割線の交点Ｘ", "分割線の交点Ｙ", "分割線表示", "分割の数"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;

    // Opening the page also fills its members, not just the fields.
    EXPECT_EQ(page->crossX(), 100);
    EXPECT_EQ(page->crossY(), 150);
    EXPECT_EQ(page->border(), 3);
    EXPECT_EQ(page->dispModeEx(), 2);

    // The fields follow one another in the page's order.
    auto* border = field<QLineEdit>(*page, "BorderEdit");
    // The focus chain includes disabled widgets, so CrossXEdit comes next although Tab would skip
    // it.
    EXPECT_EQ(border->nextInFocusChain(), field<QLineEdit>(*page, "CrossXEdit"));
}

TEST_F(SplitPropPageTest, BorderIsWrittenWithoutALayout) {
    // DispMode on with DispModeEx 1: a write of DispModeEx would switch the bars off.
    split_->SetDispModeEx(1);
    // Has to follow SetDispModeEx(1), which switches DispMode off.
    split_->SetDispMode(true);
    // The bars are recorded before the edit and compared after it, so a border write that laid the
    // panes out again would show.
    const SplitRect horz = split_->horizontalBar();
    const SplitRect vert = split_->verticalBar();
    auto page = openPage();
    MessageBoxCatcher catcher;
    typeInto(field<QLineEdit>(*page, "BorderEdit"), QStringLiteral("5"));
    EXPECT_TRUE(page->apply());
    EXPECT_TRUE(catcher.texts.isEmpty());
    EXPECT_EQ(split_->Border(), 5);
    EXPECT_EQ(split_->horizontalBar(), horz);
    EXPECT_EQ(split_->verticalBar(), vert);
    EXPECT_EQ(split_->CrossX(), 100);
    EXPECT_TRUE(split_->DispMode());
    EXPECT_EQ(split_->DispModeEx(), 1);
    EXPECT_EQ(page->border(), 5);
}

// apply() goes by what was edited in the page, not by a comparison with the control: the field
// still reads 2 while the control holds 9, and 9 must survive.
TEST_F(SplitPropPageTest, UnchangedFieldsAreNotWritten) {
    split_->SetDispModeEx(1);
    split_->SetDispMode(true);
    auto page = openPage();
    // The control changes behind the page's back; an apply without edits leaves it so.
    split_->SetBorder(9);
    EXPECT_TRUE(page->apply());
    EXPECT_EQ(split_->Border(), 9);
    EXPECT_TRUE(split_->DispMode());
    EXPECT_EQ(split_->DispModeEx(), 1);
}

TEST_F(SplitPropPageTest, DivisionsOutOfRangeAreRefused) {
    struct Case {
        const char* text;
        QString message;
    };
    // Text that reads as an integer but lies outside 1 to 4 gets the range message, as "-1" does.
    // Text that gives no integer gets the other one, and 99999999999 belongs there because it
    // exceeds 32 bits.
    const Case cases[] = {
        {"0", CSplitPropPage::rangeMessage(1, 4)},
        {"5", CSplitPropPage::rangeMessage(1, 4)},
        {"-1", CSplitPropPage::rangeMessage(1, 4)},
        {"abc", CSplitPropPage::integerMessage()},
        {"", CSplitPropPage::integerMessage()},
        {"99999999999", CSplitPropPage::integerMessage()},
    };
    // The control is shared by the cases; each finds 2 and 4 again because the one before wrote
    // nothing.
    for (const Case& c : cases) {
        auto page = openPage();
        MessageBoxCatcher catcher;
        // A valid edit goes in first, so a page that wrote field by field would leave 7 in the
        // control.
        typeInto(field<QLineEdit>(*page, "BorderEdit"), QStringLiteral("7"));
        auto* divisions = field<QLineEdit>(*page, "DispModeExEdit");
        typeInto(divisions, QString::fromUtf8(c.text));
        // Focus is moved away so that the check below proves apply() put it back on the refused
        // field.
        field<QLineEdit>(*page, "BorderEdit")->setFocus();
        EXPECT_FALSE(page->apply()) << c.text;
        // Fatal, since the next line reads the first text.
        ASSERT_EQ(catcher.texts.size(), 1) << c.text;
        EXPECT_EQ(catcher.texts[0], c.message) << c.text;
        EXPECT_EQ(page->focusWidget(), divisions) << c.text;
        // Nothing is written, not even the valid border width.
        EXPECT_EQ(split_->Border(), 2) << c.text;
        EXPECT_EQ(split_->DispModeEx(), 4) << c.text;
        EXPECT_EQ(page->border(), 2) << c.text;
        EXPECT_EQ(page->dispModeEx(), 4) << c.text;
    }
    EXPECT_EQ(CSplitPropPage::rangeMessage(1, 4),
              QStringLiteral("1 から 4 までの整数を入力してください。"));
}

TEST_F(SplitPropPageTest, DivisionsInRangeAreWritten) {
    struct Case {
        const char* text;
        int dispModeEx;
        bool dispMode;
    };
    // The cases run in turn on one control: 1 turns DispMode off and 3 turns it on again. " 2 "
    // shows that blanks around the number are accepted. The last case leaves 4, so the write of 2
    // after the loop is a real change.
    for (const Case& c :
         {Case{"1", 1, false}, Case{"3", 3, true}, Case{" 2 ", 2, true}, Case{"4", 4, true}}) {
        auto page = openPage();
        MessageBoxCatcher catcher;
        typeInto(field<QLineEdit>(*page, "DispModeExEdit"), QString::fromUtf8(c.text));
        EXPECT_TRUE(page->apply()) << c.text;
        EXPECT_TRUE(catcher.texts.isEmpty());
        EXPECT_EQ(split_->DispModeEx(), c.dispModeEx) << c.text;
        EXPECT_EQ(split_->DispMode(), c.dispMode) << c.text;
    }
    // Two panes: the horizontal bar lies on the bottom edge after the write.
    EXPECT_EQ(split_->DispModeEx(), 4);
    auto page = openPage();
    typeInto(field<QLineEdit>(*page, "DispModeExEdit"), QStringLiteral("2"));
    EXPECT_TRUE(page->apply());
    // 400 and 300 are the width and height given to the control in SetUp.
    EXPECT_EQ(split_->horizontalBar(), (SplitRect{0, 300, 400, 300}));
}

TEST_F(SplitPropPageTest, BadBorderWidthIsRefused) {
    // 40000 and -40000 are whole numbers but do not fit 16 signed bits, and they get the integer
    // message rather than a range message.
    for (const char* text : {"x", "40000", "-40000", "2.5", ""}) {
        auto page = openPage();
        MessageBoxCatcher catcher;
        auto* border = field<QLineEdit>(*page, "BorderEdit");
        typeInto(border, QString::fromUtf8(text));
        EXPECT_FALSE(page->apply()) << text;
        ASSERT_EQ(catcher.texts.size(), 1) << text;
        EXPECT_EQ(catcher.texts[0], CSplitPropPage::integerMessage()) << text;
        EXPECT_EQ(page->focusWidget(), border) << text;
        EXPECT_EQ(split_->Border(), 2) << text;
    }
    // The extremes of the type are accepted.
    auto page = openPage();
    typeInto(field<QLineEdit>(*page, "BorderEdit"), QStringLiteral("-32768"));
    EXPECT_TRUE(page->apply());
    EXPECT_EQ(split_->Border(), -32768);
}

TEST_F(SplitPropPageTest, OkAppliesAndClosesCancelWritesNothing) {
    {
        auto page = openPage();
        typeInto(field<QLineEdit>(*page, "BorderEdit"), QStringLiteral("6"));
        auto* buttons = page->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // The typed 6 is dropped: the control still holds 2.
        buttons->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(page->result(), QDialog::Rejected);
        EXPECT_EQ(split_->Border(), 2);
    }
    {
        auto page = openPage();
        MessageBoxCatcher catcher;
        typeInto(field<QLineEdit>(*page, "DispModeExEdit"), QStringLiteral("9"));
        auto* buttons = page->findChild<QDialogButtonBox*>();
        buttons->button(QDialogButtonBox::Ok)->click();
        // A refused value keeps the page open, so the same page can be corrected and accepted
        // below.
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(catcher.texts.size(), 1);
        typeInto(field<QLineEdit>(*page, "DispModeExEdit"), QStringLiteral("1"));
        buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(page->isVisible());
        EXPECT_EQ(page->result(), QDialog::Accepted);
        EXPECT_EQ(split_->DispModeEx(), 1);
        EXPECT_FALSE(split_->DispMode());
    }
    {
        auto page = openPage();
        typeInto(field<QLineEdit>(*page, "BorderEdit"), QStringLiteral("4"));
        auto* buttons = page->findChild<QDialogButtonBox*>();
        // Apply writes like Ok but leaves the page open.
        buttons->button(QDialogButtonBox::Apply)->click();
        EXPECT_EQ(split_->Border(), 4);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    }
}

TEST_F(SplitPropPageTest, PropertiesVerbOpensThePageModally) {
    bool sawPage = false;
    // Queued before ShowProperties() because that call blocks until the page closes; the zero
    // timer fires inside its event loop.
    QTimer::singleShot(0, [&] {
        auto* page = qobject_cast<CSplitPropPage*>(QApplication::activeModalWidget());
        sawPage = page != nullptr;
        if (!page) {
            // Some other modal widget is closed so that ShowProperties() can return and the test
            // fails on sawPage instead of hanging.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        typeInto(page->findChild<QLineEdit*>("BorderEdit"), QStringLiteral("8"));
        page->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    split_->ShowProperties();
    EXPECT_TRUE(sawPage);
    EXPECT_EQ(split_->Border(), 8);
}

} // namespace
