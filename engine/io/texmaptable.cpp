/*
 * Collects the distinct pairings of a picture with its drawing switches that the exported shapes
 * use, and writes them as the picture sections of the render files and the materials of an X file.
 * The shapes' writers reach add() through a hook installed at program start and get back a number
 * counted from 1. Entries are only appended, so a number holds until clear(), and the writers list
 * the entries in the same order for those references to fit. The binary form stores bare picture
 * names and leaves the packed pictures to archiveFileOut, while the text and X forms copy the
 * pictures into a folder. An empty table adds no picture section to any of those three forms.
 */
#include "texmaptable.h"

#include "base/renderstream.h"
#include "base/xfilestream.h"
#include "geometry/exportcontext.h"
#include "io/renderfile.h"
#include "lha/lha.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/texture.h"
#include "msgbox/msgbox.h"
#include "paths/paths.h"
#include "runtime/runtime.h"
#include "text/cp932.h"

#include <climits>
#include <cstdio>
#include <initializer_list>
#include <new>

// Made on first use, so it does not depend on the order in which the program's globals are
// initialised.
Qvc_TexMapTable& Qvc_TexMapTable::instance() {
    static Qvc_TexMapTable table;
    return table;
}

// Returns the entry's number from 1, or -1 for an unknown texture, a picture the image table does
// not hold, or lack of memory. Textures that agree in picture and switches share an entry: a plain
// one gets 1, the same picture made transparent gets 2, and another plain one gets 1 again.
int32_t Qvc_TexMapTable::add(int32_t texture) {
    const Qvc_Texture* record = findTexture(texture);
    if (!record || !imageTable().holds(record->image))
        return -1;
    TexMapRecord wanted;
    wanted.image = record->image;
    // The switches are reduced to 0 or 1, since two textures that differ only in other values are
    // written the same way and should share an entry.
    wanted.transparent = record->transparentSwitch == 1 ? 1 : 0;
    wanted.modulation = record->mixSwitch == 1 ? 1 : 0;
    wanted.seal = record->decalSwitch == 1 ? 1 : 0;
    for (std::size_t n = 0; n < records_.size(); ++n)
        if (records_[n] == wanted)
            return static_cast<int32_t>(n + 1);
    try {
        records_.push_back(wanted);
    } catch (const std::bad_alloc&) {
        // The mesh is then written without texture rather than the engine ending.
        setEngineError(kErrMemory);
        return -1;
    }
    return count();
}

void Qvc_TexMapTable::clear() {
    records_.clear();
}

// Takes the number from 1 and gives null outside the table. The pointer leads into the vector, so
// a later add() or clear() may make it invalid.
const TexMapRecord* Qvc_TexMapTable::entry(int32_t number) const {
    if (number < 1 || number > count())
        return nullptr;
    return &records_[static_cast<std::size_t>(number - 1)];
}

// An unknown number, a picture no longer in the image table and a picture without a file name all
// give an empty text, which everyEntryHasImage then refuses.
std::string Qvc_TexMapTable::imagePath(int32_t number) const {
    const TexMapRecord* record = entry(number);
    const Qvc_Image* image = record ? imageTable().at(record->image) : nullptr;
    return image && image->fileName ? std::string(image->fileName) : std::string();
}

// ---- Writers -------------------------------------------------------------------------------

namespace {

// Keeps the first negative result of a run of writes.
struct FirstError {
    int32_t code = 0;
    // The writes after a failure still run, but cannot replace its code: results 0, -3, 5, -7
    // leave -3.
    void operator()(int32_t result) {
        if (result < 0 && code == 0)
            code = result;
    }
};

void putTag(Qvc_RenderBinaryStream& stream, const char* tag, FirstError& keep) {
    // The mark is a byte of its own before the counted text, so it is not part of the tag's
    // length.
    keep(stream.putByte('#'));
    keep(stream.putCountedText(tag));
}

// The numbers of the entries shaded with the lighting.
std::vector<int32_t> shadedNumbers(const Qvc_TexMapTable& table) {
    std::vector<int32_t> numbers;
    for (int32_t n = 1; n <= table.count(); ++n)
        if (table.entry(n)->modulation)
            numbers.push_back(n);
    return numbers;
}

// Every entry must name a picture file before a section refers to it.
bool everyEntryHasImage(const Qvc_TexMapTable& table) {
    // Looks only at the names in the tables, not at the disk, so a named picture may still be
    // missing.
    for (int32_t n = 1; n <= table.count(); ++n)
        if (qvpath::baseName(table.imagePath(n)).empty())
            return false;
    return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* file = qvpath::openFile(path, "rb");
    if (!file)
        return false;
    bytes.clear();
    uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    // The size goes into the render file as a 32-bit number, so anything longer counts as a
    // failure.
    return ok && bytes.size() <= static_cast<std::size_t>(INT32_MAX);
}

} // namespace

