/*
 * Prints VRML 2.0 nodes as indented text lines, with a depth that the begin methods raise and the
 * end methods lower, so calls must nest and close in reverse order. Materials and textures are
 * written in full with DEF the first time and named with USE afterwards, following tables of marks
 * kept by the stream. Further files of one export are opened from an existing stream, and a shared
 * counter and set of created names number them and decide which may be written again. Scripts,
 * sounds and routes find each other only through names built from parts and sensor numbers, so
 * their formats must change together.
 */
#include "io/vrmlstream.h"

#include "model/action.h"
#include "model/anchor.h"
#include "model/colour.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/sensor.h"
#include "model/shape.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include <sys/stat.h>

#include <cmath>
#include <set>

#include <cstdio>
#include <cstring>
#include <new>

// Number 0 is for a file whose urls start in its own folder; with any other number, sound and
// texture urls get "../" in front. The output folder is taken from the file name and is where
// inline files go by default.
Qvc_VrmlStream::Qvc_VrmlStream(const char* fileName, const char* mode, int32_t number)
    : Qvc_FileStream(fileName, mode), number_(number),
      outputFolder_(fileName ? qvpath::folderOf(fileName) : std::string()) {}

// The file stream closes the file.
Qvc_VrmlStream::~Qvc_VrmlStream() = default;

// ---- Indented text output -----------------------------------------------------------------

void Qvc_VrmlStream::writeIndent() {
    // The depth is kept up to date even while indenting is off or has no text, so switching it on
    // midway gives the right level.
    if (!hasIndentText_ || vrmlIndentSwitch() != 1)
        return;
    for (int32_t i = 0; i < indentDepth_; ++i)
        writeText(indentText_.c_str());
}

// The text must bring its own line end.
int32_t Qvc_VrmlStream::writeLine(const char* text) {
    writeIndent();
    writeText(text);
    return 0;
}

// A delta of 0 or more deepens the level first and then indents, so the text already stands at the
// new depth. A negative delta changes no depth and writes no indent, which continues a line
// already begun.
int32_t Qvc_VrmlStream::writeLineAt(int32_t delta, const char* text) {
    if (delta >= 0) {
        // The sum is made in 64 bits and clamped, since adding to a depth near INT32_MAX would
        // overflow a 32-bit integer.
        const int64_t sum = static_cast<int64_t>(indentDepth_) + delta;
        indentDepth_ = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
        writeIndent();
    }
    writeText(text);
    return 0;
}

// Returns the length plus one for the terminating zero, so two spaces give 3 and an empty text
// gives 1. 0 means that no indent text is set, after a null or when memory runs out.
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

// ---- Behaviour nodes ----------------------------------------------------------------------------

namespace {

// The last component of a file name, after its last '/' or '\' (CP932 trail bytes are never
// taken for a separator here: the scan runs over lead bytes only).
const char* lastComponent(const char* name) {
    const char* last = name;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) {
            // A lead byte at the very end has no trail byte; stepping over one would carry the
            // scan past the terminating zero.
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

// Meant for short fixed formats with two integers: anything beyond 159 characters is cut. Longer
// parts such as urls are appended to the string directly.
void appendFormatted(std::string& out, const char* format, int a, int b) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b);
    out += line;
}

} // namespace

// Only the last component of the file name is used, so the sound is expected beside the main file:
// "snd/a.wav" gives "a.wav", or "../a.wav" in a numbered stream. writeClickRoutes addresses the
// node by this name for slot 0.
int32_t Qvc_VrmlStream::writeSound(int32_t slot, int32_t parts, const char* fileName) {
    const std::string url = makeRelativeUrl(fileName ? fileName : "", nullptr);
    std::string line;
    appendFormatted(line, "Sound { source DEF Sound%d_P%d AudioClip { url [\"", slot, parts);
    if (number_ != 0)
        line += "../";
    line += url;
    line += "\"] } maxBack 10000 maxFront 10000 minBack 10000 minFront 10000}\n";
    return writeLine(line.c_str());
}

