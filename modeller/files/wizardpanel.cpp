/*
 * Runs a modal start panel with two tabs and turns what the user did there into a WizardChoice.
 * The constructor builds both pages, fills in the wizard icons and opens the tab remembered in the
 * registry. Both tabs end in finish, which stores the tab and the check box, notes the result and
 * closes the dialog. closing_ tells reject and closeEvent whether that has already happened.
 * Wiz_Select reads the choice from the form's members after exec, while the form on its stack
 * still exists.
 */
#include "files/wizardpanel.h"

#include "common/commonhost.h"
#include "common/edition.h"
#include "common/mainstate.h"
#include "common/windowplacement.h"
#include "common/wizardlists.h"
#include "files/filedialogs.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

int Wiz_OpenForm::Wiz_GetTabIndex() {
    RegKeyHandle environment("Environment");
    int32_t tab = 1;
    Qvb_GetRegLong(environment.handle(), "WizardTabIndex", tab, 1);
    // Limits a stored value to the two tabs there are: 0 becomes 1 and 7 becomes 2. showTab uses
    // the number less one as the page index.
    return tab < 1 ? 1 : tab > 2 ? 2 : tab;
}

void Wiz_OpenForm::Wiz_SetTabIndex(int tab) {
    RegKeyHandle environment("Environment");
    EngineString name{std::string_view("WizardTabIndex")};
    Qvi_RegSetValueLong(environment.handle(), name.ref(), tab);
}

Wiz_OpenForm::Wiz_OpenForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Wiz_OpenForm"));
    setWindowTitle(QStringLiteral("ウィザード選択"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QHBoxLayout;
    for (int tab = 1; tab <= 2; ++tab) {
        auto* label = new QLabel(tab == 1 ? QStringLiteral("新規作成ウィザード")
                                          : QStringLiteral("既存のファイルを開く"),
                                 this);
        // The last character of the name is the tab number, which eventFilter reads back on a
        // click, and showTab finds the label by the same name.
        label->setObjectName(QStringLiteral("TabLabel%1").arg(tab));
        label->setFrameShape(QFrame::Panel);
        label->installEventFilter(this);
        tabs->addWidget(label);
    }
    tabs->addStretch();
    layout->addLayout(tabs);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);

    auto* page0 = new QWidget;
    page0->setObjectName(QStringLiteral("PagePicture0"));
    auto* page0Layout = new QVBoxLayout(page0);
    picture2_ = new QWidget(page0);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->setMinimumSize(520, 100);
    page0Layout->addWidget(picture2_);
    frame_ = new QLabel(picture2_);
    frame_->setStyleSheet(QStringLiteral("border: 1px solid red;"));
    frame_->hide();
    showWizardCheck_ = new QCheckBox(QStringLiteral("次回からこのパネルを表示しない"), page0);
    showWizardCheck_->setObjectName(QStringLiteral("ShowWizardCheck"));
    page0Layout->addWidget(showWizardCheck_);
    auto* hint =
        new QLabel(QStringLiteral("（[環境設定]－[新規作成モード]メニューで変更できます）"), page0);
    hint->setObjectName(QStringLiteral("Label1"));
    page0Layout->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    newOk_ = new QPushButton(QStringLiteral("ＯＫ"), page0);
    newOk_->setObjectName(QStringLiteral("NewOKCmd"));
    auto* newCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), page0);
    newCancel->setObjectName(QStringLiteral("NewCancelCmd"));
    buttons->addStretch();
    buttons->addWidget(newOk_);
    buttons->addWidget(newCancel);
    page0Layout->addLayout(buttons);
    pages_->addWidget(page0);
    connect(newOk_, &QPushButton::clicked, this, [this] { finish(1); });
    connect(newCancel, &QPushButton::clicked, this, [this] { finish(0); });

    // The open tab is the scene browser itself, embedded as the second page.
    browser_ = new FileSelectForm;
    browser_->setObjectName(QStringLiteral("PagePicture1"));
    // Makes the browser a plain child widget instead of a window of its own. It is created without
    // a parent; the page stack takes ownership when it is added.
    browser_->setWindowFlags(Qt::Widget);
    pages_->addWidget(browser_);
    // Runs for a cancelled browser as well as for a chosen file, so the folder last looked at is
    // kept either way. It has to be stored before finish closes the panel; showTab reads
    // LastQzmPath to start from it the next time.
    auto leaveOpenTab = [this](int16_t chosen) {
        RegKeyHandle directories("Directories");
        const QString kept = userFolderOf(browser_->folder());
        for (const auto& [name, text] :
             {std::pair{"LastQzmDrive", driveOfKept(kept)}, std::pair{"LastQzmPath", kept}}) {
            EngineString valueName{std::string_view(name)};
            EngineString value(text);
            Qvi_RegSetValueString(directories.handle(), valueName.ref(), value.ref());
        }
        finish(chosen);
    };
    browser_->embedded_ = true;
    connect(browser_, &FileSelectForm::browserDone, this,
            [leaveOpenTab](bool chosen) { leaveOpenTab(chosen ? 1 : 0); });

    // Must come before showTab: opening tab 1 selects icon 0, which selectIcon looks up among the
    // labels made here.
    LoadWizardInfo();
    showTab(Wiz_GetTabIndex());
}

