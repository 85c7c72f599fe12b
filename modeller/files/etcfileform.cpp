/*
 * Runs one file dialog for all the kinds of file the modeller opens or writes, shaped by a mode
 * string. A static entry function makes a form for its mode, presets its panels, calls run() and
 * then reads the widgets back into the caller's variables. The constructor builds every panel and
 * hides those the mode does not use. Folder changes go through setFolder, which refreshes the
 * lists, and the final path comes from resultPath, which applies the mode's extension rule.
 * Folders and options are remembered in globals, a table for the run and the registry's
 * Environment and Directories keys.
 */
#include "etcfileform.h"
#include "folderdialogs.h"

#include "common/edition.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "common/windowplacement.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <cmath>

namespace {

// ---- The kinds and the modes -----------------------------------------------------------------

const FileKindRow& kindRow(int kind) {
    // A row's place in this table must equal its kind number, because the lookup below indexes by
    // kind.
    static const std::vector<FileKindRow> rows = {
        {0, QStringLiteral("すべて(*.*)"), {QStringLiteral("*")}},
        {1,
         QStringLiteral("すべてのデータ(*.hsd;*.qzm)"),
         {QStringLiteral("*.qzm"), QStringLiteral("*.hsd")}},
        {2, QStringLiteral("HSDデータ(*.hsd)"), {QStringLiteral("*.hsd")}},
        {3, QStringLiteral("QZMデータ(*.qzm)"), {QStringLiteral("*.qzm")}},
        {4, QStringLiteral("3次元DXFデータ(*.dxf)"), {QStringLiteral("*.dxf")}},
        {5, QStringLiteral("イメージ(*.bmp)"), {QStringLiteral("*.bmp")}},
        // The attribute totals write .xlsx.
        {6, QStringLiteral("MS-Excel(*.xls)"), {QStringLiteral("*.xls"), QStringLiteral("*.xlsx")}},
        {7,
         QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ(*.exe;*.com)"),
         {QStringLiteral("*.exe"), QStringLiteral("*.com")}},
        {8, QStringLiteral("サウンド(*.wav)"), {QStringLiteral("*.wav")}},
        {9, QStringLiteral("ビデオ(*.avi)"), {QStringLiteral("*.avi")}},
        {10, QStringLiteral("VRML2.0(*.wrl)"), {QStringLiteral("*.wrl")}},
        {11, QStringLiteral("カラー(*.qzc)"), {QStringLiteral("*.qzc")}},
        {12, QStringLiteral("レンダリング(*.qzb)"), {QStringLiteral("*.qzb")}},
        {13, QStringLiteral("スクリプト(*.qzs)"), {QStringLiteral("*.qzs")}},
        {14, QStringLiteral("HSD V1.06(*.hsd)"), {QStringLiteral("*.hsd")}},
        {15, QStringLiteral("QZM V1.5(*.qzm)"), {QStringLiteral("*.qzm")}},
    };
    // A kind outside the table is pulled to its nearest end: -1 gives row 0 and 99 gives row 15.
    return rows[std::clamp(kind, 0, int(rows.size()) - 1)];
}

// Each panel has a bit of its own, so a mode can name several in one word; build() tests the bits
// to decide what is visible.
enum Panel : unsigned {
    kNoPanel = 0,
    kStorage = 1,
    kScript = 2,
    kVrml = 4,
    kRender = 8,
    kSize = 16,
    kWalk = 32,
    kDxf = 64,
    kPreview = 128,
    kComment = 256,
    kNewFolder = 512,
    kWavTest = 1024,
};

// What sets one mode apart: the kinds offered in the combo box, the panels shown, the height from
// which the minimum height is worked out, and the folder to start in.
struct ModeInfo {
    const char* mode;
    std::vector<int> kinds;
    unsigned panels;
    int heightTwips;
    const char* firstDefault; // below the install folder (empty: the user's folder), own pairs
};

// The edition with id 2 is offered the HSD kinds 2 and 14 where the others get the QZM kinds 3 and
// 15.
bool secondEdition() {
    return currentEdition().id == 2;
}

const ModeInfo& modeInfo(const QString& mode) {
    static const std::vector<ModeInfo> modes = {
        {"qzs", {13}, kNoPanel, 3570, ""},
        {"etc", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, kNoPanel, 3570, ""},
        {"exe", {7}, kNoPanel, 3570, ""},
        {"xls", {6}, kNoPanel, 3570, "sample"},
        {"etc_i", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, kNewFolder, 3570, ""},
        {"wav", {8}, kWavTest, 3570, "SOUND"},
        {"wrl_i", {10}, kStorage | kScript | kVrml | kNewFolder, 5925, ""},
        {"qzc_i", {11}, kPreview | kNewFolder, 3570, ""},
        {"qzm_i", {3}, kPreview | kStorage | kComment | kNewFolder, 5925, ""},
        {"bmp_i", {5}, kPreview | kSize | kNewFolder, 4800, ""},
        {"ray_i", {12}, kRender | kNewFolder, 3570, ""},
        {"dxf", {4}, kDxf, 3570, ""},
        {"avi_i", {9}, kSize | kWalk | kNewFolder, 3570, ""},
    };
    for (const ModeInfo& info : modes)
        if (mode == QLatin1String(info.mode))
            return info;
    // An unknown mode gets the row of "etc". It is taken by position, so that row has to stay
    // second in the table.
    return modes[1];
}

// The extension a mode forces on the name, without its dot. Empty means that applyExtensionRule
// leaves the name alone, except in "ray_i", which has a rule of its own there.
QString modeExtension(const QString& mode) {
    if (mode == u"wrl_i")
        return QStringLiteral("wrl");
    if (mode == u"qzc_i")
        return QStringLiteral("qzc");
    // The edition's extension carries its dot, which mid(1) drops; applyExtensionRule puts one
    // back.
    if (mode == u"qzm_i")
        return QString::fromLatin1(currentEdition().dataExtension).mid(1);
    if (mode == u"bmp_i")
        return QStringLiteral("bmp");
    if (mode == u"avi_i")
        return QStringLiteral("avi");
    return {};
}

// Reads a number from Environment, giving the missing value when it is not there. With create set,
// that value is also stored, so the entry exists from then on; otherwise the registry is left as
// it was.
int32_t environmentLong(const char* name, int32_t missing, bool create) {
    RegKeyHandle environment("Environment");
    int32_t value = missing;
    if (hasRegValue(environment.handle(), name)) {
        Qvb_GetRegLong(environment.handle(), name, value, missing);
    } else if (create) {
        EngineString valueName{std::string_view(name)};
        Qvi_RegSetValueLong(environment.handle(), valueName.ref(), missing);
    }
    return value;
}

void writeEnvironment(const char* name, int32_t value) {
    RegKeyHandle environment("Environment");
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(environment.handle(), valueName.ref(), value);
}

// The drive of a folder: the mount point of its volume.
QString driveOf(const QString& folder) {
    // A path whose volume cannot be determined counts as lying on the root volume.
    const QStorageInfo volume(folder);
    return volume.isValid() ? volume.rootPath() : QStringLiteral("/");
}

// The product's install folder, or the home folder when none is registered or the registered one
// is not a directory.
QString installFolder() {
    QString folder = productSettings().InstallDir();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir::cleanPath(folder);
}

// Where a mode that names the user's own files starts before it has a folder of its own: the
// program folder is the installation's (read-only once installed, and no place for a user's
// drawings), so the user's pictures folder for images, films folder for films, documents for
// the rest; the home folder while that folder does not exist.
QString userFolder(const QString& mode) {
    const QStandardPaths::StandardLocation kind =
        mode == u"bmp_i"   ? QStandardPaths::PicturesLocation
        : mode == u"avi_i" ? QStandardPaths::MoviesLocation
                           : QStandardPaths::DocumentsLocation;
    const QString folder = QStandardPaths::writableLocation(kind);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QDir::homePath();
    return QDir::cleanPath(folder);
}

// The drive and folder each mode keeps for the whole run ("etc" and "etc_i" share one).
QHash<QString, QString>& ownFolders() {
    // Lives as long as the program and is not written to the registry, so these folders are
    // forgotten at exit. run() fills it under the key from pairKey.
    static QHash<QString, QString> folders;
    return folders;
}

QString pairKey(const QString& mode) {
    return mode == u"etc_i" ? QStringLiteral("etc") : mode;
}

// Joins without doubling the slash: "/" and "a" give "/a", "/home" and "a" give "/home/a".
QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Three parallel tables indexed by the number of the node check box: its tag, its bit in the
// option word and its caption. They must be kept in the same order. The last box has the bit 0 and
// the loops over the word stop at box 10, so it does not reach the stored options.
const char* const kVrmlTags[12] = {"ACTION", "LIGHT", "VIEW",    "COLLISION", "TEXTURE", "INLINE",
                                   "ANCHOR", "LOD",   "PSENSOR", "JAVA",      "INDENT",  "PROTO"};
const int32_t kVrmlBits[12] = {8, 2, 4, 16, 32, 128, 64, 1, 256, 1024, 512, 0};
const char* const kVrmlCaptions[12] = {"動作",  "光源",       "視点",       "衝突",
                                       "ﾃｸｽﾁｬ", "ｲﾝﾗｲﾝ",      "ｱﾝｶｰ",       "LOD",
                                       "ｾﾝｻｰ",  "Javaを使用", "ｲﾝﾃﾞﾝﾄあり", "PROTO出力"};
// All bits above the lowest fifteen, set together for the file name conversion. The node bits add
// up to 2047 at most, so the two groups cannot collide.
constexpr int32_t kAscConvBits = ~0x7FFF;

// The perspective drawing area's size in pixels: the default of the size boxes.
QSize perspectiveAreaSize() {
    // View 3 is the perspective view; without a host for the views the size is taken as 320 by
    // 200.
    ViewAreaHost* host = viewAreaHost();
    return host ? host->areaSize(3) : QSize(320, 200);
}

} // namespace

