// The modeller's product settings: the product row of the registry (chosen by the edition's
// product code), the installation's folders, the user's name and company, the version strings
// of the stored toolbar layouts and the two options of the graphics set-up. One object serves
// the whole run (productSettings()); the start-up gives it the product code before any other
// registry use. Every operation leaves the user root selected.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>

class QvRegistClass {
public:
    // Selects the product row of the registry layer and runs InitUserDirInfo. A code that is not
    // in the product table selects row 0; the result 1 then becomes the last result.
    void setProductCode(int32_t code);
    int32_t ProductCode() const { return productCode_; }

    // After a fresh installation (the machine's install date and time later than the user's
    // copy) the user's Directories key is dropped, so that the folders come from the machine
    // root again, and the user's copy takes the machine's stamp. Without a machine install date
    // nothing is done.
    void InitUserDirInfo();

    // Version of VersionInfo in the user root; empty when missing.
    QString UserVersion();
    // Written under the selected root (the user root outside the machine readers).
    void setUserVersion(const QString& version);
    // CurrentVersion of VersionInfo in the machine root only; empty when missing.
    QString CurrentVersion();
    // Name and Company of UserInfo: the machine root, else the user root.
    QString UserName();
    QString CompanyName();
    // The folders of Directories, machine root first, with a trailing '/'. Empty when neither
    // root names the folder: callers then use userDataDir() (or know better) instead of a
    // relative or root path.
    QString ProgramDir();
    QString InstallDir();
    QString HelpDir();
    // The per-user data folder of the current product ($XDG_DATA_HOME/<product>/), made when
    // missing; where the read-only installation cannot be written. Empty when it cannot be made.
    QString userDataDir();

    // Environment of the user root; 2 and 0 when the value is missing. Not cached.
    int32_t GraphicLibrary();
    void setGraphicLibrary(int32_t library);
    int32_t ForceRGBColor();
    void setForceRGBColor(int32_t option);

    int32_t lastResult() const { return lastResult_; }

private:
    // The one reader of the string properties: a non-empty cache is answered as it stands; an
    // empty one is read again from the root given.
    QString readRegValue(int32_t root, const char* keyName, const char* valueName, QString& cache);
    QString readTwoRoots(const char* keyName, const char* valueName, QString& cache);
    QString readFolder(const char* valueName, QString& cache);
    int32_t readEnvironmentLong(const char* valueName, int32_t defaultValue);
    void writeEnvironmentLong(const char* valueName, int32_t value);

    int32_t productCode_ = 0;
    int32_t lastResult_ = 0;
    QString programDir_;
    QString installDir_;
    QString helpDir_;
    QString companyName_;
    QString userName_;
    QString currentVersion_;
    QString userVersion_;
};

// The product settings of this run.
QvRegistClass& productSettings();

// The installation stamp as VersionInfo keeps it: "yyyy/mm/dd" and "hh:mm:ss" (24-hour). The
// parsers also take '-' or '.' between the date's fields, one-digit months and days and a time
// without seconds; anything else reads as no stamp.
struct InstallStamp {
    QDate date;
    QTime time;
    bool operator<(const InstallStamp& other) const;
};
std::optional<QDate> parseInstallDate(const QString& text);
std::optional<QTime> parseInstallTime(const QString& text);
QString formatInstallDate(const QDate& date);
QString formatInstallTime(const QTime& time);
