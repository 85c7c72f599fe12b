// The house-preparation wizard driven through its four forms, with the registry and the scripts
// going through the real libvendra.so that the forms bind by name.
#include "houseforms.h"

#include "dialogs/notice.h"
#include "housescript.h"
#include "text/cp932.h"

#include "dialogtest.h"
#include "qvtest.h"
#include "vendra.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The source literals are UTF-8, so the Japanese texts are decoded here before they are compared
// with what Qt widgets return.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The user root's Environment of an edition (the second unless named), read and written
// through the engine.
struct Environment {
    // The product code and the root are set before the key is opened, because the open takes no
    // edition of its own. Two instances with different codes therefore read the settings of two
    // editions.
    explicit Environment(int32_t productCode = 7115) {
        Qvi_RegSetProductCode(productCode);
        Qvi_RegSetDefaultRoot(1);
        QvBasicString name = qvAllocBasicString("Environment", 11);
        key = Qvi_RegOpenKey(&name);
        qvFreeBasicString(name);
    }
    ~Environment() { Qvi_RegCloseKey(key); }
    static QvBasicString text(const std::string& s) {
        return qvAllocBasicString(s.data(), uint32_t(s.size()));
    }
    // The check returns 0 when the value exists, so the result is compared with 0 rather than
    // taken as a truth value.
    bool has(const std::string& value) {
        QvBasicString n = text(value);
        const bool present = Qvi_RegCheckValue(key, &n) == 0;
        qvFreeBasicString(n);
        return present;
    }
    int32_t getLong(const std::string& value) {
        QvBasicString n = text(value);
        // The start value is one that no test expects, so a read that stores nothing cannot pass
        // for a stored 0.
        int32_t v = -12345;
        Qvi_RegGetValueLong(key, &n, &v);
        qvFreeBasicString(n);
        return v;
    }
    std::string getString(const std::string& value) {
        QvBasicString n = text(value);
        QvBasicString v = nullptr;
        Qvi_RegGetValueString(key, &n, &v);
        // A null engine string reads as empty, and the length is asked only of a string that is
        // not null.
        std::string out(v ? v : "", v ? qvBasicStringLength(v) : 0);
        qvFreeBasicString(n);
        qvFreeBasicString(v);
        return out;
    }
    void setLong(const std::string& value, int32_t v) {
        QvBasicString n = text(value);
        Qvi_RegSetValueLong(key, &n, v);
        qvFreeBasicString(n);
    }
    void setString(const std::string& value, const std::string& v) {
        QvBasicString n = text(value);
        QvBasicString t = text(v);
        Qvi_RegSetValueString(key, &n, &t);
        qvFreeBasicString(n);
        qvFreeBasicString(t);
    }
    int32_t key = 0;
};

class HouseWizardTest : public ::testing::Test {
protected:
    // The application must exist before a widget is made. The stored settings are deleted so that
    // a test does not see the values of the one before, and the hook answers each notice with Ok,
    // so no message box waits for a user.
    void SetUp() override {
        dialogtest::app();
        std::remove((qvtest::registryDir() + "/user.reg").c_str());
        qvdialog::setNoticeHook([this](const qvdialog::Notice& n) {
            notices.push_back(n.text);
            EXPECT_EQ(n.title, u("家を作る準備"));
            return QMessageBox::Ok;
        });
    }
    // The hook holds a pointer to this fixture, so it is taken out before the fixture is
    // destroyed.
    void TearDown() override { qvdialog::setNoticeHook({}); }

    // The values the modeller keeps in Environment: grid 910 mm, walls 0.15 m thick and 2.6 m
    // high, floors 0.2 m.
    static void modellerValues(int32_t productCode = 7115) {
        // Lengths are stored as strings in metres while the grid is in millimetres. The wizard
        // turns 0.15 into 150, and derives the ceiling height from the wall height less two floor
        // thicknesses: 2600 - 2 * 200 = 2200.
        Environment env(productCode);
        env.setString("GridInterval", "910");
        env.setLong("Unit", 0);
        env.setString("WallDefaultThickness", "0.15");
        env.setString("FloorDefaultHeight", "0.2");
        env.setString("WallDefaultHeight", "2.6");
    }

