// Small pieces the scene file commands share: the edition's title, the private temporary
// folder's files, the engine's search path list 0 and the hourglass pointer.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <cstdint>

QString productTitle();
// The program's own temporary folder ("~qztmp" in the running program's private folder) into
// TempFolder, made again when something removed it; false, and TempFolder empty, when none can be
// made.
bool makeProgramTempFolder();
// A file of TempFolder, the folder made again when it went; empty when there is no folder.
QString tempFile(const char* name);
// The thumbnail of a save: its file (which the save dialog shows) and, read back at once, its
// bytes and bfSize, so that the save does not depend on the file while a dialog is open.
struct SavedThumbnail {
    QString path;
    QByteArray head;
    int32_t offset = 0;
};
// Puts the folder in front of the search path list 0; popSearchPaths takes two off again.
void pushSearchPath(const QString& folder);
void popSearchPaths();
// Deletes the file when it is there; errors do not count.
void removeQuietly(const QString& path);
// bfSize of a bitmap file, or a negative code.
int32_t bitmapFileSize(const QString& path, int32_t* width = nullptr, int32_t* height = nullptr);
// The factor by which the captured view is reduced for the thumbnail: the longer side over 100,
// rounded half to even.
int thumbnailReduction(int width, int height);

// The modeller's view sizes before a scene file is read. A file written without the modeller
// (through the engine's interface or by a script) may bring a plan zoom, a grid interval or a
// camera that no view can be drawn with; keepUsableViews puts the sizes kept here back in
// their place and fits the views to the scene, as for a new scene.
class LoadedViewCheck {
public:
    LoadedViewCheck();
    // True when the loaded views were unusable and have been replaced.
    bool keepUsableViews() const;

private:
    float unitFactor_ = 1, gridInterval_ = 0, fieldOfView_ = 45, distance_ = 1;
};

class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};
