/*
 * Reads and writes numbered folder values under the Directories settings key, and provides two
 * pages that edit folder lists. The search path page applies each edit to the engine at once and
 * mirrors it in its list; Env_UpdateSearchPath later copies the engine's paths to the settings.
 * The palette page changes only its three list widgets, and its edits are stored when
 * Env_UpdatePalPath passes them to writePaletteFolders. Its load step first seeds the user
 * settings from the machine root where the user has no folder yet. Both pages share the helpers
 * that create the buttons and enable them by selection.
 */
#include "palettefolders.h"

#include "common/messagebox.h"
#include "files/getdir.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include "vendra.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// The order is fixed: a button's position here is the index its click passes to command(), and
// enableListButtons relies on it too.
const char* const kCommandCaptions[5] = {"追加...", "変更...", "削除", "上へ", "下へ"};

// Joins the stem of the kind and the position, so kind 1 and position 2 give "TextureLibDir2".
QString valueName(int kind, int i) {
    return QString::fromLatin1(paletteDirStem(kind)) + QString::number(i);
}

// The buttons of a list: change and delete with a selection, up and down unless at an end.
void enableListButtons(const QListWidget* list, std::array<QPushButton*, 5>& buttons) {
    const int s = list->currentRow();
    // A list can keep a current row after its selection is cleared, so the row number alone
    // doesn't prove that something is selected.
    const bool selected = s >= 0 && list->currentItem() && list->currentItem()->isSelected();
    buttons[1]->setEnabled(selected);
    buttons[2]->setEnabled(selected);
    buttons[3]->setEnabled(selected && s > 0);
    // With three rows, row 0 can only move down, row 2 can only move up, and row 1 can do both.
    buttons[4]->setEnabled(selected && s < list->count() - 1);
}

// Gives -1 when the current item exists but isn't selected, so that commands don't act on a row
// the user no longer sees highlighted.
int selectedRow(const QListWidget* list) {
    return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
}

void addButtons(QWidget* page, QGridLayout* grid, const char* stem,
                std::array<QPushButton*, 5>& buttons, int row) {
    for (int i = 0; i < 5; ++i) {
        buttons[i] = new QPushButton(QString::fromUtf8(kCommandCaptions[i]), page);
        buttons[i]->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(stem)).arg(i));
        // Keeps Enter in a surrounding dialog from pressing one of these buttons.
        buttons[i]->setAutoDefault(false);
        grid->addWidget(buttons[i], row + i, 1);
    }
}

} // namespace

const char* paletteDirStem(int kind) {
    static const char* const stems[3] = {"ColorLibDir", "TextureLibDir", "PartsLibDir"};
    // An unknown kind uses the colour stem, which keeps the array index within 0 to 2.
    return stems[kind < 0 || kind > 2 ? 0 : kind];
}

QStringList readPaletteFolders(int kind) {
    QStringList folders;
    RegKeyHandle directories("Directories");
    for (int i = 0; i < kPaletteFolderMax; ++i) {
        EngineString name(valueName(kind, i));
        EngineString value;
        // Reading ends at the first value that is absent or can't be read. Values must therefore
        // be numbered from 0 without gaps: if 0, 1 and 3 exist, only the first two are returned.
        if (Qvi_RegCheckValue(directories.handle(), name.ref()) != 0 ||
            Qvi_RegGetValueString(directories.handle(), name.ref(), value.ref()) != 0)
            break;
        folders << value.text();
    }
    return folders;
}

void writePaletteFolders(int kind, const QStringList& folders) {
    RegKeyHandle directories("Directories");
    for (int i = 0; i < kPaletteFolderMax; ++i) {
        EngineString name(valueName(kind, i));
        int32_t result = 0;
        // Positions past the end of the list are deleted, so a shortened list leaves no old
        // entries for readPaletteFolders to pick up. With two folders, values 0 and 1 are set and
        // deletion starts at 2. The loop ends at the first call that returns nonzero, whether it
        // sets or deletes.
        if (i < folders.size()) {
            EngineString value(folders[i]);
            result = Qvi_RegSetValueString(directories.handle(), name.ref(), value.ref());
        } else {
            result = Qvi_RegDeleteValue(directories.handle(), name.ref());
        }
        if (result != 0)
            break;
    }
}