    std::unique_ptr<HouseWizard> start() {
        // The file names hold a blank, so a path that were split at blanks would show up as a
        // missing file. The callback only counts, which lets a test check that a wizard ended
        // exactly once.
        auto w = std::make_unique<HouseWizard>(dir.file("house script.qzs"),
                                               dir.file("house param.dat"), [this] { ++ends; });
        w->start();
        return w;
    }
    // The cast doubles as a check of which step is showing. The function returns a value, so it
    // cannot use ASSERT; a wrong step records a failure and yields null.
    template <typename F> F* form(HouseWizard& w) {
        auto* f = dynamic_cast<F*>(w.current());
        EXPECT_NE(f, nullptr);
        return f;
    }
    // QLineEdit::setText emits textChanged but not editingFinished, so the second signal is sent
    // by hand to stand for the user leaving the field.
    static void leave(QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->editingFinished();
    }

    qvtest::TempDir dir;
    QStringList notices;
    int ends = 0;
};

TEST_F(HouseWizardTest, AFirstStartCreatesTheDefaultsAndOffersAThreeStoreyHouse) {
    auto w = start();
    ASSERT_TRUE(w->registry.bound());
    Environment env;
    EXPECT_EQ(env.getLong("HouseType"), 0);
    EXPECT_EQ(env.getString("LandSizeX"), "15");
    EXPECT_EQ(env.getString("LandSizeY"), "15");
    EXPECT_EQ(env.getString("HouseSizeX"), "10");
    EXPECT_EQ(env.getString("HouseSizeY"), "10");
    EXPECT_EQ(env.getLong("MakeHouse"), 0);
    EXPECT_EQ(env.getString("1stFloorDefaultHeight"), "600");
    // The grid belongs to the modeller, so the wizard must not create it while filling in its own
    // defaults.
    EXPECT_FALSE(env.has("GridInterval"));

    Form1* f1 = form<Form1>(*w);
    EXPECT_EQ(f1->windowTitle(), u("家を作る準備 ステップ1/4"));
    EXPECT_TRUE(f1->HouseTypeOption[0]->isChecked());
    EXPECT_FALSE(f1->BeforeCmd->isEnabled());
    f1->NextCmd->click();
    Form2* f2 = form<Form2>(*w);
    // One square metre counts as 0.3025 坪: 15 * 15 = 225 gives 68.0625, shown as 68.06, and 10 *
    // 10 = 100 gives 30.25.
    EXPECT_EQ(f2->LandAreaLabel->text(), u("＝ 68.06坪(225.00㎡)"));
    EXPECT_EQ(f2->HouseAreaLabel->text(), u("＝ 30.25坪(100.00㎡)"));
    f2->NextCmd->click();
    form<Form3>(*w)->NextCmd->click();
    const QStringList lines = form<Form4>(*w)->ResultText->toPlainText().split('\n');
    // Headings and values alternate, so the type is at index 1 and the site at index 3. The size
    // is asserted first because both are read by index.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[1], u("　３階建て住宅"));
    EXPECT_EQ(lines[3], u("　幅15m × 奥行15m"));
    EXPECT_EQ(ends, 0);
}

// The limit is on the number and not on the count of characters: 123456789.5 and 12345678901 are
// both 11 characters long, yet only the first is accepted.
TEST_F(HouseWizardTest, ALeftFieldIsCheckedAndABadValueGivesThePreviousOneBack) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"12345678901", "値が大きすぎます"},
                 {"1234567890.5", "値が大きすぎます"},
                 {"abc", "数値を入力してください"},
                 {"0", "正の数を入力してください"},
                 {"-3", "正の数を入力してください"},
                 {"0.00001", "値が小さすぎます"},
                 {"12.5", nullptr},
                 {"123456789.5", nullptr}};
    auto w = start();
    form<Form1>(*w)->NextCmd->click();
    Form2* f2 = form<Form2>(*w);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        notices.clear();
        // The accepted cases change the width, so it is put back to 10 to keep the outcome of a
        // case independent of the order of the table.
        w->values.width = 10;
        leave(f2->HouseSizeText[1], c.text);
        if (c.message) {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices[0], u(c.message));
            EXPECT_EQ(f2->HouseSizeText[1]->text(), "10");
            EXPECT_EQ(w->values.width, 10.0f);
        } else {
            EXPECT_TRUE(notices.isEmpty());
            // The expected value goes through double to float like this because float cannot hold
            // every entry: 123456789.5 becomes 123456792.
            EXPECT_EQ(w->values.width, float(std::atof(c.text)));
        }
    }
}

