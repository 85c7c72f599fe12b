/*
 * Keeps numbered path lists in registry keys and shows them in the File menu. Loading the search
 * paths copies SearchPath0, SearchPath1 and so on into the engine's list; adding a recent file
 * reorders one of two eight-entry lists; filling the menu puts the opened files and, after an
 * abnormal end, the autosaves on menu actions that the host already has. The lists are read
 * through readRegTextTrimmed, so paths are compared and shown without blanks at their ends.
 */
#include "recentfiles.h"

#include "runrecords.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include "commonhost.h"
#include "mainstate.h"

#include <QAction>

#include <algorithm>

namespace {

bool keyExists(const char* keyName) {
    EngineString name{std::string_view(keyName)};
    return Qvi_RegCheckKey(name.ref()) == 0;
}

void showItem(CommonHost* window, const char* name, int index, bool visible) {
    if (QAction* action = window->item(QString::fromLatin1(name), index))
        action->setVisible(visible);
}

} // namespace

QString trimBlanks(QString text) {
    while (text.startsWith(u' '))
        text.remove(0, 1);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// A zero key or a missing value gives false and leaves text as the caller passed it. A blank value
// that reads successfully gives true with an empty text, so the result tells whether the entry
// exists, not whether it holds a path.
bool readRegTextTrimmed(int32_t key, const QString& name, QString& text) {
    EngineString valueName(name);
    if (key == 0 || Qvi_RegCheckValue(key, valueName.ref()) != 0)
        return false;
    EngineString value;
    if (Qvi_RegGetValueString(key, valueName.ref(), value.ref()) != 0)
        return false;
    text = trimBlanks(value.text());
    return true;
}

void writeRegText(int32_t key, const QString& name, const QString& text) {
    EngineString valueName(name);
    EngineString value(text);
    Qvi_RegSetValueString(key, valueName.ref(), value.ref());
}

void Qvb_LoadSearchPaths() {
    // Cleared before the key is opened, so that the early returns below leave an empty list
    // instead of the previous folders.
    Qvi_ClearSearchPath(1);
    RegKeyHandle directories("Directories");
    const int32_t key = directories.handle();
    if (key == 0)
        return;
    EngineString countName{std::string_view("SearchPathNum")};
    if (Qvi_RegCheckValue(key, countName.ref()) != 0) {
        Qvi_RegSetValueLong(key, countName.ref(), 0);
        return;
    }
    int32_t count = 0;
    if (Qvi_RegGetValueLong(key, countName.ref(), &count) != 0)
        return;
    // The list positions are 16-bit; a damaged count cannot ask for more.
    count = std::clamp(count, 0, 32767);
    for (int32_t i = 0; i < count; ++i) {
        QString folder;
        // The result is ignored on purpose of position: with a count of 2 and no SearchPath0,
        // position 0 gets an empty text and SearchPath1 still lands at position 1.
        readRegTextTrimmed(key, QStringLiteral("SearchPath") + QString::number(i), folder);
        EngineString text(folder);
        Qvi_SetSearchPath(1, int16_t(i), text.ref());
    }
}

void Qvb_AddRecentFile(int16_t listFlag, const QString& path) {
    const QString prefix = listFlag != 0 ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile");
    RegKeyHandle files("Files");
    const int32_t key = files.handle();
    if (key == 0)
        return;
    const QString wanted = trimBlanks(path);
    int target = 7;
    // Runs downwards so that the last assignment wins and target ends as the lowest match. With A,
    // B, C stored and C added, entries 7 to 3 are missing and give 3, then entry 2 matches and
    // gives 2.
    for (int i = 7; i >= 0; --i) {
        QString value;
        if (!readRegTextTrimmed(key, prefix + QString::number(i), value) || value == wanted)
            target = i;
    }
    // Copies from the high end down, so each entry is moved before its own place is overwritten.
    // In the example B goes to 2 and A to 1, which frees 0 for C.
    for (int i = target - 1; i >= 0; --i) {
        QString value;
        if (readRegTextTrimmed(key, prefix + QString::number(i), value))
            writeRegText(key, prefix + QString::number(i + 1), value);
    }
    writeRegText(key, prefix + u'0', path);
}

void Qvb_FillRecentFiles() {
    CommonHost* window = commonHost();
    if (!window)
        return;
    if (keyExists("Files")) {
        RegKeyHandle files("Files");
        const int32_t key = files.handle();
        bool any = false;
        for (int j = 0; j <= 7; ++j) {
            QString value;
            if (!readRegTextTrimmed(key, QStringLiteral("OpenFile") + QString::number(j), value))
                continue;
            if (QAction* entry = window->item(QStringLiteral("OpenFileName"), j)) {
                // '&' would be taken for a mnemonic; the path is shown as it stands.
                QString caption = Qvb_ShortenPath(value, 30);
                // Doubled after shortening, so the extra characters do not count towards the 30
                // and a pair cannot be cut apart. The action's data keeps the full path.
                entry->setText(caption.replace(u'&', QStringLiteral("&&")));
                entry->setData(value);
                entry->setVisible(true);
                any = true;
            }
        }
        if (any)
            showItem(window, "separator15", -1, true); // separatorSFile
    }
    if (SystemAbendAtStart != 1)
        return;
    // The autosaves of every run that ended without its shut-down, each run's newest first.
    int j = 0;
    // j runs on across the runs, so their autosaves fill one row of entries. Once the host has no
    // entry j, the later runs stop at the same j.
    for (const RunRecord& run : modellerRun().abandonedRuns())
        for (const AutoSaveGeneration& g : run.generations) {
            QAction* entry = window->item(QStringLiteral("AutoSaveFile"), j);
            if (!entry)
                break;
            entry->setText(QStringLiteral("自動保存（") + g.date + u' ' + g.time +
                           QStringLiteral("）"));
            entry->setData(g.file);
            entry->setVisible(true);
            ++j;
        }
    if (j > 0)
        showItem(window, "separator14", -1, true); // separatorAFile
}

QString Qvb_ShortenPath(const QString& path, int32_t maximum) {
    const qsizetype length = path.size();
    if (length < maximum)
        return path;
    // 1-based start len - n + 6, as a 0-based index; never before the first character.
    const qsizetype start = std::max<qsizetype>(0, length - maximum + 5);
    // Without a separator in the tail only the last character follows the dots. For 40 characters
    // and a maximum of 30 the search starts at index 15.
    qsizetype cut = length - 1;
    for (qsizetype i = start; i < length; ++i) {
        if (path[i] == u'\\' || path[i] == u'/') {
            cut = i;
            break;
        }
    }
    return path.left(3) + QStringLiteral("...") + path.mid(cut);
}
