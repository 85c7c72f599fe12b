/*
 * Lets the user choose which program opens files of an extension, merging the modeller's own
 * RunObject registry values with the desktop's associations. DesktopAssociations reads .desktop
 * files and mimeapps.list once, in its constructor; the table dialog turns that and the registry
 * into text rows, and the second dialog hands its result back through storeRow. Rows are plain
 * text in a fixed layout that the appTableRow functions build and take apart, so these must change
 * together. TmpList runs parallel to the list and marks changed rows with "2", which are written
 * once, on closing.
 */
#include "apptable.h"

#include "behaviourdialogs.h"
#include "dialogparts.h"

#include "common/gothicfont.h"
#include "files/etcfileform.h"
#include "parts/levwindowform.h"
#include "settings/enginetext.h"

#include "vendra.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {

// ---- Desktop files and mimeapps.list ------------------------------------------------------------

// The groups of a key file (desktop entry or mimeapps.list): group name, then key and raw value.
using KeyFile = std::map<QString, std::vector<std::pair<QString, QString>>>;

// A file that can't be opened gives an empty map, so callers needn't check whether it exists.
// Values stay raw, and repeated keys are kept in file order.
KeyFile readKeyFile(const QString& path) {
    KeyFile groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        // Drops lines without '=', lines with an empty key and anything before the first group.
        // The split is at the first '=', so "Exec=env A=1 app" keeps "env A=1 app" as its value.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || group.isEmpty())
            continue;
        groups[group].emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return groups;
}

// The first of several equal keys wins. A missing group or key gives a null string, which callers
// treat like an empty value.
QString keyValue(const KeyFile& file, const QString& group, const QString& key) {
    const auto found = file.find(group);
    if (found == file.end())
        return {};
    for (const auto& [k, v] : found->second)
        if (k == key)
            return v;
    return {};
}

// The escapes of a key file's string values.
QString unescapeValue(const QString& raw) {
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A lone backslash at the very end is kept. Otherwise it takes the next character with it:
        // "\s" becomes a blank, and a character without a meaning of its own, such as ';' or a
        // second backslash, stands for itself.
        if (c != u'\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const QChar e = raw[++i];
        out += e == u's'   ? QChar(u' ')
               : e == u'n' ? QChar(u'\n')
               : e == u't' ? QChar(u'\t')
               : e == u'r' ? QChar(u'\r')
                           : e;
    }
    return out;
}

// Blank items are dropped, so "text/html; text/plain;;" gives two entries.
QStringList listValue(const QString& raw) {
    QStringList items;
    for (const QString& item : raw.split(u';', Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    return items;
}

// The argument of an Exec line with its field codes taken out; null when the whole argument
// was one field code.
QString withoutFieldCodes(const QString& argument) {
    // "%f" gives null, "--file=%f" gives "--file=", and "100%%" gives "100%". A single '%' at the
    // end is copied as it is.
    QString out;
    bool onlyCode = false;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] == u'%' && i + 1 < argument.size()) {
            const QChar code = argument[++i];
            if (code == u'%')
                out += u'%';
            else
                onlyCode = true;
            continue;
        }
        out += argument[i];
    }
    if (onlyCode && out.isEmpty())
        return QString();
    // An argument that was written as empty quotes has to survive, so it is returned as an empty
    // string that isn't null. The caller drops null arguments only.
    return out.isNull() ? QStringLiteral("") : out;
}

