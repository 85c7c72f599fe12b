#include "runrecords.h"

#include "runtime/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// A record has a fixed size, written over in place: the blocks it needs are the file's from its
// start on, so that keeping the generations never fails on a disk the autosave has just filled.
constexpr std::size_t kRecordSize = 4096;
constexpr const char* kRecordSuffix = ".run";
// A record being made, under a name no start takes for a record.
constexpr const char* kNewPrefix = ".new-";
// The first line of a record whose fields are escaped (a tab or a line break may be part of a
// folder's name); the records of earlier runs have raw fields and no such line.
constexpr const char* kEscapedForm = "form\t2";
// The line of a record that names the run that claimed it.
constexpr const char* kClaimField = "taken";

std::string nativeName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString systemReason(int code) {
    return QString::fromLocal8Bit(std::error_code(code, std::system_category()).message());
}

bool lockNow(int fd, int how = LOCK_EX) {
    while (::flock(fd, how | LOCK_NB) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// The descriptor is the regular file that the name gives now.
bool stillNamed(int fd, const std::string& name) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev && S_ISREG(held.st_mode);
}

// '%', tab, line breaks and zero as %XX: what is left splits at the tabs and lines.
QByteArray escaped(const QString& field) {
    QByteArray out;
    for (const char c : field.toUtf8()) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r' || c == '\0')
            out += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

QString unescaped(const QByteArray& field) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

struct RecordText {
    QList<AutoSaveGeneration> generations;
    QString claimer;
};

// The lines "date<TAB>time<TAB>file", up to the first zero byte, and the claim.
RecordText readRecord(int fd) {
    QByteArray bytes(int(kRecordSize), '\0');
    const ssize_t got = ::pread(fd, bytes.data(), kRecordSize, 0);
    bytes.truncate(got > 0 ? int(got) : 0);
    if (const int end = bytes.indexOf('\0'); end >= 0)
        bytes.truncate(end);
    QList<QByteArray> lines = bytes.split('\n');
    const bool escapedForm = !lines.isEmpty() && lines.first() == kEscapedForm;
    if (escapedForm)
        lines.removeFirst();
    const auto field = [escapedForm](const QByteArray& raw) {
        return escapedForm ? unescaped(raw) : QString::fromUtf8(raw);
    };
    RecordText record;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3 && !fields[2].isEmpty())
            record.generations.append({field(fields[0]), field(fields[1]), field(fields[2])});
        else if (fields.size() == 2 && fields[0] == kClaimField)
            record.claimer = field(fields[1]);
    }
    return record;
}

// The newest generations that fit, then the claim, the rest of the block zero.
bool writeRecord(int fd, const QList<AutoSaveGeneration>& generations,
                 const QString& claimer = {}) {
    QByteArray bytes = QByteArray(kEscapedForm) + '\n';
    const QByteArray claim =
        claimer.isEmpty() ? QByteArray() : QByteArray(kClaimField) + '\t' + escaped(claimer) + '\n';
    for (const AutoSaveGeneration& g : generations) {
        const QByteArray line =
            escaped(g.date) + '\t' + escaped(g.time) + '\t' + escaped(g.file) + '\n';
        if (std::size_t(bytes.size() + line.size() + claim.size()) > kRecordSize)
            break;
        bytes += line;
    }
    bytes += claim;
    bytes.append(QByteArray(int(kRecordSize) - bytes.size(), '\0'));
    return ::pwrite(fd, bytes.constData(), kRecordSize, 0) == ssize_t(kRecordSize) &&
           ::fdatasync(fd) == 0;
}

// The folder made when missing, and the user's alone.
bool privateFolder(const QString& folder) {
    return qvruntime::makePrivateFolder(nativeName(folder));
}

