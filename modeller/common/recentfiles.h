// File bookkeeping kept in the keys Files and Directories: the engine's search folders, the
// recently opened and saved scenes and the autosave entries of the File menu.
#pragma once

#include <QString>
#include <cstdint>

// Fills the engine's search path list 1 from Directories (SearchPathNum, SearchPath0 ...).
void Qvb_LoadSearchPaths();

// Puts the path first in the opened-files list (flag 0) or the saved-files list (otherwise):
// the lowest entry that is empty or holds the same path (blanks trimmed) is taken out, 7 when
// none, and the entries above it move down one.
void Qvb_AddRecentFile(int16_t listFlag, const QString& path);

// The opened files in the File menu and, after an abnormal end, the autosaves.
void Qvb_FillRecentFiles();

// The display form of a long path: shorter than maximum characters it stays; otherwise its
// first three characters, "..." and its tail from the first separator ('\' or '/') at or after
// character len - maximum + 6 (1-based; the last character when there is none).
QString Qvb_ShortenPath(const QString& path, int32_t maximum);

// The text without the blanks at its ends (blanks only, not other white space).
QString trimBlanks(QString text);

// The text of a string value of the key, trimmed of blanks; false when it is missing.
bool readRegTextTrimmed(int32_t key, const QString& name, QString& text);
void writeRegText(int32_t key, const QString& name, const QString& text);
