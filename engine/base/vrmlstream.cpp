/*
 * Writes VRML 2.0 worlds as indented text and converts between file paths and the urls inside
 * them. Opening methods write a line and raise the depth, closing methods lower it and then write,
 * so calls must nest like the brackets they print. Each stream keeps tables of the colours and
 * textures it has defined, which decide between a full DEF and a short USE. Scene data comes
 * through callbacks set with setVrmlSceneAccess. The stream counter, image format, save folders
 * and list of created inline files are shared by all streams, and resetVrmlExport clears just the
 * counter and the list.
 */
#include "base/vrmlstream.h"
#include "base/cnumber.h"

#include "base/error.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <set>

#include <cstdio>
#include <cstring>
#include <new>

// The folder of the file name is kept because openInlineFile puts inline files there by default; a
// null name gives an empty folder.
Qvc_VrmlStream::Qvc_VrmlStream(const char* fileName, const char* mode, int32_t number)
    : Qvc_FileStream(fileName, mode), number_(number),
      outputFolder_(fileName ? qvpath::folderOf(fileName) : std::string()) {}

// The file stream closes the file.
Qvc_VrmlStream::~Qvc_VrmlStream() = default;

// ---- Indented text output -----------------------------------------------------------------

void Qvc_VrmlStream::writeIndent() {
    // Indentation needs a text that has been set and a switch of exactly 1; any other switch value
    // turns it off.
    if (!hasIndentText_ || vrmlIndentSwitch() != 1)
        return;
    for (int32_t i = 0; i < indentDepth_; ++i)
        writeText(indentText_.c_str());
}

// The engine's texts are CP932 and the world is declared UTF-8: every text goes through here.
void Qvc_VrmlStream::writeRaw(const char* text) {
    if (!text)
        return;
    // One byte from 0x80 up sends the whole text through the conversion, since a two-byte
    // character may have a second byte in the ASCII range and cannot be converted piecemeal. Pure
    // ASCII is the same in both encodings and is written directly.
    for (const char* p = text; *p; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            writeText(qvtext::toUtf8(text).c_str());
            return;
        }
    }
    writeText(text);
}

int32_t Qvc_VrmlStream::writeLine(const char* text) {
    writeIndent();
    writeRaw(text);
    return 0;
}

int32_t Qvc_VrmlStream::writeLineAt(int32_t delta, const char* text) {
    // A negative delta means the line has already begun: no indent, and the depth stays as it is.
    if (delta >= 0) {
        // The sum is taken in 64 bits so that a huge delta stops at INT32_MAX instead of
        // overflowing.
        const int64_t sum = static_cast<int64_t>(indentDepth_) + delta;
        indentDepth_ = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
        writeIndent();
    }
    writeRaw(text);
    return 0;
}

// The old text goes first, so null or a failed allocation leaves the stream without one and
// returns 0. Otherwise the result is the length with its terminator: "  " gives 3 and "" gives 1.
// The flag keeps an empty text distinct from none.
int32_t Qvc_VrmlStream::setIndentText(const char* text) {
    indentText_.clear();
    hasIndentText_ = false;
    if (!text)
        return 0;
    try {
        indentText_.assign(text);
    } catch (const std::bad_alloc&) {
        indentText_.clear();
        return 0;
    }
    hasIndentText_ = true;
    return static_cast<int32_t>(indentText_.size()) + 1;
}

// ---- The scene's side -------------------------------------------------------------------------

