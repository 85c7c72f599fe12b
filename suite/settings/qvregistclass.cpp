/*
 * Reads and writes the settings of the chosen product and keeps the string values it has found.
 * The registry layer holds one selected root that all calls here share: a reader of the machine
 * root switches to it and then back to the user root, on which the writers and the Environment
 * values rely. setProductCode has to come first, as it picks the product and then compares the
 * installation's stamp with the user's copy. Strings are cached once they are not empty, while the
 * Environment numbers are read anew at each call.
 */
#include "qvregistclass.h"

#include "enginetext.h"
#include "regsettings.h"
#include "runtime/runtime.h"

#include "vendra.h"

#include <QRegularExpression>

namespace {

constexpr int32_t kMachineRoot = 0;
constexpr int32_t kUserRoot = 1;

// Blanks only, as the stored texts were trimmed; other white space belongs to the text.
QString trimBlanks(const QString& text) {
    // For "  Ada " first stops at 2 and last at 5, leaving "Ada". In a text of blanks alone first
    // meets last and the result is empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// Asked before a key is opened for reading, because RegKeyHandle creates a missing key and a mere
// look would leave an empty one behind.
bool keyMissing(const char* keyName) {
    EngineString name{std::string_view(keyName)};
    return Qvi_RegCheckKey(name.ref()) != 0;
}

// A string value of an opened key, empty when it is missing or cannot be read.
QString readText(int32_t key, const char* valueName) {
    EngineString name{std::string_view(valueName)};
    EngineString value;
    // A handle of 0 means the key was not opened, so it is tested before the registry call.
    if (key == 0 || Qvi_RegGetValueString(key, name.ref(), value.ref()) != 0)
        return QString();
    return value.text();
}

int32_t writeText(int32_t key, const char* valueName, const QString& text) {
    EngineString name{std::string_view(valueName)};
    EngineString value(text);
    return Qvi_RegSetValueString(key, name.ref(), value.ref());
}

// The stamp of VersionInfo under the selected root; a missing or unreadable time is midnight.
std::optional<InstallStamp> readStamp() {
    if (keyMissing("VersionInfo"))
        return std::nullopt;
    RegKeyHandle key("VersionInfo");
    const std::optional<QDate> date = parseInstallDate(readText(key.handle(), "InstallDate"));
    if (!date)
        return std::nullopt;
    const std::optional<QTime> time = parseInstallTime(readText(key.handle(), "InstallTime"));
    return InstallStamp{*date, time.value_or(QTime(0, 0, 0))};
}

} // namespace

bool InstallStamp::operator<(const InstallStamp& other) const {
    // The time decides only between equal dates: 2001/03/05 09:00 comes before 2001/03/06 08:00
    // although its hour is later.
    return date < other.date || (date == other.date && time < other.time);
}

std::optional<QDate> parseInstallDate(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the digits; a date such as 2001/02/30 passes it and is turned away
    // by isValid().
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QTime> parseInstallTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Seconds left out count as 0, so "9:05" gives 09:05:00. "24:00" fits the pattern but is not a
    // valid QTime.
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(),
                     m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

QString formatInstallDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// Zero-padded 24-hour text, which parseInstallTime reads back to the same second.
QString formatInstallTime(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

void QvRegistClass::setProductCode(int32_t code) {
    productCode_ = code;
    lastResult_ = Qvi_RegSetProductCode(code);
    // Runs after the product is selected, since the stamps it compares are read from that
    // product's keys.
    InitUserDirInfo();
}

// The machine's stamp and the user's copy are compared as one moment: comparing the date and
// the time each by itself would drop the user's folders whenever the installation's time of
// day is later than the copy's, whatever the dates. A machine root without an install date
// (an unpacked or staged tree) has no installation to compare with, so the user's folders stay.
void QvRegistClass::InitUserDirInfo() {
    Qvi_RegSetDefaultRoot(kMachineRoot);
    const std::optional<InstallStamp> installed = readStamp();
    // Selected again before the early return, so that both ways out leave the user root, and so
    // that the reads, the deletion and the writes below go to the user's side.
    Qvi_RegSetDefaultRoot(kUserRoot);
    if (!installed)
        return;
    const std::optional<InstallStamp> lastSeen = readStamp();
    // A user without a stamp counts as older than any installation, so the first start drops
    // Directories too. Equal stamps leave it alone.
    if (!lastSeen || *lastSeen < *installed) {
        EngineString directories{std::string_view("Directories")};
        lastResult_ = Qvi_RegDeleteKey(directories.ref());
    }
    // The stamp is copied even when nothing was dropped, so a user's copy later than the machine's
    // is set back to it. Opening the key also creates it for a new user. The result of the time
    // write replaces that of the deletion in lastResult_.
    RegKeyHandle key("VersionInfo");
    writeText(key.handle(), "InstallDate", formatInstallDate(installed->date));
    lastResult_ = writeText(key.handle(), "InstallTime", formatInstallTime(installed->time));
}

QString QvRegistClass::readRegValue(int32_t root, const char* keyName, const char* valueName,
                                    QString& cache) {
    // Only a value that was found is remembered; an empty cache means a new look at the registry
    // on each call.
    if (!cache.isEmpty())
        return cache;
    Qvi_RegSetDefaultRoot(root);
    if (keyMissing(keyName)) {
        cache.clear();
    } else {
        RegKeyHandle key(keyName);
        cache = trimBlanks(readText(key.handle(), valueName));
    }
    // Puts back the user root whether or not the key was there, since later writes go to whichever
    // root is selected.
    Qvi_RegSetDefaultRoot(kUserRoot);
    return cache;
}

QString QvRegistClass::readTwoRoots(const char* keyName, const char* valueName, QString& cache) {
    // Both reads share one cache. When the machine root has nothing the cache stays empty, and
    // that is what lets the second call go to the registry.
    const QString machine = readRegValue(kMachineRoot, keyName, valueName, cache);
    return machine.isEmpty() ? readRegValue(kUserRoot, keyName, valueName, cache) : machine;
}

QString QvRegistClass::readFolder(const char* valueName, QString& cache) {
    const QString folder = readTwoRoots("Directories", valueName, cache);
    // The slash is stored in the cache, so the next call finds it there and adds no second one:
    // "/opt/x" becomes "/opt/x/". An empty folder stays empty and does not turn into "/".
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        cache = folder + u'/';
    return cache;
}

QString QvRegistClass::UserVersion() {
    return readRegValue(kUserRoot, "VersionInfo", "Version", userVersion_);
}

void QvRegistClass::setUserVersion(const QString& version) {
    // The cache is set whatever the write returns, so UserVersion() answers the new text at once.
    // An empty version makes it read the registry again.
    userVersion_ = version;
    RegKeyHandle key("VersionInfo");
    lastResult_ = writeText(key.handle(), "Version", version);
}

QString QvRegistClass::CurrentVersion() {
    return readRegValue(kMachineRoot, "VersionInfo", "CurrentVersion", currentVersion_);
}

QString QvRegistClass::UserName() {
    return readTwoRoots("UserInfo", "Name", userName_);
}

QString QvRegistClass::CompanyName() {
    return readTwoRoots("UserInfo", "Company", companyName_);
}

QString QvRegistClass::ProgramDir() {
    return readFolder("ProgramDir", programDir_);
}

QString QvRegistClass::InstallDir() {
    return readFolder("InstallDir", installDir_);
}

QString QvRegistClass::HelpDir() {
    return readFolder("HelpDir", helpDir_);
}

QString QvRegistClass::userDataDir() {
    EngineString subKey;
    Qvi_RegGetSubKey(subKey.ref());
    const std::string path = subKey.bytes();
    // Takes what follows the last backslash: "A\B" gives "B". Without a backslash find_last_of
    // returns npos, and npos + 1 wraps to 0, which keeps the whole path.
    const std::string product = path.substr(path.find_last_of('\\') + 1);
    const std::string folder = qvruntime::userDataFolder(product);
    return folder.empty() ? QString() : fromEngineText(folder) + u'/';
}

int32_t QvRegistClass::readEnvironmentLong(const char* valueName, int32_t defaultValue) {
    RegKeyHandle key("Environment");
    int32_t value = defaultValue;
    // A missing value gives the default without writing it, unlike Qvb_GetRegLong, and leaves
    // lastResult_ as it was.
    if (hasRegValue(key.handle(), valueName)) {
        EngineString name{std::string_view(valueName)};
        lastResult_ = Qvi_RegGetValueLong(key.handle(), name.ref(), &value);
        // Discards whatever a failed read may have left in value.
        if (lastResult_ != 0)
            value = defaultValue;
    }
    return value;
}

void QvRegistClass::writeEnvironmentLong(const char* valueName, int32_t value) {
    RegKeyHandle key("Environment");
    EngineString name{std::string_view(valueName)};
    lastResult_ = Qvi_RegSetValueLong(key.handle(), name.ref(), value);
}

int32_t QvRegistClass::GraphicLibrary() {
    return readEnvironmentLong("GraphicLibrary", 2);
}

void QvRegistClass::setGraphicLibrary(int32_t library) {
    writeEnvironmentLong("GraphicLibrary", library);
}

int32_t QvRegistClass::ForceRGBColor() {
    return readEnvironmentLong("ForceRGBColor", 0);
}

void QvRegistClass::setForceRGBColor(int32_t option) {
    writeEnvironmentLong("ForceRGBColor", option);
}

QvRegistClass& productSettings() {
    // Created at the first call and kept until the program ends, so all callers share its caches
    // and last result.
    static QvRegistClass settings;
    return settings;
}