int32_t Qvc_TexMapTable::raytraceFileOut(Qvc_RenderTextStream& stream,
                                         const char* imageFolder) const {
    if (records_.empty())
        return 0;
    const std::string folder = imageFolder ? imageFolder : "";
    // Checked before the first write, so a failure here leaves no half-written section. The folder
    // is not touched when an entry lacks its picture name.
    if (!everyEntryHasImage(*this) || !prepareImageFolder(folder))
        return setEngineError(kErrWrite);
    FirstError keep;
    keep(stream.putText("#IMAGE "));
    keep(stream.putInt(count()));
    keep(stream.endLine());
    for (int32_t n = 1; n <= count(); ++n) {
        const TexMapRecord& record = *entry(n);
        const std::string path = imagePath(n);
        copyImageInto(path, folder);
        keep(stream.putChar('"'));
        // Names the copy in the picture folder, not the original path.
        keep(stream.putText(qvpath::join(folder, qvpath::baseName(path)).c_str()));
        keep(stream.putText("\" BMP T M "));
        // The seal switch wins when both are set. A plain entry for wood.bmp ends its line with
        // wood.bmp" BMP T M D F.
        if (record.seal)
            keep(stream.putText("M S 0 0 1 255"));
        else if (record.transparent)
            keep(stream.putText("B S 0 0 1 255"));
        else
            keep(stream.putText("D F"));
        keep(stream.endLine());
    }
    const std::vector<int32_t> shaded = shadedNumbers(*this);
    // Lists the numbers of the entries with modulation, and is left out when there are none. With
    // entries 1 and 3 of three it reads "#TEXSHADE 2", "1", "3".
    if (!shaded.empty()) {
        keep(stream.putText("#TEXSHADE "));
        keep(stream.putInt(static_cast<int32_t>(shaded.size())));
        keep(stream.endLine());
        for (int32_t n : shaded) {
            keep(stream.putInt(n));
            keep(stream.endLine());
        }
    }
    return keep.code;
}

int32_t Qvc_TexMapTable::binaryFileOut(Qvc_RenderBinaryStream& stream) const {
    if (records_.empty())
        return 0;
    if (!everyEntryHasImage(*this))
        return setEngineError(kErrWrite);
    FirstError keep;
    putTag(stream, "IMAGE", keep);
    keep(stream.writeInt32(count()));
    for (int32_t n = 1; n <= count(); ++n) {
        const TexMapRecord& record = *entry(n);
        // The bare name, without a folder: archiveFileOut stores the packed picture under the same
        // name.
        keep(stream.putCountedText(qvpath::baseName(imagePath(n)).c_str()));
        keep(stream.putCountedText("BMP"));
        keep(stream.putText("TM"));
        // The same choice as in the text form, seal first. The four numbers follow only MS and BS,
        // so the length of an entry depends on these letters.
        if (record.seal || record.transparent) {
            keep(stream.putText(record.seal ? "MS" : "BS"));
            for (int32_t value : {0, 0, 1, 255})
                keep(stream.writeInt32(value));
        } else {
            keep(stream.putText("DF"));
        }
    }
    const std::vector<int32_t> shaded = shadedNumbers(*this);
    if (!shaded.empty()) {
        putTag(stream, "TEXSHADE", keep);
        keep(stream.writeInt32(static_cast<int32_t>(shaded.size())));
        for (int32_t n : shaded)
            keep(stream.writeInt32(n));
    }
    return keep.code;
}

// Packs one picture into the program's temporary folder and returns the archive's path, or an
// empty text on failure. The caller has to delete the archive.
std::string Qvc_TexMapTable::packImage(const std::string& imagePath) {
    const std::string folder = qvruntime::programSubFolder("~qztmp");
    if (folder.empty())
        return {};
    const std::string name = qvpath::baseName(imagePath);
    const std::size_t dot = name.rfind('.');
    if (name.empty() || dot == std::string::npos)
        return {};
    // Keeps the dot and replaces what follows it: "wood.bmp" becomes "wood." and then "wood.lzh".
    // A name without a dot was refused above.
    const std::string archive = qvpath::join(folder, name.substr(0, dot + 1) + "lzh");
    if (qvlha::packFile(archive, imagePath) != qvlha::PackResult::Ok)
        return {};
    return archive;
}