// Arguments without blanks or quotes pass unchanged. Others are wrapped, and each inner quote is
// tripled, the form that QProcess::splitCommand reads as one literal quote. An empty argument
// becomes a pair of quotes, so it isn't lost when the arguments are joined.
QString quoteArgument(const QString& argument) {
    if (!argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t') &&
        !argument.contains(u'"'))
        return argument;
    QString quoted = argument;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString desktopExecProgram(const QString& execValue) {
    // Two layers of escaping lie on top of each other, and the key file's own has to come off
    // first. Only then do the quotes and backslashes that remain belong to the command line.
    const QString exec = unescapeValue(execValue);
    QStringList arguments;
    QString current;
    // have records that an argument has begun even if it has no characters yet. It tells an
    // argument of empty quotes from a mere run of blanks, which adds nothing.
    bool quoted = false, have = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // Inside quotes a backslash makes the next character literal, so an escaped quote
            // doesn't end the quoted part. Outside quotes it is an ordinary character.
            if (c == u'\\' && i + 1 < exec.size())
                current += exec[++i];
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u' ' || c == u'\t') {
            if (have)
                arguments << current;
            current.clear();
            have = false;
        } else if (c == u'"') {
            quoted = have = true;
        } else {
            current += c;
            have = true;
        }
    }
    if (have)
        arguments << current;
    // Field codes are removed after splitting, so a code standing alone takes its whole argument
    // with it: "/opt/my app/run" in quotes followed by --new %U keeps the quoted path and --new.
    QStringList kept;
    for (const QString& argument : arguments) {
        const QString rest = withoutFieldCodes(argument);
        if (!rest.isNull())
            kept << quoteArgument(rest);
    }
    return kept.join(u' ');
}

