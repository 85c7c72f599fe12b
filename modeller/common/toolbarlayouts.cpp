/*
 * Keeps two toolbar layouts in the engine's registry, "Toolbar" for editing and "Toolbar2" for
 * when the editing items are hidden, and puts the fitting one on the main window. A layout is a
 * list of 32-bit entries, -1 for a separator and otherwise a button number, stored as raw bytes.
 * Reading runs from the subkey through the parser to the window, and a value that fails to parse
 * is rewritten with the engine's default on the way. Showing or hiding the editing items picks the
 * layout, while the customize dialog changes only the editing one.
 */
#include "toolbarlayouts.h"

#include "settings/enginetext.h"
#include "settings/qvregistclass.h"

#include "commonhost.h"
#include "mainstate.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Both ends are included. The customize round numbers a button 99 plus its position, so position 1
// is entry 100 and position 109 is entry 208.
constexpr int32_t kFirstKey = 100;
constexpr int32_t kLastKey = 208;

bool subKeyExists(const char* subKey) {
    EngineString name{std::string_view(subKey)};
    return Qvi_RegCheckKey(name.ref()) == 0;
}

void deleteSubKey(const char* subKey) {
    if (!subKeyExists(subKey))
        return;
    EngineString name{std::string_view(subKey)};
    Qvi_RegDeleteKey(name.ref());
}

// Any name but "Toolbar" gets the walk layout, so a further subkey would need a branch of its own.
void writeDefault(const char* subKey) {
    if (std::strcmp(subKey, "Toolbar") == 0)
        Qvi_RegSetDefaultToolbar();
    else
        Qvi_RegSetWalkToolbar();
}

// The layout of the subkey; a damaged or missing value is replaced by the engine's default.
std::vector<int32_t> storedLayout(const char* subKey) {
    if (const auto bytes = readToolbarValue(subKey))
        if (auto layout = parseToolbarLayout(*bytes))
            return *layout;
    deleteSubKey(subKey);
    writeDefault(subKey);
    // The default passes through the same parser, once: if it can't be read either, the caller
    // gets an empty layout instead of an endless repair.
    if (const auto bytes = readToolbarValue(subKey))
        if (auto layout = parseToolbarLayout(*bytes))
            return *layout;
    return {};
}

// The layout is read inside the check, so without a host window nothing is read or repaired
// either.
void applyLayout(const char* subKey) {
    if (CommonHost* window = commonHost())
        window->applyToolbarLayout(storedLayout(subKey));
}

} // namespace

// One bad entry rejects the whole value, since a partly read layout would pass for the user's
// choice. Empty input is valid and gives an empty layout, which is not the same as nullopt:
// storedLayout keeps it and writes no default.
std::optional<std::vector<int32_t>> parseToolbarLayout(const QByteArray& bytes) {
    if (bytes.size() % 4 != 0)
        return std::nullopt;
    std::vector<int32_t> layout;
    QSet<int32_t> seen;
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + i);
        // Low byte first, whatever the machine's own order: 64 00 00 00 (hex) gives 100, and four
        // FF bytes give -1. The bytes are widened to unsigned before the shifts, so a high top
        // byte doesn't shift into a sign bit.
        const int32_t entry = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                      uint32_t(p[3]) << 24);
        // Separators are exempt from both the range and the duplicate test; a button may appear
        // once.
        if (entry != -1 && (entry < kFirstKey || entry > kLastKey || seen.contains(entry)))
            return std::nullopt;
        seen.insert(entry);
        layout.push_back(entry);
    }
    return layout;
}

// The inverse of parseToolbarLayout, and the two must keep the same byte order. Nothing is checked
// here, so a wrong entry shows up only at the next read.
QByteArray toolbarLayoutBytes(const std::vector<int32_t>& layout) {
    QByteArray bytes;
    for (int32_t entry : layout)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char(uint32_t(entry) >> shift & 0xFF));
    return bytes;
}

std::optional<QByteArray> readToolbarValue(const char* subKey) {
    if (!subKeyExists(subKey))
        return std::nullopt;
    EngineString keyName{std::string_view(subKey)};
    const int32_t key = Qvi_RegOpenKey(keyName.ref());
    if (key == 0)
        return std::nullopt;
    EngineString valueName{std::string_view("True")};
    // Room for 218 entries in 872 bytes: each of the 109 buttons once and as many separators. The
    // length goes in as the capacity and is used afterwards as the size of the value.
    QByteArray bytes(4 * (kLastKey - kFirstKey + 1) * 2, '\0');
    int32_t length = int32_t(bytes.size());
    const int32_t result = Qvi_RegGetValueBinary(key, valueName.ref(), bytes.data(), &length);
    // Closed before the result is looked at, so a failed read doesn't leave the key open.
    Qvi_RegCloseKey(key);
    if (result != 0)
        return std::nullopt;
    bytes.truncate(length);
    return bytes;
}

