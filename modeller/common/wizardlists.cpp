/*
 * Reads the program lists kept in the registry and turns them into entries, counts and two menu
 * switches. One walker opens a list key, steps through its subkeys and hands each to a callback,
 * which fills an entry through two tolerant value readers. The wizard list is built this way and
 * cached in globals that the lookup searches. The default root is shared state, so code that reads
 * a list selects the lists' root first and puts root 1 back when its keys are done with.
 */
#include "wizardlists.h"

#include "mainstate.h"

#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include "vendra.h"

namespace {

// The count stored under a key of the lists' root, 0 when missing (not created here).
int32_t storedCount(const char* keyName, const char* valueName) {
    Qvi_RegSetDefaultRoot(wizardRegistryRoot());
    int32_t count = 0;
    {
        RegKeyHandle key(keyName);
        if (key.handle() != 0)
            count = registeredLong(key.handle(), valueName, 0);
    }
    Qvi_RegSetDefaultRoot(1);
    return count;
}

// The switch in Environment: 0 when the count rules it out, else its stored value (created
// as 1 when missing).
int16_t menuSwitch(const char* name, bool off) {
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    EngineString valueName{std::string_view(name)};
    if (off)
        Qvi_RegSetValueLong(key, valueName.ref(), 0);
    // With off set, this reads back the 0 just written. That 0 stays stored, so a later run with a
    // valid count still finds the switch at 0.
    int32_t value = 0;
    Qvb_GetRegLong(key, name, value, 1);
    return int16_t(value);
}

} // namespace

int32_t wizardRegistryRoot() {
    return productSettings().CurrentVersion().isEmpty() ? 1 : 0;
}

int32_t readRegisteredEntries(const char* keyName, const char* countName,
                              const std::function<void(const QString& name, int32_t key)>& read) {
    Qvi_RegSetDefaultRoot(wizardRegistryRoot());
    int32_t count = 0;
    {
        RegKeyHandle list(keyName);
        Qvb_GetRegLong(list.handle(), countName, count, 0);
        // Only the subkeys present make entries: a damaged count cannot exhaust memory.
        for (int32_t i = 0; i < count; ++i) {
            EngineString subName;
            if (Qvi_RegEnumKeyString(list.handle(), i, subName.ref()) != 0)
                break;
            const QString name = subName.text();
            EngineString path(QString::fromLatin1(keyName) + QLatin1Char('\\') + name);
            const int32_t sub = Qvi_RegOpenKey(path.ref());
            // A subkey that could not be opened is still handed over, with key 0; the value
            // readers answer that with empty text or the missing value.
            read(name, sub);
            if (sub != 0)
                Qvi_RegCloseKey(sub);
        }
    }
    Qvi_RegSetDefaultRoot(1);
    return count;
}

QString registeredText(int32_t key, const char* name) {
    EngineString valueName{std::string_view(name)};
    EngineString value;
    if (key == 0 || Qvi_RegGetValueString(key, valueName.ref(), value.ref()) != 0)
        return {};
    return value.text();
}

int32_t registeredLong(int32_t key, const char* name, int32_t missing) {
    int32_t value = missing;
    EngineString valueName{std::string_view(name)};
    if (key == 0 || Qvi_RegCheckValue(key, valueName.ref()) != 0 ||
        Qvi_RegGetValueLong(key, valueName.ref(), &value) != 0)
        return missing;
    return value;
}

int32_t readRegisteredPrograms(const ProgramListNames& names,
                               std::vector<RegisteredProgram>& programs) {
    return readRegisteredEntries(names.key, names.count, [&](const QString& name, int32_t key) {
        RegisteredProgram program;
        program.keyName = name;
        program.id = registeredLong(key, names.id, 0);
        program.exePath = registeredText(key, "ExePath");
        program.icon = registeredText(key, names.icon);
        program.name = registeredText(key, names.name);
        programs.push_back(std::move(program));
    });
}

bool Qvb_LoadWizardList() {
    if (WizardListLoaded)
        return true;
    std::vector<WizardEntry> entries;
    const int32_t count =
        readRegisteredPrograms({"WIZARD", "WizardNum", "WizardID", "WizardName", "Icon"}, entries);
    // A negative count leaves the list and its flag as they were, so the next call reads the
    // registry again.
    if (count < 0)
        return false;
    WizardList = std::move(entries);
    // The count follows the entries really read: a stored 5 over three subkeys gives 3.
    WizardCount = int32_t(WizardList.size());
    WizardListLoaded = true;
    return true;
}

bool Qvb_FindWizard(int32_t id, QString& name, QString& path) {
    // Searches what Qvb_LoadWizardList left behind; before that call the list is empty and nothing
    // is found.
    for (const WizardEntry& entry : WizardList)
        if (entry.id == id) {
            name = entry.name;
            path = entry.exePath;
            return true;
        }
    return false;
}

void Qvb_LoadPluginList() {
    // A missing count reads as 0, which leaves the wizard switch alone (off below 0) but turns the
    // plug-in switch off (off below 1).
    const int32_t wizards = storedCount("WIZARD", "WizardNum");
    WizardMenuShow = menuSwitch("WizardMenuShow", wizards < 0);
    const int32_t plugins = storedCount("PLUGIN", "PluginNum");
    PluginMenuShow = menuSwitch("PluginMenuShow", plugins < 1);
}