// The node shares its DoAnim_P name with the routed script, so a route can aim at either kind
// without knowing which was written.
int32_t Qvc_VrmlStream::writeActionScript(int32_t parts, int32_t type, int32_t repeat) {
    char line[160];
    std::snprintf(line, sizeof line, "DEF DoAnim_P%d PLN_Action1 { actionType %d repeatNum %d }\n",
                  static_cast<int>(parts), static_cast<int>(type), static_cast<int>(repeat));
    return writeLine(line);
}

// Only kinds 2 and 3 need a script; for others nothing is written. A negative target names the
// node after the owner with M in place of P: target 4 with sensor 2 gives PSwitchDisp_P42.
// writeSensorRoutes builds the same name.
int32_t Qvc_VrmlStream::writeSwitchScript(int32_t target, int32_t owner, int32_t sensor,
                                          int32_t kind) {
    if (kind != 2 && kind != 3)
        return 0;
    char line[160];
    if (target >= 0)
        std::snprintf(line, sizeof line, "DEF PSwitchDisp_P%d%d PLN_Action2 { switchType %d }\n",
                      static_cast<int>(target), static_cast<int>(sensor), static_cast<int>(kind));
    else
        std::snprintf(line, sizeof line, "DEF PSwitchDisp_M%d%d PLN_Action2 { switchType %d }\n",
                      static_cast<int>(owner), static_cast<int>(sensor), static_cast<int>(kind));
    return writeLine(line);
}

// ---- Urls ---------------------------------------------------------------------------------------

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
        // A two-byte character is copied whole. Its second byte can equal '\' and would otherwise
        // be turned into '/', which breaks the character.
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

// Returns 0 for a web address, which is passed on as it is, and 1 for a path.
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
    // A relative url is placed under the folder that getSearchPath(0, 0) gives. Leading separators
    // are dropped and one is put between if needed: "data" and "\a.wav" give "data/a.wav". Without
    // such a folder the result stays relative.
    std::string folder;
    if (const char* entry = getSearchPath(0, 0))
        folder = entry;
    std::size_t start = 0;
    while (start < text.size() && (text[start] == '/' || text[start] == '\\'))
        ++start;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    path = folder + text.substr(start);
    return 1;
}

// Without a folder the result is the bare file name. Otherwise a matching search path is cut off
// the front of the folder: with search path "C:/data", the folder "C:/data/snd" and "a.wav" give
// "snd/a.wav". A folder outside the search paths is kept whole.
std::string makeRelativeUrl(const char* fileName, const char* folder) {
    std::string url = lastComponent(fileName ? fileName : "");
    if (folder == nullptr || folder[0] == '\0')
        return url;
    std::string front = folder;
    int32_t length = 0;
    if (findSearchPathPrefix(folder, nullptr, nullptr, &length) == 1) {
        front.erase(0, static_cast<std::size_t>(length));
        if (!front.empty() && (front[0] == '\\' || front[0] == '/'))
            front.erase(0, 1);
    }
    // The folder was the search path itself, so nothing is left to put before the name.
    if (front.empty())
        return url;
    if (front.back() != '/' && front.back() != '\\')
        front += '/';
    return front + url;
}

// ---- Node lines ---------------------------------------------------------------------------------

