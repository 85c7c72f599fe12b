// Questions about one drive: its kind, whether it is present and holds a medium, its size and
// free space, and the attributes of a file. A letter root ("C:\") keeps the texts of the
// drive-letter world; any path names the mounted volume that holds it.
#pragma once

#include <QString>
#include <cstdint>

class FileUtilClass {
public:
    // A text ending in ":\" is stored as it stands; a path ('/' first) as it stands; any other
    // text gets ":\" and is upper-cased ("c" becomes "C:\").
    void setDrive(const QString& text);
    QString Drive() const { return root_; }

    // 0 not determined, 1 no such root, 2 removable, 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk.
    int32_t MediaType() const;
    // The stored root is among the roots the system lists (the root of each mounted volume,
    // and the letter "C:\" standing for the root of the file system).
    bool Enabled() const;
    // The root can be listed: a medium is present.
    bool MediaCondition() const;
    // Total and free bytes of the volume; a failed query keeps the last numbers.
    double AllSpace();
    double FreeSpace();
    // The file's permission bits and kind as st_mode gives them; -1 when it cannot be examined.
    static int32_t GetAttribute(const QString& path);

private:
    // The folder that stands for the root: a path itself, "C:\" the root of the file system.
    QString folder() const;
    QString root_;
    double total_ = 0, free_ = 0;
};