namespace {

// The wrappers below test each callback before calling it and fall back to null, 0 or "", so the
// writers also run with entries left unset.
VrmlSceneAccess gScene;

const char* firstSearchPath() {
    return gScene.searchPath ? gScene.searchPath(0, 0) : nullptr;
}

// Callers take only the result 1 as a match, and only then use the length, which is the part of
// the name to cut off.
int32_t searchPathPrefix(const char* fileName, int32_t* length) {
    return gScene.findSearchPathPrefix
               ? gScene.findSearchPathPrefix(fileName, nullptr, nullptr, length)
               : 0;
}

int32_t sceneColourCount() {
    return gScene.colourCount ? gScene.colourCount() : 0;
}

int32_t sceneImageCount() {
    return gScene.imageCount ? gScene.imageCount() : 0;
}

int32_t sceneOptionWord() {
    return gScene.optionWord ? gScene.optionWord() : 0;
}

const char* sceneOutputFolder() {
    return gScene.outputFolder ? gScene.outputFolder() : "";
}

std::string gTextureFolder;
std::string gSoundFolder;

} // namespace

void setVrmlSceneAccess(const VrmlSceneAccess& access) {
    gScene = access;
}

// ---- Urls ---------------------------------------------------------------------------------------

namespace {

// The last component of a file name, after its last '/' or '\' (CP932 trail bytes are never
// taken for a separator here: the scan runs over lead bytes only).
const char* lastComponent(const char* name) {
    const char* last = name;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) {
            // A lead byte right before the terminator has no partner; stepping over a pair here
            // would run past the end of the string.
            if (p[1] == '\0')
                break;
            ++p;
            continue;
        }
        if (*p == '/' || *p == '\\')
            last = reinterpret_cast<const char*>(p + 1);
    }
    return last;
}

} // namespace

int32_t pathToUrl(const char* path, std::string& url) {
    const std::string name = path ? path : "";
    if (name.find("http://") != std::string::npos || name.find("file:///") != std::string::npos) {
        url = name;
        return 0;
    }
    if (!name.empty() && name[0] == '/') {
        url = "file://" + name;
        return 1;
    }
    const bool absolute = name.find(':') != std::string::npos || name.rfind("\\\\", 0) == 0;
    url = absolute ? "file:///" : "";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Both bytes of a two-byte character are copied together, because the second may equal '\'
        // and would otherwise turn into '/'.
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < name.size()) {
            url += name[i];
            url += name[++i];
        } else if (c == '\\') {
            url += '/';
        } else if (c == ':' && absolute) {
            url += '|';
        } else {
            url += name[i];
        }
    }
    return 1;
}

// Returns 0 only for an http url, which has no local path and is passed on unchanged. A relative
// url is placed under the first search path, or stays relative when there is none.
int32_t urlToPath(const char* url, std::string& path) {
    const std::string text = url ? url : "";
    if (text.find("http://") != std::string::npos) {
        path = text;
        return 0;
    }
    if (text.rfind("file:///", 0) == 0) {
        // "file:///C|/x" names a drive; "file:///home/x" a Linux path, which keeps its '/'.
        const bool drive = text.size() > 9 && text[9] == '|';
        path = text.substr(drive ? 8 : 7);
        for (char& c : path)
            if (c == '|')
                c = ':';
        return 1;
    }
    if (!text.empty() && text[0] == '/') {
        path = text;
        return 1;
    }
    std::string folder;
    if (const char* entry = firstSearchPath())
        folder = entry;
    std::size_t start = 0;
    // Text starting with '/' has returned by now, so this run starts with a '\' if there is one.
    // Dropping it keeps the folder and the rest from being joined by two separators.
    while (start < text.size() && (text[start] == '/' || text[start] == '\\'))
        ++start;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    path = folder + text.substr(start);
    return 1;
}

// Only the last component of the file name survives; the folder, less a matching search path, goes
// in front. With a matched prefix of 7, folder "C:\data\tex" and file "D:\pic\a.bmp" give
// "tex/a.bmp". A folder that is the search path itself leaves the bare "a.bmp".
std::string makeRelativeUrl(const char* fileName, const char* folder) {
    std::string url = lastComponent(fileName ? fileName : "");
    if (folder == nullptr || folder[0] == '\0')
        return url;
    std::string front = folder;
    int32_t length = 0;
    if (searchPathPrefix(folder, &length) == 1) {
        front.erase(0, static_cast<std::size_t>(length));
        if (!front.empty() && (front[0] == '\\' || front[0] == '/'))
            front.erase(0, 1);
    }
    if (front.empty())
        return url;
    if (front.back() != '/' && front.back() != '\\')
        front += '/';
    return front + url;
}

