/*
 * Copies the files named in a list into a folder, either as they are or converted to one image
 * format. Both list functions read the list with readList and entryCount, walk the counted lines,
 * derive a bare target name through copyNameOf and collect the missing sources, which report shows
 * in one message at the end. A malformed list or a failed plain copy stops the run with -1,
 * leaving earlier copies in place and showing no message; a failed conversion is only collected.
 * BMP and GIF are encoded here, JPEG and PNG by routines loaded by name at run time.
 */
#include "filecopies.h"

#include "messagebox.h"
#include "settings/enginetext.h"

#include "loader/loader.h"
#include "paths/paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <gd.h>
#include <optional>

namespace {

const QString kMissingHeading = QStringLiteral("以下のファイルが見付かりません。");
const QString kFailedHeading = QStringLiteral("以下のファイルを変換できませんでした。");
constexpr int32_t kCriticalOk = 0x10; // the critical icon with one OK button

// The lines of a list file (CR LF or LF), the count line first; none when it cannot be read.
std::optional<QStringList> readList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = fromEngineText(file.readAll().toStdString());
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

// The count of entries of the first line, checked against the lines that follow.
std::optional<int> entryCount(const QStringList& lines) {
    if (lines.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int count = lines[0].trimmed().toInt(&ok);
    // A final line break leaves one empty line at the end that is counted here too: "2", two
    // entries and that empty line allow a count of 3. The callers then meet the empty line as an
    // entry and answer -1.
    if (!ok || count < 0 || count > lines.size() - 1)
        return std::nullopt;
    return count;
}

// The list fields of a line: leading blanks skipped, a quoted field up to its closing quote, an
// unquoted one up to a comma or the end.
std::optional<QStringList> listFields(const QString& line) {
    // A quoted field keeps its commas: "a, b.bmp", 1, c gives the three fields a, b.bmp and 1 and
    // c. Two commas in a row give an empty field, but a comma at the very end adds none. A quote
    // that is never closed spoils the whole line.
    QStringList fields;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == u' ')
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == u'"') {
            const qsizetype close = line.indexOf(u'"', i + 1);
            if (close < 0)
                return std::nullopt;
            fields << line.mid(i + 1, close - i - 1);
            i = close + 1;
            while (i < line.size() && line[i] == u' ')
                ++i;
            if (i < line.size() && line[i] == u',')
                ++i;
        } else {
            qsizetype end = line.indexOf(u',', i);
            if (end < 0)
                end = line.size();
            fields << line.mid(i, end - i).trimmed();
            i = end + 1;
        }
    }
    return fields;
}

QString targetPath(const QString& folder, const QString& name) {
    // The folder may come with either kind of separator at its end; a second one is not added.
    return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder + name : folder + u'/' + name;
}

