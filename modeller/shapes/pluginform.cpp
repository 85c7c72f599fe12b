#include "pluginform.h"

#include "selection.h"

#include "mainwindow/mainstate.h"
#include "mainwindow/menustate.h"
#include "mainwindow/wizardlists.h"

#include "common/edition.h"
#include "common/enginetext.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/runprogram.h"

#include "vendra.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString exchangePath(const char* name) {
    return TempFolder + QLatin1Char('/') + QString::fromLatin1(name);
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
    std::vector<PluginEntry> entries;
    const int32_t count =
        readRegisteredEntries("PLUGIN", "PluginNum", [&](const QString& name, int32_t key) {
            PluginEntry entry;
            entry.keyName = name;
            entry.pluginID = registeredLong(key, "PluginID", 0);
            entry.exePath = registeredText(key, "ExePath");
            entry.iconPath = registeredText(key, "IconPath");
            entry.pluginName = registeredText(key, "PluginName");
            entries.push_back(std::move(entry));
        });
    if (count <= 0)
        return false;
    PluginList = std::move(entries);
    PluginListLoaded = true;
    return true;
}

int16_t PluginSelect(PluginChoice& choice) {
    QDialog form(QApplication::activeWindow());
    form.setObjectName(QStringLiteral("Mdl_PluginForm"));
    form.setWindowTitle(QStringLiteral("プラグイン選択"));
    auto* list = new QListWidget(&form);
    list->setObjectName(QStringLiteral("PluginNameList"));
    auto* buttons = new QDialogButtonBox(&form);
    QPushButton* ok = buttons->addButton(QStringLiteral("ＯＫ"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelCmd"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &form, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &form, &QDialog::reject);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(list);
    layout->addWidget(buttons);
    Mdl_LoadPluginInfo();
    for (const PluginEntry& entry : PluginList)
        list->addItem(entry.pluginName);
    if (list->count() > 0)
        list->setCurrentRow(0);
    const int16_t result = form.exec() == QDialog::Accepted ? 1 : 0;
    // An empty list names no plug-in: the choice stays empty and is not confirmed.
    if (PluginList.empty())
        return 0;
    const int row = std::clamp(list->currentRow(), 0, int(PluginList.size()) - 1);
    const PluginEntry& entry = PluginList[std::size_t(row)];
    choice.programPath = entry.exePath;
    choice.id = entry.pluginID;
    choice.name = entry.pluginName;
    choice.arguments = {pluginScriptPath(), pluginParameterPath(), pluginThirdPath()};
    return result;
}

void removePluginExchangeFiles() {
    for (const QString& path : {pluginScriptPath(), pluginParameterPath(), pluginThirdPath()})
        QFile::remove(path);
}

void PluginShowPanel() {
    Mdl_LoadPluginInfo();
    removePluginExchangeFiles();
    int32_t id = 0;
    EngineString name;
    EngineString program;
    EngineString parameters(pluginParameterPath());
    Qvi_GetPlugin(SelectionState.model, SelectionState.shape, &id, name.ref(), program.ref(),
                  parameters.ref());
    const PluginEntry* found = nullptr;
    for (const PluginEntry& entry : PluginList)
        if (entry.pluginID == id) {
            found = &entry;
            break;
        }
    if (!found)
        showMessageBox(QStringLiteral("このパーツを作成したプラグインがインストールされていないた"
                                      "め、編集は行えません。"),
                       QString::fromUtf8(currentEdition().productName), QV_MB_OK);
    else
        Qvb_RunProgramAndWait(found->exePath,
                              {pluginScriptPath(), pluginParameterPath(), pluginThirdPath()});
    Qvb_ApplyUiState(4);
    OpenShapeDialog = -1;
    Qvb_RedrawViewsMarked();
}