// Copies only the first folder of the kind, and only when the user root has no such value, so a
// user's own choice is never overwritten.
void copyMachinePaletteFolder(int kind) {
    EngineString name(valueName(kind, 0));
    {
        RegKeyHandle user("Directories");
        if (Qvi_RegCheckValue(user.handle(), name.ref()) == 0)
            return;
    }
    // The default root is global state that decides where the key is looked up. It goes to 0 for
    // the machine lookup, and back to 1 at once if the key isn't there.
    Qvi_RegSetDefaultRoot(0);
    EngineString keyName{std::string_view("Directories")};
    if (Qvi_RegCheckKey(keyName.ref()) != 0)
        Qvi_RegSetDefaultRoot(1);
    EngineString text;
    bool found = false;
    {
        RegKeyHandle directories("Directories");
        found = Qvi_RegCheckValue(directories.handle(), name.ref()) == 0 &&
                Qvi_RegGetValueString(directories.handle(), name.ref(), text.ref()) == 0;
    }
    // The root must be 1 again before the next handle is opened, or the value would be written
    // back to the root it came from. This runs whether or not a value was found.
    Qvi_RegSetDefaultRoot(1);
    if (found) {
        RegKeyHandle user("Directories");
        Qvi_RegSetValueString(user.handle(), name.ref(), text.ref());
    }
}

// ---- Search paths ----------------------------------------------------------------------------

SearchPathPage::SearchPathPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SearchPathPage"));
    auto* grid = new QGridLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("PathList"));
    grid->addWidget(list_, 0, 0, 6, 1);
    addButtons(this, grid, "PathCommand", buttons_, 0);
    for (int i = 0; i < 5; ++i)
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { command(i); });
    connect(list_, &QListWidget::itemSelectionChanged, this, &SearchPathPage::updateButtons);
}

void SearchPathPage::Env_LoadSearchPath() {
    // count_ follows the number of paths in the engine; command() adjusts it with each add and
    // delete and uses it as the bound for moves.
    count_ = Qvi_GetSearchPathNum(1);
    list_->clear();
    for (int i = 0; i < count_; ++i) {
        EngineString text;
        Qvi_GetSearchPath(1, int16_t(i), text.ref());
        list_->addItem(text.text().trimmed());
    }
    updateButtons();
}

void SearchPathPage::cameToFront() {
    list_->clearSelection();
    // Dropping the current row as well as the selection leaves no target, so only the add button
    // stays enabled.
    list_->setCurrentRow(-1);
    for (int i = 1; i < 5; ++i)
        buttons_[i]->setEnabled(false);
}

void SearchPathPage::updateButtons() {
    enableListButtons(list_, buttons_);
}

void SearchPathPage::command(int index) {
    // The row is taken before any folder prompt or list change, and -1 means no selection. Each
    // case changes the engine and the list at the same index, so that row i stays path i in both.
    const int s = selectedRow(list_);
    QString folder;
    switch (index) {
    case 0:
        if (GetDir(folder, QString()) != 1)
            break;
        {
            EngineString text(folder);
            Qvi_SetSearchPath(1, int16_t(s), text.ref());
        }
        // Without a selection the folder goes to the end; otherwise it goes in front of the
        // selected row. The new row becomes the current one either way.
        if (s < 0) {
            list_->addItem(folder);
            list_->setCurrentRow(list_->count() - 1);
        } else {
            list_->insertItem(s, folder);
            list_->setCurrentRow(s);
        }
        ++count_;
        break;
    case 1:
        if (s < 0 || GetDir(folder, list_->item(s)->text()) != 1)
            break;
        {
            EngineString text(folder);
            Qvi_ChangeSearchPath(1, int16_t(s), text.ref());
        }
        list_->item(s)->setText(folder);
        list_->setCurrentRow(s);
        break;
    case 2:
        if (s < 0)
            break;
        Qvi_DeleteSearchPath(1, int16_t(s));
        delete list_->takeItem(s);
        --count_;
        // Removing a row can leave a neighbour selected, so the selection is cleared to keep a
        // second click from deleting that one too.
        list_->clearSelection();
        break;
    case 3:
    case 4: {
        const int other = index == 3 ? s - 1 : s + 1;
        // Both ends are guarded: with count_ 3, moving row 2 down gives 3 and row 0 up gives -1,
        // and neither does anything.
        if (s < 0 || other < 0 || other >= count_)
            break;
        Qvi_SwapSearchPath(1, int16_t(s), int16_t(other));
        QListWidgetItem* item = list_->takeItem(s);
        // Inserting at the target index after the removal works in both directions: moving A down
        // in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
        list_->insertItem(other, item);
        list_->setCurrentRow(other);
        break;
    }
    default:
        break;
    }
    updateButtons();
}

