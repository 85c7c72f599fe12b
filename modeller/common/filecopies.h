// Copying the texture and sound files a scene uses into one folder: a plain list copied as it
// stands, and a VRML texture list converted on the way to the world's image format. Every
// missing source (and every failed conversion) is reported once, in one box.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// A user's file replaced whole by the bytes, or by a finished work file's content (the work file
// then goes), through the platform layer's qvpath::ReplacingFile: links kept, mode kept, the
// old file whole until the new one is.
bool replaceUserFile(const QString& path, const QByteArray& bytes);
bool replaceUserFileWith(const QString& path, const QString& work);

// A copy of a file that replaces the target only when it is complete (links followed, the
// target's mode kept); false when the target was not replaced.
bool copyFileWhole(const QString& source, const QString& target);

// 1 when the list was worked through, -1 when an error stopped it (copies made stay).
int32_t Qvb_CopyListedFiles(const QString& targetFolder, const QString& listFile);
// format 0 JPEG, 1 BMP, 2 GIF, 3 PNG.
int32_t Qvb_CopyTexturesForVRML(const QString& targetFolder, const QString& listFile,
                                int32_t format);

// One image file converted into format 0 JPEG or 3 PNG through the outside converters, 1 BMP
// or 2 GIF written here; false when the target was not written.
bool convertImageFile(int32_t format, const QString& source, const QString& target);

// The name of a copy behind the last '\' or '/' of a path; empty when it is no name a file in
// the target folder may have (empty, ".", "..", a control character).
QString copyNameOf(const QString& path);