// Packs every picture into memory before writing anything, so a picture that fails leaves the
// stream untouched. The background picture, if given, comes last. The output is the count, then
// the name, length and packed bytes of each.
int32_t Qvc_TexMapTable::archiveFileOut(Qvc_RenderBinaryStream& stream,
                                        const std::string& backImagePath) const {
    struct Packed {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<std::string> pictures;
    for (int32_t n = 1; n <= count(); ++n)
        pictures.push_back(imagePath(n));
    if (!backImagePath.empty())
        pictures.push_back(backImagePath);

    std::vector<Packed> packed;
    for (const std::string& picture : pictures) {
        Packed one{qvpath::baseName(picture), {}};
        const std::string archive = one.name.empty() ? std::string() : packImage(picture);
        const bool ok = !archive.empty() && readWholeFile(archive, one.bytes);
        // Deleted as soon as it has been read, and also when the reading failed, so that no
        // archive stays behind on an early return.
        if (!archive.empty())
            qvpath::removeFile(archive);
        if (!ok && qvpath::fileSize(picture) < 0) {
            // A picture gone from the disk is named, so that the user knows which to look for;
            // the writing fails as any other, with that one message.
            static const std::string text = qvtext::sj("ファイルオープンできません。");
            qvmsgbox::show((text + picture).c_str(), kEngineBoxTitle, QV_MB_OK);
            return keepEngineError(kErrWrite);
        }
        if (!ok)
            return setEngineError(kErrWrite);
        packed.push_back(std::move(one));
    }

    FirstError keep;
    keep(stream.writeInt32(static_cast<int32_t>(packed.size())));
    for (const Packed& one : packed) {
        keep(stream.putCountedText(one.name.c_str()));
        // The cast cannot overflow, as readWholeFile refuses anything above INT32_MAX.
        keep(stream.writeInt32(static_cast<int32_t>(one.bytes.size())));
        if (!one.bytes.empty())
            keep(stream.write(one.bytes.data(), 1, static_cast<int32_t>(one.bytes.size())));
    }
    return keep.code;
}

int32_t Qvc_TexMapTable::xFileOut(Qvc_XFileStream& stream, const char* imageFolder) const {
    if (records_.empty())
        return 0;
    const std::string folder = imageFolder ? imageFolder : "";
    if (!everyEntryHasImage(*this) || !prepareImageFolder(folder))
        return setEngineError(kErrWrite);
    FirstError keep;
    auto line = [&](const char* text) {
        keep(stream.putText(text));
        keep(stream.endLine());
    };
    // Puts a semicolon after every number and then the given ending: three times 0.5 with ";"
    // gives "0.500000;0.500000;0.500000;;", and a single 0 with no ending gives "0.000000;".
    auto values = [&](std::initializer_list<double> list, const char* end) {
        for (double v : list) {
            keep(stream.putReal(v));
            keep(stream.putText(";"));
        }
        keep(stream.putText(end));
        keep(stream.endLine());
    };
    for (int32_t n = 1; n <= count(); ++n) {
        const std::string path = imagePath(n);
        const std::string name = qvpath::baseName(path);
        copyImageInto(path, folder);
        keep(stream.putText("Material texture"));
        // Material names count from 0 although the table counts from 1, so entry 1 is texture0. A
        // mesh referring to it has to subtract one as well.
        keep(stream.putInt(n - 1));
        line(" {");
        values({0.8, 0.8, 0.8, 1.0}, ";");
        values({0.0}, "");
        values({0.5, 0.5, 0.5}, ";");
        values({0.0, 0.0, 0.0}, ";");
        line("TextureFilename {");
        keep(stream.putText("\""));
        keep(stream.putText(name.c_str()));
        line("\";");
        line("}");
        line("}");
    }
    return keep.code;
}

// ---- What the shapes' writers see of the table ------------------------------------------------

namespace {

int32_t addToTable(int32_t texture) {
    return Qvc_TexMapTable::instance().add(texture);
}

// The comma expression runs the registration while the globals are initialised; the constant
// itself only gives the call a place to stand. The table is not touched until addToTable is first
// called.
const bool kMappingTableInstalled = (setTextureMappingNumber(&addToTable), true);

} // namespace
