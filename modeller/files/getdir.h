// The folder picker of the settings pages over the folder dialog DirSelectForm: the chosen
// folder is returned as chosen, capitals kept, as Linux paths are case-sensitive. Tests put a
// hook in place of the dialog.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// 1 when the user confirmed a folder (folder set to it), 0 when the picker was cancelled.
// start: the folder it opens on (empty for none); driveLock: 1 keeps the picker on one volume.
int16_t GetDir(QString& folder, const QString& start, int16_t driveLock = 0);

// Answers in place of the dialog while set: the start folder in, the choice and OK flag out.
using GetDirHook = std::function<int16_t(QString& folder, const QString& start)>;
void setGetDirHook(GetDirHook hook);