// True when the user wants another try. The second button, Cancel, is the default, so that Enter
// leaves the caller's retry loop.
bool Qvb_RetryDrive(const QString& drive) {
    return showMessageBox(QStringLiteral("ドライブ ") + drive +
                              QStringLiteral(" の準備が出来ていません。"),
                          QStringLiteral("ドライブアクセスエラー"),
                          QV_MB_RETRYCANCEL | QV_MB_ICONERROR | QV_MB_DEFBUTTON2) == QV_IDRETRY;
}

// ---- Kinds and names -------------------------------------------------------------------------

std::vector<FileKindRow> fileKindRows(const QString& mode) {
    std::vector<FileKindRow> rows;
    if (mode == u"qzm_i") {
        // Saving offers one current kind, chosen by the edition, instead of the mode table's list.
        // fillKindList stores the kind with each row, and QzFileInput later derives the save
        // format from it.
        rows.push_back(kindRow(secondEdition() ? 2 : 3));
        // The old kind only where the user asked for compatibility; never created here.
        if (environmentLong("LowerCompatible", 0, false) == 1)
            rows.push_back(kindRow(secondEdition() ? 14 : 15));
        return rows;
    }
    for (int kind : modeInfo(mode).kinds)
        rows.push_back(kindRow(kind));
    return rows;
}

// Tests a file name against the wildcards of a kind. QDir::match ignores case, so "PLAN.QZM"
// matches "*.qzm".
bool fileMatchesKind(int kind, const QString& folder, const QString& name) {
    const FileKindRow& row = kindRow(kind);
    for (const QString& pattern : row.patterns)
        if (QDir::match(pattern, name))
            return true;
    // Programs often have no extension here: a name without a dot counts as a program when it is a
    // regular file with execute permission. "run.sh" has a dot and stays out.
    if (kind == 7 && !name.contains(u'.')) {
        const QFileInfo info(joinPath(folder, name));
        return info.isFile() && info.isExecutable();
    }
    return false;
}

// Gives a typed name the extension its mode writes. The name is cut at its first dot, not its
// last, so "plan.v2.old" becomes "plan.bmp" in "bmp_i". In "ray_i" a name ending in lower case
// "qza" is kept whole, and anything else becomes ".qzb".
QString applyExtensionRule(const QString& mode, const QString& name) {
    if (mode == u"ray_i")
        return name.endsWith(QStringLiteral("qza"))
                   ? name
                   : name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.')) +
                         QStringLiteral(".qzb");
    const QString extension = modeExtension(mode);
    if (extension.isEmpty())
        return name;
    const qsizetype dot = name.indexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + u'.' + extension;
}

// ---- The form ----------------------------------------------------------------------------------

Etc_FileForm::Etc_FileForm(const QString& mode, QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow()), mode_(mode) {
    setObjectName(QStringLiteral("Etc_FileForm"));
    setWindowTitle(QStringLiteral("ファイル指定"));
    setModal(true);
    build();
}

