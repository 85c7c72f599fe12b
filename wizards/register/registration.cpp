/*
 * Finds the products that keep a wizard list in the machine root and adds or removes one entry
 * there, together with the list's count. ScanApplications must run first: it fills hosts_ with the
 * paths and the registered state that SetRegistration compares with the wanted state. Only hosts
 * that differ reach registerHost or unregisterHost, which bring the registered flag up to date
 * after their last write succeeds.
 */
#include "registration.h"

#include "paths/paths.h"
#include "registry/registry.h"
#include "text/cp932.h"

namespace {

using namespace qvreg;

constexpr const char* kSubKey = "10000";
constexpr uint32_t kWizardId = 10000;

// An open key that is closed when it goes.
class OpenKey {
public:
    // Zero means that no key was ever stored, so an unused OpenKey closes nothing.
    ~OpenKey() {
        if (key_)
            closeKey(key_);
    }
    // Use it for one open call per object: a second key would overwrite the first, which would
    // then never be closed.
    Key* out() { return &key_; }
    Key get() const { return key_; }

private:
    Key key_ = 0;
};

bool keyExists(const std::string& path) {
    OpenKey k;
    return openKey(HKEY_LOCAL_MACHINE, path, KEY_READ, k.out()) == SUCCESS;
}

int32_t setText(Key key, const char* name, const std::string& text) {
    // The length is the byte count of the text without a terminating zero.
    return setValue(key, name, REG_SZ, text.data(), uint32_t(text.size()));
}

int32_t setDword(Key key, const char* name, uint32_t value) {
    return setValue(key, name, REG_DWORD, &value, sizeof value);
}

} // namespace

WizardRegistration::WizardRegistration(std::string programFolder)
    : programFolder_(std::move(programFolder)) {}

void WizardRegistration::ScanApplications() {
    hosts_.clear();
    ScanCompany("Ostrada");
    ScanCompany("Pellinor");
}

// Appends to hosts_ without clearing it, so calling it twice for one company lists its products
// twice; ScanApplications clears first.
void WizardRegistration::ScanCompany(const std::string& company) {
    const std::string companyKey = "SoftWare\\" + company;
    OpenKey key;
    if (openKey(HKEY_LOCAL_MACHINE, companyKey, KEY_READ, key.out()) != SUCCESS)
        return;
    std::string product;
    // The index counts every product key, also those skipped below, and the first result other
    // than SUCCESS ends the scan.
    for (uint32_t i = 0; enumKey(key.get(), i, &product) == SUCCESS; ++i) {
        const std::string productKey = companyKey + "\\" + product;
        SAppList host;
        host.productName = product;
        host.wizardKey = productKey + "\\WIZARD";
        if (!keyExists(host.wizardKey))
            continue;
        // The subkey alone decides the state; WizardNum is not consulted.
        host.registered = keyExists(host.wizardKey + "\\" + kSubKey);
        OpenKey dirs;
        if (openKey(HKEY_LOCAL_MACHINE, productKey + "\\Directories", KEY_READ, dirs.out()) ==
            SUCCESS)
            getString(dirs.get(), "InstallDir", &host.installFolder);
        hosts_.push_back(std::move(host));
    }
}

std::string WizardRegistration::exePath() const {
    return qvpath::join(programFolder_, "harthwick");
}

std::string WizardRegistration::iconPath(const SAppList& host) const {
    return qvpath::join(host.installFolder, "WIZARD/HARTHWICK/harthwick.png");
}

// Each step runs only while r is SUCCESS, so the first failing write is the one reported.
int32_t WizardRegistration::registerHost(SAppList& host) {
    const std::string exe = exePath();
    const std::string icon = iconPath(host);
    // A host without the wizard's files is left as it is.
    if (host.installFolder.empty() || !qvpath::exists(exe) || !qvpath::exists(icon))
        return SUCCESS;
    OpenKey wizard;
    int32_t r = createKey(HKEY_LOCAL_MACHINE, host.wizardKey, KEY_ALL_ACCESS, wizard.out());
    uint32_t count = 0;
    if (r == SUCCESS) {
        // A missing count starts at 1, while a stored 1 becomes 2.
        const bool counted = getDword(wizard.get(), "WizardNum", &count) == SUCCESS;
        r = setDword(wizard.get(), "WizardNum", counted ? count + 1 : 1);
    }
    OpenKey entry;
    if (r == SUCCESS)
        r = createKey(wizard.get(), kSubKey, KEY_ALL_ACCESS, entry.out());
    if (r == SUCCESS)
        r = setText(entry.get(), "WizardName", qvtext::sj("家を作る準備"));
    if (r == SUCCESS)
        r = setDword(entry.get(), "WizardID", kWizardId);
    if (r == SUCCESS)
        r = setText(entry.get(), "ExePath", exe);
    if (r == SUCCESS)
        r = setText(entry.get(), "Icon", icon);
    if (r == SUCCESS)
        host.registered = true;
    return r;
}

int32_t WizardRegistration::unregisterHost(SAppList& host) {
    OpenKey wizard;
    // Opened rather than created, so removing an entry never makes a wizard list.
    int32_t r = openKey(HKEY_LOCAL_MACHINE, host.wizardKey, KEY_ALL_ACCESS, wizard.out());
    if (r == SUCCESS)
        r = deleteKey(wizard.get(), kSubKey);
    uint32_t count = 0;
    // The count follows the deletion, so a failed deletion leaves it alone. An absent count stays
    // absent and is no failure.
    if (r == SUCCESS && getDword(wizard.get(), "WizardNum", &count) == SUCCESS)
        r = setDword(wizard.get(), "WizardNum", count > 0 ? count - 1 : 0);
    if (r == SUCCESS)
        host.registered = false;
    return r;
}

int32_t WizardRegistration::SetRegistration(int mode, const std::vector<bool>& marks) {
    failure_.clear();
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
        SAppList& host = hosts_[i];
        bool wanted = host.registered;
        if (mode == 0)
            wanted = false;
        else if (mode == 1)
            wanted = true;
        else if (i < marks.size())
            wanted = marks[i];
        // Skipping hosts already in the wanted state keeps the count right: a second run with mode
        // 1 does not raise WizardNum again.
        if (wanted == host.registered)
            continue;
        const int32_t r = wanted ? registerHost(host) : unregisterHost(host);
        if (r != SUCCESS) {
            // The key path holds the product name in CP932, so whoever shows it has to convert it.
            failure_ = host.wizardKey;
            return r;
        }
    }
    return SUCCESS;
}