bool sameFile(const QString& a, const QString& b) {
    // Canonical paths resolve links and relative parts, so two spellings of one file compare
    // equal. The path of a file that does not exist is empty, hence a target not yet written never
    // counts as the same.
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

bool writeBmp(const QString& source, const QString& target) {
    const QImage image(source);
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer out(&bytes);
    // Encoded in memory first, so a failed encoding leaves an existing target untouched. RGB888
    // drops any alpha channel.
    return out.open(QIODevice::WriteOnly) &&
           image.convertToFormat(QImage::Format_RGB888).save(&out, "BMP") &&
           replaceUserFile(target, bytes);
}

bool writeGif(const QString& source, const QString& target) {
    const QImage image = QImage(source).convertToFormat(QImage::Format_RGB32);
    // A source that could not be read stays null through the conversion, so one test after it
    // covers both.
    if (image.isNull())
        return false;
    gdImagePtr picture = gdImageCreateTrueColor(image.width(), image.height());
    if (!picture)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            gdImageSetPixel(picture, x, y,
                            gdTrueColor(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
    }
    // GIF holds at most 256 colours, so the true-colour picture is reduced to a palette, without
    // dithering, before it is encoded.
    bool done = gdImageTrueColorToPalette(picture, 0, 256) != 0;
    int size = 0;
    void* bytes = done ? gdImageGifPtr(picture, &size) : nullptr;
    gdImageDestroy(picture);
    if (!bytes)
        return false;
    // QByteArray takes its own copy of the encoded bytes; gd's buffer stays ours and is released
    // with gdFree whether or not the write succeeded.
    done = replaceUserFile(target, QByteArray(static_cast<const char*>(bytes), size));
    gdFree(bytes);
    return done;
}

// The outside converters, loaded by name once.
using JpegConverter = int32_t (*)(const char*, const char*);
using PngConverter = int32_t (*)(const char*, const char*, int32_t);

template <typename Routine> Routine converter(const char* library, const char* routine) {
    void* module = qvloader::load(library);
    return reinterpret_cast<Routine>(qvloader::symbol(module, routine));
}

bool convertJpeg(const QString& source, const QString& target) {
    // Looked up at the first call and kept for the run of the program, a null result included: a
    // converter not found then fails each later conversion without another search. The routine
    // answers 0 for success.
    static const auto routine = converter<JpegConverter>("Quillor.dll", "Qvi_ConvertToJpeg");
    return routine && routine(toEngineText(source).c_str(), toEngineText(target).c_str()) == 0;
}

bool convertPng(const QString& source, const QString& target, int32_t transparent) {
    static const auto routine = converter<PngConverter>("Quillop.dll", "Qvi_ConvertToPng");
    return routine &&
           routine(toEngineText(source).c_str(), toEngineText(target).c_str(), transparent) == 0;
}

void report(const QStringList& missing, const QStringList& failed) {
    if (missing.isEmpty() && failed.isEmpty())
        return;
    QString text;
    auto section = [&text](const QString& heading, const QStringList& names) {
        if (names.isEmpty())
            return;
        text += heading + u'\n';
        for (const QString& name : names)
            text += QStringLiteral("    「") + name + QStringLiteral("」\n");
    };
    section(kMissingHeading, missing);
    section(kFailedHeading, failed);
    showMessageBox(text, QStringLiteral("ファイルのコピー"), kCriticalOk);
}

// 0 JPEG, 1 BMP, 2 GIF, 3 PNG by the first extension found in the lower-cased path; -1 none.
int sourceKind(const QString& path) {
    // The order of the table decides, not the place in the path: "a.png.jpg" gives 0.
    const QString lower = path.toLower();
    const char* extensions[] = {".jpg", ".bmp", ".gif", ".png"};
    const int kinds[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        if (lower.contains(QLatin1String(extensions[i])))
            return kinds[i];
    return -1;
}

} // namespace

// A copy through a temporary name: the target is replaced only by a complete copy.
bool replaceUserFile(const QString& path, const QByteArray& bytes) {
    qvpath::ReplacingFile file(QFile::encodeName(path).toStdString());
    return file.isOpen() && file.write(bytes.constData(), std::size_t(bytes.size())) &&
           file.commit();
}

bool replaceUserFileWith(const QString& path, const QString& work) {
    const std::string source = QFile::encodeName(work).toStdString();
    qvpath::ReplacingFile file(QFile::encodeName(path).toStdString());
    // First the finished work file itself is taken over as the new content. When that is refused,
    // the attempt is abandoned and the content is copied instead; the work file is then removed
    // only after a successful copy, so a failure does not lose it.
    if (file.isOpen() && file.adopt(source))
        return file.commit();
    file.abandon();
    const bool replaced = qvpath::copyFileAtomically(source, QFile::encodeName(path).toStdString());
    if (replaced)
        QFile::remove(work);
    return replaced;
}

bool copyFileWhole(const QString& source, const QString& target) {
    return qvpath::copyFileAtomically(QFile::encodeName(source).toStdString(),
                                      QFile::encodeName(target).toStdString());
}

bool convertImageFile(int32_t format, const QString& source, const QString& target) {
    switch (format) {
    case 0:
        return convertJpeg(source, target);
    case 1:
        return writeBmp(source, target);
    case 2:
        return writeGif(source, target);
    case 3:
        return convertPng(source, target, 0);
    default:
        return false;
    }
}

QString copyNameOf(const QString& path) {
    // Either separator ends the folder part: "C:\tex\wood.bmp" gives "wood.bmp", and a path
    // without one is taken whole.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    const QString name = path.mid(cut + 1);
    // A path ending in a separator has no name, and the dot names mean folders. What is returned
    // holds no separator, so joined to the target folder it names an entry directly in it.
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    return name;
}

int32_t Qvb_CopyListedFiles(const QString& targetFolder, const QString& listFile) {
    const auto lines = readList(listFile);
    const auto count = lines ? entryCount(*lines) : std::nullopt;
    if (!count)
        return -1;
    QStringList missing;
    for (int i = 1; i <= *count; ++i) {
        const QString& line = (*lines)[i];
        // The path stands two characters behind the first blank after the number.
        const qsizetype number = line.indexOf(QRegularExpression(QStringLiteral("\\S")));
        // For "     1  C:\a.bmp" the number stands at 5, the blank behind it at 6, and the path
        // starts at 8. Searching from the number also copes with one wider than six digits.
        const qsizetype blank = number < 0 ? -1 : line.indexOf(u' ', number);
        if (blank < 0)
            return -1;
        const QString path = line.mid(blank + 2);
        const QString name = copyNameOf(path);
        if (name.isEmpty() || !QFileInfo(path).isFile()) {
            // Without a usable name the full path is listed, so that the message still tells which
            // entry is meant.
            missing << (name.isEmpty() ? path : name);
            continue;
        }
        const QString target = targetPath(targetFolder, name);
        if (!sameFile(path, target) && !copyFileWhole(path, target))
            return -1;
    }
    report(missing, {});
    return 1;
}

int32_t Qvb_CopyTexturesForVRML(const QString& targetFolder, const QString& listFile,
                                int32_t format) {
    static const char* const kExtensions[] = {".jpg", ".bmp", ".gif", ".png"};
    if (format < 0 || format > 3)
        return -1;
    const auto lines = readList(listFile);
    const auto count = lines ? entryCount(*lines) : std::nullopt;
    if (!count)
        return -1;
    QStringList missing, failed;
    for (int i = 1; i <= *count; ++i) {
        const auto fields = listFields((*lines)[i]);
        // The fields used are the source path, the transparency flag ("1" for on) and the name for
        // the copy; further ones are ignored.
        if (!fields || fields->size() < 3)
            return -1;
        const QString& path = (*fields)[0];
        const int32_t transparent = (*fields)[1].trimmed() == u"1" ? 1 : 0;
        const QString& copyName = (*fields)[2];
        const QString fileName = copyNameOf(path);
        // A copy name equal to the path means that no separate name was given, and the file's own
        // name serves.
        const QString baseFrom = copyName != path ? copyNameOf(copyName) : fileName;
        // Cut at the first dot: "wood.old.bmp" gives "wood", and with format 2 the target is
        // "wood.gif". A name starting with a dot leaves nothing and is listed as missing.
        const QString base = baseFrom.section(u'.', 0, 0);
        if (fileName.isEmpty() || base.isEmpty() || !QFileInfo(path).isFile()) {
            missing << path;
            continue;
        }
        const QString target = targetPath(targetFolder, base + QLatin1String(kExtensions[format]));
        const int kind = sourceKind(path);
        bool done = true;
        // A file already of the wanted kind is copied unchanged. Kind -1 equals no format, so a
        // source with none of the four extensions goes on to the conversion.
        if (kind == format) {
            if (!sameFile(path, target) && !copyFileWhole(path, target))
                return -1;
            continue;
        }
        // Converting here would write the result over its own source.
        if (sameFile(path, target))
            continue;
        switch (format) {
        case 0:
            done = convertJpeg(path, target);
            break;
        case 1:
            done = writeBmp(path, target);
            break;
        case 2:
            done = writeGif(path, target);
            break;
        default:
            // The transparency flag matters for PNG alone; the other formats ignore it.
            done = convertPng(path, target, transparent);
            break;
        }
        // Unlike a failed copy, a failed conversion lets the remaining entries go on, and the
        // function still answers 1.
        if (!done)
            failed << path;
    }
    report(missing, failed);
    return 1;
}