// Makes every widget in every mode and hides what the mode does not need, so the entry functions
// can set and read any panel without testing whether it exists. The signals are connected after
// the widgets they touch have been made, and the kind list is filled last, while no folder is set
// yet.
void Etc_FileForm::build() {
    const ModeInfo& info = modeInfo(mode_);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    layout->addLayout(top);

    filename_ = new QLineEdit(this);
    filename_->setObjectName(QStringLiteral("Filename"));
    fileList_ = new QListWidget(this);
    fileList_->setObjectName(QStringLiteral("FileList"));
    // Files to be written are named, not picked: their list is grey.
    if (mode_.endsWith(QStringLiteral("_i")))
        fileList_->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
    kindCombo_ = new QComboBox(this);
    kindCombo_->setObjectName(QStringLiteral("KindCombo"));
    directoryText_ = new QLabel(this);
    directoryText_->setObjectName(QStringLiteral("directoryText"));
    dirView_ = new QListWidget(this);
    dirView_->setObjectName(QStringLiteral("DirView"));
    drive_ = new QComboBox(this);
    drive_->setObjectName(QStringLiteral("Drive"));
    // The volumes are listed once, when the form is built; one mounted later does not appear in
    // this form.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid())
            drive_->addItem(volume.rootPath());
    top->addWidget(filename_, 0, 0);
    top->addWidget(fileList_, 1, 0);
    top->addWidget(kindCombo_, 2, 0);
    top->addWidget(directoryText_, 0, 1);
    top->addWidget(dirView_, 1, 1);
    top->addWidget(drive_, 2, 1);

    auto* buttons = new QVBoxLayout;
    ok_ = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok_->setObjectName(QStringLiteral("OKCmd"));
    // OK stays off until there is a name; nameChanged, a click in the file list and run() switch
    // it.
    ok_->setEnabled(false);
    cancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel_->setObjectName(QStringLiteral("CancelCmd"));
    newFolder_ = new QPushButton(QStringLiteral("新規フォルダ"), this);
    newFolder_->setObjectName(QStringLiteral("NewFolderCmd"));
    newFolder_->setVisible(info.panels & kNewFolder);
    wavTest_ = new QPushButton(QStringLiteral("テスト"), this);
    wavTest_->setObjectName(QStringLiteral("WavTest"));
    wavTest_->setVisible(info.panels & kWavTest);
    for (QPushButton* button : {ok_, cancel_, newFolder_, wavTest_})
        buttons->addWidget(button);
    buttons->addStretch();
    top->addLayout(buttons, 0, 2, 3, 1);

    pictureFrame_ = new QLabel(this);
    pictureFrame_->setObjectName(QStringLiteral("PictureFrame"));
    pictureFrame_->setFixedSize(105, 105); // 1575 twips
    pictureFrame_->setFrameShape(QFrame::Box);
    previewImage_ = new QLabel(pictureFrame_);
    previewImage_->setObjectName(QStringLiteral("PreviewImage"));
    // The picture is stretched to the label's size, so its proportions depend on the geometry that
    // showPreview works out.
    previewImage_->setScaledContents(true);
    pictureFrame_->setVisible(info.panels & kPreview);
    top->addWidget(pictureFrame_, 0, 3, 3, 1);

    auto* commentLabel = new QLabel(QStringLiteral("ファイルコメント："), this);
    commentLabel->setObjectName(QStringLiteral("Label5"));
    fileComment_ = new QPlainTextEdit(this);
    fileComment_->setObjectName(QStringLiteral("FileComment"));
    fileComment_->setTabChangesFocus(true);
    // Holds the comment to 256 UTF-16 units. Setting the shortened text raises this signal again,
    // but the second pass finds 256 units and stops. The cursor goes back to the end because
    // setPlainText moves it to the start, where further typing would land.
    connect(fileComment_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = fileComment_->toPlainText();
        if (text.size() > 256) {
            fileComment_->setPlainText(text.left(256));
            fileComment_->moveCursor(QTextCursor::End);
        }
    });
    commentLabel->setVisible(info.panels & kComment);
    fileComment_->setVisible(info.panels & kComment);
    layout->addWidget(commentLabel);
    layout->addWidget(fileComment_);

    // This call also makes scriptPanel_, so it has to come before the loop that adds the panels to
    // the layout.
    buildStoragePanel(this);
    buildVrmlPanel(this);
    buildSizePanel(this);
    buildAviPanel(this);
    buildDxfPanel(this);
    execRenderCheck_ = new QCheckBox(QStringLiteral("保存終了後、続けてレンダーを起動する"), this);
    execRenderCheck_->setObjectName(QStringLiteral("ExecRenderCheck"));
    execRenderCheck_->setVisible(info.panels & kRender);
    for (QWidget* panel : {storagePanel_, scriptPanel_, vrmlPanel_, sizePanel_, aviPanel_,
                           dxfPanel_, static_cast<QWidget*>(execRenderCheck_)})
        layout->addWidget(panel);
    storagePanel_->setVisible(info.panels & kStorage);
    scriptPanel_->setVisible(info.panels & kScript);
    vrmlPanel_->setVisible(info.panels & kVrml);
    sizePanel_->setVisible(info.panels & kSize);
    aviPanel_->setVisible(info.panels & kWalk);
    dxfPanel_->setVisible(info.panels & kDxf);
    // Fifteen twips make a pixel, and half the height is taken as the minimum: 5925 gives 395 and
    // then 197, 3570 gives 238 and then 119.
    setMinimumHeight(info.heightTwips / 15 / 2);

    connect(kindCombo_, &QComboBox::currentIndexChanged, this, [this] { refreshFiles(); });
    connect(fileList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        filename_->setText(item->text());
        ok_->setEnabled(true);
        ok_->setDefault(true);
        // The test button plays the file named in the name box, so the name has to be set before
        // the click: picking a sound plays it at once.
        if (mode_ == u"wav")
            wavTest_->click();
        if (mode_ == u"qzc_i")
            showPreview(joinPath(folder_, item->text()));
    });
    // The name is set before okClicked, so a double click passes the same checks and stores the
    // same options as the OK button.
    connect(fileList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        filename_->setText(item->text());
        okClicked();
    });
    connect(filename_, &QLineEdit::textChanged, this, &Etc_FileForm::nameChanged);
    connect(filename_, &QLineEdit::returnPressed, this, [this] {
        if (mode_ == u"qzc_i")
            showPreview(joinPath(folder_, filename_->text()));
    });
    // Goes up or down one level. The item's text is read before setFolder runs, because setFolder
    // clears the list and the item with it. If the folder cannot be opened, the form stays where
    // it was.
    connect(dirView_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        setFolder(item->text() == u".." ? QFileInfo(folder_).absolutePath()
                                        : joinPath(folder_, item->text()));
    });
    // Keeps trying the chosen drive until it opens or the user gives up. Giving up puts the combo
    // box back to the drive of the folder still shown, since a failed setFolder has changed
    // nothing.
    connect(drive_, &QComboBox::activated, this, [this](int row) {
        const QString drive = drive_->itemText(row);
        while (!setFolder(drive)) {
            if (!Qvb_RetryDrive(drive)) {
                drive_->setCurrentText(driveOf(folder_));
                return;
            }
        }
    });
    connect(ok_, &QPushButton::clicked, this, &Etc_FileForm::okClicked);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        result_ = 0;
        reject();
    });
    connect(newFolder_, &QPushButton::clicked, this, &Etc_FileForm::newFolderClicked);
    connect(wavTest_, &QPushButton::clicked, this, [this] {
        EngineString sound(joinPath(folder_, filename_->text()));
        Qvi_PlaySound(sound.ref(), 0);
    });
    fillKindList();
}

// Builds two like groups, textures (0) and sounds (1), each with a switch, three places to store
// and a folder box, and then the group for scripts, whose folder box has index 2. The indexes are
// shared by filePath_, pathSW_, checkFolderBox and storageCode.
void Etc_FileForm::buildStoragePanel(QWidget* parent) {
    storagePanel_ = new QWidget(parent);
    storagePanel_->setObjectName(QStringLiteral("StoragePanel"));
    auto* layout = new QHBoxLayout(storagePanel_);
    const QString checks[2] = {QStringLiteral("テクスチャを保存する"),
                               QStringLiteral("効果音を保存する")};
    const QString options[3] = {QStringLiteral("データファイル内に保存"),
                                QStringLiteral("データと同じフォルダに保存"),
                                QStringLiteral("指定フォルダに保存")};
    for (int panel = 0; panel < 2; ++panel) {
        auto* frame = new QGroupBox(storagePanel_);
        frame->setObjectName(QStringLiteral("Frame1_%1").arg(panel));
        auto* box = new QVBoxLayout(frame);
        storageCheck_[panel] = new QCheckBox(checks[panel], frame);
        storageCheck_[panel]->setObjectName(panel == 0 ? QStringLiteral("TextureCheck")
                                                       : QStringLiteral("SoundCheck"));
        box->addWidget(storageCheck_[panel]);
        for (int i = 0; i < 3; ++i) {
            storageOption_[panel][i] = new QRadioButton(options[i], frame);
            storageOption_[panel][i]->setObjectName(
                (panel == 0 ? QStringLiteral("TextureOption%1") : QStringLiteral("SoundOption%1"))
                    .arg(i));
            box->addWidget(storageOption_[panel][i]);
            connect(storageOption_[panel][i], &QRadioButton::toggled, this,
                    &Etc_FileForm::updateStorageEnabling);
        }
        // The first place is checked while the group's folder box does not exist yet. The signal
        // this raises reaches updateStorageEnabling, which returns early because pathSW_[2] is
        // still unset.
        storageOption_[panel][0]->setChecked(true);
        auto* row = new QHBoxLayout;
        filePath_[panel] = new QLineEdit(frame);
        filePath_[panel]->setObjectName(QStringLiteral("FilePath%1").arg(panel));
        pathSW_[panel] = new QPushButton(QStringLiteral("..."), frame);
        pathSW_[panel]->setObjectName(QStringLiteral("PathSW%1").arg(panel));
        row->addWidget(filePath_[panel]);
        row->addWidget(pathSW_[panel]);
        box->addLayout(row);
        layout->addWidget(frame);
        connect(storageCheck_[panel], &QCheckBox::toggled, this,
                &Etc_FileForm::updateStorageEnabling);
    }
    scriptPanel_ = new QGroupBox(QStringLiteral("インライン／スクリプト保存先"), parent);
    scriptPanel_->setObjectName(QStringLiteral("VrmlFrame1"));
    auto* box = new QVBoxLayout(scriptPanel_);
    scriptOption_[0] = new QRadioButton(QStringLiteral("データと同じフォルダに保存"), scriptPanel_);
    scriptOption_[0]->setObjectName(QStringLiteral("ScriptOption1"));
    scriptOption_[1] = new QRadioButton(QStringLiteral("指定フォルダに保存"), scriptPanel_);
    scriptOption_[1]->setObjectName(QStringLiteral("ScriptOption2"));
    scriptOption_[1]->setChecked(true);
    auto* row = new QHBoxLayout;
    filePath_[2] = new QLineEdit(QStringLiteral("data"), scriptPanel_);
    filePath_[2]->setObjectName(QStringLiteral("FilePath2"));
    // Setting pathSW_[2] ends the early return in updateStorageEnabling, so everything that method
    // touches must have been made before this line.
    pathSW_[2] = new QPushButton(QStringLiteral("..."), scriptPanel_);
    pathSW_[2]->setObjectName(QStringLiteral("PathSW2"));
    box->addWidget(scriptOption_[0]);
    box->addWidget(scriptOption_[1]);
    row->addWidget(filePath_[2]);
    row->addWidget(pathSW_[2]);
    box->addLayout(row);
    connect(scriptOption_[1], &QRadioButton::toggled, this, &Etc_FileForm::updateStorageEnabling);
    for (int i = 0; i < 3; ++i) {
        // Typed folders are checked when the box is left or Return is pressed, chosen ones by
        // pathButtonClicked; both end in checkFolderBox.
        connect(filePath_[i], &QLineEdit::editingFinished, this, [this, i] { checkFolderBox(i); });
        connect(pathSW_[i], &QPushButton::clicked, this, [this, i] { pathButtonClicked(i); });
    }
    // A world's files always lie beside it or below it.
    if (mode_ == u"wrl_i") {
        // Both groups start switched on with the named folder chosen, which also takes them off
        // the first option, the one this mode disables.
        for (int panel = 0; panel < 2; ++panel) {
            storageCheck_[panel]->setChecked(true);
            storageOption_[panel][2]->setChecked(true);
        }
        filePath_[0]->setText(QStringLiteral("image"));
        filePath_[1]->setText(QStringLiteral("sound"));
    }
    // In the other modes no option has changed since the guard opened, so the first state is set
    // by this direct call: with both switches off, the options and their folder boxes are grey.
    updateStorageEnabling();
}