namespace {

// The kinds of character a Japanese name is read in: a line may break where one kind gives way
// to another, except before hiragana, which belongs to the word it follows.
enum class Script { Blank, Kanji, Hiragana, Katakana, Other };

// Works on single UTF-16 units. Both halves of a surrogate pair come out as Other, so wordsOf does
// not cut between them.
Script scriptOf(QChar c) {
    const char16_t u = c.unicode();
    if (c.isSpace() || u == 0x3000)
        return Script::Blank;
    // U+3005, the repeat mark 々, counts as kanji, so it pairs up with the character it repeats.
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || u == 0x3005)
        return Script::Kanji;
    if (u >= 0x3041 && u <= 0x309F)
        return Script::Hiragana;
    // The prolonged sound mark and the half-width forms go with katakana.
    if ((u >= 0x30A0 && u <= 0x30FF) || (u >= 0xFF66 && u <= 0xFF9F))
        return Script::Katakana;
    return Script::Other;
}

// The name cut into the pieces a line may end after: at a change of script (not before
// hiragana), after a blank, and inside a run of kanji between its two-character compounds,
// which is how most kanji words are built.
QStringList wordsOf(const QString& name) {
    QStringList words;
    QString word;
    int kanjiRun = 0;
    // Starting as Blank keeps the first character from counting as a change of script.
    Script previous = Script::Blank;
    for (const QChar c : name) {
        const Script script = scriptOf(c);
        const bool newScript = script != previous && script != Script::Hiragana &&
                               script != Script::Blank && previous != Script::Blank;
        // A blank stays at the end of the word before it; the cut comes at the next character that
        // is not blank, even a hiragana one.
        const bool afterBlank = previous == Script::Blank && script != Script::Blank;
        const bool nextCompound =
            script == Script::Kanji && previous == Script::Kanji && kanjiRun % 2 == 0;
        if (!word.isEmpty() && (newScript || afterBlank || nextCompound)) {
            words << word;
            word.clear();
        }
        // Counts the kanji up to and including this one. Any other script sets it back to 0, so
        // pairs are counted from the start of each run.
        kanjiRun = script == Script::Kanji ? kanjiRun + 1 : 0;
        word += c;
        previous = script;
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// The name in lines no wider than the width, broken only between words; a single word wider
// than the width is broken where it must.
QString captionLines(const QString& name, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : wordsOf(name)) {
        if (line.isEmpty() || metrics.horizontalAdvance(line + word) <= width) {
            line += word;
        } else {
            lines << line.trimmed();
            line = word;
        }
        // At least one character is taken off per round and a single one is left alone, so the
        // loop ends even if the width is smaller than one character.
        while (metrics.horizontalAdvance(line) > width && line.size() > 1) {
            int fits = 1;
            while (fits < line.size() && metrics.horizontalAdvance(line.left(fits + 1)) <= width)
                ++fits;
            lines << line.left(fits);
            line = line.mid(fits);
        }
    }
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    return lines.join(u'\n');
}

// The empty scene's icon: the second edition shows its own icon from the install folder where
// it is installed, the first edition (and a second without the file) the built-in picture.
QPixmap newScenePicture() {
    const Edition& edition = currentEdition();
    if (!edition.picturesBuiltIn && !InstallFolder.isEmpty()) {
        const QPixmap icon(InstallFolder + QString::fromUtf8(edition.windowIcon));
        if (!icon.isNull())
            return icon;
    }
    QPixmap builtIn(32, 32);
    builtIn.fill(Qt::white);
    return builtIn;
}

} // namespace