// Only the text is set here and no field is left, so storing has to happen on each change of the
// text. Cancelling keeps these settings but writes neither output file.
TEST_F(HouseWizardTest, SizesAreStoredAsTheyAreTypedEvenWhenTheWizardIsCancelled) {
    auto w = start();
    form<Form1>(*w)->NextCmd->click();
    Form2* f2 = form<Form2>(*w);
    f2->LandSizeText[1]->setText("20");
    // The area follows the typing as well: 20 * 15 = 300 square metres, and 300 * 0.3025 = 90.75
    // 坪.
    EXPECT_EQ(f2->LandAreaLabel->text(), u("＝ 90.75坪(300.00㎡)"));
    f2->HouseSizeText[2]->setText("8");
    f2->HouseSizeText[1]->setText("abc"); // not numeric: neither stored nor shown
    f2->CancelCmd->click();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(w->ended());
    Environment env;
    EXPECT_EQ(env.getString("LandSizeX"), "20");
    EXPECT_EQ(env.getString("HouseSizeY"), "8");
    EXPECT_EQ(env.getString("HouseSizeX"), "10");
    EXPECT_TRUE(qvtest::readFile(dir.file("house script.qzs")).empty());
    EXPECT_TRUE(qvtest::readFile(dir.file("house param.dat")).empty());
}

// Closing the window and rejecting the dialog are separate routes in Qt, and both must reach the
// end callback once, so the count goes from 1 to 2 over the two wizards.
TEST_F(HouseWizardTest, ClosingAStepsWindowEndsTheWizardWithoutWriting) {
    auto w = start();
    form<Form1>(*w)->NextCmd->click();
    form<Form2>(*w)->close();
    EXPECT_EQ(ends, 1);
    auto again = start();
    again->current()->reject(); // Escape
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(qvtest::readFile(dir.file("house script.qzs")).empty());
}

TEST_F(HouseWizardTest, AFlatDisablesTheSiteAndTheFoundation) {
    // These have to be stored before the wizard starts, since the thickness and height fields
    // checked below are filled from them.
    modellerValues();
    auto w = start();
    Form1* f1 = form<Form1>(*w);
    f1->HouseTypeOption[3]->click();
    f1->NextCmd->click();
    Form2* f2 = form<Form2>(*w);
    EXPECT_FALSE(f2->LandSizeText[1]->isEnabled());
    EXPECT_FALSE(f2->LandSizeText[2]->isEnabled());
    EXPECT_TRUE(f2->HouseSizeText[1]->isEnabled());
    f2->NextCmd->click();
    Form3* f3 = form<Form3>(*w);
    // Index 2 is the foundation height, which a flat lacks, while index 1 is the height from floor
    // to ceiling.
    EXPECT_FALSE(f3->HeightText[2]->isEnabled());
    EXPECT_EQ(f3->ThicknessText[1]->text(), "150");
    EXPECT_EQ(f3->HeightText[1]->text(), "2200");
    f3->NextCmd->click();
    // The whole list is compared, so a leftover site or foundation entry would fail the test. The
    // last value is derived from the fields: 2200 + 2 * 200 = 2600.
    const QStringList expected = {u("家の構造："),
                                  u("　マンション"),
                                  u("建物："),
                                  u("　幅10m × 奥行10m"),
                                  u("作業グリッドサイズ："),
                                  u("　910mm"),
                                  u("壁の厚さ："),
                                  u("　150mm"),
                                  u("床の厚さ："),
                                  u("　200mm"),
                                  u("床から天井までの高さ："),
                                  u("　2200mm"),
                                  u("壁の高さ："),
                                  u("　2600mm")};
    EXPECT_EQ(form<Form4>(*w)->ResultText->toPlainText().split('\n'), expected);
}

