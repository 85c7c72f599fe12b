#include "runrecords.h"

#include "runtime/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record has a fixed size, written over in place: the blocks it needs are the file's from its
// start on, so that keeping the generations never fails on a disk the autosave has just filled.
constexpr std::size_t kRecordSize = 4096;
constexpr const char* kRecordSuffix = ".run";

std::string nativeName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool lockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// The lines "date<TAB>time<TAB>file", up to the first zero byte.
QList<AutoSaveGeneration> readGenerations(int fd) {
    QByteArray bytes(int(kRecordSize), '\0');
    const ssize_t got = ::pread(fd, bytes.data(), kRecordSize, 0);
    bytes.truncate(got > 0 ? int(got) : 0);
    if (const int end = bytes.indexOf('\0'); end >= 0)
        bytes.truncate(end);
    QList<AutoSaveGeneration> generations;
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3 && !fields[2].isEmpty())
            generations.append({QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]),
                                QString::fromUtf8(fields[2])});
    }
    return generations;
}

// The newest generations that fit, the rest of the block zero.
bool writeGenerations(int fd, const QList<AutoSaveGeneration>& generations) {
    QByteArray bytes;
    for (const AutoSaveGeneration& g : generations) {
        const QByteArray line =
            g.date.toUtf8() + '\t' + g.time.toUtf8() + '\t' + g.file.toUtf8() + '\n';
        if (std::size_t(bytes.size() + line.size()) > kRecordSize)
            break;
        bytes += line;
    }
    bytes.append(QByteArray(int(kRecordSize) - bytes.size(), '\0'));
    return ::pwrite(fd, bytes.constData(), kRecordSize, 0) == ssize_t(kRecordSize) &&
           ::fdatasync(fd) == 0;
}

// The folder made when missing, and the user's alone.
bool privateFolder(const QString& folder) {
    return qvruntime::makePrivateFolder(nativeName(folder));
}

// A record nobody holds: locked by us now, and still the file of that name (not one that the
// run that held it removed just before).
bool takeOver(const QString& path, RunRecord& record) {
    const std::string name = nativeName(path);
    const int fd = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held {}, named {};
    if (!lockNow(fd) || ::fstat(fd, &held) != 0 || ::stat(name.c_str(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev || !S_ISREG(held.st_mode)) {
        ::close(fd);
        return false;
    }
    record.path = path;
    record.fd = fd;
    record.generations = readGenerations(fd);
    return true;
}

void release(RunRecord& record, bool removeRecord) {
    if (record.fd < 0)
        return;
    if (removeRecord)
        QFile::remove(record.path);
    ::close(record.fd);
    record = RunRecord();
}

} // namespace

bool isAutoSaveFile(const QString& path, const QString& folder) {
    const QFileInfo info(path);
    return !folder.isEmpty() && info.fileName().startsWith(QStringLiteral("~qztmp")) &&
           QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QDir(folder).absolutePath());
}

ModellerRun::~ModellerRun() {
    // The process ends: its record and those it took over stay for the next start.
    for (RunRecord& record : abandoned_)
        release(record, false);
    release(own_, false);
}

bool ModellerRun::begin(const QString& dataFolder) {
    if (begun())
        return true;
    if (dataFolder.isEmpty() || !privateFolder(dataFolder) ||
        !privateFolder(dataFolder + QStringLiteral("runs")))
        return false;
    data_ = dataFolder;
    folder_ = dataFolder + QStringLiteral("runs/");

    // Made under a name no start looks at, locked, and only then given its record's name, so
    // that no start takes it for a record nobody holds.
    std::string pattern = nativeName(folder_) + ".new-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const QString tag = QString::fromLatin1(pattern.substr(pattern.size() - 6).c_str());
    const QString path = folder_ + tag + QLatin1String(kRecordSuffix);
    const bool made = ::fchmod(fd, 0600) == 0 && lockNow(fd) && writeGenerations(fd, {}) &&
                      ::link(pattern.c_str(), nativeName(path).c_str()) == 0;
    ::unlink(pattern.c_str());
    if (!made) {
        ::close(fd);
        return false;
    }
    own_ = RunRecord{path, {}, fd};
    tag_ = tag;

    const QStringList names =
        QDir(folder_).entryList({QStringLiteral("*") + QLatin1String(kRecordSuffix)}, QDir::Files,
                                QDir::Time);
    for (const QString& name : names) {
        RunRecord record;
        if (folder_ + name != path && takeOver(folder_ + name, record))
            abandoned_.append(record);
    }
    return true;
}

bool ModellerRun::setGenerations(const QList<AutoSaveGeneration>& generations) {
    if (!begun())
        return false;
    own_.generations = generations;
    return writeGenerations(own_.fd, generations);
}

bool ModellerRun::end() {
    if (!begun())
        return true;
    for (RunRecord& record : abandoned_) {
        for (const AutoSaveGeneration& g : record.generations)
            if (isAutoSaveFile(g.file, data_))
                QFile::remove(g.file);
        release(record, true);
    }
    abandoned_.clear();
    release(own_, true);
    tag_.clear();
    return QDir(folder_)
        .entryList({QStringLiteral("*") + QLatin1String(kRecordSuffix)}, QDir::Files)
        .isEmpty();
}

ModellerRun& modellerRun() {
    static ModellerRun run;
    return run;
}