void Etc_FileForm::updateStorageEnabling() {
    // The options switch while the panels are still being built.
    if (!pathSW_[2])
        return;
    for (int panel = 0; panel < 2; ++panel) {
        const bool on = storageCheck_[panel]->isChecked();
        // Storing inside the data file (option 0) is not offered for a VRML world.
        for (int i = 0; i < 3; ++i)
            storageOption_[panel][i]->setEnabled(on && !(i == 0 && mode_ == u"wrl_i"));
        // A folder can be typed or chosen when the group is on and its third option is picked; in
        // the other cases the box keeps its text but is grey.
        const bool named = on && storageOption_[panel][2]->isChecked();
        filePath_[panel]->setEnabled(named);
        pathSW_[panel]->setEnabled(named);
    }
    if (scriptOption_[1]) {
        filePath_[2]->setEnabled(scriptOption_[1]->isChecked());
        pathSW_[2]->setEnabled(scriptOption_[1]->isChecked());
    }
}

// Builds the output formats and the node switches. The check boxes hold the state of the option
// word: vrmlWord gathers their bits and LoadVRMLOption spreads a stored word over them.
void Etc_FileForm::buildVrmlPanel(QWidget* parent) {
    vrmlPanel_ = new QWidget(parent);
    vrmlPanel_->setObjectName(QStringLiteral("VrmlPanel"));
    auto* layout = new QHBoxLayout(vrmlPanel_);
    auto* formats = new QGroupBox(QStringLiteral("出力フォーマット"), vrmlPanel_);
    formats->setObjectName(QStringLiteral("VrmlFrame0"));
    auto* formatBox = new QVBoxLayout(formats);
    auto* textureFrame = new QGroupBox(QStringLiteral("ﾃｸｽﾁｬ出力ﾌｫｰﾏｯﾄ"), formats);
    textureFrame->setObjectName(QStringLiteral("Frame3"));
    auto* textureBox = new QVBoxLayout(textureFrame);
    const char* textureCaptions[3] = {"BMP", "JPEG", "PNG"};
    for (int i = 0; i < 3; ++i) {
        textureTypeOption_[i] =
            new QRadioButton(QString::fromLatin1(textureCaptions[i]), textureFrame);
        textureTypeOption_[i]->setObjectName(QStringLiteral("TextureTypeOption%1").arg(i));
        textureBox->addWidget(textureTypeOption_[i]);
    }
    textureTypeOption_[0]->setChecked(true);
    auto* scriptFrame = new QGroupBox(QStringLiteral("動作出力ﾌｫｰﾏｯﾄ"), formats);
    scriptFrame->setObjectName(QStringLiteral("Frame4"));
    auto* scriptBox = new QVBoxLayout(scriptFrame);
    const char* scriptCaptions[2] = {"VRMLScript", "Java"};
    for (int i = 0; i < 2; ++i) {
        vrmlScriptOption_[i] =
            new QRadioButton(QString::fromLatin1(scriptCaptions[i]), scriptFrame);
        vrmlScriptOption_[i]->setObjectName(QStringLiteral("VrmlScriptOption%1").arg(i));
        scriptBox->addWidget(vrmlScriptOption_[i]);
    }
    vrmlScriptOption_[0]->setChecked(true);
    formatBox->addWidget(textureFrame);
    formatBox->addWidget(scriptFrame);
    auto* nodes = new QGroupBox(QStringLiteral("出力ノード"), vrmlPanel_);
    nodes->setObjectName(QStringLiteral("VrmlFrame2"));
    auto* nodeBox = new QGridLayout(nodes);
    for (int i = 0; i < 12; ++i) {
        vrmlType_[i] = new QCheckBox(QString::fromUtf8(kVrmlCaptions[i]), nodes);
        vrmlType_[i]->setObjectName(QStringLiteral("VrmlType%1").arg(i));
        vrmlType_[i]->setProperty("tag", QString::fromLatin1(kVrmlTags[i]));
        // The COLLISION, LOD, JAVA and PROTO boxes are not shown and start unchecked. They exist
        // all the same so that the box numbers fit the tables, and the hidden boxes up to number
        // 10 carry stored bits through a load and a save.
        const bool hidden = i == 3 || i == 7 || i == 9 || i == 11;
        vrmlType_[i]->setChecked(!hidden);
        vrmlType_[i]->setVisible(!hidden);
        vrmlType_[i]->setEnabled(i != 3 && i != 7 && i != 11);
        nodeBox->addWidget(vrmlType_[i], i / 4, i % 4);
    }
    // Hidden as well, but checked: it keeps the conversion bits between LoadVRMLOption and
    // vrmlWord, and WrlFileInput reports it to its caller.
    ascConvOption_ = new QCheckBox(QStringLiteral("ﾌｧｲﾙ名自動変換"), nodes);
    ascConvOption_->setObjectName(QStringLiteral("AscConvOption"));
    ascConvOption_->setChecked(true);
    ascConvOption_->hide();
    layout->addWidget(formats);
    layout->addWidget(nodes);
    // The Java format has no bit of its own in the word. Choosing it checks the hidden box 9,
    // whose bit 1024 vrmlWord picks up.
    connect(vrmlScriptOption_[1], &QRadioButton::toggled, this,
            [this](bool java) { vrmlType_[9]->setChecked(java); });
}

void Etc_FileForm::buildSizePanel(QWidget* parent) {
    sizePanel_ = new QGroupBox(QStringLiteral("サイズ"), parent);
    sizePanel_->setObjectName(QStringLiteral("AVISizeFrame"));
    auto* layout = new QHBoxLayout(sizePanel_);
    const QString captions[4] = {QStringLiteral("現在のサイズ"), QStringLiteral("320×200"),
                                 QStringLiteral("640×400"), QStringLiteral("       ×")};
    for (int i = 0; i < 4; ++i) {
        sizeOption_[i] = new QRadioButton(captions[i], sizePanel_);
        sizeOption_[i]->setObjectName(QStringLiteral("AVISizeOption%1").arg(i));
        layout->addWidget(sizeOption_[i]);
    }
    sizeOption_[0]->setChecked(true);
    for (int i = 0; i < 2; ++i) {
        aviSize_[i] = new QLineEdit(sizePanel_);
        aviSize_[i]->setObjectName(QStringLiteral("AVISize%1").arg(i));
        aviSize_[i]->setEnabled(false);
        layout->addWidget(aviSize_[i]);
        // A box that is grey is left alone. Otherwise the number is checked with the drawing
        // area's size as its default and a range from 1 to the limit for that side.
        connect(aviSize_[i], &QLineEdit::editingFinished, this, [this, i] {
            if (!aviSize_[i]->isEnabled())
                return;
            const QSize area = perspectiveAreaSize();
            Qvb_CheckLongText(aviSize_[i], i == 0 ? area.width() : area.height(), 1, sizeLimit_[i]);
        });
    }
    // Each time the free size is chosen, the boxes are filled afresh with the drawing area's size,
    // replacing whatever they held.
    connect(sizeOption_[3], &QRadioButton::toggled, this, [this](bool custom) {
        for (QLineEdit* box : aviSize_)
            box->setEnabled(custom);
        if (custom) {
            const QSize area = perspectiveAreaSize();
            aviSize_[0]->setText(QString::number(area.width()));
            aviSize_[1]->setText(QString::number(area.height()));
        }
    });
}

