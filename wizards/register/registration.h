// The wizard registration: the host applications of the suite found in the machine root, and
// the house-preparation wizard entered into or removed from their wizard lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One host application: a product key of a company that has a WIZARD key.
struct SAppList {
    std::string productName;   // CP932
    std::string wizardKey;     // "SoftWare\<company>\<product>\WIZARD" below the machine root
    std::string installFolder; // Directories\InstallDir, empty when absent
    bool registered = false;   // the WIZARD key has the subkey "10000"
};

class WizardRegistration {
public:
    // The harthwick program is looked for in this folder (the registration program's own).
    explicit WizardRegistration(std::string programFolder);

    // Scans "Ostrada", then "Pellinor".
    void ScanApplications();
    void ScanCompany(const std::string& company);
    const std::vector<SAppList>& hosts() const { return hosts_; }

    // mode 0 unregisters every registered host, 1 registers every unregistered one, 2 follows
    // the marks (one per host, in list order). The first failed registry write ends the run
    // with its result (the registry's code); 0 when every write succeeded.
    int32_t SetRegistration(int mode, const std::vector<bool>& marks = {});

    std::string exePath() const;
    std::string iconPath(const SAppList& host) const;
    // What failed, for the message of a failed run.
    const std::string& failure() const { return failure_; }

private:
    int32_t registerHost(SAppList& host);
    int32_t unregisterHost(SAppList& host);

    std::string programFolder_;
    std::vector<SAppList> hosts_;
    std::string failure_;
};