// Puts a backslash before each quote and backslash so that the text can stand inside a quoted VRML
// string. It works on CP932 and copies two-byte characters whole, as their second byte may look
// like a backslash; hence it has to run before writeRaw turns the line into UTF-8.
std::string vrmlString(const std::string& cp932) {
    std::string out;
    out.reserve(cp932.size());
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(cp932[i]);
        if (qvtext::isLeadByte(c) && i + 1 < cp932.size()) {
            out += cp932[i];
            out += cp932[++i];
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        out += cp932[i];
    }
    return out;
}

std::string nameBehindSearchPath(const char* fileName) {
    const std::string name = fileName ? fileName : "";
    int32_t length = 0;
    if (searchPathPrefix(name.c_str(), &length) != 1)
        return name;
    // The length comes from a callback, so it is held to the name's size; substr throws for a
    // start beyond the end.
    std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(length), name.size());
    if (at < name.size() && (name[at] == '\\' || name[at] == '/'))
        ++at;
    return name.substr(at);
}

int32_t urlToPathIn(const char* url, const char* folder, std::string& path) {
    const std::string text = url ? url : "";
    if (text.find("http://") != std::string::npos || text.rfind("file:///", 0) == 0)
        return urlToPath(url, path);
    const std::string name = qvpath::baseName(text);
    const std::string base = folder ? folder : "";
    path = base.empty() ? name : base + "\\" + name;
    return 1;
}

// ---- Save settings -----------------------------------------------------------------------------

const char* vrmlTextureFolder() {
    // The pointer looks into the global string, so it may go stale at the next setVrmlSaveFolders.
    return gTextureFolder.c_str();
}

const char* vrmlSoundFolder() {
    return gSoundFolder.c_str();
}

// Null clears a folder; pictureUrl then writes picture names without one.
void setVrmlSaveFolders(const char* textureFolder, const char* soundFolder) {
    gTextureFolder = textureFolder ? textureFolder : "";
    gSoundFolder = soundFolder ? soundFolder : "";
}

// ---- Node lines ---------------------------------------------------------------------------------

namespace {

int32_t gStreamCounter = 0;
int32_t gImageFormat = 1;
// The inline files this export created (their file-system names), the only files it may write
// again or append to.
std::set<std::string> gCreatedFiles;

// writtenByExport compares this line exactly. With a changed text, files from earlier exports are
// no longer recognised and openInlineFile refuses to overwrite them.
const char* const kCreatorLine =
    "# This file was created by 'VRML Output Module V2.0 for Tolvane Products'\n";

// A coordinate as the writers print it: 0 when it is not a number or infinite, and below 0.0001
// in magnitude (rounding noise). Large values are kept: scenes in millimetres reach far beyond
// 10000.
float vrmlNumber(float x) {
    // The isfinite test is needed for NaN, which compares false with everything and would pass the
    // threshold.
    if (!std::isfinite(x) || std::fabs(x) < 0.0001f)
        return 0.0f;
    return x;
}

// Sets the mark and returns the previous one: 0 means this is the first use and the node must be
// written in full, 1 means it can be referred to. The table grows to fit the index. A negative
// index is never remembered, so it reads as a first use each time.
int32_t markEntry(std::vector<uint8_t>& table, int32_t index) {
    if (index < 0)
        return 0;
    const std::size_t at = static_cast<std::size_t>(index);
    if (at >= table.size()) {
        try {
            table.resize(at + 1, 0);
        } catch (const std::bad_alloc&) {
            return 0; // written again in full: still a valid file
        }
    }
    const int32_t before = table[at];
    table[at] = 1;
    return before;
}

// 1 when the file holds our creator line right behind the header: an export wrote it.
bool writtenByExport(const std::string& fileSystemName) {
    FILE* f = std::fopen(fileSystemName.c_str(), "rb");
    if (!f)
        return false;
    char first[64] = {}, second[16] = {}, third[128] = {};
    // fgets keeps the '\n', so the texts compared include it and a file with CR LF line ends does
    // not match. The second line is read only to reach the third. A file with fewer than three
    // lines fails as well.
    const bool ours = std::fgets(first, sizeof first, f) && std::fgets(second, sizeof second, f) &&
                      std::fgets(third, sizeof third, f) &&
                      std::strcmp(first, "#VRML V2.0 utf8\n") == 0 &&
                      std::strcmp(third, kCreatorLine) == 0;
    std::fclose(f);
    return ours;
}

// The file an inline url names inside the folder: its last component, or "" for none.
std::string inlineFileName(const char* url, const std::string& folder) {
    const std::string text = url ? url : "";
    if (text.empty() || text.find("http://") != std::string::npos)
        return std::string();
    // Dropping the folders of the url keeps the file inside the given folder: "../../x.wrl"
    // becomes "x.wrl" there. "." and ".." name folders and are refused.
    const std::string name = qvpath::baseName(text);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    return folder.empty() ? name : qvpath::join(folder, name);
}

} // namespace