void Etc_FileForm::buildAviPanel(QWidget* parent) {
    aviPanel_ = new QGroupBox(QStringLiteral("出力時間"), parent);
    aviPanel_->setObjectName(QStringLiteral("AVITimeFrame"));
    auto* layout = new QHBoxLayout(aviPanel_);
    layout->addWidget(new QLabel(QStringLiteral("導線："), aviPanel_));
    walkCombo_ = new QComboBox(aviPanel_);
    walkCombo_->setObjectName(QStringLiteral("WalkthroughPathCombo"));
    layout->addWidget(walkCombo_);
    for (int i = 0; i < 2; ++i) {
        timeText_[i] = new QLineEdit(aviPanel_);
        timeText_[i]->setObjectName(QStringLiteral("TimeText%1").arg(i));
        layout->addWidget(timeText_[i]);
        // Limits both times to the length of the chosen walk, rounded to the one decimal the box
        // shows: 12.34 seconds allow up to 12.3. With no walk chosen the upper limit is 0.
        connect(timeText_[i], &QLineEdit::editingFinished, this, [this, i] {
            const int row = walkCombo_->currentIndex();
            const double total = row >= 0 && row < int(walkTimes_.size()) ? walkTimes_[row] : 0;
            Qvb_CheckSingleText(timeText_[i], 0, 0, float(std::round(total * 10) / 10),
                                QStringLiteral("####0.0"));
        });
    }
    frameRate_ = new QLineEdit(QStringLiteral("15"), aviPanel_);
    frameRate_->setObjectName(QStringLiteral("AVIFrameRate"));
    layout->addWidget(frameRate_);
    layout->addWidget(new QLabel(QStringLiteral("ﾌﾚｰﾑ/秒"), aviPanel_));
    connect(frameRate_, &QLineEdit::editingFinished, this,
            [this] { Qvb_CheckLongText(frameRate_, 15, 1, 60); });
    // A newly chosen walk resets the range to its whole length. Row -1, which AviFileInput sets
    // for a moment, has no time and is passed over.
    connect(walkCombo_, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (row < 0 || row >= int(walkTimes_.size()))
            return;
        timeText_[0]->setText(formatNumber(0, QStringLiteral("####0.0")));
        timeText_[1]->setText(formatNumber(walkTimes_[row], QStringLiteral("####0.0")));
    });
}

void Etc_FileForm::buildDxfPanel(QWidget* parent) {
    dxfPanel_ = new QWidget(parent);
    auto* layout = new QHBoxLayout(dxfPanel_);
    auto* types = new QGroupBox(QStringLiteral("読込みデータ"), dxfPanel_);
    types->setObjectName(QStringLiteral("DxfTypeFrame"));
    auto* typeBox = new QVBoxLayout(types);
    const char* captions[3] = {"３ＤＦＡＣＥ", "３Ｄ多角形", "３Ｄメッシュ"};
    for (int i = 0; i < 3; ++i) {
        dxfType_[i] = new QCheckBox(QString::fromUtf8(captions[i]), types);
        dxfType_[i]->setObjectName(QStringLiteral("DxfType%1").arg(i));
        dxfType_[i]->setChecked(true);
        typeBox->addWidget(dxfType_[i]);
    }
    auto* units = new QGroupBox(QStringLiteral("単位系"), dxfPanel_);
    units->setObjectName(QStringLiteral("DXFUnitFrame"));
    auto* unitBox = new QVBoxLayout(units);
    dxfUnit_ = new QComboBox(units);
    dxfUnit_->setObjectName(QStringLiteral("DXFUnit"));
    dxfUnit_->addItems({QStringLiteral(" ｍｍ"), QStringLiteral(" ｃｍ"), QStringLiteral(" ｍ"),
                        QStringLiteral(" ｉｎｃｈ")});
    unitBox->addWidget(dxfUnit_);
    layout->addWidget(types);
    layout->addWidget(units);
    // The other modes skip this, so opening them does not create DxfUnit in the registry. A
    // missing value is stored as 1, and a stored number outside 0 to 3 is shown as 1.
    if (mode_ == u"dxf") {
        const int32_t stored = environmentLong("DxfUnit", 1, true);
        dxfUnit_->setCurrentIndex(stored >= 0 && stored <= 3 ? stored : 1);
    }
}

void Etc_FileForm::fillKindList() {
    // Without the blocker, each change of row while filling would make refreshFiles read the
    // folder again.
    const QSignalBlocker block(kindCombo_);
    kindCombo_->clear();
    int selected = 0;
    for (const FileKindRow& row : fileKindRows(mode_)) {
        // The kind travels as the row's data, because the row number differs from the kind: in
        // "dxf" row 0 is kind 4.
        kindCombo_->addItem(row.caption, row.kind);
        // The old kind is proposed again after a save in it.
        if ((row.kind == 14 || row.kind == 15) && SaveFormat <= 8)
            selected = kindCombo_->count() - 1;
    }
    kindCombo_->setCurrentIndex(selected);
}

// Moves the form to a folder and brings every part that depends on it up to date. It returns false
// before changing anything when the folder cannot be used, so callers can retry, fall back or
// stay. A success may also clear the file name, so a proposed name has to be set after this call.
bool Etc_FileForm::setFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QDir dir(clean);
    // A folder that seems empty is accepted when it has search permission, as a new folder has;
    // without that permission it may seem empty because its contents cannot be examined.
    if (!dir.exists() || !dir.isReadable() ||
        (dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty() &&
         !QFileInfo(clean).isExecutable()))
        return false;
    folder_ = clean;
    {
        const QSignalBlocker block(drive_);
        drive_->setCurrentText(driveOf(folder_));
    }
    dirView_->clear();
    // The root has nothing above it, so it gets no "..".
    if (folder_ != u"/")
        dirView_->addItem(QStringLiteral(".."));
    dirView_->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
    directoryText_->setText(Qvb_ShortenPath(folder_, 22));
    cancel_->setDefault(true);
    // The names of files to be written survive a folder change.
    static const QStringList keepName = {QStringLiteral("qzm_i"), QStringLiteral("bmp_i"),
                                         QStringLiteral("etc_i"), QStringLiteral("avi_i")};
    // The modes not in the list lose the name and have OK switched off. "wrl_i", "qzc_i" and
    // "ray_i" are among them, though they write files too.
    if (!keepName.contains(mode_)) {
        filename_->clear();
        ok_->setEnabled(false);
    }
    // The preview belonged to a file of the folder just left.
    if (mode_ == u"qzc_i")
        showPreview(QString());
    refreshFiles();
    return true;
}

// Fills the list with the folder's files that fit the chosen kind, sorted by name. It runs after a
// folder change and after a change of kind; before the first folder is set the list stays empty.
void Etc_FileForm::refreshFiles() {
    fileList_->clear();
    if (folder_.isEmpty())
        return;
    const int kind = kindCombo_->currentData().toInt();
    const QStringList names = QDir(folder_).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names)
        if (fileMatchesKind(kind, folder_, name))
            fileList_->addItem(name);
}

QStringList Etc_FileForm::listedFiles() const {
    QStringList names;
    for (int i = 0; i < fileList_->count(); ++i)
        names << fileList_->item(i)->text();
    return names;
}

// Moves the default button along with the name: Enter means OK while there is a name and Cancel
// while the box is empty.
void Etc_FileForm::nameChanged() {
    const bool named = !filename_->text().isEmpty();
    ok_->setEnabled(named);
    ok_->setDefault(named);
    cancel_->setDefault(!named);
}

// The path the dialog stands for: the typed name, trimmed and given the mode's extension, in the
// folder shown. It reads the widgets as they are, so the entry functions can call it after a
// Cancel too.
QString Etc_FileForm::resultPath() const {
    const QString typed = filename_->text().trimmed();
    // A full path typed into the name box names its own folder.
    if (typed.startsWith(u'/')) {
        // The folder is split off first, so a dot in a folder name is not taken for the extension:
        // "/data/v1.2/plan" in "bmp_i" gives "/data/v1.2/plan.bmp".
        const QFileInfo info(typed);
        return joinPath(info.absolutePath(), applyExtensionRule(mode_, info.fileName()));
    }
    return joinPath(folder_, applyExtensionRule(mode_, typed));
}