void SearchPathPage::Env_UpdateSearchPath() {
    RegKeyHandle directories("Directories");
    const int32_t key = directories.handle();
    EngineString countName{std::string_view("SearchPathNum")};
    Qvi_RegSetValueLong(key, countName.ref(), Qvi_GetSearchPathNum(1));
    for (int i = 0; i < count_; ++i) {
        EngineString text;
        // The text comes from the engine rather than the list, whose rows were trimmed when
        // loaded.
        Qvi_GetSearchPath(1, int16_t(i), text.ref());
        EngineString name(QStringLiteral("SearchPath%1").arg(i));
        Qvi_RegSetValueString(key, name.ref(), text.ref());
    }
}

// ---- Palette folders -------------------------------------------------------------------------

PalettePathPage::PalettePathPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PalettePathPage"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("パレットのパス："), this), 0, 0);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("PalCombo"));
    combo_->addItems(
        {QStringLiteral("色"), QStringLiteral("テクスチャ"), QStringLiteral("パーツ")});
    grid->addWidget(combo_, 0, 1);
    stack_ = new QStackedWidget(this);
    for (int k = 0; k < 3; ++k) {
        lists_[k] = new QListWidget(stack_);
        lists_[k]->setObjectName(QStringLiteral("PalList(%1)").arg(k));
        stack_->addWidget(lists_[k]);
        connect(lists_[k], &QListWidget::itemSelectionChanged, this,
                &PalettePathPage::updateButtons);
    }
    grid->addWidget(stack_, 1, 0, 5, 1);
    addButtons(this, grid, "PalPathCommand", buttons_, 1);
    for (int i = 0; i < 5; ++i)
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { command(i); });
    // The lists are still empty here, so every button that needs a selection starts disabled.
    for (int i = 1; i < 5; ++i)
        buttons_[i]->setEnabled(false);
    // Each list keeps its own selection, so the buttons must be worked out again when another list
    // comes to the front.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int kind) {
        stack_->setCurrentIndex(kind);
        updateButtons();
    });
}

QListWidget* PalettePathPage::current() const {
    return lists_[std::clamp(combo_->currentIndex(), 0, 2)];
}

void PalettePathPage::Env_LoadPalPath() {
    for (int k = 0; k < 3; ++k) {
        lists_[k]->clear();
        // Must come before the read, so that a folder just copied from the machine root shows up
        // in the list.
        copyMachinePaletteFolder(k);
        lists_[k]->addItems(readPaletteFolders(k));
    }
    combo_->setCurrentIndex(0);
    stack_->setCurrentIndex(0);
    // Called directly because the combo box sends no change signal when it is already at 0.
    updateButtons();
}

void PalettePathPage::updateButtons() {
    enableListButtons(current(), buttons_);
    // The last folder of a kind can't be deleted through the button; command() itself doesn't test
    // for this.
    if (current()->count() <= 1)
        buttons_[2]->setEnabled(false);
}

// Works on the list widget in front and leaves the settings alone, so edits can be dropped by
// loading again.
void PalettePathPage::command(int index) {
    QListWidget* list = current();
    const int s = selectedRow(list);
    QString folder;
    switch (index) {
    case 0:
        if (list->count() >= kPaletteFolderMax) {
            showMessageBox(QStringLiteral("設定できるフォルダ数は9個です。"), QString(), 0);
            return;
        }
        if (GetDir(folder, QString()) != 1)
            break;
        // Without a selection the folder is appended and the selection isn't moved to it; with
        // one, it goes in front of the selected row and becomes current.
        if (s < 0) {
            list->addItem(folder);
        } else {
            list->insertItem(s, folder);
            list->setCurrentRow(s);
        }
        break;
    case 1:
        if (s < 0 || GetDir(folder, list->item(s)->text()) != 1)
            break;
        list->item(s)->setText(folder);
        list->setCurrentRow(s);
        break;
    case 2:
        if (s >= 0)
            delete list->takeItem(s);
        list->clearSelection();
        break;
    case 3:
    case 4: {
        const int other = index == 3 ? s - 1 : s + 1;
        if (s < 0 || other < 0 || other >= list->count())
            break;
        QListWidgetItem* item = list->takeItem(s);
        list->insertItem(other, item);
        list->setCurrentRow(other);
        break;
    }
    default:
        break;
    }
    updateButtons();
}

// Stores all three lists in their shown order, since the row number becomes the number in the
// value name.
void PalettePathPage::Env_UpdatePalPath() {
    for (int k = 0; k < 3; ++k) {
        QStringList folders;
        for (int i = 0; i < lists_[k]->count(); ++i)
            folders << lists_[k]->item(i)->text();
        writePaletteFolders(k, folders);
    }
}