// Belongs before each export. Files created by the previous one then count as merely existing, so
// openInlineFile rewrites them only if they carry the creator line, and no longer appends to them.
void resetVrmlExport() {
    gStreamCounter = 0;
    gCreatedFiles.clear();
}

int32_t nextVrmlStreamNumber() {
    // Counting up first makes 1 the first number after a reset. 0 remains for the main file, whose
    // picture urls get no "../".
    return ++gStreamCounter;
}

void setVrmlImageFormat(int32_t format) {
    // A value out of range is ignored and the previous format stays, which keeps gImageFormat a
    // valid index into the four extensions.
    if (format >= 0 && format <= 3)
        gImageFormat = format;
}

const char* vrmlImageExtension() {
    static const char* const extensions[4] = {".jpg", ".bmp", ".gif", ".png"};
    return extensions[gImageFormat];
}

void Qvc_VrmlStream::openLine(const char* text) {
    writeLine(text);
    raiseDepth();
}

// Lowering comes first so that the closing bracket lines up with the line that opened it.
void Qvc_VrmlStream::closeLine(const char* text) {
    lowerDepth();
    writeLine(text);
}

// The "#VRML" line has to be the first of the file for VRML readers, and the creator line the
// third for writtenByExport. Call it at depth 0: indented, neither line would match.
int32_t Qvc_VrmlStream::writeHeader() {
    writeLine("#VRML V2.0 utf8\n");
    writeLine("#\n");
    writeLine(kCreatorLine);
    writeLine("# Copyright (C) Pellinor. All rights reserved.\n");
    writeLine("\n");
    return 0;
}

void Qvc_VrmlStream::setColorCount(int32_t n) {
    // One entry more than there are colours: slot n belongs to the white material of
    // writeMaterial. With 3 colours, 0 to 2 are the scene's and 3 is white. assign also clears the
    // earlier marks.
    colorDefined_.assign(n >= 0 ? static_cast<std::size_t>(n) + 1 : 1, 0);
}

void Qvc_VrmlStream::setTextureCount(int32_t n) {
    textureDefined_.assign(n > 0 ? static_cast<std::size_t>(n) : 0, 0);
}

// Setting may grow the table through markColorDefined. Clearing beyond its end needs no action,
// since isColorDefined reads a missing entry as 0.
void Qvc_VrmlStream::setColorDefined(int32_t index, int32_t on) {
    if (on)
        markColorDefined(index);
    else if (index >= 0 && static_cast<std::size_t>(index) < colorDefined_.size())
        colorDefined_[static_cast<std::size_t>(index)] = 0;
}