// Differs from folder_ when a full path was typed; the storage folders are laid beside the file
// through this.
QString Etc_FileForm::resultFolder() const {
    return QFileInfo(resultPath()).absolutePath();
}

// Shows a bitmap as large as the frame allows with its proportions kept, centred on the shorter
// side. An empty name, or a file whose size the engine cannot give, leaves the frame blank.
void Etc_FileForm::showPreview(const QString& bitmap) {
    previewImage_->clear();
    previewImage_->setGeometry(0, 0, pictureFrame_->width(), pictureFrame_->height());
    if (bitmap.isEmpty())
        return;
    EngineString name(bitmap);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    if (Qvi_GetBmpSize(name.ref(), &w, &h, &bits, &size) != 0 || w <= 0 || h <= 0)
        return;
    const int W0 = pictureFrame_->width(), H0 = pictureFrame_->height();
    QRect area(0, 0, W0, H0);
    // A wide picture fills the width: 640 by 400 in a 105 pixel frame gets the height 400 * 105 /
    // 640 = 65.6, rounded to 66, and the top (105 - 66) / 2 = 19. Tall and square pictures fill
    // the height instead.
    if (h < w) {
        const int height = int(std::nearbyint(double(h) * W0 / w));
        area = QRect(0, (H0 - height) / 2, W0, height);
    } else {
        const int width = int(std::nearbyint(double(w) * H0 / h));
        area = QRect((W0 - width) / 2, 0, width, H0);
    }
    previewImage_->setGeometry(area);
    QImage picture;
    QFile file(bitmap);
    // Reads as many bytes as the engine reported for the bitmap, or the whole file when it
    // reported none. If the file cannot be opened, the picture stays null and the label empty.
    if (file.open(QIODevice::ReadOnly))
        picture = QImage::fromData(file.read(size > 0 ? size : file.size()), "BMP");
    previewImage_->setPixmap(QPixmap::fromImage(picture));
}

// The two modes that save the current scene show the picture their caller supplied. "qzc_i" has a
// preview frame too but fills it from the files picked in the list.
void Etc_FileForm::DispSaveImage() {
    if (mode_ == u"qzm_i" || mode_ == u"bmp_i")
        showPreview(previewBitmap_);
}

void Etc_FileForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    DispSaveImage();
}

void Etc_FileForm::closeEvent(QCloseEvent* event) {
    // The close box is a Cancel; the VRML options are kept as by OK.
    if (mode_ == u"wrl_i" && !vrmlStored_)
        SaveVRMLOption();
    result_ = 0;
    QDialog::closeEvent(event);
}

void Etc_FileForm::okClicked() {
    // Leaving a box normally checks its number, but OK checks again so that an unchecked size is
    // not accepted. Text that is no number is passed over here, and BmpFileInput then keeps the
    // caller's value for that side.
    if (mode_ == u"bmp_i" && sizeOption_[3]->isChecked()) {
        const QSize area = perspectiveAreaSize();
        bool changed = false;
        for (int i = 0; i < 2; ++i) {
            bool numeric = false;
            const QString before = aviSize_[i]->text();
            before.toDouble(&numeric);
            if (!numeric)
                continue;
            Qvb_CheckLongText(aviSize_[i], i == 0 ? area.width() : area.height(), 1, sizeLimit_[i]);
            changed = changed || aviSize_[i]->text() != before;
        }
        // A corrected number keeps the dialog open, so the user sees the size that will be used
        // and presses OK again.
        if (changed)
            return;
    }
    // Stored before accept(), and marked so that closeEvent does not store the options a second
    // time.
    if (mode_ == u"wrl_i") {
        SaveVRMLOption();
        vrmlStored_ = true;
    }
    result_ = 1;
    accept();
}

