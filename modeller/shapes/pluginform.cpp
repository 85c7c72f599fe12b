/*
 * Runs external plug-in programs for shapes: one path lets the user choose a registered program,
 * the other reruns the program that made the selected shape and takes over its result. The two
 * sides talk through files with fixed names in TempFolder, whose paths are the program's
 * arguments. A rerun clears those files, passes the parameter path to the engine, waits for the
 * program and then loads the script it left. The global plug-in list is shared by both paths and
 * has to be loaded before a choice or a lookup by id.
 */
#include "pluginform.h"

#include "selection.h"

#include "common/dialogbuttons.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/wizardlists.h"

#include "common/edition.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/runprogram.h"
#include "settings/enginetext.h"

#include "vendra.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

QString exchangePath(const char* name) {
    return TempFolder + QLatin1Char('/') + QString::fromLatin1(name);
}

// The order is part of the protocol, since the program receives these as its positional arguments.
// The cleanup walks the same list, so a path added here is both passed and deleted.
QStringList exchangeArguments() {
    return {pluginScriptPath(), pluginParameterPath(), pluginThirdPath()};
}

void pluginMessage(const QString& text) {
    showMessageBox(text, QString::fromUtf8(currentEdition().productName),
                   QV_MB_OK | QV_MB_ICONWARNING);
}

// The part that holds the model (the script's part record places it); the current layer part
// for a model no part uses.
int32_t partOfModel(int32_t model) {
    return Qvi_GetParentPartsNum(model) > 0 ? Qvi_GetModelParentPartsIndex(model, 0)
                                            : CurrentLayerPart;
}

// What a rerun may change: the shape (through the engine's shape backup) and the placement of
// the part its script places.
class RerunBackup {
public:
    // Has to be built before the new script is loaded, because the load may change both shape and
    // placement. When the placement cannot be read, placed_ stays false and restore() leaves the
    // placement alone instead of writing zero vectors.
    RerunBackup(int32_t parts, int32_t model, int32_t shape) : parts_(parts) {
        Qvi_BackupShape(model, shape);
        placed_ = Qvi_GetPartsOffset(parts, &position_, &rotation_, &scale_) == 0;
    }
    void restore() {
        // The argument 1 puts the saved shape back, whereas the 0 in the destructor drops the
        // backup.
        Qvi_RestoreShape(1);
        if (placed_)
            Qvi_SetPartsOffset(parts_, &position_, &rotation_, &scale_);
        // Keeps the destructor from ending the same backup a second time.
        restored_ = true;
    }
    ~RerunBackup() {
        if (!restored_)
            Qvi_RestoreShape(0); // the backup is discarded; the shape keeps the new script
    }
    // Copying is barred because each copy's destructor would end the one backup the engine holds.
    RerunBackup(const RerunBackup&) = delete;
    RerunBackup& operator=(const RerunBackup&) = delete;

private:
    int32_t parts_;
    bool placed_ = false;
    bool restored_ = false;
    Vector3 position_{}, rotation_{}, scale_{};
};

// Takes what the rerun left: a script into the same shape, then the new parameter file into its
// record; either refused puts the shape back and keeps the record.
void applyRerun(int32_t model, int32_t shape, int32_t id, const QString& name,
                const QString& program) {
    // Leftovers were deleted before the run, so a missing script means that this run produced
    // none; shape, record and modified flag then stay untouched.
    if (!QFile::exists(pluginScriptPath()))
        return;
    RerunBackup backup(partOfModel(model), model, shape);
    EngineString script(pluginScriptPath());
    if (Qvi_LoadPluginScript(partOfModel(model), model, shape, script.ref(), 0) < 0) {
        backup.restore();
        pluginMessage(QStringLiteral("プラグインの出力した形状を読み込めませんでした。"
                                     "形状は変更されません。"));
        return;
    }
    EngineString pluginName(name);
    EngineString programPath(program);
    EngineString parameters(pluginParameterPath());
    // The record is written after the script has been accepted, so the stored parameters and the
    // geometry come from the same run. A refusal here therefore also has to undo the script.
    if (Qvi_SetPlugin(model, shape, id, pluginName.ref(), programPath.ref(), parameters.ref()) <
        0) {
        backup.restore();
        pluginMessage(QStringLiteral("プラグインの出力したパラメータを保存できませんでした。"
                                     "形状は変更されません。"));
        return;
    }
    // Reached when both script and record were taken; the early returns leave the flag as it was.
    SceneModified = 1;
}

} // namespace

QString pluginScriptPath() {
    return exchangePath("~QZPLG.QZS");
}
QString pluginParameterPath() {
    return exchangePath("~QZPLG.QZP");
}
QString pluginThirdPath() {
    return exchangePath("~QZPLG.QZO");
}

