// The recent-file list of the File menu (key Files, values OpenFile0 to OpenFile7, the newest
// first) and the autosave files (AutoSaveFile0 to AutoSaveFile2).
#pragma once

#include <QString>
#include <cstdint>

// Puts the path first (an older copy of it goes) and refills the menu's items.
void Qvb_AddRecentFile(int16_t kind, const QString& path);
// Shows a menu item for every stored recent and autosave file, captioned with its path.
void Qvb_FillRecentFiles();
// The stored path of value name + index, empty when there is none.
QString recentFilePath(const char* name, int index);