// The sizes offered are those of the modeller that started the wizard, as it names its edition;
// a size it has not stored, or stored not above 0, is the modeller's own default.
TEST_F(HouseWizardTest, TheSizesOfferedAreTheCallingModellersOwn) {
    const struct {
        const char* what;
        const char* host; // the edition named by the modeller, none when started by hand
        int32_t storedBy; // the edition whose settings hold the sizes, 0 none
        float grid, wall, floor, ceiling;
    } cases[] = {
        {"second edition", "7115", 7115, 910, 150, 200, 2200},
        {"started by hand", nullptr, 7115, 910, 150, 200, 2200},
        {"first edition", "7019", 7019, 910, 150, 200, 2200},
        {"first edition, second's sizes", "7019", 7115, 1000, 100, 100, 2500},
        {"no modeller ran", "7019", 0, 1000, 100, 100, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so the settings are wiped again for each case;
        // otherwise the sizes of one edition would still be there in the next case.
        std::remove((qvtest::registryDir() + "/user.reg").c_str());
        if (c.storedBy)
            modellerValues(c.storedBy);
        // The variable is set before the wizard starts, because the edition is taken from it at
        // the start. It lasts for one pass of the loop.
        const qvtest::ScopedEnv host("QV_HOST_PRODUCT", c.host);
        auto w = start();
        EXPECT_FLOAT_EQ(w->values.gridInterval, c.grid);
        EXPECT_FLOAT_EQ(w->values.wallThickness, c.wall);
        EXPECT_FLOAT_EQ(w->values.floorThickness, c.floor);
        EXPECT_FLOAT_EQ(w->values.ceilingHeight, c.ceiling);
        w->cancel();
    }
    // Zeros and nonsense stored by the modeller: its defaults again, in millimetres whatever
    // the unit of the grid.
    std::remove((qvtest::registryDir() + "/user.reg").c_str());
    {
        // The inner block closes this key before the wizard opens the settings for itself.
        Environment env(7019);
        env.setString("GridInterval", "0");
        // With the other unit, a default grid passed through the unit conversion would come out
        // different from 1000.
        env.setLong("Unit", 1);
        env.setString("WallDefaultThickness", "0");
        env.setString("FloorDefaultHeight", "-0.1");
        env.setString("WallDefaultHeight", "abc");
    }
    const qvtest::ScopedEnv host("QV_HOST_PRODUCT", "7019");
    auto w = start();
    EXPECT_FLOAT_EQ(w->values.gridInterval, 1000);
    EXPECT_FLOAT_EQ(w->values.wallThickness, 100);
    EXPECT_FLOAT_EQ(w->values.floorThickness, 100);
    EXPECT_FLOAT_EQ(w->values.ceilingHeight, 2500);
    // The wizard's own answers stay with the second edition's settings.
    EXPECT_EQ(Environment(7115).getString("LandSizeX"), "15");
    EXPECT_FALSE(Environment(7019).has("LandSizeX"));
}

// Started by hand, the wizard has nowhere to leave its house: finishing says so and writes
// nothing.
TEST_F(HouseWizardTest, FinishingWithoutTheModellersPathsSaysWhy) {
    // Empty paths are what main passes on when the program is started without arguments.
    HouseWizard w("", "", [this] { ++ends; });
    w.start();
    // Three clicks lead from step 1 to step 4. NextCmd is reached through the common base form, so
    // the loop need not know which step is showing.
    for (int step = 1; step < 4; ++step)
        w.current()->NextCmd->click();
    form<Form4>(w)->FinishCmd->click();
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(u("モデラーから起動されていない"))) << notices[0].toStdString();
    EXPECT_TRUE(qvtest::readFile(dir.file("house script.qzs")).empty());
}

TEST_F(HouseWizardTest, AStoredTypeOutsideTheFourReadsAsTheThreeStoreyHouse) {
    // The temporary closes its key at the end of this statement, before the wizard starts. The
    // value 7 lies outside the valid range 0 to 3.
    Environment().setLong("HouseType", 7);
    auto w = start();
    EXPECT_EQ(w->values.houseType, 0);
    EXPECT_TRUE(form<Form1>(*w)->HouseTypeOption[0]->isChecked());
}

TEST_F(HouseWizardTest, AModellerPlacePartlyOffTheScreenStillShowsTheWholeForm) {
    Environment env;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The place is chosen so that plain centring fails: the form would start (800 - 452) / 2 = 174
    // pixels right of a window edge that is only 100 from the screen's edge, and (600 - 397) / 2 =
    // 101 pixels down where 100 remain. The wizard has to push it back inside.
    env.setLong("MainWindowTop", area.bottom() - 100);
    env.setLong("MainWindowLeft", area.right() - 100);
    env.setLong("MainWindowWidth", 800);
    env.setLong("MainWindowHeight", 600);
    auto w = start();
    EXPECT_TRUE(area.contains(QRect(w->current()->pos(), QSize(452, 397))))
        << w->current()->pos().x() << "," << w->current()->pos().y();
}

