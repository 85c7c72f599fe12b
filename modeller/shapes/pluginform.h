// The plug-in chooser "プラグイン選択": the installed plug-ins read from key PLUGIN once per
// run, the modal choice of one for a new plug-in shape, the lookup of a plug-in by its id, the
// rerun of a plug-in shape, and the exchange files of the plug-in protocol in the temporary
// folder.
#pragma once

#include "common/wizardlists.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QListWidget;
class QPushButton;

using PluginEntry = RegisteredProgram;

// The installed plug-ins in the registry's sub-key order; never more entries than there are
// sub-keys, whatever "PluginNum" says. PluginCount is the number of entries.
inline std::vector<PluginEntry> PluginList;
inline int32_t PluginCount = 0;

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

// The chooser's window: the list of plug-in names and OK and Cancel. Its load reads the list
// and fills the names with the first one selected.
class Mdl_PluginForm : public QDialog {
    Q_OBJECT
public:
    explicit Mdl_PluginForm(QWidget* parent = nullptr);
    // Clears the names and adds those of PluginList, the first selected when there is one.
    void Mdl_SetPluginList();
    // 1 after OK, 0 otherwise.
    int16_t result16() const { return result_; }

    QListWidget* PluginNameList = nullptr;
    QPushButton* OKCmd = nullptr;
    QPushButton* CancelCmd = nullptr;

    // OK: the result 1, and the display ends.
    void accept() override;

private:
    int16_t result_ = 0;
};

// Reads PluginList unless read in this run; false when PluginNum is 0 or less or no sub-key
// names a plug-in.
bool Mdl_LoadPluginInfo();

// Shows the chooser modally (the first plug-in selected); 1 after OK, 0 otherwise. The choice
// is filled whenever a plug-in is listed; with none listed the answer is 0.
int16_t PluginSelect(PluginChoice& choice);

// True when an installed plug-in has the id; then name and exePath become its registered ones.
bool Mdl_CheckPluginExist(int32_t id, QString& name, QString& exePath);

// Runs the plug-in that made the selected plug-in shape again with its stored parameters. A
// script the run wrote replaces the shape's geometry and its new parameter file the stored one;
// a script or parameter file that cannot be taken leaves shape and record as they were, with a
// message. A plug-in no longer installed gives its message. Ends in mode 4.
void PluginShowPanel();

// Removes the plug-in exchange files an earlier run left, so that they cannot pass for this
// run's result. Called before every run.
void removePluginExchangeFiles();

// Starts the plug-in program itself (no shell, no search path) with the three exchange paths as
// separate arguments and waits for it; false, without starting anything, unless the path names
// an existing executable file by its full path.
bool Mdl_RunPlugin(const QString& program);
