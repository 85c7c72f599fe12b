/*
 * Answers questions about the drive whose text root_ holds. setDrive stores the text, folder()
 * turns it into a path of this system, and each drive query starts from that path; an empty path
 * means the root stands for no folder here. AllSpace and FreeSpace store each good reading in
 * total_ and free_, so they answer 0 until a first query succeeds. GetAttribute does not use the
 * stored root.
 */
#include "fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <sys/stat.h>

namespace {

// Removable block devices say so in sysfs; a partition asks its whole disk.
bool isRemovable(const QByteArray& device) {
    if (!device.startsWith("/dev/"))
        return false;
    QString name = QString::fromLocal8Bit(device.mid(5));
    // The first try asks the device under its own name, the second the name with its partition
    // number stripped.
    for (int tries = 0; tries < 2 && !name.isEmpty(); ++tries) {
        QFile flag(QStringLiteral("/sys/class/block/") + name + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
        // "sdb1" -> "sdb"; "mmcblk0p1" -> "mmcblk0".
        while (!name.isEmpty() && name.back().isDigit())
            name.chop(1);
        // The 'p' goes only when a digit stands before it: "mmcblk0p" becomes "mmcblk0", while
        // "sdp1" stops at "sdp".
        if (name.endsWith(u'p') && name.size() > 1 && name.at(name.size() - 2).isDigit())
            name.chop(1);
    }
    return false;
}

} // namespace

void FileUtilClass::setDrive(const QString& text) {
    if (text.endsWith(QStringLiteral(":\\")) || text.startsWith(u'/'))
        root_ = text;
    else
        root_ = (text + QStringLiteral(":\\")).toUpper();
}

QString FileUtilClass::folder() const {
    if (root_.startsWith(u'/'))
        return root_;
    // The comparison is exact, so "D:\" gives an empty path.
    return root_ == QStringLiteral("C:\\") ? QStringLiteral("/") : QString();
}

int32_t FileUtilClass::MediaType() const {
    const QString path = folder();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return 1;
    const QStorageInfo volume(path);
    if (!volume.isValid())
        return 0;
    const QByteArray type = volume.fileSystemType().toLower();
    // The file system type is tested before the removable flag, so a disc in a removable drive
    // answers 5 and not 2.
    if (type == "iso9660" || type == "udf")
        return 5;
    if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "smbfs")
        return 4;
    if (type == "tmpfs" || type == "ramfs")
        return 6;
    if (isRemovable(volume.device()))
        return 2;
    return 3;
}

bool FileUtilClass::Enabled() const {
    const QString path = folder();
    if (path.isEmpty())
        return false;
    if (root_ == QStringLiteral("C:\\"))
        return true;
    // Case counts: the root is looked for as it was stored.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.rootPath() == QDir::cleanPath(path))
            return true;
    return false;
}

bool FileUtilClass::MediaCondition() const {
    const QString path = folder();
    if (path.isEmpty())
        return false;
    QDir dir(path);
    return dir.exists() && dir.isReadable();
}

double FileUtilClass::AllSpace() {
    const QStorageInfo volume(folder());
    if (!folder().isEmpty() && volume.isValid() && volume.isReady())
        total_ = double(volume.bytesTotal());
    return total_;
}

double FileUtilClass::FreeSpace() {
    const QStorageInfo volume(folder());
    if (!folder().isEmpty() && volume.isValid() && volume.isReady())
        free_ = double(volume.bytesFree());
    return free_;
}

int32_t FileUtilClass::GetAttribute(const QString& path) {
    // stat follows links, so a link reports its target's mode; a regular file with permissions
    // 0644 gives 33188 (octal 100644).
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0)
        return -1;
    return int32_t(info.st_mode);
}