// Place 0 is the empty scene and place i the wizard list[i - 1], so there is one place more than
// there are wizards. The place number in the object names is what selectIcon and eventFilter work
// with. Wiz_Select later indexes the same WizardList, so its order must not change while the panel
// is open.
void Wiz_OpenForm::LoadWizardInfo() {
    Qvb_LoadWizardList();
    const std::vector<WizardEntry>& list = WizardList;
    for (int i = 0; i <= int(list.size()); ++i) {
        auto* icon = new QLabel(picture2_);
        icon->setObjectName(QStringLiteral("NewImg%1").arg(i));
        // Places are 64 apart with the icon in the middle: place 2 has its icon at x = 144 and its
        // caption from x = 128.
        icon->setGeometry(16 + 64 * i, 16, 32, 32);
        icon->setScaledContents(true);
        QPixmap picture;
        if (i > 0)
            picture.load(list[i - 1].icon);
        else
            picture = newScenePicture();
        // A missing or unreadable icon keeps an empty place that can still be chosen.
        icon->setPixmap(picture);
        icon->installEventFilter(this);
        const QString name = i == 0 ? QStringLiteral("新規") : list[i - 1].name;
        auto* caption = new QLabel(picture2_);
        caption->setObjectName(QStringLiteral("NewLabel%1").arg(i));
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // A name wider than its cell goes on over more lines below it, broken between words.
        caption->setText(captionLines(name, caption->fontMetrics(), 65));
        caption->setGeometry(64 * i, 56, 65, std::max(25, caption->sizeHint().height()));
    }
    // Up to six wizards fit the width of 520, as 64 * 7 + 32 is 480; a seventh needs 544.
    picture2_->setMinimumWidth(std::max(520, 64 * int(list.size() + 1) + 32));
}

// Sets the page up afresh at each call. A click on the tab already open also returns the browser
// to the kept folder, or the selection to icon 0.
void Wiz_OpenForm::showTab(int tab) {
    currentTab_ = tab;
    if (tab == 2) {
        QString folder;
        {
            RegKeyHandle directories("Directories");
            getRegText(directories.handle(), "LastQzmPath", folder, QString(), true);
        }
        // The kept folder may have been removed since, so it is used only if it still exists; then
        // the install folder and last the home folder take its place.
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = InstallFolder.isEmpty() ? QDir::homePath() : InstallFolder;
        int32_t kindRow = 0;
        {
            RegKeyHandle environment("Environment");
            Qvb_GetRegLong(environment.handle(), "WizardComboIndex", kindRow, 0);
        }
        browser_->setPanelKinds({QStringLiteral("すべてのデータ(*.hsd;*.qzm)"),
                                 QStringLiteral("Marlowenデータ(*.hsd)"),
                                 QStringLiteral("Tolvaneデータ(*.qzm)")},
                                kindRow);
        browser_->setFolder(folder);
    }
    pages_->setCurrentIndex(tab - 1);
    // On tab 2 this button lies on the hidden page and must not be the default for Enter.
    newOk_->setDefault(tab == 1);
    if (tab == 1)
        selectIcon(0);
    for (int i = 1; i <= 2; ++i) {
        auto* label = findChild<QLabel*>(QStringLiteral("TabLabel%1").arg(i));
        label->setFrameShadow(i == tab ? QFrame::Raised : QFrame::Sunken);
    }
}