bool Mdl_LoadPluginInfo() {
    if (PluginListLoaded)
        return true;
    // Entries are read into a local list, so a failed read leaves PluginList alone.
    // PluginListLoaded also stays false then, and the next call reads again.
    std::vector<PluginEntry> entries;
    const int32_t count = readRegisteredPrograms(
        {"PLUGIN", "PluginNum", "PluginID", "PluginName", "IconPath"}, entries);
    if (count <= 0 || entries.empty())
        return false;
    PluginList = std::move(entries);
    PluginCount = int32_t(PluginList.size());
    PluginListLoaded = true;
    return true;
}

Mdl_PluginForm::Mdl_PluginForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Mdl_PluginForm"));
    setWindowTitle(QStringLiteral("プラグイン選択"));
    PluginNameList = new QListWidget(this);
    PluginNameList->setObjectName(QStringLiteral("PluginNameList"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PluginNameList);
    std::tie(OKCmd, CancelCmd) =
        addOkCancel(this, layout, QStringLiteral("ＯＫ"), QStringLiteral("ｷｬﾝｾﾙ"));
    connect(OKCmd, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel, Escape and the close box all end the display with 0.
    connect(CancelCmd, &QPushButton::clicked, this, &QDialog::reject);
    // 2070 by 1935 twips.
    resize(138 * 2, 129 * 2);
    // Loading comes before filling, which copies from PluginList. The result can be ignored: with
    // nothing registered the box stays empty and PluginSelect answers 0.
    Mdl_LoadPluginInfo();
    Mdl_SetPluginList();
}

// Cancel and closing go through reject(), which does not touch result_, so it keeps its initial 0.
void Mdl_PluginForm::accept() {
    result_ = 1;
    QDialog::accept();
}

void Mdl_PluginForm::Mdl_SetPluginList() {
    PluginNameList->clear();
    for (const PluginEntry& entry : PluginList)
        PluginNameList->addItem(entry.name);
    if (PluginNameList->count() > 0)
        PluginNameList->setCurrentRow(0);
}

int16_t PluginSelect(PluginChoice& choice) {
    Mdl_PluginForm form(QApplication::activeWindow());
    form.exec();
    // An empty list names no plug-in: the choice stays empty and is not confirmed.
    if (PluginList.empty())
        return 0;
    // currentRow() is -1 when no row is current, and the clamp turns that into the first entry.
    // The empty list has to be ruled out before, as the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    const int row = std::clamp(form.PluginNameList->currentRow(), 0, int(PluginList.size()) - 1);
    const PluginEntry& entry = PluginList[std::size_t(row)];
    choice.programPath = entry.exePath;
    choice.id = entry.id;
    choice.name = entry.name;
    choice.arguments = exchangeArguments();
    return form.result16();
}

bool Mdl_CheckPluginExist(int32_t id, QString& name, QString& exePath) {
    // The first entry with the id wins. Without a match both strings keep what the caller put in.
    for (const PluginEntry& entry : PluginList)
        if (entry.id == id) {
            if (name != entry.name)
                name = entry.name;
            if (exePath != entry.exePath)
                exePath = entry.exePath;
            return true;
        }
    return false;
}

void removePluginExchangeFiles() {
    for (const QString& path : exchangeArguments())
        QFile::remove(path);
}

bool Mdl_RunPlugin(const QString& program) {
    // The registry names the program: it runs only as the file it names, never through a
    // shell or the search path.
    const QFileInfo info(program);
    // A relative path is refused because its meaning would depend on the current directory.
    if (program.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return false;
    return Qvb_RunProgramAndWait(info.absoluteFilePath(), exchangeArguments());
}

void PluginShowPanel() {
    Mdl_LoadPluginInfo();
    // Must come before the parameter path is given to Qvi_GetPlugin; deleting afterwards would
    // also remove a parameter file placed there for this run.
    removePluginExchangeFiles();
    // Copied before the wait, so the result goes to the shape whose record was read even if the
    // selection changes meanwhile.
    const int32_t model = SelectionState.model, shape = SelectionState.shape;
    int32_t id = 0;
    EngineString storedName;
    EngineString storedProgram;
    EngineString parameters(pluginParameterPath());
    Qvi_GetPlugin(model, shape, &id, storedName.ref(), storedProgram.ref(), parameters.ref());
    QString name = storedName.text();
    QString program = storedProgram.text();
    // A match replaces the stored name and path with the registered ones, so a plug-in that has
    // moved runs from its present place and applyRerun stores that path.
    if (!Mdl_CheckPluginExist(id, name, program))
        showMessageBox(QStringLiteral("このパーツを作成したプラグインがインストールされていないた"
                                      "め、編集は行えません。"),
                       QString::fromUtf8(currentEdition().productName), QV_MB_OK);
    else if (Mdl_RunPlugin(program))
        applyRerun(model, shape, id, name, program);
    // Reached on each outcome, including a missing plug-in and a failed run.
    Qvb_ApplyUiState(UiMode::ShapeSelected);
    OpenShapeDialog = -1;
    Qvb_RedrawViewsMarked();
}