DesktopAssociations::DesktopAssociations() {
    // The applications: the first file of each id along the data folders, by id.
    QSet<QString> seen;
    std::vector<std::pair<QString, QStringList>> types;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QDir base(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // QDirIterator promises no order. Sorting makes the result repeatable when two paths in
        // one folder lead to the same id.
        files.sort();
        for (const QString& path : files) {
            // The id is the path below the folder with dashes for slashes, so "kde/edit.desktop"
            // becomes "kde-edit.desktop". mimeapps.list refers to applications by this id.
            const QString id = base.relativeFilePath(path).replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // Marked as seen before the type and Hidden tests. An entry with Hidden=true in an
            // earlier folder thereby also hides the one with the same id in a later folder.
            seen.insert(id);
            const KeyFile file = readKeyFile(path);
            const QString group = QStringLiteral("Desktop Entry");
            if (keyValue(file, group, QStringLiteral("Type")) != QLatin1String("Application") ||
                keyValue(file, group, QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            DesktopApplication app;
            app.id = id;
            app.name = unescapeValue(keyValue(file, group, QStringLiteral("Name")));
            app.program = desktopExecProgram(keyValue(file, group, QStringLiteral("Exec")));
            applications_.push_back(app);
            for (const QString& type : listValue(keyValue(file, group, QStringLiteral("MimeType"))))
                types.emplace_back(type, QStringList{id});
        }
    }
    // The applications are put in id order, while the type entries keep the order of the folders,
    // as defaultApplication takes the first that fits. They hold ids and not pointers, so sorting
    // doesn't disturb them.
    std::sort(applications_.begin(), applications_.end(),
              [](const DesktopApplication& a, const DesktopApplication& b) { return a.id < b.id; });
    typeEntries_ = std::move(types);

    // The defaults: the configuration folders' mimeapps.list, then the data folders'.
    QStringList lists;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << folder + QStringLiteral("/mimeapps.list");
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        lists << folder + QStringLiteral("/mimeapps.list");
    for (const QString& path : lists) {
        const KeyFile file = readKeyFile(path);
        const auto group = file.find(QStringLiteral("Default Applications"));
        if (group == file.end())
            continue;
        // Entries are appended in reading order, which is also their priority: an earlier list
        // wins over a later one for the same type.
        for (const auto& [type, ids] : group->second)
            defaults_.emplace_back(type, listValue(ids));
    }
}

// The result points into applications_, so it must not be kept beyond the life of this object.
const DesktopApplication* DesktopAssociations::byId(const QString& id) const {
    for (const DesktopApplication& app : applications_)
        if (app.id == id)
            return &app;
    return nullptr;
}

// Explicit defaults are searched before the types that applications declare for themselves. An id
// without a loaded application is passed over and the search goes on, so a default left behind by
// a removed program doesn't block the next candidate. Types are compared as exact strings, without
// looking at parent types.
const DesktopApplication* DesktopAssociations::defaultApplication(const QString& type) const {
    for (const auto* table : {&defaults_, &typeEntries_})
        for (const auto& [listed, ids] : *table)
            if (listed == type)
                for (const QString& id : ids)
                    if (const DesktopApplication* app = byId(id))
                        return app;
    return nullptr;
}

std::vector<std::pair<QString, QString>> DesktopAssociations::extensions() const {
    const QMimeDatabase database;
    QStringList suffixes;
    for (const QMimeType& type : database.allMimeTypes())
        suffixes << type.suffixes();
    // Puts a shorter suffix ahead of the longer ones that begin with it, so "htm" comes before
    // "html" and is the one that claims ".htm" in the loop below.
    std::sort(suffixes.begin(), suffixes.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // The table holds extensions of at most four characters: ".html" would only repeat ".htm".
    // A suffix that several types claim belongs to the one the database gives a file of it.
    std::vector<std::pair<QString, QString>> out;
    QSet<QString> seen;
    for (const QString& suffix : suffixes) {
        const QString extension = QLatin1Char('.') + suffix;
        const QString shown = extension.left(4).toLower();
        if (seen.contains(shown))
            continue;
        seen.insert(shown);
        // With MatchExtension the database looks at the name alone, so the made-up file needn't
        // exist.
        const QMimeType type = database.mimeTypeForFile(QStringLiteral("file") + extension,
                                                        QMimeDatabase::MatchExtension);
        // The full extension is passed on, not the four characters used for comparing; appTableRow
        // does the cutting.
        out.emplace_back(extension, type.name());
    }
    return out;
}

// ---- Rows
// ------------------------------------------------------------------------------------------

QString appTableRow(const QString& extension, const QString& program) {
    // The extension fills four columns and ten blanks follow, so the program begins at index 14:
    // ".c" is padded with two blanks first, and ".html" is cut to ".htm".
    return extension.left(4).leftJustified(4) + QString(10, u' ') + program;
}

QString appTableRowExtension(const QString& row) {
    // Three blanks mark the end of the extension, which the ten in the row guarantee. Text without
    // such a gap is taken whole.
    const qsizetype blanks = row.indexOf(QStringLiteral("   "));
    return (blanks < 0 ? row : row.left(blanks)).trimmed();
}

QString appTableRowProgram(const QString& row) {
    // Skips the four extension columns and trims the gap. With a short extension such as ".c" the
    // skip also eats two padding blanks, which makes no difference after trimming.
    return row.trimmed().mid(4).trimmed();
}

// Gives exactly four characters: "txt" becomes ".txt", "html" becomes ".htm", and "c" becomes ".c"
// with two blanks.
QString appTableExtension(const QString& text) {
    QString extension = text.leftJustified(4);
    if (!extension.startsWith(u'.'))
        extension.prepend(u'.');
    return extension.left(4);
}

// ---- The table
// -------------------------------------------------------------------------------------

namespace {

// Writes one RunObject value (user root).
void writeRunObject(const QString& extension, const QString& program) {
    Qvi_RegSetDefaultRoot(1);
    EngineString keyName{std::string_view("RunObject")};
    const int32_t key = Qvi_RegOpenKey(keyName.ref());
    // Without a key nothing is written, and there is no handle to close. An empty program is
    // stored as a value like any other, which is how a deleted association is remembered.
    if (key == 0)
        return;
    EngineString name(extension);
    EngineString value(program);
    Qvi_RegSetValueString(key, name.ref(), value.ref());
    Qvi_RegCloseKey(key);
}

} // namespace

Run_EnvSetFormDialog::Run_EnvSetFormDialog(QWidget* parent)
    : QDialog(parent, kBehaviourDialogFlags) {
    setObjectName(QStringLiteral("Run_EnvSetForm"));
    setWindowTitle(QStringLiteral("ファイルの関連付け"));
    auto* layout = new QVBoxLayout(this);
    envList_ = new QListWidget(this);
    envList_->setObjectName(QStringLiteral("EnvList"));
    envList_->setFont(gothicFont(9));
    envList_->setMinimumWidth(420);
    layout->addWidget(envList_);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    QPushButton* add = commandButton(this, "AddCommand", QStringLiteral("追加"), row);
    QPushButton* change = commandButton(this, "ChangeCommand", QStringLiteral("変更"), row);
    QPushButton* del = commandButton(this, "DelCommand", QStringLiteral("削除"), row);
    row->addStretch();
    QPushButton* end = commandButton(this, "EndCommand", QStringLiteral("終了"), row);
    connect(add, &QPushButton::clicked, this, [this] { AddCommand_Click(); });
    connect(change, &QPushButton::clicked, this, [this] { ChangeCommand_Click(); });
    connect(del, &QPushButton::clicked, this, [this] { DelCommand_Click(); });
    connect(end, &QPushButton::clicked, this, &QDialog::accept);
    load();
}

// Covers a dialog destroyed without passing through done. After done this call does nothing,
// because written_ is set. The list still exists here, as Qt deletes child widgets later, in the
// base class destructor.
Run_EnvSetFormDialog::~Run_EnvSetFormDialog() {
    writeChangedRows();
}

void Run_EnvSetFormDialog::load() {
    // R: the modeller's own entries.
    std::vector<std::pair<QString, QString>> own;
    Qvi_RegSetDefaultRoot(1);
    EngineString keyName{std::string_view("RunObject")};
    if (Qvi_RegCheckKey(keyName.ref()) == 0) {
        const int32_t key = Qvi_RegOpenKey(keyName.ref());
        // The key test in the loop condition also covers a failed open. The values are numbered
        // from 0, and the first result other than 0 ends the reading.
        for (int32_t at = 0; key != 0; ++at) {
            EngineString name, data;
            if (Qvi_RegEnumValueString(key, at, name.ref(), data.ref()) != 0)
                break;
            own.emplace_back(name.text().trimmed(), data.text().trimmed());
        }
        if (key != 0)
            Qvi_RegCloseKey(key);
    }
    auto ownEntry = [&](const QString& extension) -> const std::pair<QString, QString>* {
        for (const auto& entry : own)
            if (entry.first.compare(extension, Qt::CaseInsensitive) == 0)
                return &entry;
        return nullptr;
    };
    // S and P: the desktop's extensions with their default programs.
    QStringList listed;
    auto addRow = [&](const QString& extension, const QString& program) {
        envList_->addItem(appTableRow(extension, program));
        // Grows together with the list, since TmpList is addressed by row number. "1" marks a row
        // that needs no writing.
        TmpList << QStringLiteral("1");
        listed << extension.toLower();
    };
    for (const auto& [extension, type] : desktop_.extensions()) {
        // The modeller's own entry takes precedence over the desktop's default. One with an empty
        // program adds no row at all, so a deleted extension doesn't come back from the desktop's
        // side.
        if (const auto* entry = ownEntry(extension)) {
            if (!entry->second.isEmpty())
                addRow(entry->first, entry->second);
            continue;
        }
        const DesktopApplication* app = desktop_.defaultApplication(type);
        if (app && !app->program.isEmpty())
            addRow(extension, app->program);
    }
    // What remains are own entries for extensions the desktop didn't supply. They are added unless
    // empty or already shown in a row; the rows themselves are searched too, as they hold
    // extensions cut to four characters.
    for (const auto& [extension, program] : own) {
        if (program.isEmpty() || listed.contains(extension.toLower()))
            continue;
        bool inTable = false;
        for (int i = 0; i < envList_->count() && !inTable; ++i)
            inTable = appTableRowExtension(envList_->item(i)->text())
                          .compare(extension, Qt::CaseInsensitive) == 0;
        if (!inTable)
            addRow(extension, program);
    }
}

// An extension has one row: a match, ignoring case, is replaced where it stands, and otherwise the
// row goes at the end. Either way it is marked "2", and the registry isn't touched until the table
// closes.
void Run_EnvSetFormDialog::storeRow(const QString& row) {
    const QString extension = appTableRowExtension(row);
    for (int i = 0; i < envList_->count(); ++i)
        if (appTableRowExtension(envList_->item(i)->text())
                .compare(extension, Qt::CaseInsensitive) == 0) {
            envList_->item(i)->setText(row);
            TmpList[i] = QStringLiteral("2");
            return;
        }
    envList_->addItem(row);
    TmpList << QStringLiteral("2");
}

// The result of exec isn't needed, because on OK the dialog calls storeRow on this table itself.
void Run_EnvSetFormDialog::AddCommand_Click() {
    Run_ApliRelSetFormDialog dialog(this);
    dialog.exec();
}

void Run_EnvSetFormDialog::ChangeCommand_Click() {
    Run_ApliRelSetFormDialog dialog(this);
    // A list can have a current item that isn't selected, so both are tested. Setting the text
    // runs ExtText_Change, which selects the application now in use for that extension.
    if (QListWidgetItem* item = envList_->currentItem(); item && item->isSelected())
        dialog.ExtText()->setText(item->text().trimmed().left(4));
    dialog.exec();
}

void Run_EnvSetFormDialog::DelCommand_Click() {
    QListWidgetItem* item = envList_->currentItem();
    if (!item || !item->isSelected())
        return;
    const int row = envList_->row(item);
    // Deleting writes at once, unlike adding or changing, because no row would be left to carry a
    // mark until closing. The extension is read before the item is deleted.
    writeRunObject(appTableRowExtension(item->text()), QString());
    delete envList_->takeItem(row);
    // Keeps the marks lined up with the rows; without it those below would belong to the wrong
    // extensions.
    TmpList.removeAt(row);
}

// QDialog's accept and reject both pass through done, so changed rows are saved even when the
// table is closed with Esc.
void Run_EnvSetFormDialog::done(int result) {
    writeChangedRows();
    QDialog::done(result);
}

void Run_EnvSetFormDialog::writeChangedRows() {
    // Set on the first call, so the destructor doesn't write the rows a second time.
    if (written_)
        return;
    written_ = true;
    for (int i = 0; i < envList_->count() && i < TmpList.size(); ++i)
        if (TmpList[i] == QLatin1String("2")) {
            const QString row = envList_->item(i)->text();
            writeRunObject(row.trimmed().left(4).trimmed(), appTableRowProgram(row));
        }
}

// ---- The application of one extension
// ----------------------------------------------------------------

Run_ApliRelSetFormDialog::Run_ApliRelSetFormDialog(Run_EnvSetFormDialog* table)
    : QDialog(table, kBehaviourDialogFlags), table_(table) {
    setObjectName(QStringLiteral("Run_ApliRelSetForm"));
    setWindowTitle(QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの設定"));
    auto* layout = new QVBoxLayout(this);
    auto* extRow = new QHBoxLayout;
    layout->addLayout(extRow);
    extRow->addWidget(new QLabel(QStringLiteral("拡張子"), this));
    extText_ = new QLineEdit(this);
    extText_->setObjectName(QStringLiteral("ExtText"));
    // Four characters, dot included, are what the extension column of a row can hold.
    extText_->setMaxLength(4);
    extText_->installEventFilter(this);
    extRow->addWidget(extText_);
    extRow->addStretch();
    apliList_ = new QListWidget(this);
    apliList_->setObjectName(QStringLiteral("ApliList"));
    apliList_->setFont(gothicFont(9));
    apliList_->setMinimumWidth(420);
    layout->addWidget(apliList_);
    auto* nameRow = new QHBoxLayout;
    layout->addLayout(nameRow);
    apliNameText_ = new QLineEdit(this);
    apliNameText_->setObjectName(QStringLiteral("ApliNameText"));
    nameRow->addWidget(apliNameText_);
    refCommand_ = commandButton(this, "RefCommand", QStringLiteral("参照"), nameRow);
    tmpLabel_ = new QLabel(this);
    tmpLabel_->setObjectName(QStringLiteral("TmpLabel"));
    tmpLabel_->hide();
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    row->addStretch();
    okCommand_ = commandButton(this, "OKCommand", QStringLiteral("ＯＫ"), row);
    QPushButton* cancel = commandButton(this, "CancelCommand", QStringLiteral("ｷｬﾝｾﾙ"), row);

    // The first entry stands for no program. It has the three blanks of the others but nothing
    // after them, and its partner in programs_ is empty. The two lists must grow together, as
    // entryChosen uses one row number for both.
    apliList_->addItem(QStringLiteral("(なし)   "));
    programs_ << QString();
    for (const DesktopApplication& app : table_->desktop().applications())
        if (!app.name.isEmpty() && !app.program.isEmpty()) {
            // Three blanks separate the name from the program in brackets. entryChosen and
            // ExtText_Change split the text at that gap.
            apliList_->addItem(app.name + QStringLiteral("   (") + app.program +
                               QStringLiteral(")"));
            programs_ << app.program;
        }
    connect(apliList_, &QListWidget::currentRowChanged, this, [this](int r) { entryChosen(r); });
    // The hidden label holds what OK will store. Copying each change into it lets a program typed
    // by hand take effect without a list entry.
    connect(apliNameText_, &QLineEdit::textChanged, this,
            [this](const QString& text) { tmpLabel_->setText(text); });
    connect(extText_, &QLineEdit::textChanged, this, [this] { ExtText_Change(); });
    connect(refCommand_, &QPushButton::clicked, this, [this] { RefCommand_Click(); });
    connect(okCommand_, &QPushButton::clicked, this, [this] { OKCommand_Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    apliList_->setCurrentRow(0);
    entryChosen(0);
    // Both buttons wait for an extension, and ExtText_Change switches them on.
    okCommand_->setEnabled(false);
    refCommand_->setEnabled(false);
}

void Run_ApliRelSetFormDialog::entryChosen(int row) {
    // The row is -1 when the list has no current entry; the box and label then keep what they
    // hold.
    if (row < 0 || row >= programs_.size())
        return;
    // For "Editor   (edit --new)" the box shows "Editor" while the label receives "edit --new".
    const QString entry = apliList_->item(row)->text();
    const qsizetype blanks = entry.indexOf(QStringLiteral("   "));
    apliNameText_->setText(blanks < 0 ? entry : entry.left(blanks));
    // The box's own change copies it into the label; the label then gets the program.
    tmpLabel_->setText(programs_[row]);
}

void Run_ApliRelSetFormDialog::ExtText_Change() {
    const QString text = extText_->text().trimmed();
    okCommand_->setEnabled(!text.isEmpty());
    refCommand_->setEnabled(!text.isEmpty());
    QString extension = extText_->text();
    // Lets "txt" find the ".txt" row while the user is still typing, before eventFilter adds the
    // dot to the box itself.
    if (!extension.startsWith(u'.'))
        extension.prepend(u'.');
    QListWidget* rows = table_->envList();
    for (int i = 0; i < rows->count(); ++i) {
        const QString row = rows->item(i)->text();
        if (appTableRowExtension(row).compare(extension.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        // Brackets are put round the row's program so that it can be compared with the tail of a
        // list entry. If no application has this program, the current choice stays.
        const QString program = QStringLiteral("(") + appTableRowProgram(row) + QStringLiteral(")");
        for (int k = 0; k < apliList_->count(); ++k) {
            const QString entry = apliList_->item(k)->text();
            const qsizetype blanks = entry.indexOf(QStringLiteral("   "));
            const QString tail = blanks < 0 ? QString() : entry.mid(blanks + 3).trimmed();
            if (tail.compare(program, Qt::CaseInsensitive) == 0) {
                apliList_->setCurrentRow(k);
                // Selecting a row that is already current emits no signal, so the explicit call
                // makes sure the box and label show this entry even if the user had typed over
                // them.
                entryChosen(k);
                return;
            }
        }
    }
}

bool Run_ApliRelSetFormDialog::eventFilter(QObject* watched, QEvent* event) {
    // The dot is added on leaving the box, so typing isn't disturbed; "html" turns into ".htm".
    // The event still goes on to the base class, and the edit box handles the loss of focus as
    // usual.
    if (watched == extText_ && event->type() == QEvent::FocusOut) {
        const QString text = extText_->text();
        if (!text.isEmpty() && !text.startsWith(u'.'))
            extText_->setText((QLatin1Char('.') + text).left(4));
    }
    return QDialog::eventFilter(watched, event);
}

void Run_ApliRelSetFormDialog::RefCommand_Click() {
    QString path;
    if (Etc_FileForm::ExeFileSelect(path) == 1 && !path.isEmpty()) {
        apliNameText_->setText(path);
        // Needed when the box already contains this very path: setText then emits no textChanged,
        // and the label would keep its earlier program.
        tmpLabel_->setText(path);
    }
}

void Run_ApliRelSetFormDialog::OKCommand_Click() {
    // Takes the program from the label, as the box may show just the application's name. With the
    // first list entry the label is empty, so the row is stored without a program, and once
    // written it keeps the extension out of the table on the next load.
    table_->storeRow(appTableRow(appTableExtension(extText_->text()), tmpLabel_->text().trimmed()));
    accept();
}

void Run_EnvSetForm() {
    execBehaviourDialog<Run_EnvSetFormDialog>();
}