void Wiz_OpenForm::selectIcon(int index) {
    auto* icon = picture2_->findChild<QLabel*>(QStringLiteral("NewImg%1").arg(index));
    // An index without an icon leaves the frame and the selection as they were.
    if (!icon)
        return;
    // The frame and the icons have the same parent, so the icon's position can be used directly.
    // One pixel more on each side turns 16, 16, 32 x 32 into 15, 15, 34 x 34.
    frame_->setGeometry(icon->geometry().adjusted(-1, -1, 1, 1));
    frame_->show();
    // The frame covers the whole icon, so it goes underneath; on top it would take the mouse
    // presses meant for the icon.
    frame_->lower();
    selectedIcon_ = index;
}

bool Wiz_OpenForm::eventFilter(QObject* watched, QEvent* event) {
    const QString name = watched->objectName();
    if (event->type() == QEvent::MouseButtonPress && name.startsWith(u"TabLabel")) {
        showTab(name.right(1).toInt());
        return true;
    }
    if (name.startsWith(u"NewImg")) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Everything after the six letters of NewImg is the number, so places of two digits
            // work as well.
            selectIcon(name.mid(6).toInt());
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            selectIcon(name.mid(6).toInt());
            finish(1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A ticked box means 0, do not show. finish calls this on Cancel too, so the tick counts even
// then. With a host window the setting goes through its menu entry and nothing is written here;
// without one the variable and the registry are set directly.
void Wiz_OpenForm::SetWizardMenuShow() {
    const int16_t mode = showWizardCheck_->isChecked() ? 0 : 1;
    if (CommonHost* window = commonHost()) {
        window->menuClick(QStringLiteral("InitModeSelectMenu"), mode);
        return;
    }
    WizardMenuShow = mode;
    RegKeyHandle environment("Environment");
    EngineString name{std::string_view("WizardMenuShow")};
    Qvi_RegSetValueLong(environment.handle(), name.ref(), WizardMenuShow);
}

void Wiz_OpenForm::finish(int16_t result) {
    Wiz_SetTabIndex(currentTab_);
    SetWizardMenuShow();
    result_ = result;
    // Has to be set before done, so that a reject or close event arriving from now on goes
    // straight to QDialog and does not start a second ending.
    closing_ = true;
    done(result == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void Wiz_OpenForm::reject() {
    if (closing_) {
        QDialog::reject();
        return;
    }
    // The browser tab is left by the browser's own Cancel, not by finish directly, because the
    // folder is stored in leaveOpenTab on the way.
    if (currentTab_ == 2)
        browser_->cancelClicked();
    else
        finish(0);
}

void Wiz_OpenForm::closeEvent(QCloseEvent* event) {
    // The close box must end the panel as Cancel does, so that the tab and the check box are
    // stored. Once finish has hidden the form, the base handler has nothing left to reject.
    if (!closing_)
        reject();
    QDialog::closeEvent(event);
}

int16_t Wiz_OpenForm::Wiz_Select(QWidget* parent, WizardChoice& choice) {
    Wiz_OpenForm form(parent);
    if (parent) {
        // The form has not been shown yet, so it needs its final size before it can be centred.
        form.adjustSize();
        centreOverOwner(&form, parent->window());
    }
    form.exec();
    // The choice is filled in after Cancel as well, so the caller has to check the returned result
    // before using it. On the first tab, icon 0 or no selection means the empty scene, and icon 3
    // means WizardList[2].
    if (form.currentTab_ == 2) {
        choice.path = form.browser_->folder();
        choice.fileName = form.browser_->selectedName();
        choice.thumbnailSize = form.browser_->selectedSize();
        choice.selflg = 2;
    } else if (form.selectedIcon_ <= 0 || form.selectedIcon_ > int(WizardList.size())) {
        choice.selflg = 0;
    } else {
        const WizardEntry& entry = WizardList[form.selectedIcon_ - 1];
        choice.selflg = 1;
        choice.path = entry.exePath;
        choice.fileName = QStringLiteral("~QZWIZ.QZS");
        choice.wizardId = entry.id;
        choice.wname = entry.name;
    }
    return form.result_;
}