namespace {

// Counts before it returns, so the first numbered stream is 1 and 0 stays free for the main file.
int32_t gStreamCounter = 0;
// Index into the extension table of vrmlImageExtension; the setter keeps it from 0 to 3.
int32_t gImageFormat = 1;
// The inline files this export created (their file-system names), the only files it may write
// again or append to.
std::set<std::string> gCreatedFiles;

// Written into each header and compared by writtenByExport. If the text changes, files that carry
// the former line are no longer recognised and openInlineFile refuses to replace them.
const char* const kCreatorLine =
    "# This file was created by 'VRML Output Module V2.0 for Tolvane Products'\n";

// A number the writers print: 0 unless finite and of a magnitude from 0.0001 to 10000.
float vrmlNumber(float x) {
    // Large values are not clamped to the limit but dropped: 20000 prints as 0, while 10000 itself
    // passes.
    if (!std::isfinite(x) || std::fabs(x) > 10000.0f || std::fabs(x) < 0.0001f)
        return 0.0f;
    return x;
}

// Marks the entry and returns its former mark: 0 asks for a DEF, 1 allows a USE. The table grows
// as needed, so the counts set beforehand are no upper limit. A negative index is never remembered
// and gives 0 every time.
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
    // The second line is read only to get to the third. The comparison includes the line end, so a
    // file with CR LF does not match.
    char first[64] = {}, second[16] = {}, third[128] = {};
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
    // Keeping only the last component holds the file inside the folder: "../x/a.wrl" with folder
    // "out" gives "out/a.wrl".
    const std::string name = qvpath::baseName(text);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    return folder.empty() ? name : qvpath::join(folder, name);
}

} // namespace

// Must run before each new export. Otherwise names from the previous one still count as created by
// this one, and openInlineFile would overwrite or append to them without looking at the file.
void resetVrmlExport() {
    gStreamCounter = 0;
    gCreatedFiles.clear();
}

int32_t nextVrmlStreamNumber() {
    return ++gStreamCounter;
}

// A value outside the table is ignored and the former format stays.
void setVrmlImageFormat(int32_t format) {
    if (format >= 0 && format <= 3)
        gImageFormat = format;
}

const char* vrmlImageExtension() {
    static const char* const extensions[4] = {".jpg", ".bmp", ".gif", ".png"};
    return extensions[gImageFormat];
}

// The line goes out before the depth rises, so the opening bracket stands at the outer level and
// what follows is indented below it.
void Qvc_VrmlStream::openLine(const char* text) {
    writeLine(text);
    raiseDepth();
}

// The depth falls first, which lines the closing bracket up with its opening line.
void Qvc_VrmlStream::closeLine(const char* text) {
    lowerDepth();
    writeLine(text);
}

// VRML requires the "#VRML" line to be the very first. writtenByExport relies on this order too,
// with the creator line third.
int32_t Qvc_VrmlStream::writeHeader() {
    writeLine("#VRML V2.0 utf8\n");
    writeLine("#\n");
    writeLine(kCreatorLine);
    writeLine("# Copyright (C) Pellinor. All rights reserved.\n");
    writeLine("\n");
    return 0;
}

// Makes one entry more than there are colours, for the white that writeMaterial numbers behind the
// last real one. All marks are cleared, so the next use of a colour is a DEF again.
void Qvc_VrmlStream::setColorCount(int32_t n) {
    colorDefined_.assign(n >= 0 ? static_cast<std::size_t>(n) + 1 : 1, 0);
}

void Qvc_VrmlStream::setTextureCount(int32_t n) {
    textureDefined_.assign(n > 0 ? static_cast<std::size_t>(n) : 0, 0);
}

// Switching off touches only an entry that exists; the table is not enlarged for it.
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