void Etc_FileForm::newFolderClicked() {
    if (!driveCanBeWritten(folder_)) {
        showMessageBox(QStringLiteral("このドライブには新規フォルダを作成することはできません"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    // An empty answer means that no folder was made; otherwise the form moves into the new one.
    const QString name = Dir_NewForm::Execute(this, folder_);
    if (!name.isEmpty())
        setFolder(joinPath(folder_, name));
}

// Reduces a storage folder to a name below the folder shown, which storageCode later joins to the
// result's folder. With "/home/u/work" shown, "/home/u/work/image" becomes "image", and the folder
// itself becomes an empty name.
void Etc_FileForm::checkFolderBox(int box) {
    QLineEdit* text = filePath_[box];
    QString value = text->text();
    const QString base = folder_;
    if (value.startsWith(u'/')) {
        // The slash belongs to the prefix, so "/home/u/workshop" is not mistaken for a folder
        // below "/home/u/work".
        const QString prefix = base.endsWith(u'/') ? base : base + u'/';
        if (value.startsWith(prefix) || value == base) {
            value = value.mid(prefix.size());
        } else {
            showMessageBox(
                QStringLiteral("ファイルを保存するフォルダの下のフォルダ名を指定して下さい。\n"
                               "指定したフォルダが無い場合は新規に作成します。"),
                QStringLiteral("フォルダの指定"), QV_MB_OK | QV_MB_ICONWARNING);
            // The part behind its volume's mount point.
            const QString drive = driveOf(value);
            // A folder elsewhere is turned into a relative name after the message: "/mnt/usb/tex"
            // on a volume mounted at "/mnt/usb" leaves "tex", and "/tmp/tex" on the root volume
            // leaves "tmp/tex".
            value = value.mid(drive.endsWith(u'/') ? drive.size() : drive.size() + 1);
            text->setText(value);
            return;
        }
    }
    // Doubled slashes can leave one in front, which would make the name look absolute.
    while (value.startsWith(u'/'))
        value.remove(0, 1);
    // A VRML world's folders may be one level deep, so "image/wood" is cut to "image".
    if (mode_ == u"wrl_i" && value.contains(u'/')) {
        value = value.left(value.indexOf(u'/'));
        showMessageBox(QStringLiteral("VRML保存時のフォルダ指定は、１階層のみ可能です。"),
                       QStringLiteral("フォルダの指定"), QV_MB_OK | QV_MB_ICONWARNING);
    }
    text->setText(value);
}

void Etc_FileForm::pathButtonClicked(int box) {
    QString chosen = folder_;
    if (DirSelectForm::GetDir(this, chosen, 1) != 1)
        return;
    // Setting the text from code does not raise editingFinished, so the check that makes the path
    // relative is called by hand.
    filePath_[box]->setText(chosen);
    checkFolderBox(box);
}

// The storage choice as a number: 0 not stored, 1 inside the data file, 2 in the file's own
// folder, 3 in a named folder below it. The path is set for 2 and 3 and left unchanged for 0 and
// 1. With the result "/home/u/a.wrl" and "image" in the box, 3 gives "/home/u/image".
int16_t Etc_FileForm::storageCode(int panel, QString& path) const {
    if (!storageCheck_[panel]->isChecked())
        return 0;
    if (storageOption_[panel][0]->isChecked())
        return 1;
    if (storageOption_[panel][1]->isChecked()) {
        path = resultFolder();
        return 2;
    }
    path = joinPath(resultFolder(), filePath_[panel]->text());
    return 3;
}

// ---- The VRML and render-start panels' registry sides ----------------------------------------

int32_t Etc_FileForm::vrmlWord() const {
    // Gathers the checked boxes into one word. ACTION and LIGHT alone give 8 + 2 = 10; with the
    // name conversion on, the same boxes give 0xFFFF800A, a negative number in this type.
    int32_t word = 0;
    for (int i = 0; i <= 10; ++i)
        if (vrmlType_[i]->isChecked())
            word |= kVrmlBits[i];
    if (ascConvOption_->isChecked())
        word |= kAscConvBits;
    return word;
}

// Spreads the stored word over the boxes. The registry's value comes first, and the engine is
// asked when there is none. WrlFileInput calls this before the dialog runs, so that saving
// afterwards starts from the stored state.
void Etc_FileForm::LoadVRMLOption() {
    int32_t word = 0;
    RegKeyHandle environment("Environment");
    if (hasRegValue(environment.handle(), "VRMLOutput"))
        Qvb_GetRegLong(environment.handle(), "VRMLOutput", word, 0);
    else
        Qvi_GetVRMLOption(1, &word);
    // The stored number is not the option's index: 3 selects PNG, 0 selects JPEG and anything else
    // BMP. SaveVRMLOption maps them back the same way, so both places must change together.
    VrmlTextureFormat = environmentLong("VRMLTextureFormat", 1, true);
    textureTypeOption_[VrmlTextureFormat == 3   ? 2
                       : VrmlTextureFormat == 0 ? 1
                                                : 0]
        ->setChecked(true);
    // The word is negative when the conversion bits are set, so it is compared as unsigned; a
    // signed comparison would find it below 0x7FFF.
    ascConvOption_->setChecked(uint32_t(word) > 0x7FFF);
    for (int i = 0; i <= 10; ++i)
        vrmlType_[i]->setChecked((word & kVrmlBits[i]) != 0);
    // The format buttons follow the hidden box 9, the reverse of the connection made in
    // buildVrmlPanel.
    const bool java = vrmlType_[9]->isChecked();
    vrmlScriptOption_[java ? 1 : 0]->setChecked(true);
}

void Etc_FileForm::SaveVRMLOption() {
    const int32_t word = vrmlWord();
    // The engine gets the word for the output of this run and the registry keeps it for the next
    // load.
    Qvi_SetVRMLOption(1, word);
    VrmlTextureFormat = textureTypeOption_[2]->isChecked()   ? 3
                        : textureTypeOption_[1]->isChecked() ? 0
                                                             : 1;
    writeEnvironment("VRMLOutput", word);
    writeEnvironment("VRMLTextureFormat", VrmlTextureFormat);
}

// The start-the-renderer switch from the last "ray_i" dialog; 0 is stored when there is none yet.
int16_t Etc_FileForm::LoadRayFileOption() {
    return int16_t(environmentLong("ExecRenderOption", 0, true));
}

void Etc_FileForm::SaveRayFileOption(int16_t option) {
    writeEnvironment("ExecRenderOption", option);
}

// ---- Opening and the mode procedures ------------------------------------------------------------

// The modes with a start path split it (or the proposal) into folder and name.
void Etc_FileForm::startIn(const QString& startPath, const QString& startName) {
    QString path = startPath;
    if (path.isEmpty()) {
        // Without a path to start from, "qzc_i" proposes the last image folder and the other modes
        // the last data folder. Whichever is empty is replaced by the user's own folder for the
        // mode.
        const QString proposal =
            CurrentDataFolder.isEmpty() || mode_ == u"qzc_i"
                ? (mode_ == u"qzc_i" && !CurrentImageFolder.isEmpty() ? CurrentImageFolder
                                                                      : userFolder(mode_))
                : CurrentDataFolder;
        path = joinPath(proposal, startName);
    }
    const QFileInfo info(path);
    // A folder that has gone or cannot be read is replaced by the user's folder, while the name
    // from the path is kept.
    if (!setFolder(info.absolutePath()))
        setFolder(userFolder(mode_));
    // Has to follow setFolder, which clears the name in some modes. Setting it also switches OK on
    // through nameChanged.
    filename_->setText(info.fileName());
}

// Opens the dialog and reports 1 for OK and 0 for anything else. It picks the first folder where
// startIn has not done so, runs the form modally and stores the folder for the next opening. The
// widgets keep their state, so the entry functions read them after this returns.
int16_t Etc_FileForm::run() {
    const ModeInfo& info = modeInfo(mode_);
    const QString key = pairKey(mode_);
    // These modes have been through startIn, which has set both folder and name.
    const bool startPathMode = mode_ == u"qzc_i" || mode_ == u"qzm_i" || mode_ == u"ray_i";
    if (!startPathMode && folder_.isEmpty()) {
        QString start;
        if (mode_ == u"bmp_i")
            start = CurrentImageFolder;
        else
            start = ownFolders().value(key);
        // The suite's own samples and sounds are read from the program folder.
        if (start.isEmpty())
            start = *info.firstDefault
                        ? QDir::cleanPath(
                              joinPath(installFolder(), QString::fromLatin1(info.firstDefault)))
                        : userFolder(mode_);
        // When the first choice cannot be opened, the second try goes one step back: "wav" falls
        // from the SOUND folder to the install folder, and modes without a default of their own go
        // to the user's folder.
        if (!setFolder(start))
            setFolder(*info.firstDefault ? installFolder() : userFolder(mode_));
    }
    // A save proposes a name from the start, so OK can be pressed without typing anything.
    if (mode_ == u"qzm_i") {
        ok_->setEnabled(true);
        ok_->setDefault(true);
    }
    // Centred over the window it was opened from, its frame on the screen.
    QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (owner && owner != this) {
        // Centring needs the dialog's final size, which it does not have before it is first shown.
        adjustSize();
        centreOverOwner(this, owner);
    }
    {
        // Over the hierarchy window, which would cover its lists.
        const AnsweredOverToolWindows framing;
        result_ = exec() == QDialog::Accepted ? 1 : 0;
    }
    // The folder shown is kept for the next opening, also after Cancel.
    if (mode_ == u"qzm_i" || mode_ == u"ray_i") {
        // Shared by the modes "qzm_i" and "ray_i", as the image folder below is by "qzc_i" and
        // "bmp_i": moving in one changes where the other starts.
        CurrentDataFolder = folder_;
        CurrentDataDrive = driveOf(folder_);
    } else if (mode_ == u"qzc_i" || mode_ == u"bmp_i") {
        CurrentImageFolder = folder_;
        CurrentImageDrive = driveOf(folder_);
    } else {
        ownFolders().insert(key, folder_);
    }
    return result_;
}

// The whole course for modes that return nothing but a path. The path is written after a Cancel
// too, so callers have to go by the result and not by whether the path is empty.
int16_t Etc_FileForm::pathOnly(const QString& mode, QString& fpath) {
    Etc_FileForm form(mode);
    const int16_t result = form.run();
    fpath = form.resultPath();
    return result;
}

int16_t Etc_FileForm::QzsFileSelect(QString& fpath) {
    return pathOnly(QStringLiteral("qzs"), fpath);
}

int16_t Etc_FileForm::EtcFileSelect(QString& fpath) {
    return pathOnly(QStringLiteral("etc"), fpath);
}

int16_t Etc_FileForm::ExeFileSelect(QString& fpath) {
    return pathOnly(QStringLiteral("exe"), fpath);
}

int16_t Etc_FileForm::XlsFileSelect(QString& fpath) {
    return pathOnly(QStringLiteral("xls"), fpath);
}

// Uses the folder remembered for EtcFileSelect, but shows the file list in grey and offers the
// button for a new folder.
int16_t Etc_FileForm::EtcFileInput(QString& fpath) {
    return pathOnly(QStringLiteral("etc_i"), fpath);
}

int16_t Etc_FileForm::WavFileSelect(QString& fpath) {
    return pathOnly(QStringLiteral("wav"), fpath);
}

// Asks for a VRML file and its side folders. The node and format options do not come back in
// choices: they are loaded here, and okClicked or closeEvent stores them. The choices are filled
// whatever the result, so they count when it is 1.
int16_t Etc_FileForm::WrlFileInput(WrlChoices& choices) {
    Etc_FileForm form(QStringLiteral("wrl_i"));
    form.LoadVRMLOption();
    const int16_t result = form.run();
    choices.path = form.resultPath();
    choices.textures = form.storageCode(0, choices.textureFolder);
    choices.sounds = form.storageCode(1, choices.soundFolder);
    // The same numbers as in storageCode, 2 for the file's own folder and 3 for a named one;
    // scripts cannot be left out or stored inside the file.
    if (form.scriptOption_[0]->isChecked()) {
        choices.scripts = 2;
        choices.scriptFolder = form.resultFolder();
    } else {
        choices.scripts = 3;
        choices.scriptFolder = joinPath(form.resultFolder(), form.filePath_[2]->text());
    }
    choices.ascOption = form.ascConvOption_->isChecked() ? 1 : 0;
    return result;
}

// The path works both ways: on entry it is where to start, empty for the proposed name, and on
// return it is the path in the form, also after a Cancel.
int16_t Etc_FileForm::QZCFileInput(QString& fpath) {
    Etc_FileForm form(QStringLiteral("qzc_i"));
    form.startIn(fpath, QStringLiteral("NewFile.qzc"));
    const int16_t result = form.run();
    fpath = form.resultPath();
    return result;
}

int16_t Etc_FileForm::QzFileInput(const QString& tempimage, SaveChoices& choices) {
    Etc_FileForm form(QStringLiteral("qzm_i"));
    // A drawing without a path yet starts in the folder of the last save. These globals have to be
    // read before startIn, which takes its proposal from them.
    if (choices.path.isEmpty()) {
        RegKeyHandle directories("Directories");
        getRegText(directories.handle(), "LastQzmDrive", CurrentDataDrive, QString(), true);
        getRegText(directories.handle(), "LastQzmPath", CurrentDataFolder, QString(), true);
    }
    form.previewBitmap_ = tempimage;
    form.startIn(choices.path,
                 QStringLiteral("NewFile") + QString::fromLatin1(currentEdition().dataExtension));
    form.fileComment_->setPlainText(choices.comment);
    // Whether textures and sounds are stored is carried over, but not where: a group that is
    // switched on starts at its first option, inside the data file.
    form.storageCheck_[0]->setChecked(choices.textures != 0);
    form.storageCheck_[1]->setChecked(choices.sounds != 0);
    const int16_t result = form.run();
    {
        // Written before the result is looked at, because run() keeps the folder after a Cancel as
        // well.
        RegKeyHandle directories("Directories");
        writeRegText(directories.handle(), QStringLiteral("LastQzmDrive"), CurrentDataDrive);
        writeRegText(directories.handle(), QStringLiteral("LastQzmPath"), CurrentDataFolder);
    }
    // After a Cancel the caller's choices are untouched, unlike in the entry functions that return
    // the path in every case.
    if (result != 1)
        return 0;
    const int kind = form.kindCombo_->currentData().toInt();
    // The two old kinds save as format 8 and the current ones as 10. fillKindList reads this again
    // and proposes the old kind while it is 8 or less.
    SaveFormat = kind == 14 || kind == 15 ? 8 : 10;
    choices.format = SaveFormat;
    choices.path = form.resultPath();
    choices.comment = form.fileComment_->toPlainText();
    choices.textures = form.storageCode(0, choices.textureFolder);
    choices.sounds = form.storageCode(1, choices.soundFolder);
    return 1;
}

// The size is changed after OK when one of the three given sizes is chosen. For the current size,
// a Cancel or a number that cannot be read, the caller's width and height stay as they were.
int16_t Etc_FileForm::BmpFileInput(QString& fpath, const QString& tmpFile, int16_t& width,
                                   int16_t& height) {
    Etc_FileForm form(QStringLiteral("bmp_i"));
    form.previewBitmap_ = tmpFile;
    const int16_t result = form.run();
    fpath = form.resultPath();
    if (result == 1) {
        if (form.sizeOption_[1]->isChecked()) {
            width = 320, height = 200;
        } else if (form.sizeOption_[2]->isChecked()) {
            width = 640, height = 400;
        } else if (form.sizeOption_[3]->isChecked()) {
            bool ok = false;
            const int w = form.aviSize_[0]->text().toInt(&ok);
            if (ok)
                width = int16_t(w);
            const int h = form.aviSize_[1]->text().toInt(&ok);
            if (ok)
                height = int16_t(h);
        }
    }
    return result;
}

// The check box starts from the stored option and is stored again whatever the result, so a change
// made before a Cancel is kept too.
int16_t Etc_FileForm::RayFileInput(QString& fpath, int16_t& opt) {
    Etc_FileForm form(QStringLiteral("ray_i"));
    form.startIn(fpath, QStringLiteral("NewFile.qzb"));
    form.execRenderCheck_->setChecked(LoadRayFileOption() != 0);
    const int16_t result = form.run();
    fpath = form.resultPath();
    opt = form.execRenderCheck_->isChecked() ? 1 : 0;
    SaveRayFileOption(opt);
    return result;
}

// The data types come back as 0 or 1 and the unit as its row in the combo box, 0 to 3 from mm to
// inch. They are set, and the unit stored, after a Cancel as well.
int16_t Etc_FileForm::DxfFileSelect(QString& fpath, int32_t& face, int32_t& poly, int32_t& mesh,
                                    int32_t& unit) {
    Etc_FileForm form(QStringLiteral("dxf"));
    const int16_t result = form.run();
    fpath = form.resultPath();
    face = form.dxfType_[0]->isChecked() ? 1 : 0;
    poly = form.dxfType_[1]->isChecked() ? 1 : 0;
    mesh = form.dxfType_[2]->isChecked() ? 1 : 0;
    unit = form.dxfUnit_->currentIndex();
    writeEnvironment("DxfUnit", unit);
    return result;
}

int16_t Etc_FileForm::AviFileInput(AviChoices& choices) {
    Etc_FileForm form(QStringLiteral("avi_i"));
    EngineString name;
    // Collects the walks the engine knows; a negative index ends the list. The engine's index and
    // the length go into arrays with the same row numbers as the combo box.
    for (int32_t index = Qvi_GetViewNameTop(2, name.ref()); index >= 0;
         index = Qvi_GetViewNameNext(2, name.ref())) {
        double total = 0;
        Qvi_GetPathTime(index, &total);
        // Filled before the combo box, since adding the first item selects it and the handler then
        // looks up its time.
        form.walkIndexes_.push_back(index);
        form.walkTimes_.push_back(total);
        form.walkCombo_->addItem(name.text());
    }
    // Without a walk there is nothing to film, so the dialog is not opened and the choices stay
    // unchanged.
    if (form.walkIndexes_.empty()) {
        showMessageBox(QStringLiteral("導線が定義されていないので、ビデオ出力できません。"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONERROR);
        return 0;
    }
    // The first item is already selected, and choosing it again would raise no signal. Going
    // through -1 makes the change that fills in the times.
    form.walkCombo_->setCurrentIndex(-1);
    form.walkCombo_->setCurrentIndex(0);
    form.sizeLimit_[0] = choices.maxWidth;
    form.sizeLimit_[1] = choices.maxHeight;
    // The fixed size of 640 by 400 is offered when the caller's limits leave room for it on both
    // sides.
    form.sizeOption_[2]->setEnabled(choices.maxWidth >= 640 && choices.maxHeight >= 400);
    form.aviSize_[0]->setText(QString::number(choices.width));
    form.aviSize_[1]->setText(QString::number(choices.height));
    const int16_t result = form.run();
    choices.path = form.resultPath();
    const int row = form.walkCombo_->currentIndex();
    // The caller needs the engine's index, not the row in the combo box; the two may differ.
    if (row >= 0)
        choices.pathIndex = int16_t(form.walkIndexes_[row]);
    // Here and below, a number that cannot be read leaves the caller's value in place instead of
    // turning it into 0.
    bool ok = false;
    const float start = form.timeText_[0]->text().toFloat(&ok);
    if (ok)
        choices.startTime = start;
    const float end = form.timeText_[1]->text().toFloat(&ok);
    if (ok)
        choices.endTime = end;
    const int fps = form.frameRate_->text().toInt(&ok);
    if (ok)
        choices.fps = fps;
    // The first option, the current size, matches none of these branches and leaves the width and
    // height the caller passed in.
    if (form.sizeOption_[1]->isChecked()) {
        choices.width = 320, choices.height = 200;
    } else if (form.sizeOption_[2]->isChecked()) {
        choices.width = 640, choices.height = 400;
    } else if (form.sizeOption_[3]->isChecked()) {
        const int w = form.aviSize_[0]->text().toInt(&ok);
        if (ok)
            choices.width = int16_t(w);
        const int h = form.aviSize_[1]->text().toInt(&ok);
        if (ok)
            choices.height = int16_t(h);
    }
    return result;
}

// EtcFileSelect fills in a path after a Cancel as well, so it is cleared here; an empty name and
// false then both mean that nothing was chosen.
bool Qvb_AskFileName(QString& fileName) {
    QString chosen;
    if (Etc_FileForm::EtcFileSelect(chosen) != 1)
        chosen.clear();
    fileName = chosen;
    return !fileName.isEmpty();
}