int32_t Qvc_VrmlStream::isColorDefined(int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < colorDefined_.size()
               ? colorDefined_[static_cast<std::size_t>(index)]
               : 0;
}

int32_t Qvc_VrmlStream::markColorDefined(int32_t index) {
    return markEntry(colorDefined_, index);
}

int32_t Qvc_VrmlStream::markTextureDefined(int32_t index) {
    return markEntry(textureDefined_, index);
}

// The line opens a brace and a bracket but raises the depth once, so endModelDef closes both on a
// single line.
void Qvc_VrmlStream::beginModelDef(int32_t number, int32_t) {
    char line[64];
    qvnum::format(line, sizeof line, "DEF MODEL_%d Transform { children [\n", int(number));
    openLine(line);
}

void Qvc_VrmlStream::endModelDef() {
    closeLine("] }\n");
}

void Qvc_VrmlStream::beginTransform() {
    openLine("Transform {\n");
}

void Qvc_VrmlStream::beginChildren() {
    openLine("children [\n");
}

void Qvc_VrmlStream::endChildren() {
    closeLine("]\n");
}

// The comma parts this node from the next in a children list. VRML treats commas as white space,
// so one after the last node does no harm.
void Qvc_VrmlStream::endTransformComma() {
    closeLine("},\n");
}

void Qvc_VrmlStream::beginShape(const char*) {
    openLine("Shape {\n");
}

void Qvc_VrmlStream::endShape() {
    closeLine("}\n");
}

void Qvc_VrmlStream::beginTransformShape(const char*) {
    openLine("Transform {\n");
    openLine("children [\n");
    openLine("Shape {\n");
}

// Closes the three levels of beginTransformShape from the inside out: Shape, children, Transform.
void Qvc_VrmlStream::endTransformShape() {
    closeLine("}\n");
    closeLine("]\n");
    closeLine("},\n");
}

void Qvc_VrmlStream::beginAppearance() {
    openLine("appearance Appearance {\n");
}

void Qvc_VrmlStream::endAppearance() {
    closeLine("}\n");
}

// The colour count is one past the last scene colour, so COLOR_n with that number cannot collide
// with one. The first call in a stream defines the material and later calls refer to it; a USE
// works only behind a DEF in the same file, which is why the marks are kept per stream.
void Qvc_VrmlStream::writeMaterial() {
    const int32_t white = sceneColourCount();
    char line[128];
    if (markColorDefined(white))
        qvnum::format(line, sizeof line, "material USE COLOR_%d\n", int(white));
    else
        qvnum::format(line, sizeof line,
                      "material DEF COLOR_%d Material {diffuseColor 1 1 1 ambientIntensity 0.2}\n",
                      int(white));
    writeLine(line);
}

void Qvc_VrmlStream::writeSphere(float radius) {
    char line[64];
    qvnum::format(line, sizeof line, "geometry Sphere { radius %g }\n", double(radius));
    writeLine(line);
}

void Qvc_VrmlStream::writeBox(float x, float y, float z) {
    char line[96];
    qvnum::format(line, sizeof line, "geometry Box { size %g %g %g }\n", double(x), double(y),
                  double(z));
    writeLine(line);
}

// Kind 2 is a cylinder, any other value a cone, and only closed == 1 keeps the caps. Both bodies
// are 1 high and 1 across, so a surrounding scale gives them their real size. A cone has just one
// cap to leave out.
void Qvc_VrmlStream::writeUnitCylinder(int32_t kind, int32_t closed) {
    if (kind == 2)
        writeLine(closed == 1
                      ? "geometry Cylinder { height 1 radius 0.5 }\n"
                      : "geometry Cylinder { height 1 radius 0.5 bottom FALSE top FALSE }\n");
    else
        writeLine(closed == 1 ? "geometry Cone { height 1 bottomRadius 0.5 }\n"
                              : "geometry Cone { height 1 bottomRadius 0.5 bottom FALSE }\n");
}