TEST_F(HouseWizardTest, BackAndNextKeepTheFormsPlace) {
    Environment env;
    env.setLong("MainWindowTop", 50);
    env.setLong("MainWindowLeft", 20);
    env.setLong("MainWindowWidth", 700);
    env.setLong("MainWindowHeight", 500);
    auto w = start();
    // The first form is centred on the modeller's window, with integer division: 20 + 124 = 144
    // across and 50 + 51 = 101 down.
    EXPECT_EQ(w->current()->pos(), QPoint(20 + (700 - 452) / 2, 50 + (500 - 397) / 2));
    form<Form1>(*w)->NextCmd->click();
    Form2* f2 = form<Form2>(*w);
    // The form is moved away from the centred place, so going back can only give (30, 40) if the
    // place is carried from form to form.
    f2->move(30, 40);
    f2->BeforeCmd->click();
    EXPECT_EQ(w->step(), 1);
    EXPECT_EQ(w->current()->pos(), QPoint(30, 40));
}

// ---- The script ---------------------------------------------------------------------------

// The records of the binary script, written independently of the wizard.
struct Bytes {
    std::string b;
    // A tag is exactly four characters, with neither a length nor a closing zero.
    Bytes& tag(const char* t) {
        b.append(t, 4);
        return *this;
    }
    // The low byte comes first, so 5 is written as 05 00.
    Bytes& i16(int v) {
        b.push_back(char(v & 0xFF));
        b.push_back(char((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(char(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // The bit pattern is copied, not the value converted, and then goes out low byte first like an
    // integer.
    Bytes& f(float v) {
        uint32_t x;
        std::memcpy(&x, &v, 4);
        return i32(int32_t(x));
    }
    Bytes& byte(int v) {
        b.push_back(char(v));
        return *this;
    }
    // The count is in bytes of the CP932 text and not in characters: 屋根 is two characters but is
    // written with the count 4.
    Bytes& str(const char* utf8) {
        const std::string s = qvtext::sj(utf8);
        i16(int(s.size()));
        b += s;
        return *this;
    }
    // Of the nine floats only the third, the height, differs between parts; the others are fixed
    // at 0 or 1.
    Bytes& part(const char* name, float z) {
        tag("PART").str(name).f(0).f(0).f(z).f(0).f(0).f(0).f(1).f(1).f(1);
        return tag("LYRL").byte('Y');
    }
};

TEST_F(HouseWizardTest, AFlatWithoutTheGuideHouseIsWrittenByteForByte) {
    house::HouseValues v;
    v.houseType = house::Flat;
    v.width = 10;
    v.depth = 8;
    v.gridInterval = 910;
    v.wallThickness = 150;
    v.floorThickness = 200;
    v.ceilingHeight = 2200;
    v.foundationHeight = 600;
    Bytes e;
    // The 5 is the number of colour entries that follow. Each is a counted name and 14 single
    // bytes.
    e.i32(2).tag("SHAP").tag("UNIT").i16(0).tag("COLR").i16(5);
    e.str("壁・天井").byte(204).byte(204).byte(204).byte(102).byte(102).byte(102);
    e.byte(102).byte(102).byte(102).byte(0).byte(0).byte(0).byte(127).byte(127);
    e.str("屋根").byte(255).byte(0).byte(0).byte(41).byte(41).byte(41);
    e.byte(0).byte(0).byte(0).byte(0).byte(0).byte(0).byte(127).byte(255);
    e.str("床").byte(71).byte(26).byte(20).byte(63).byte(63).byte(63);
    e.byte(153).byte(153).byte(143).byte(0).byte(0).byte(0).byte(255).byte(153);
    e.str("基礎").byte(89).byte(102).byte(115).byte(127).byte(127).byte(127);
    e.byte(127).byte(127).byte(127).byte(0).byte(0).byte(0).byte(255).byte(127);
    e.str("敷地").byte(0).byte(128).byte(0).byte(127).byte(127).byte(127);
    e.byte(127).byte(127).byte(127).byte(0).byte(0).byte(0).byte(255).byte(127);
    // Two counts follow a part. The second is 1 while a further part is nested in it and 0 for the
    // innermost, which is how the chain is closed.
    e.part("エクステリア", 0).i16(0).i16(1);
    // 2600 - 400 is the ceiling height of 2200, the wall height less two floor thicknesses. The
    // next part goes back by the same amount, and the last one lies a floor thickness of 200
    // below.
    e.part("1階天井", 2600 - 400).i16(0).i16(1);
    e.part("1階インテリア", 400 - 2600).i16(0).i16(1);
    e.part("1階間取り", -200).i16(0);
    e.i16(0);
    // The distance is 2.1 times the diagonal of the building in millimetres: the root of 164 is
    // about 12.806, giving about 26893. It is rounded to float here, before further use, because
    // the result is compared byte for byte.
    const float s = float(2.1 * std::sqrt(100.0 + 64.0) * 1000);
    // The shortened value of pi is part of the expected output; a more exact one could change the
    // last bits of the floats below.
    const double a = 45 * 3.141592 / 180;
    e.tag("VIEW").f(0).f(0).i16(1).str("現在の視点");
    // The eye stands at about (19016, -19016, 28839), diagonally off a corner and above the house.
    e.f(float(s / std::sqrt(2.0)))
        .f(float(-s / std::sqrt(2.0)))
        .f(float(s * std::tan(47 * 3.141592 / 180)));
    // This comes to about (-0.5, 0.5, -0.707), a vector of length 1 that points from the eye back
    // over the house and downwards.
    e.f(float(-std::cos(a) * std::cos(-a)))
        .f(float(-std::cos(a) * std::sin(-a)))
        .f(float(-std::sin(a)));
    e.f(40).f(0).f(float(s / std::cos(a)));
    // The wall height is not a field of the values but is rebuilt from them, 2200 + 2 * 200 =
    // 2600, and stands between the wall and floor thicknesses.
    e.tag("THCK").f(150).f(2600).f(200).tag("GINT").f(910);
    // The grid lines lie at half the building size on either side of the centre, in millimetres:
    // 10 m gives -5000 and 5000, 8 m gives -4000 and 4000. The third count is 0, so no lines
    // follow it.
    e.tag("GRDW").i16(2).f(-5000).f(5000).i16(2).f(-4000).f(4000).i16(0).tag("EXIT");
    EXPECT_EQ(house::wizardScript(v), e.b);
    // The length 6 is given because the second byte is zero, and a string built from the literal
    // alone would end after the first byte.
    EXPECT_EQ(house::parameterFile(), std::string("\x04\x00NULL", 6));
}

TEST_F(HouseWizardTest, TheRoofSlopesAlongTheLongerSide) {
    // The two cases swap width and depth, so the 0.2 must move from the first value to the second
    // with the longer side.
    for (auto [w, d, p1, p2] : {std::tuple{10.f, 8.f, 0.2f, 0.f}, {8.f, 10.f, 0.f, 0.2f}}) {
        house::HouseValues v;
        v.width = w;
        v.depth = d;
        v.guide = 1;
        const std::string script = house::wizardScript(v);
        const std::size_t roof = script.find("ROOF");
        ASSERT_NE(roof, std::string::npos);
        // The offset skips the tag (4), the name's count (2), 屋根 in CP932 (4), nine floats (36)
        // and 4 more bytes, 50 in all. Renaming the roof or adding a field before this point would
        // shift it.
        const std::size_t kind = roof + 4 + 2 + 4 + 36 + 4;
        EXPECT_EQ(script[kind], 'Y');
        float got[2];
        // The floats sit at an arbitrary offset in the string, so they are copied out instead of
        // being read through a float pointer.
        std::memcpy(got, script.data() + kind + 1, 8);
        EXPECT_FLOAT_EQ(got[0], p1);
        EXPECT_FLOAT_EQ(got[1], p2);
    }
}

std::string partName(int32_t part) {
    QvBasicString name = nullptr;
    Qvi_GetPartsName(part, &name);
    // The engine's names are in CP932 and are converted so that they can be compared with the
    // UTF-8 literals of this file.
    std::string out = qvtext::toUtf8(std::string(name ? name : "", qvBasicStringLength(name)));
    qvFreeBasicString(name);
    return out;
}

std::vector<std::string> shapeNames(int32_t part) {
    std::vector<std::string> names;
    // A negative index means that the part has no model, which gives an empty list of shapes
    // rather than an error.
    const int32_t model = Qvi_GetPartsModelIndex(part);
    if (model < 0)
        return names;
    for (int32_t s = 0; s < Qvi_GetShapeNum(model); ++s) {
        QvBasicString name = nullptr;
        Qvi_GetShapeName(model, s, &name);
        names.push_back(qvtext::toUtf8(std::string(name ? name : "", qvBasicStringLength(name))));
        qvFreeBasicString(name);
    }
    return names;
}

// The type serves both as the index of the option clicked and as the value expected in HouseType.
// The parts are listed from the outermost inwards.
struct ChainCase {
    int type;
    std::vector<std::string> parts;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HouseScriptChain : public HouseWizardTest, public ::testing::WithParamInterface<ChainCase> {};

// Finishing the wizard writes a script the engine builds into the part chain of the house.
TEST_P(HouseScriptChain, FinishWritesAScriptTheEngineBuildsIntoTheStoreyChain) {
    const ChainCase c = GetParam();
    modellerValues();
    auto w = start();
    Form1* f1 = form<Form1>(*w);
    f1->HouseTypeOption[c.type]->click();
    f1->NextCmd->click();
    form<Form2>(*w)->NextCmd->click();
    form<Form3>(*w)->NextCmd->click();
    Form4* f4 = form<Form4>(*w);
    // The guide house is switched on because without it the parts carry no shapes, and the check
    // of the shape names below would have nothing to find.
    f4->HouseExistCheck->setChecked(true);
    f4->FinishCmd->click();
    EXPECT_EQ(ends, 1);
    Environment env;
    EXPECT_EQ(env.getLong("HouseType"), c.type);
    EXPECT_EQ(env.getLong("MakeHouse"), 1);
    EXPECT_EQ(env.getString("1stFloorDefaultHeight"), "600");
    EXPECT_EQ(qvtest::readFile(dir.file("house param.dat")).size(), 6u);

    // The engine is initialised before the first call on parts and terminated at the end, so the
    // next case starts with an empty model.
    ASSERT_EQ(Qvi_Initialize(), 0);
    const int32_t part = Qvi_CreateChildParts(0);
    const std::string path = dir.file("house script.qzs");
    QvBasicString name = qvAllocBasicString(path.data(), uint32_t(path.size()));
    ASSERT_EQ(Qvi_LoadWizardScript(part, &name, 0), 0);
    qvFreeBasicString(name);

    // The script's top part fills the part it is loaded into.
    std::vector<std::string> chain{partName(part)};
    std::vector<std::vector<std::string>> shapes{shapeNames(part)};
    // The walk goes down one level per pass, with p moved on inside the body. A part with more
    // than one child stops the test, since the house must be a single chain.
    for (int32_t p = part; Qvi_GetChildPartsNum(p) > 0;) {
        ASSERT_EQ(Qvi_GetChildPartsNum(p), 1);
        p = Qvi_GetChildPartsIndex(p, 0);
        chain.push_back(partName(p));
        shapes.push_back(shapeNames(p));
    }
    EXPECT_EQ(chain, c.parts);
    for (std::size_t k = 0; k < chain.size(); ++k) {
        SCOPED_TRACE(chain[k]);
        // The storey number is part of the name, so the kind of part is found by substring. A plan
        // holds the floor and four walls, a ceiling one shape, and the remaining parts but roof
        // and foundation none.
        if (chain[k].find("間取り") != std::string::npos)
            EXPECT_EQ(shapes[k], (std::vector<std::string>{"床", "壁1", "壁2", "壁3", "壁4"}));
        else if (chain[k].find("天井") != std::string::npos)
            EXPECT_EQ(shapes[k], std::vector<std::string>{"天井"});
        else if (chain[k] == "屋根")
            EXPECT_EQ(shapes[k], std::vector<std::string>{"屋根"});
        else if (chain[k] == "基礎・敷地")
            EXPECT_EQ(shapes[k], (std::vector<std::string>{"基礎", "敷地"}));
        else
            EXPECT_TRUE(shapes[k].empty());
    }
    // These sizes come from modellerValues and have passed through the registry, the forms, the
    // script and the engine, which checks the conversion to millimetres over the whole path.
    float wall = 0, height = 0, floor = 0, grid = 0;
    Qvi_GetHouseInfo(&wall, &height, &floor);
    EXPECT_FLOAT_EQ(wall, 150);
    EXPECT_FLOAT_EQ(height, 2600);
    EXPECT_FLOAT_EQ(floor, 200);
    Qvi_GetGridInterval(&grid);
    EXPECT_FLOAT_EQ(grid, 910);
    Vector3 eye{}, direction{};
    float fov = 0, bank = 0, distance = 0;
    QvBasicString viewName = nullptr;
    ASSERT_EQ(Qvi_GetView(0, 0, &eye, &direction, &fov, &bank, &distance, &viewName), 0);
    qvFreeBasicString(viewName);
    // The default building is 10 by 10 m, so the distance is 2.1 * 14.142 * 1000, about 29698, and
    // the eye lies near x = 21000 and y = -21000. One millimetre of tolerance absorbs float
    // rounding.
    const float s = float(2.1 * std::sqrt(200.0) * 1000);
    EXPECT_NEAR(eye.x, s / std::sqrt(2.0f), 1.0f);
    EXPECT_NEAR(eye.y, -s / std::sqrt(2.0f), 1.0f);
    EXPECT_GT(eye.z, 0);
    EXPECT_LT(direction.z, 0);
    Qvi_Terminate();
}

INSTANTIATE_TEST_SUITE_P(
    Types, HouseScriptChain,
    ::testing::Values(ChainCase{0,
                                {"エクステリア", "屋根", "3階天井", "3階インテリア", "3階間取り",
                                 "2階天井", "2階インテリア", "2階間取り", "1階天井",
                                 "1階インテリア", "1階間取り", "基礎・敷地"}},
                      ChainCase{2,
                                {"エクステリア", "屋根", "1階天井", "1階インテリア", "1階間取り",
                                 "基礎・敷地"}},
                      ChainCase{3, {"エクステリア", "1階天井", "1階インテリア", "1階間取り"}}));

TEST_F(HouseWizardTest, TheParameterReaderTakesOnlyTheWrittenFile) {
    const std::string written = house::parameterFile();
    const auto* p = reinterpret_cast<const uint8_t*>(written.data());
    EXPECT_TRUE(house::parseParameterFile(p, written.size()));
    // One byte short is refused, and so is the right length with a different last byte below, so
    // both the size and the content are compared.
    EXPECT_FALSE(house::parseParameterFile(p, 5));
    const std::string other("\x04\x00NULX", 6);
    EXPECT_FALSE(house::parseParameterFile(reinterpret_cast<const uint8_t*>(other.data()), 6));
    EXPECT_EQ(fuzzHouseParameters(p, written.size()), 0);
    // The fuzzing entry returns 0 for refused input too; its result does not tell whether the file
    // was accepted.
    EXPECT_EQ(fuzzHouseParameters(p, 1), 0);
    // The seeds: the written file, which is taken, and one of each way a file is refused.
    const std::vector<std::vector<uint8_t>> seeds = houseParameterSeeds();
    // The first seed is read by index next, so an empty list has to stop the test here.
    ASSERT_FALSE(seeds.empty());
    EXPECT_EQ(seeds[0], std::vector<uint8_t>(written.begin(), written.end()));
    for (std::size_t k = 0; k < seeds.size(); ++k) {
        EXPECT_EQ(house::parseParameterFile(seeds[k].data(), seeds[k].size()), k == 0) << k;
        EXPECT_EQ(fuzzHouseParameters(seeds[k].data(), seeds[k].size()), 0) << k;
    }
}

} // namespace

namespace {

// Every step shows its own picture on the left, and all its texts whole.
TEST_F(HouseWizardTest, EveryStepShowsItsPictureAndEveryTextWhole) {
    auto w = start();
    QList<QImage> pictures;
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        StepForm* f = w->current();
        ASSERT_NE(f, nullptr);
        // Pending events are handled first so that the form is laid out and painted before its
        // texts and picture are measured.
        QApplication::processEvents();
        EXPECT_EQ(dialogtest::cutTexts(f), QStringList());
        const QPixmap picture = dialogtest::shownPicture(f->Picture);
        EXPECT_TRUE(f->Picture->isVisible());
        // More than 20 colours rules out an empty or plainly filled label.
        EXPECT_GT(dialogtest::colourCount(picture), 20);
        EXPECT_GE(picture.width(), f->Picture->contentsRect().width() - 2);
        // Each picture is compared with those of all the steps before it, so two steps sharing a
        // picture are found even when they are not neighbours.
        for (const QImage& earlier : pictures)
            EXPECT_NE(picture.toImage(), earlier);
        pictures << picture.toImage();
        if (step < 4)
            w->go(step + 1);
    }
    EXPECT_TRUE(notices.isEmpty());
}

} // namespace
