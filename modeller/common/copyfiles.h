// Copying the files a scene uses next to the scene file.
#pragma once

#include <QString>
#include <cstdint>

// Copies each file of a list written by Qvi_GetUsingFileList (the count, then "%6d  %s" lines)
// into the folder under its base name; a file already at its target is not copied onto itself.
// The missing files are named in one message. 1, or -1 when the list cannot be read or a copy
// fails.
int16_t Qvb_CopyListedFiles(const QString& folder, const QString& listFile);