// The three fields are TRUE by default in VRML, so only a 0 needs a line. The node stays open for
// coordinates and indices until endIndexedFaceSet.
void Qvc_VrmlStream::beginIndexedFaceSet(int32_t solid, int32_t convex, int32_t ccw) {
    openLine("geometry IndexedFaceSet {\n");
    if (solid == 0)
        writeLine("solid FALSE\n");
    if (convex == 0)
        writeLine("convex FALSE\n");
    if (ccw == 0)
        writeLine("ccw FALSE\n");
}

void Qvc_VrmlStream::endIndexedFaceSet() {
    // The angle is in radians, about 29 degrees: edges between faces that meet at less than this
    // are shaded smooth.
    writeLine("creaseAngle 0.5\n");
    closeLine("}\n");
}

// Opens two levels, so that the lines of writePoint3 can follow directly; endCoordinate closes
// both.
void Qvc_VrmlStream::beginCoordinate() {
    openLine("coord Coordinate {\n");
    openLine("point [\n");
}

void Qvc_VrmlStream::endCoordinate() {
    closeLine("]\n");
    closeLine("}\n");
}

void Qvc_VrmlStream::beginCoordIndex() {
    openLine("coordIndex [\n");
}

void Qvc_VrmlStream::endCoordIndex() {
    closeLine("]\n");
}

void Qvc_VrmlStream::beginTexCoord() {
    openLine("texCoord TextureCoordinate {\n");
    openLine("point [\n");
}

void Qvc_VrmlStream::endTexCoord() {
    closeLine("]\n");
    closeLine("}\n");
}

void Qvc_VrmlStream::writePoint3(const Vector3& p) {
    char line[96];
    // Six significant digits are kept: 1234.5678 prints as 1234.57. The comma also follows the
    // last point, which VRML accepts.
    qvnum::format(line, sizeof line, "%.6g %.6g %.6g,\n", double(vrmlNumber(p.x)),
                  double(vrmlNumber(p.y)), double(vrmlNumber(p.z)));
    writeLine(line);
}

void Qvc_VrmlStream::writePoint2(float u, float v) {
    char line[64];
    qvnum::format(line, sizeof line, "%g %g,\n", double(vrmlNumber(u)), double(vrmlNumber(v)));
    writeLine(line);
}

// Builds the url in steps: cut the search path, swap in the generated name if needed, add the
// texture folder, turn '\' into '/', replace the extension, escape. With format 1 and texture
// folder "maps" outside any search path, "tex\photo.tga" gives "maps/photo.bmp", and
// "../maps/photo.bmp" in a numbered stream.
std::string Qvc_VrmlStream::pictureUrl(const char* fileName,
                                       const std::string& generatedName) const {
    std::string name = nameBehindSearchPath(fileName);
    while (!name.empty() && (name[0] == '\\' || name[0] == '/'))
        name.erase(0, 1);
    // With this option bit set, a name that is not pure ASCII gives way to the generated one.
    if ((sceneOptionWord() & 0x8000) != 0 && !isAsciiText(name.c_str()))
        name = generatedName;
    const char* folder = vrmlTextureFolder();
    name = makeRelativeUrl(name.c_str(), folder[0] != '\0' ? folder : nullptr);
    std::string url;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (qvtext::isLeadByte(c) && i + 1 < name.size()) {
            url += name[i];
            url += name[++i];
        } else {
            url += c == '\\' ? '/' : name[i];
        }
    }
    // The extension (from the last '.' of the last component) becomes the chosen one.
    const std::size_t slash = qvtext::findLast(url, '/');
    const std::size_t dot = qvtext::findLast(url, '.');
    // Only a dot behind the last slash starts an extension: "v1.2/photo" keeps its folder and
    // becomes "v1.2/photo.bmp".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        url.erase(dot);
    url += vrmlImageExtension();
    return (number_ != 0 ? "../" : "") + vrmlString(url);
}