void writeToolbarValue(const char* subKey, const std::vector<int32_t>& layout) {
    EngineString keyName{std::string_view(subKey)};
    const int32_t key = Qvi_RegOpenKey(keyName.ref());
    if (key == 0)
        return;
    EngineString valueName{std::string_view("True")};
    const QByteArray bytes = toolbarLayoutBytes(layout);
    Qvi_RegSetValueBinary(key, valueName.ref(), bytes.constData(), int32_t(bytes.size()));
    Qvi_RegCloseKey(key);
}

// Makes sure both layouts are stored but applies only "Toolbar"; the walk layout goes to the
// window through Qvb_LoadWalkToolbar.
void Qvb_RestoreToolbars() {
    QvRegistClass& settings = productSettings();
    if (settings.UserVersion().isEmpty())
        settings.setUserVersion(settings.CurrentVersion());
    if (settings.UserVersion().compare(QLatin1String(kToolbarLayoutVersion), Qt::CaseInsensitive) !=
        0) {
        // Layouts stored under another version are dropped before the existence checks below,
        // which then find the subkeys gone and write the defaults.
        deleteSubKey("Toolbar");
        deleteSubKey("Toolbar2");
        settings.setUserVersion(QString::fromLatin1(kToolbarLayoutVersion));
    }
    if (!subKeyExists("Toolbar"))
        Qvi_RegSetDefaultToolbar();
    applyLayout("Toolbar");
    if (!subKeyExists("Toolbar2"))
        Qvi_RegSetWalkToolbar();
}

// The right list takes the layout in its order, the left one a separator and then the buttons the
// layout lacks. addEntry looks up descriptions in buttons_, so that member has to be set before
// the lists are filled.
ToolbarCustomizeForm::ToolbarCustomizeForm(const std::vector<int32_t>& layout,
                                           const std::vector<std::pair<int32_t, QString>>& buttons,
                                           QWidget* parent)
    : QDialog(parent), buttons_(buttons), available_(new QListWidget(this)),
      shown_(new QListWidget(this)) {
    setObjectName(QStringLiteral("ToolbarCustomizeForm"));
    setWindowTitle(QStringLiteral("ツールバーのカスタマイズ"));
    available_->setObjectName(QStringLiteral("Available"));
    shown_->setObjectName(QStringLiteral("Shown"));
    QSet<int32_t> inLayout;
    for (int32_t entry : layout) {
        addEntry(shown_, entry);
        inLayout.insert(entry);
    }
    addEntry(available_, -1);
    for (const auto& [entry, description] : buttons_)
        if (!inLayout.contains(entry))
            addEntry(available_, entry);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    QPushButton* add = button("AddButton", QStringLiteral("追加(&A) ->"));
    QPushButton* remove = button("RemoveButton", QStringLiteral("<- 削除(&R)"));
    QPushButton* up = button("UpButton", QStringLiteral("上へ移動(&U)"));
    QPushButton* down = button("DownButton", QStringLiteral("下へ移動(&D)"));
    connect(add, &QPushButton::clicked, this, &ToolbarCustomizeForm::addSelected);
    connect(remove, &QPushButton::clicked, this, &ToolbarCustomizeForm::removeSelected);
    connect(up, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveSelected(1); });
    auto* answers = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(answers, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(answers, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* middle = new QVBoxLayout;
    for (QPushButton* b : {add, remove, up, down})
        middle->addWidget(b);
    middle->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(available_);
    lists->addLayout(middle);
    lists->addWidget(shown_);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(lists);
    layoutBox->addWidget(answers);
}

// The entry number travels in the item's user data and the text is only for show; a button without
// a known description appears as its number. A negative row appends.
void ToolbarCustomizeForm::addEntry(QListWidget* list, int32_t entry, int row) {
    QString text = entry == -1 ? QStringLiteral("区切り") : QString::number(entry);
    for (const auto& [button, description] : buttons_)
        if (button == entry)
            text = description;
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, entry);
    if (row < 0)
        list->addItem(item);
    else
        list->insertItem(row, item);
}

void ToolbarCustomizeForm::addSelected() {
    const int row = available_->currentRow();
    if (row < 0)
        return;
    const int32_t entry = available_->item(row)->data(Qt::UserRole).toInt();
    // The separator stays on offer: a layout may hold many.
    if (entry != -1)
        delete available_->takeItem(row);
    // Goes in before the current row, or at the end when none is current. With row 1 current, the
    // new entry becomes row 1 and the old one row 2.
    const int at = shown_->currentRow() < 0 ? shown_->count() : shown_->currentRow();
    addEntry(shown_, entry, at);
    shown_->setCurrentRow(at);
}