// An autosave of the folder that is there to be opened: a file of its own, not a link.
bool offerable(const AutoSaveGeneration& g, const QString& folder) {
    struct stat st {};
    return isAutoSaveFile(g.file, folder) && ::lstat(nativeName(g.file).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

// Whether the run of that tag lives: its record is there and held.
bool runLives(const QString& folder, const QString& tag) {
    const int fd = ::open(nativeName(folder + tag + QLatin1String(kRecordSuffix)).c_str(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = !lockNow(fd, LOCK_SH);
    ::close(fd);
    return held;
}

// A record being made that its maker no longer holds (killed before it was named).
void removeIfAbandoned(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (lockNow(fd) && stillNamed(fd, name))
        ::unlink(name.c_str());
    ::close(fd);
}

int crashCount(const char* moment) {
    const char* wanted = std::getenv("QV_TEST_CRASH_AT");
    if (!wanted)
        return 0;
    const char* hash = std::strchr(wanted, '#');
    const std::size_t length = hash ? std::size_t(hash - wanted) : std::strlen(wanted);
    if (length != std::strlen(moment) || std::strncmp(wanted, moment, length) != 0)
        return 0;
    return hash ? std::atoi(hash + 1) : 1;
}

} // namespace

void crashPoint(const char* moment) {
    static int reached = 0;
    const int at = crashCount(moment);
    if (at > 0 && ++reached == at)
        ::raise(SIGKILL);
}

bool isAutoSaveFile(const QString& path, const QString& folder) {
    const QFileInfo info(path);
    return !folder.isEmpty() && QDir::isAbsolutePath(path) &&
           info.fileName().startsWith(QStringLiteral("~qztmp")) &&
           QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QDir(folder).absolutePath());
}

ModellerRun::~ModellerRun() {
    // The process ends: its record stays for the next start.
    if (own_.fd >= 0)
        ::close(own_.fd);
}

bool ModellerRun::begin(const QString& dataFolder, bool claimEndedRuns) {
    if (begun())
        return true;
    problem_.clear();
    const QString runs = dataFolder + QStringLiteral("runs");
    for (const QString& folder : {dataFolder, runs})
        if (dataFolder.isEmpty() || !privateFolder(folder)) {
            const int error = errno;
            problem_ = QDir::toNativeSeparators(folder) + u'\n' + systemReason(error);
            return false;
        }
    data_ = dataFolder;
    folder_ = runs + u'/';
    if (!makeOwnRecord())
        return false;
    if (claimEndedRuns)
        this->claimEndedRuns();
    return true;
}

bool ModellerRun::makeOwnRecord() {
    // Made under a name no start takes for a record, locked, and only then given its record's
    // name. A start may remove it in the moment before it is locked: it is made again.
    int error = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string pattern = nativeName(folder_) + kNewPrefix + "XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            break;
        }
        const QString tag = QString::fromLatin1(pattern.substr(pattern.size() - 6).c_str());
        const std::string path = nativeName(folder_ + tag + QLatin1String(kRecordSuffix));
        bool made = ::fchmod(fd, 0600) == 0 && lockNow(fd) && stillNamed(fd, pattern);
        crashPoint("record-unnamed");
        made = made && writeRecord(fd, {}) && ::link(pattern.c_str(), path.c_str()) == 0;
        error = errno;
        ::unlink(pattern.c_str());
        if (made && stillNamed(fd, path)) {
            own_ = RunRecord{QFile::decodeName(path.c_str()), {}, fd};
            tag_ = tag;
            return true;
        }
        ::close(fd);
        if (made || error != ENOENT)
            break;
    }
    problem_ = QDir::toNativeSeparators(folder_) + u'\n' + systemReason(error);
    return false;
}

void ModellerRun::claimEndedRuns() {
    const QDir runs(folder_);
    for (const QString& name :
         runs.entryList({QLatin1String(kNewPrefix) + u'*'}, QDir::Files | QDir::Hidden))
        removeIfAbandoned(nativeName(folder_ + name));

    const QStringList names = runs.entryList({QStringLiteral("*") + QLatin1String(kRecordSuffix)},
                                             QDir::Files, QDir::Time);
    for (const QString& name : names) {
        const QString path = folder_ + name;
        if (path == own_.path)
            continue;
        const std::string native = nativeName(path);
        const int fd = ::open(native.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held: the run lives, or another start reads it this moment.
        if (!lockNow(fd) || !stillNamed(fd, native)) {
            ::close(fd);
            continue;
        }
        RecordText record = readRecord(fd);
        if (!record.claimer.isEmpty() && record.claimer != tag_ &&
            runLives(folder_, record.claimer)) {
            ::close(fd);
            continue;
        }
        QList<AutoSaveGeneration> offered;
        for (const AutoSaveGeneration& g : record.generations)
            if (offerable(g, data_))
                offered.append(g);
        if (offered.isEmpty()) {
            // Nothing to recover: the record of a run that made no autosave goes.
            ::unlink(native.c_str());
        } else if (writeRecord(fd, offered, tag_)) {
            RunRecord claimed;
            claimed.path = path;
            claimed.generations = offered;
            abandoned_.append(claimed);
        }
        ::close(fd);
    }
}

bool ModellerRun::setGenerations(const QList<AutoSaveGeneration>& generations) {
    if (!begun())
        return false;
    own_.generations = generations;
    return writeRecord(own_.fd, generations);
}

void ModellerRun::recovering(const QString& file) {
    recovered_ = -1;
    for (int i = 0; i < abandoned_.size(); ++i)
        for (const AutoSaveGeneration& g : abandoned_[i].generations)
            if (g.file == file) {
                abandoned_[i].settled = false;
                recovered_ = i;
                return;
            }
}

void ModellerRun::settleRecovery() {
    if (recovered_ >= 0 && recovered_ < abandoned_.size())
        abandoned_[recovered_].settled = true;
    recovered_ = -1;
}

bool ModellerRun::end() {
    if (!begun())
        return true;
    for (const RunRecord& record : abandoned_) {
        if (!record.settled)
            continue; // claimed by a run that ends: the next start claims it again
        const std::string native = nativeName(record.path);
        const int fd = ::open(native.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Read again under its lock: only a record this run still claims goes.
        const RecordText now =
            ::flock(fd, LOCK_EX) == 0 && stillNamed(fd, native) ? readRecord(fd) : RecordText();
        if (now.claimer == tag_) {
            for (const AutoSaveGeneration& g : now.generations)
                if (isAutoSaveFile(g.file, data_))
                    QFile::remove(g.file);
            ::unlink(native.c_str());
        }
        ::close(fd);
    }
    abandoned_.clear();
    recovered_ = -1;
    QFile::remove(own_.path);
    ::close(own_.fd);
    own_ = RunRecord();
    tag_.clear();
    return QDir(folder_)
        .entryList({QStringLiteral("*") + QLatin1String(kRecordSuffix)}, QDir::Files)
        .isEmpty();
}

ModellerRun& modellerRun() {
    static ModellerRun run;
    return run;
}