void Qvc_VrmlStream::writeTexture(int32_t image, const char* fileName) {
    char line[96];
    // The call also sets the mark, so the definition below is written once per stream for an image
    // index of 0 or more.
    if (markTextureDefined(image)) {
        qvnum::format(line, sizeof line, "texture USE TEXTURE_%d\n", int(image));
        writeLine(line);
        return;
    }
    const std::string url =
        pictureUrl(fileName, "qztex_" + std::to_string(image) + vrmlImageExtension());
    qvnum::format(line, sizeof line, "texture DEF TEXTURE_%d ImageTexture { url [\"", int(image));
    // Only the fixed beginning passes through the 96-byte buffer; the url can be of any length and
    // is joined as a string.
    writeLine((line + url + "\"] }\n").c_str());
}

// The four sides share one picture. The lines are bare fields, so the caller must have a
// Background node open.
int32_t Qvc_VrmlStream::writeBackgroundUrls(const char* fileName) {
    const std::string url = pictureUrl(fileName, std::string("qztex_bk") + vrmlImageExtension());
    for (const char* field : {"backUrl", "frontUrl", "leftUrl", "rightUrl"})
        writeLine((std::string(field) + " [\"" + url + "\"]\n").c_str());
    return 0;
}

// Returns a new stream that the caller owns and must delete, or null when the url names no file,
// the file may not be written or the open fails.
Qvc_VrmlStream* Qvc_VrmlStream::openInlineFile(const char* url, int32_t create) const {
    std::string folder = outputFolder_;
    // With the option set, the scene's output folder, if it has one, replaces the folder inherited
    // from this stream.
    if ((sceneOptionWord() & kVrmlOptionRelativeInline) != 0 && sceneOutputFolder()[0] != '\0')
        folder = qvpath::fromStored(sceneOutputFolder());
    const std::string path = inlineFileName(url, folder);
    if (path.empty())
        return nullptr;
    const std::string fileSystemName = qvpath::toFileSystem(path);
    const bool ours = gCreatedFiles.count(fileSystemName) != 0;
    struct stat st;
    // lstat looks at a link itself rather than its target, so a link is not a regular file below
    // and is refused, even when it points to an earlier export.
    const bool exists = ::lstat(fileSystemName.c_str(), &st) == 0;

    const char* mode = nullptr;
    bool fresh = true;
    // Three ways lead to a file. One created in this export is rewritten with create and appended
    // to without. A missing one is created under either setting. Any other must be a regular file
    // with the creator line and needs create.
    if (ours) {
        mode = create ? "w" : "a";
        fresh = create != 0;
    } else if (!exists) {
        mode = "wx"; // created here and now, never through a link put in its place
    } else if (create && S_ISREG(st.st_mode) && writtenByExport(fileSystemName)) {
        mode = "w";
    } else {
        return nullptr;
    }
    // The number is taken before the open has succeeded, so a failed open leaves a gap in the
    // numbering.
    Qvc_VrmlStream* stream =
        new (std::nothrow) Qvc_VrmlStream(path.c_str(), mode, nextVrmlStreamNumber());
    if (!stream) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    if (!stream->isOpen()) {
        delete stream;
        return nullptr;
    }
    // Recorded only after a successful open, since a listed name may later be rewritten or
    // appended to without the creator-line check.
    gCreatedFiles.insert(fileSystemName);
    stream->setIndentText(" ");
    // Passing the folder on puts inlines opened from this stream into the same place.
    stream->setOutputFolder(folder);
    // An appended file already has its header; a second one would land in the middle of the world.
    if (fresh) {
        stream->writeHeader();
        stream->setColorCount(sceneColourCount());
        stream->setTextureCount(sceneImageCount());
    }
    return stream;
}