// Two brackets are opened in one line but the depth rises once, matching the single closing line
// in endModelDef.
void Qvc_VrmlStream::beginModelDef(int32_t number, int32_t) {
    char line[64];
    std::snprintf(line, sizeof line, "DEF MODEL_%d Transform { children [\n", int(number));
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

// Ends the transform as an element of a children list. VRML reads commas as white space, so one
// after the last element does no harm.
void Qvc_VrmlStream::endTransformComma() {
    closeLine("},\n");
}

void Qvc_VrmlStream::beginShape(const char*) {
    openLine("Shape {\n");
}

void Qvc_VrmlStream::endShape() {
    closeLine("}\n");
}

// Raises the depth three times; endTransformShape has to lower it as often, from the innermost
// bracket outward.
void Qvc_VrmlStream::beginTransformShape(const char*) {
    openLine("Transform {\n");
    openLine("children [\n");
    openLine("Shape {\n");
}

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

// The table's capacity serves as the number of plain white, because real colour indexes lie below
// it: with a capacity of 256 the first call defines COLOR_256 and later calls in this stream use
// it.
void Qvc_VrmlStream::writeMaterial() {
    const int32_t white = colorTable().capacity();
    char line[128];
    if (markColorDefined(white))
        std::snprintf(line, sizeof line, "material USE COLOR_%d\n", int(white));
    else
        std::snprintf(line, sizeof line,
                      "material DEF COLOR_%d Material {diffuseColor 1 1 1 ambientIntensity 0.2}\n",
                      int(white));
    writeLine(line);
}

void Qvc_VrmlStream::writeSphere(float radius) {
    char line[64];
    std::snprintf(line, sizeof line, "geometry Sphere { radius %g }\n", double(radius));
    writeLine(line);
}

void Qvc_VrmlStream::writeBox(float x, float y, float z) {
    char line[96];
    std::snprintf(line, sizeof line, "geometry Box { size %g %g %g }\n", double(x), double(y),
                  double(z));
    writeLine(line);
}

// Kind 2 is a cylinder and every other kind a cone. Unless closed is 1 the flat ends are switched
// off; otherwise the VRML default draws them.
void Qvc_VrmlStream::writeUnitCylinder(int32_t kind, int32_t closed) {
    if (kind == 2)
        writeLine(closed == 1
                      ? "geometry Cylinder { height 1 radius 0.5 }\n"
                      : "geometry Cylinder { height 1 radius 0.5 bottom FALSE top FALSE }\n");
    else
        writeLine(closed == 1 ? "geometry Cone { height 1 bottomRadius 0.5 }\n"
                              : "geometry Cone { height 1 bottomRadius 0.5 bottom FALSE }\n");
}

// Only the FALSE values are written, since VRML takes all three fields as TRUE when they are
// absent.
void Qvc_VrmlStream::beginIndexedFaceSet(int32_t solid, int32_t convex, int32_t ccw) {
    openLine("geometry IndexedFaceSet {\n");
    if (solid == 0)
        writeLine("solid FALSE\n");
    if (convex == 0)
        writeLine("convex FALSE\n");
    if (ccw == 0)
        writeLine("ccw FALSE\n");
}

// The crease angle, in radians, is a field of the face set and must come before its closing
// bracket. Faces that meet at a smaller angle are shaded smoothly across the edge.
void Qvc_VrmlStream::endIndexedFaceSet() {
    writeLine("creaseAngle 0.5\n");
    closeLine("}\n");
}

// Opens both the node and its point list, so endCoordinate closes two levels. The texture
// coordinates work the same way.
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

// Four significant digits keep the file small: 12.3456 is printed as 12.35 and 1234.56 as 1235.
void Qvc_VrmlStream::writePoint3(const Vector3& p) {
    char line[96];
    std::snprintf(line, sizeof line, "%.4g %.4g %.4g,\n", double(vrmlNumber(p.x)),
                  double(vrmlNumber(p.y)), double(vrmlNumber(p.z)));
    writeLine(line);
}

void Qvc_VrmlStream::writePoint2(float u, float v) {
    char line[64];
    std::snprintf(line, sizeof line, "%g %g,\n", double(vrmlNumber(u)), double(vrmlNumber(v)));
    writeLine(line);
}

// The marks are kept per image, so textures that share an image share one node: the first call for
// image 7 writes DEF TEXTURE_7, later ones USE TEXTURE_7. The file name matters only on the first
// call.
void Qvc_VrmlStream::writeTexture(int32_t image, const char* fileName) {
    char line[96];
    if (markTextureDefined(image)) {
        std::snprintf(line, sizeof line, "texture USE TEXTURE_%d\n", int(image));
        writeLine(line);
        return;
    }
    std::string name = fileName ? fileName : "";
    // A leading separator would make the url absolute, so that the "../" below could no longer
    // lead to the picture.
    while (!name.empty() && (name[0] == '\\' || name[0] == '/'))
        name.erase(0, 1);
    // The generated name already has the chosen extension; the steps below take it off and put the
    // same one back. Image 7 with format 3 stays "qztex_7.png".
    if ((vrmlOptionWord() & 0x8000) != 0 && !isAsciiText(name.c_str()))
        name = "qztex_" + std::to_string(image) + vrmlImageExtension();
    for (char& c : name)
        if (c == '\\')
            c = '/';
    // The extension (from the last '.' of the last component) becomes the chosen one.
    const std::size_t slash = qvtext::findLast(name, '/');
    // A dot counts only after the last slash: "tex/wood.tga" becomes "tex/wood.bmp" with format 1,
    // while "tex.v2/wood" keeps its folder and becomes "tex.v2/wood.bmp".
    const std::size_t dot = qvtext::findLast(name, '.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    name += vrmlImageExtension();
    std::snprintf(line, sizeof line, "texture DEF TEXTURE_%d ImageTexture { url [\"", int(image));
    std::string text = line;
    if (number_ != 0)
        text += "../";
    text += name + "\"] }\n";
    writeLine(text.c_str());
}

// Returns a new stream that the caller must delete, or null when the url names no local file, the
// file may not be touched, or it cannot be opened. Without create, a file of this export is
// continued; one that does not exist yet is started in either case.
Qvc_VrmlStream* Qvc_VrmlStream::openInlineFile(const char* url, int32_t create) const {
    std::string folder = outputFolder_;
    if ((vrmlOptionWord() & kVrmlOptionRelativeInline) != 0 && vrmlOutputFolder()[0] != '\0')
        folder = qvpath::fromStored(vrmlOutputFolder());
    const std::string path = inlineFileName(url, folder);
    if (path.empty())
        return nullptr;
    const std::string fileSystemName = qvpath::toFileSystem(path);
    const bool ours = gCreatedFiles.count(fileSystemName) != 0;
    struct stat st;
    // lstat looks at a link itself, not at its target, so even a link that leads nowhere counts as
    // existing and is not a regular file below.
    const bool exists = ::lstat(fileSystemName.c_str(), &st) == 0;

    const char* mode = nullptr;
    bool fresh = true;
    // A file of this export is emptied when create is set and continued otherwise; only a
    // continued one already has its header.
    if (ours) {
        mode = create ? "w" : "a";
        fresh = create != 0;
    } else if (!exists) {
        mode = "wx"; // created here and now, never through a link put in its place
    } else if (create && S_ISREG(st.st_mode) && writtenByExport(fileSystemName)) {
        mode = "w";
    } else {
        // The file exists but was not made by an export, or it was and create is not set: it is
        // left as it is.
        return nullptr;
    }
    // The number is used up even when the file then fails to open, so stream numbers can have
    // gaps.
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
    // Remembered only once the open has succeeded, since a name in this set may be overwritten
    // later in the export without further checks.
    gCreatedFiles.insert(fileSystemName);
    stream->setIndentText(" ");
    stream->setOutputFolder(folder);
    if (fresh) {
        stream->writeHeader();
        // Each new file starts with no marks, because a USE can only refer to a DEF in the same
        // file.
        stream->setColorCount(colorTable().capacity());
        stream->setTextureCount(imageTable().capacity());
    }
    return stream;
}

// ---- Routes of the parts passes -----------------------------------------------------------------

namespace {

// The action of a parts' model, or null.
const Qvc_Action* actionOf(int32_t parts) {
    const Qvc_Parts* p = getParts(parts);
    const Qvc_Model* model = p ? getModel(p->modelIndex) : nullptr;
    return model ? model->action : nullptr;
}

// An action that only a route or a sensor starts: its last key lies at time 0 or before.
bool startsByRoute(const Qvc_Action* action) {
    // Written as a negated comparison so that a length that is not a number also counts as
    // route-started. A null action gives false, which callers rely on.
    return action && !(action->passLength() > 0.0f);
}

// Formats with fewer than four numbers leave the rest at their default 0; printf ignores surplus
// arguments.
void writeFormattedLine(Qvc_VrmlStream& v, const char* format, int a, int b = 0, int c = 0,
                        int d = 0) {
    char line[192];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    v.writeLine(line);
}

} // namespace

void Qvc_VrmlStream::writeRoutedActionScript(int32_t parts) {
    if ((vrmlOptionWord() & kVrmlOptionAction) == 0)
        return;
    writeFormattedLine(*this, "DEF DoAnim_P%d PLN_Action3 { }\n", int(parts));
}

// Gives every route target a script to receive its event. Targets whose action has a length above
// 0 are passed over here; those without an action still get one, so they can pass the event on.
void Qvc_VrmlStream::writeRoutedActionScripts(int32_t parts) {
    const Qvc_Parts* p = getParts(parts);
    if (!p)
        return;
    for (int32_t i = 0; i < p->routeCount; ++i) {
        const int32_t target = p->routes[i];
        if (!getParts(target))
            continue;
        const Qvc_Action* action = actionOf(target);
        if (!action || startsByRoute(action))
            writeRoutedActionScript(target);
    }
}

// Called once per route. The click is wired only on route 0, so parts 3 without an action and with
// targets 5 and 8 gets one line from Clicker_P3 to DoAnim_P3, then one from DoAnim_P3 to each
// target.
void Qvc_VrmlStream::writeClickRoutes(int32_t target, int32_t parts, int32_t, int32_t route) {
    if (route == 0 && !actionOf(parts))
        writeFormattedLine(*this, "ROUTE Clicker_P%d.touchTime TO DoAnim_P%d.sensorTime\n",
                           int(parts), int(parts));
    writeFormattedLine(*this, "ROUTE DoAnim_P%d.actionRouted TO DoAnim_P%d.routed\n", int(parts),
                       int(target));
    const Qvc_Action* action = actionOf(target);
    // startsByRoute is false for null, so it has to stand before the slot is read. The sound then
    // starts with the routed action, through the node that writeSound names for slot 0.
    if (startsByRoute(action) && action->slotSwitch(0) == 1)
        writeFormattedLine(*this, "ROUTE DoAnim_P%d.routedTime TO Sound0_P%d.startTime\n",
                           int(target), int(target));
}

// Kind 0 has no routes, kind 1 starts an action, and the others work a switch through its script.
void Qvc_VrmlStream::writeSensorRoutes(int32_t target, int32_t parts, int32_t, int32_t sensor,
                                       int32_t kind) {
    if ((vrmlOptionWord() & kVrmlOptionProximitySensor) == 0 || kind == 0)
        return;
    // The names the sensor, switch script and switch writers give.
    const char side = target < 0 ? 'M' : 'P';
    // Without a target the sensor is named after the parts itself, with M: target -1, parts 9 and
    // sensor 2 give PSensor_M92, while target 4 gives PSensor_P42.
    const int32_t named = target < 0 ? parts : target;
    char sensorName[48];
    std::snprintf(sensorName, sizeof sensorName, "PSensor_%c%d%d", side, int(named), int(sensor));
    if (kind == 1) {
        const int32_t started = target < 0 ? parts : target;
        // Entering and leaving both feed the same input, so the action script is triggered at each
        // of the two moments.
        for (const char* event : {"enterTime", "exitTime"}) {
            char text[160];
            std::snprintf(text, sizeof text, "ROUTE %s.%s TO DoAnim_P%d.sensorTime\n", sensorName,
                          event, int(started));
            writeLine(text);
        }
        return;
    }
    char text[192];
    std::snprintf(text, sizeof text, "ROUTE %s.isActive TO PSwitchDisp_%c%d%d.set_active\n",
                  sensorName, side, int(named), int(sensor));
    writeLine(text);
    std::snprintf(text, sizeof text,
                  "ROUTE PSwitchDisp_%c%d%d.choice_changed TO PSwitch_%c%d%d.set_whichChoice\n",
                  side, int(named), int(sensor), side, int(parts), int(sensor));
    writeLine(text);
}