void ToolbarCustomizeForm::removeSelected() {
    const int row = shown_->currentRow();
    if (row < 0)
        return;
    const int32_t entry = shown_->item(row)->data(Qt::UserRole).toInt();
    delete shown_->takeItem(row);
    // A button returns to the end of the left list so it can be added again; a separator is simply
    // dropped, as one is still on offer there.
    if (entry != -1)
        addEntry(available_, entry);
}

void ToolbarCustomizeForm::moveSelected(int step) {
    const int row = shown_->currentRow();
    const int to = row + step;
    // The row needs its own test: with nothing selected it is -1, and a step down would give the
    // valid-looking target 0.
    if (row < 0 || to < 0 || to >= shown_->count())
        return;
    // takeItem hands the item over to the caller and insertItem gives it back to the list, so
    // nothing may return between them. The selection is set again so that repeated clicks keep
    // moving the same entry.
    QListWidgetItem* item = shown_->takeItem(row);
    shown_->insertItem(to, item);
    shown_->setCurrentRow(to);
}

std::vector<int32_t> ToolbarCustomizeForm::layout() const {
    std::vector<int32_t> result;
    for (int i = 0; i < shown_->count(); ++i)
        result.push_back(shown_->item(i)->data(Qt::UserRole).toInt());
    return result;
}

void Qvb_CustomizeToolbar() {
    CommonHost* window = commonHost();
    if (!window)
        return;
    std::vector<std::pair<int32_t, QString>> buttons;
    for (const QToolButton* button : window->toolbarButtons())
        buttons.emplace_back(99 + button->property("Position").toInt(),
                             button->property("Description").toString());
    ToolbarCustomizeForm form(window->toolbarLayout(), buttons, window->hostWidget());
    if (form.exec() != QDialog::Accepted)
        return;
    window->applyToolbarLayout(form.layout());
    // Stores what the window reports after applying, not the form's own list, so the saved value
    // matches the toolbar in use. Cancel leaves both untouched.
    writeToolbarValue("Toolbar", window->toolbarLayout());
}

// Works without an earlier Qvb_RestoreToolbars, since a missing "Toolbar2" is written with its
// default while it is being read.
void Qvb_LoadWalkToolbar() {
    applyLayout("Toolbar2");
}

void Qvb_ShowEditingUi(bool show) {
    CommonHost* window = commonHost();
    if (!window)
        return;
    window->setEditingUiShown(show);
    struct Entry {
        const char* name;
        int index;
        bool separator;
    };
    static const Entry kShownAndEnabled[] = {
        {"EditMenu", -1, false},        {"LevelMenu", -1, false},
        {"ToolMenu", -1, false},        {"InitMenu", -1, false},
        {"ReadMenu", -1, false},        {"CopyClipboardMenu", -1, false},
        {"WriteMenu", 0, false},        {"WriteMenu", 1, false},
        {"WriteMenu", 2, false},        {"WriteVRMLMenu", -1, false},
        {"ImageWriteMenu", -1, false},  {"AttrSumMenu", -1, false},
        {"separator11", -1, true},      {"separator12", -1, true},
        {"separator13", -1, true},      {"EnvMenu", -1, false},
        {"ToolbarSetMenu", -1, false},  {"ObjectRelEnvMenu", -1, false},
        {"AlignToGridMenu", -1, false}, {"ModelCreateDefaultMenu", -1, false},
        {"AllocateBaseSet", -1, false}, {"PersAxisMenu", -1, false},
    };
    // Items the window doesn't have are passed over. Separators are shown or hidden only, their
    // enabled state is left alone.
    for (const Entry& entry : kShownAndEnabled) {
        QAction* action = window->item(QString::fromLatin1(entry.name), entry.index);
        if (!action)
            continue;
        action->setVisible(show);
        if (!entry.separator)
            action->setEnabled(show);
    }
    window->setItemEnabled("ReadQzMenu", -1, show);
    window->setItemEnabled("ReadDxfMenu", -1, show);
    for (int i = 0; i < 3; ++i)
        window->setItemEnabled("PersAxisSetMenu", i, show);
    for (int i = 0; i < 4; ++i)
        window->setItemEnabled("CopyClipboard", i, show);
    // Has to follow the loop, which has just enabled this item when show is true; before it, the
    // loop would undo the setting. With no scene path the item is then visible but disabled.
    if (ScenePath.isEmpty() || PartTreeShown)
        window->setItemEnabled("WriteMenu", 0, false);
    if (show)
        Qvb_RestoreToolbars();
    else
        Qvb_LoadWalkToolbar();
}
