// The plug-in chooser "プラグイン選択": the installed plug-ins read from key PLUGIN once per
// run, the modal choice of one for a new plug-in shape, and the exchange files of the plug-in
// protocol in the temporary folder.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct PluginEntry {
    QString keyName;
    int32_t pluginID = 0;
    QString pluginName;
    QString exePath;
    QString iconPath;
};

inline std::vector<PluginEntry> PluginList;

// The chosen plug-in and the arguments of its run.
struct PluginChoice {
    QString programPath;
    int32_t id = 0;
    QString name;
    QStringList arguments;
};

// The plug-in exchange files: script, parameter file and the third path.
QString pluginScriptPath();
QString pluginParameterPath();
QString pluginThirdPath();

// Reads PluginList unless read in this run; false when PluginNum is 0 or less.
bool Mdl_LoadPluginInfo();

// Shows the chooser modally (the first plug-in selected); 1 after OK, 0 otherwise. The choice
// is filled whenever a plug-in is listed.
int16_t PluginSelect(PluginChoice& choice);

// Runs the plug-in that made the selected plug-in shape again with its stored parameters; a
// plug-in no longer installed gives its message. Ends in mode 4.
void PluginShowPanel();

// Removes the plug-in exchange files an earlier run left, so that they cannot pass for this
// run's result.
void removePluginExchangeFiles();
