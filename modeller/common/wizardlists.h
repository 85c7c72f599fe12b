// The registered wizards and plug-ins: the wizard list read once per run, the lookup of a wizard
// by its identifier for the re-edit of a part it made, and the two switches derived from the
// registered counts (the start panel with the wizards, the plug-in shape command).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// One program of a list key (the wizards, the plug-ins) as its subkey holds it.
struct RegisteredProgram {
    QString keyName;
    int32_t id = 0;
    QString name;
    QString exePath;
    QString icon;
};
using WizardEntry = RegisteredProgram;

// The entries in the registry's subkey order: the first WizardNum subkeys, and never more
// entries than there are subkeys, whatever the stored count says.
inline std::vector<WizardEntry> WizardList;
inline int32_t WizardCount = 0;
inline bool WizardListLoaded = false;
inline bool PluginListLoaded = false;

// The root the lists live in: the machine root when the product's CurrentVersion is set, else
// the user root. The user root is selected again after every access.
int32_t wizardRegistryRoot();

// Reads the count of a list key (writing 0 when missing) in the lists' root and hands each of
// its first count subkeys, no more than are present, to read (its name and open handle); the
// user root is selected again. The count as stored.
int32_t readRegisteredEntries(const char* keyName, const char* countName,
                              const std::function<void(const QString& name, int32_t key)>& read);
QString registeredText(int32_t key, const char* name);
int32_t registeredLong(int32_t key, const char* name, int32_t missing);

// The value names of a list key.
struct ProgramListNames {
    const char* key;
    const char* count;
    const char* id;
    const char* name;
    const char* icon;
};
// The programs of the list in subkey order, read as readRegisteredEntries reads them; the count
// as stored.
int32_t readRegisteredPrograms(const ProgramListNames& names,
                               std::vector<RegisteredProgram>& programs);

// Reads the list unless it was read in this run; false when the stored count is negative.
bool Qvb_LoadWizardList();
// The first entry with the id gives its name and program; false (both unchanged) when none.
bool Qvb_FindWizard(int32_t id, QString& name, QString& path);
// Derives WizardMenuShow and PluginMenuShow from the registered counts.
void Qvb_LoadPluginList();
