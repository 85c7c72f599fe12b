/*
 * Runs the house wizard's four dialogs one at a time over a single set of answers. start() fills
 * the answers from the registry, then go() builds each form afresh from them and drops the one
 * before, so Back and Next show the latest values. A number field writes its answer back when it
 * is left and passes the check. Site and building sizes go to the registry while they are typed;
 * the house type, foundation height and guide flag wait for finish(). Closing, Cancel and Finish
 * all end in cancel(), which runs the end callback once.
 */
#include "houseforms.h"

#include "common/pictures.h"
#include "common/wizardnotice.h"
#include "dialogs/notice.h"
#include "dialogs/wholefile.h"
#include "paths/paths.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <string_view>

const char* const kHouseTitle = "家を作る準備";

namespace {

constexpr int32_t kProductCode = 7115;
constexpr int32_t kUserRoot = 1;
// The modeller's own defaults (mm), offered where it has stored no size above 0: a modeller
// that never ran has stored none.
constexpr float kDefaultGridInterval = 1000;
constexpr float kDefaultWallThickness = 100;
constexpr float kDefaultFloorThickness = 100;
// The full storey height with both slabs in it: readModellerValues() takes two floor thicknesses
// off, so the defaults give a ceiling height of 2700 - 2 × 100 = 2500.
constexpr float kDefaultWallHeight = 2700;
// 6780 x 5955 twips at 15 twips a pixel.
constexpr int kFormWidth = 452;
constexpr int kFormHeight = 397;

QString tr8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A stored number text as the forms read it: its leading number, 0 for none or an empty text.
float numberOf(const std::string& text) {
    return float(std::strtod(text.c_str(), nullptr));
}

float numberOf(const QString& text) {
    return numberOf(text.toStdString());
}

// The edition of the modeller that started the wizard, which it names in the environment of
// the programs it runs: the sizes and the window to centre on are that edition's. The wizard's
// own answers stay with the second edition's settings.
int32_t hostProductCode() {
    // getenv() gives null for an unset variable, which must not reach string_view; unset or
    // holding any other text, it selects kProductCode.
    const char* code = std::getenv("QV_HOST_PRODUCT");
    return code && std::string_view(code) == "7019" ? 7019 : kProductCode;
}

// The whole text must be a number, unlike in numberOf(): "12.", ".5" and " 1e3 " pass, while
// "12mm", "." and an empty text fail.
bool isNumeric(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return form.match(text).hasMatch();
}

// A number field whose Enter key goes nowhere.
class NumberEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The accepted event does not travel up to the dialog, where Enter would press the default
    // Next button. QLineEdit does not see it either, so the field's check waits until the focus
    // leaves.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

QLabel* hint(const char* utf8, QWidget* parent) {
    auto* l = new QLabel(tr8(utf8), parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

QString plainNumber(float v) {
    return QString::number(double(v), 'g', 7);
}

QString areaText(float width, float depth) {
    const float area = width * depth;
    return tr8("＝ ") + QString::number(double(area) / 3.305785, 'f', 2) + tr8("坪(") +
           QString::number(double(area), 'f', 2) + tr8("㎡)");
}

// ---- Forms --------------------------------------------------------------------------------

StepForm::StepForm(HouseWizard& wizard, int step, QWidget* parent)
    : QDialog(parent), wizard_(wizard) {
    // readModellerValues() centres the window and keeps it on the screen with these same two
    // constants, before a form exists, so the size must not vary.
    setFixedSize(kFormWidth, kFormHeight);
    setWindowTitle(tr8("家を作る準備 ステップ%1/4").arg(step));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/harthwick.png")));
    Picture = new QLabel(this);
    Picture->setFixedWidth(120);
    Picture->setFrameShape(QFrame::Panel);
    Picture->setAlignment(Qt::AlignCenter);
    body_ = new QWidget(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Picture);
    top->addWidget(body_, 1);
    CancelCmd = new QPushButton(tr8("ｷｬﾝｾﾙ"), this);
    BeforeCmd = new QPushButton(tr8("< 戻る"), this);
    NextCmd = new QPushButton(step == 4 ? tr8("完了") : tr8("次へ >"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelCmd);
    buttons->addWidget(BeforeCmd);
    buttons->addWidget(NextCmd);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    BeforeCmd->setEnabled(step > 1);
    // The step's picture fills the frame as the layout has sized it.
    layout->activate();
    Picture->setPixmap(wizardui::houseStepPicture(step, Picture->contentsRect().size()));
    // Enter goes on to the next step, and on the last one finishes, as in any wizard; the
    // focus starts on that button, never on Cancel.
    NextCmd->setDefault(true);
    NextCmd->setFocus();
    connect(CancelCmd, &QPushButton::clicked, this, [this] { wizard_.cancel(); });
    connect(BeforeCmd, &QPushButton::clicked, this, [this, step] { wizard_.go(step - 1); });
    connect(NextCmd, &QPushButton::clicked, this, [this, step] {
        if (step == 4)
            wizard_.finish();
        else
            wizard_.go(step + 1);
    });
}

void StepForm::reject() {
    wizard_.cancel();
}

// The base handler is not called: the event is accepted so the window closes, and the run ends
// with it.
void StepForm::closeEvent(QCloseEvent* e) {
    e->accept();
    wizard_.cancel();
}

// value points into the wizard's answers and is kept by the connection, so it must outlive the
// form. A refused text writes the old value back, so the answer keeps its last accepted number.
QLineEdit* StepForm::numberField(float* value) {
    auto* edit = new NumberEdit(plainNumber(*value), body_);
    edit->setFixedHeight(20);
    connect(edit, &QLineEdit::editingFinished, this,
            [this, edit, value] { *value = wizard_.CheckNumericInput(edit, *value); });
    return edit;
}

// The button's index is the house type itself, 0 for three storeys to 3 for the flat, so the order
// of the names must match the stored numbers.
Form1::Form1(HouseWizard& wizard) : StepForm(wizard, 1) {
    auto* layout = new QVBoxLayout(body());
    layout->addWidget(new QLabel(tr8("家の構造を選択してください"), body()));
    const char* const names[4] = {"３階建て住宅", "２階建て住宅", "平屋", "マンション(一戸分)"};
    for (int i = 0; i < 4; ++i) {
        HouseTypeOption[i] = new QRadioButton(tr8(names[i]), body());
        layout->addWidget(HouseTypeOption[i]);
        connect(HouseTypeOption[i], &QRadioButton::clicked, this,
                [this, i] { wizard_.values.houseType = i; });
    }
    // readRegistry() has limited the type to 0 to 3. setChecked() does not emit clicked, so
    // showing the answer does not write it.
    HouseTypeOption[wizard.values.houseType]->setChecked(true);
    layout->addWidget(
        hint("このウィザードでは、家作りに必要な位置情報や、階層構造を設定します", body()));
    layout->addStretch();
}

Form2::Form2(HouseWizard& wizard) : StepForm(wizard, 2) {
    house::HouseValues& v = wizard.values;
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(tr8("敷地と建物の大きさを指定してください"), body()));
    auto frame = [&](const char* title, QLineEdit** fields, float* width, float* depth,
                     QLabel** area) {
        auto* box = new QGroupBox(tr8(title), body());
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(6, 2, 6, 2);
        grid->setVerticalSpacing(2);
        fields[0] = nullptr;
        fields[1] = numberField(width);
        fields[2] = numberField(depth);
        *area = new QLabel(areaText(*width, *depth), box);
        grid->addWidget(new QLabel(tr8("幅"), box), 0, 0);
        grid->addWidget(fields[1], 0, 1);
        grid->addWidget(new QLabel("m", box), 0, 2);
        grid->addWidget(new QLabel(tr8("奥行き"), box), 1, 0);
        grid->addWidget(fields[2], 1, 1);
        grid->addWidget(new QLabel("m", box), 1, 2);
        grid->addWidget(*area, 2, 0, 1, 3);
        layout->addWidget(box);
    };
    frame("敷地", LandSizeText, &v.siteWidth, &v.siteDepth, &LandAreaLabel);
    layout->addWidget(
        hint("変形の敷地や建物の場合は、幅および奥行きの最大値を入力してください。", body()));
    frame("建物", HouseSizeText, &v.width, &v.depth, &HouseAreaLabel);
    auto* gridBox = new QGroupBox(tr8("作業グリッドサイズ"), body());
    auto* gridLayout = new QHBoxLayout(gridBox);
    gridLayout->setContentsMargins(6, 2, 6, 2);
    GridIntervalText = numberField(&v.gridInterval);
    gridLayout->addWidget(GridIntervalText);
    gridLayout->addWidget(new QLabel("mm", gridBox));
    layout->addWidget(gridBox);
    layout->addWidget(hint("建物の基準となるサイズです。通常は、910mm(一間)や1000mm(1メートル)を"
                           "入力します。",
                           body()));
    // A flat has no site of its own: the script and the summary leave it out. Its fields are
    // greyed but keep their values for a later change of type.
    const bool flat = v.houseType == house::Flat;
    LandSizeText[1]->setEnabled(!flat);
    LandSizeText[2]->setEnabled(!flat);
    // Connected after the fields have their first text, so opening the form stores nothing.
    // CheckNumericInput() putting an old value back does come through here, and so restores the
    // area and the stored size too.
    for (int i = 1; i <= 2; ++i) {
        connect(LandSizeText[i], &QLineEdit::textChanged, this,
                [this, i] { sizeChanged(true, i); });
        connect(HouseSizeText[i], &QLineEdit::textChanged, this,
                [this, i] { sizeChanged(false, i); });
    }
    // Next takes the building's sizes and the grid from the fields.
    connect(NextCmd, &QPushButton::pressed, this, [this] {
        wizard_.values.width = numberOf(HouseSizeText[1]->text());
        wizard_.values.depth = numberOf(HouseSizeText[2]->text());
        wizard_.values.gridInterval = numberOf(GridIntervalText->text());
    });
}

void Form2::sizeChanged(bool land, int index) {
    QLineEdit* const* fields = land ? LandSizeText : HouseSizeText;
    const QString text = fields[index]->text();
    // Half-typed or overlong text is passed over: the area and the registry keep what the last
    // readable text gave. Ten characters are already too many.
    if (text.size() > 9 || !isNumeric(text))
        return;
    (land ? LandAreaLabel : HouseAreaLabel)
        ->setText(areaText(numberOf(fields[1]->text()), numberOf(fields[2]->text())));
    static const char* const names[2][3] = {{nullptr, "HouseSizeX", "HouseSizeY"},
                                            {nullptr, "LandSizeX", "LandSizeY"}};
    // The text is stored as typed and at once, so these sizes remain for the next run even when
    // this one is cancelled.
    wizard_.storeSize(names[land ? 1 : 0][index], text);
}

Form3::Form3(HouseWizard& wizard) : StepForm(wizard, 3) {
    house::HouseValues& v = wizard.values;
    auto* layout = new QVBoxLayout(body());
    layout->addWidget(new QLabel(tr8("建物の高さと壁・床の厚みを指定してください"), body()));
    auto* thick = new QGroupBox(body());
    auto* t = new QGridLayout(thick);
    ThicknessText[0] = HeightText[0] = nullptr;
    ThicknessText[1] = numberField(&v.wallThickness);
    ThicknessText[2] = numberField(&v.floorThickness);
    t->addWidget(new QLabel(tr8("壁の厚さ"), thick), 0, 0);
    t->addWidget(ThicknessText[1], 0, 1);
    t->addWidget(new QLabel(tr8("床(天井)の厚さ"), thick), 1, 0);
    t->addWidget(ThicknessText[2], 1, 1);
    layout->addWidget(thick);
    auto* heights = new QGroupBox(body());
    auto* h = new QGridLayout(heights);
    // The clear height between the slabs. The wall height is worked out from it as ceiling height
    // + 2 × floor thickness, so a thicker floor raises the walls and leaves this number alone.
    HeightText[1] = numberField(&v.ceilingHeight);
    HeightText[2] = numberField(&v.foundationHeight);
    h->addWidget(new QLabel(tr8("床から天井までの高さ："), heights), 0, 0);
    h->addWidget(HeightText[1], 0, 1);
    h->addWidget(new QLabel(tr8("地面から１階までの高さ(基礎部分)："), heights), 1, 0);
    h->addWidget(HeightText[2], 1, 1);
    layout->addWidget(heights);
    HeightText[2]->setEnabled(v.houseType != house::Flat);
    layout->addWidget(hint("あとでこの設定を変更する場合は、Marlowenの「環境設定」-「新規形状作成"
                           "方法」の設定を変更してください。",
                           body()));
}

Form4::Form4(HouseWizard& wizard) : StepForm(wizard, 4) {
    FinishCmd = NextCmd;
    auto* layout = new QVBoxLayout(body());
    layout->addWidget(new QLabel(tr8("作業に必要な設定が完了しました。"), body()));
    layout->addWidget(new QLabel(tr8("設定内容は以下の通りです。"), body()));
    ResultText = new QPlainTextEdit(body());
    ResultText->setReadOnly(true);
    // Taken once while the form is built; a changed size needs Back, and coming forward again
    // builds a new form with a new summary.
    ResultText->setPlainText(wizard.summary().join('\n'));
    layout->addWidget(ResultText);
    HouseExistCheck = new QCheckBox(tr8("目安となる家を表示する"), body());
    HouseExistCheck->setChecked(wizard.values.guide != 0);
    connect(HouseExistCheck, &QCheckBox::toggled, this,
            [this](bool on) { wizard_.values.guide = on ? 1 : 0; });
    layout->addWidget(HouseExistCheck);
    layout->addWidget(hint("完了ボタンを押すと、この設定で新規ファイルを開きます。", body()));
}

// ---- The run ------------------------------------------------------------------------------

HouseWizard::HouseWizard(std::string script, std::string parameter, std::function<void()> onEnd)
    : scriptPath(std::move(script)), parameterPath(std::move(parameter)), onEnd_(std::move(onEnd)) {
}

HouseWizard::~HouseWizard() = default;

void HouseWizard::start() {
    // The registry is read once per wizard, so a second start() shows step 1 again with the
    // answers given so far.
    if (!registryRead_) {
        registryRead_ = true;
        registry.bind();
        readRegistry();
    }
    go(1);
}

void HouseWizard::readRegistry() {
    // Comes first, while the registry is set to the host's product code; the lines after it switch
    // to the wizard's own and open the key that storeSize() and finish() write through until
    // cancel().
    readModellerValues(hostProductCode());
    registry.setProductCode(kProductCode);
    registry.setDefaultRoot(kUserRoot);
    environment_ = registry.openKey("Environment");
    const int32_t key = environment_;

    // Answers never stored are written now: three storeys, a 15 m square site, a 10 m square
    // building, no guide and a 600 mm foundation. The reads further down then find a value.
    if (registry.missing(key, "HouseType"))
        registry.setLong(key, "HouseType", 0);
    for (const char* name : {"LandSizeX", "LandSizeY"})
        if (registry.missing(key, name))
            registry.setString(key, name, "15");
    for (const char* name : {"HouseSizeX", "HouseSizeY"})
        if (registry.missing(key, name))
            registry.setString(key, name, "10");
    if (registry.missing(key, "MakeHouse"))
        registry.setLong(key, "MakeHouse", 0);
    if (registry.missing(key, "1stFloorDefaultHeight"))
        registry.setString(key, "1stFloorDefaultHeight", "600");

    auto text = [&](const char* name) { return registry.getString(key, name).value_or(""); };
    house::HouseValues& v = values;
    // A stored type outside the four reads as the three-storey house.
    const int32_t type = registry.getLong(key, "HouseType").value_or(0);
    v.houseType = type >= 0 && type <= 3 ? type : 0;
    // Site and building are kept in metres, but the foundation height below is in millimetres.
    v.siteWidth = numberOf(text("LandSizeX"));
    v.siteDepth = numberOf(text("LandSizeY"));
    v.width = numberOf(text("HouseSizeX"));
    v.depth = numberOf(text("HouseSizeY"));
    v.guide = registry.getLong(key, "MakeHouse").value_or(0) != 0 ? 1 : 0;
    v.foundationHeight = numberOf(text("1stFloorDefaultHeight"));
}

void HouseWizard::readModellerValues(int32_t productCode) {
    registry.setProductCode(productCode);
    registry.setDefaultRoot(kUserRoot);
    const int32_t key = registry.openKey("Environment");

    const auto top = registry.getLong(key, "MainWindowTop");
    const auto left = registry.getLong(key, "MainWindowLeft");
    const auto width = registry.getLong(key, "MainWindowWidth");
    const auto height = registry.getLong(key, "MainWindowHeight");
    const QScreen* screen = QGuiApplication::primaryScreen();
    // All four numbers are needed to centre on the modeller's window; without them the form takes
    // the middle of the primary screen.
    if (top && left && width && height) {
        // A window at left 100 and 1052 wide puts the form at 100 + (1052 - 452) / 2 = 400.
        position = QPoint(*left + (*width - kFormWidth) / 2, *top + (*height - kFormHeight) / 2);
        // A modeller's place that leaves the form partly off the screen: the form comes wholly
        // onto it.
        if (screen) {
            const QRect area = screen->availableGeometry();
            // right() is the last pixel inside, hence the + 1: a screen of 0 to 1919 allows x up
            // to 1920 - 452 = 1468. The max() keeps the upper limit from falling below the lower
            // on a screen smaller than the form, which std::clamp requires.
            position.setX(std::clamp(position.x(), area.left(),
                                     std::max(area.left(), area.right() + 1 - kFormWidth)));
            position.setY(std::clamp(position.y(), area.top(),
                                     std::max(area.top(), area.bottom() + 1 - kFormHeight)));
        }
    } else if (screen) {
        position = screen->availableGeometry().center() - QPoint(kFormWidth / 2, kFormHeight / 2);
    }

    auto text = [&](const char* name) { return registry.getString(key, name).value_or(""); };
    auto above0 = [](float value, float fallback) { return value > 0 ? value : fallback; };
    house::HouseValues& v = values;
    // The grid is kept in the modeller's length unit, millimetres when it has stored none.
    float millimetresPerUnit = 0;
    // Millimetres, centimetres, metres and inches: with unit 1 a stored interval of 91 becomes 910
    // mm.
    switch (registry.getLong(key, "Unit").value_or(0)) {
    case 0:
        millimetresPerUnit = 1;
        break;
    case 1:
        millimetresPerUnit = 10;
        break;
    case 2:
        millimetresPerUnit = 1000;
        break;
    case 3:
        millimetresPerUnit = 25.4f;
        break;
    // An unknown unit leaves the factor at 0, so the product is 0 and the default grid of 1000 mm
    // is taken.
    default:
        break;
    }
    v.gridInterval =
        above0(numberOf(text("GridInterval")) * millimetresPerUnit, kDefaultGridInterval);
    // These three are read as metres whatever the unit, so 0.12 becomes 120 mm.
    v.wallThickness = above0(numberOf(text("WallDefaultThickness")) * 1000, kDefaultWallThickness);
    v.floorThickness = above0(numberOf(text("FloorDefaultHeight")) * 1000, kDefaultFloorThickness);
    // Must follow the floor thickness, which is taken off twice: a stored 2.7 with floors of 100
    // mm leaves 2500.
    v.ceilingHeight = above0(numberOf(text("WallDefaultHeight")) * 1000, kDefaultWallHeight) -
                      2 * v.floorThickness;
    // Floors as thick as the walls are high leave no room: the modeller's own storey instead.
    if (v.ceilingHeight <= 0) {
        // Walls of 300 and floors of 150 leave 0, for example. Both numbers are replaced together,
        // giving 100 and 2500; the wall thickness stays as read.
        v.floorThickness = kDefaultFloorThickness;
        v.ceilingHeight = kDefaultWallHeight - 2 * kDefaultFloorThickness;
    }
    if (key)
        registry.closeKey(key);
}

std::unique_ptr<StepForm> HouseWizard::make(int step) {
    switch (step) {
    case 1:
        return std::make_unique<Form1>(*this);
    case 2:
        return std::make_unique<Form2>(*this);
    case 3:
        return std::make_unique<Form3>(*this);
    default:
        return std::make_unique<Form4>(*this);
    }
}

void HouseWizard::go(int step) {
    if (step < 1 || step > 4 || ended_)
        return;
    if (current_)
        position = current_->pos();
    std::unique_ptr<StepForm> next = make(step);
    next->move(position);
    // The new form shows before the old one is hidden, so the wizard keeps a visible window
    // through the change.
    next->show();
    if (current_) {
        current_->hide();
        // The old form may be the sender of this call: let it go once the handler returns.
        current_.release()->deleteLater();
    }
    current_ = std::move(next);
    step_ = step;
}

void HouseWizard::cancel() {
    if (ended_)
        return;
    // Set before anything else, so that a call coming back in from hiding the form or from the
    // callback returns at once.
    ended_ = true;
    if (environment_)
        registry.closeKey(environment_);
    environment_ = 0;
    // The form is only hidden, not deleted, as this call may come from one of its own signals.
    if (current_)
        current_->hide();
    if (onEnd_)
        onEnd_();
}

void HouseWizard::finish() {
    if (ended_)
        return;
    // With either path missing no file is written, but the answers are still stored and the wizard
    // ends as usual.
    if (scriptPath.empty() || parameterPath.empty()) {
        wizardui::noticeStartedWithoutModeller(current_.get(), tr8(kHouseTitle));
    } else {
        // The script goes first, and && skips the parameter file when the script fails. A failure
        // of either ends the run before the answers below are stored.
        const bool written = qvdialog::writeWhole(scriptPath, house::wizardScript(values)) &&
                             qvdialog::writeWhole(parameterPath, house::parameterFile());
        if (!written) {
            qvdialog::showNotice(current_.get(), tr8(kHouseTitle),
                                 tr8("ファイルに書き込めません。"), QMessageBox::Critical);
            cancel();
            return;
        }
    }
    // These must come before cancel(), which closes the key they are written through.
    registry.setLong(environment_, "HouseType", values.houseType);
    registry.setString(environment_, "1stFloorDefaultHeight",
                       plainNumber(values.foundationHeight).toStdString());
    registry.setLong(environment_, "MakeHouse", values.guide);
    cancel();
}

void HouseWizard::storeSize(const char* valueName, const QString& text) {
    registry.setString(environment_, valueName, text.toStdString());
}

float HouseWizard::CheckNumericInput(QLineEdit* field, float current) {
    const QString text = field->text();
    const qsizetype point = text.indexOf(u'.');
    const char* message = nullptr;
    float value = 0;
    // The length is tested before the text is parsed, with at most 10 characters before the point:
    // "1234567890" passes, "12345678901" does not. Signs and spaces count too.
    if (point >= 10 || (point < 0 && text.size() > 10)) {
        message = "値が大きすぎます";
    } else if (!isNumeric(text)) {
        message = "数値を入力してください";
    } else {
        value = float(text.trimmed().toDouble());
        if (value <= 0)
            message = "正の数を入力してください";
        else if (value <= 0.0001f)
            message = "値が小さすぎます";
    }
    if (!message)
        return value;
    qvdialog::showNotice(field->window(), tr8(kHouseTitle), tr8(message), QMessageBox::Warning);
    // setText() does not emit editingFinished, so putting the old value back does not start
    // another check.
    field->setText(plainNumber(current));
    return current;
}

QStringList HouseWizard::summary() const {
    const house::HouseValues& v = values;
    const bool flat = v.houseType == house::Flat;
    const char* const types[4] = {"　３階建て住宅", "　２階建て住宅", "　平屋", "　マンション"};
    QStringList lines;
    lines << tr8("家の構造：") << tr8(types[v.houseType]);
    if (!flat)
        lines << tr8("敷地：")
              << tr8("　幅") + plainNumber(v.siteWidth) + tr8("m × 奥行") +
                     plainNumber(v.siteDepth) + "m";
    lines << tr8("建物：")
          << tr8("　幅") + plainNumber(v.width) + tr8("m × 奥行") + plainNumber(v.depth) + "m";
    lines << tr8("作業グリッドサイズ：") << tr8("　") + plainNumber(v.gridInterval) + "mm";
    lines << tr8("壁の厚さ：") << tr8("　") + plainNumber(v.wallThickness) + "mm";
    lines << tr8("床の厚さ：") << tr8("　") + plainNumber(v.floorThickness) + "mm";
    lines << tr8("床から天井までの高さ：") << tr8("　") + plainNumber(v.ceilingHeight) + "mm";
    // Worked out, not asked for: a 2500 ceiling with 100 floors gives 2700, the same sum
    // ScriptBuilder uses.
    lines << tr8("壁の高さ：")
          << tr8("　") + plainNumber(v.ceilingHeight + 2 * v.floorThickness) + "mm";
    if (!flat)
        lines << tr8("地面から１階までの高さ(基礎部分)：")
              << tr8("　") + plainNumber(v.foundationHeight) + "mm";
    return lines;
}
