// The VRML output stream: a file stream that writes the text of a VRML 2.0 world, line by line,
// indented by the nesting depth of the node being written. Each stream carries its number (0
// for the main file, a new number for each inline file opened); the writers raise the depth
// after a line that opens a node and lower it before the line that closes it. The engine's texts
// are CP932 and a world is declared UTF-8: every text written passes the conversion once, here.
#pragma once

#include "base/filestream.h"

#include "vendra.h"

#include <cstdint>
#include <string>
#include <vector>

class Qvc_VrmlStream : public Qvc_FileStream {
public:
    // Mode "w" for a new file, "a" to append; the caller tests isOpen() before writing.
    Qvc_VrmlStream(const char* fileName, const char* mode, int32_t number = 0);
    ~Qvc_VrmlStream() override;

    int32_t number() const { return number_; }
    void setNumber(int32_t number) { number_ = number; }

    // Nesting depth (the indentation depth of the stream); never below 0.
    int32_t depth() const { return indentDepth_; }
    void raiseDepth() { ++indentDepth_; }
    void lowerDepth() {
        if (indentDepth_ > 0)
            --indentDepth_;
    }

    // The indentation text once per nesting level, when a text is set and the engine-wide
    // indentation switch is 1; nothing otherwise.
    void writeIndent();
    // writeIndent, then the text (it carries its own line end) in UTF-8; 0.
    int32_t writeLine(const char* text);
    // A delta of 0 or more is added to the depth (a sum below 0 becomes 0) and the indentation
    // follows; a negative delta (-1: a line already begun goes on) leaves the depth alone and
    // writes no indentation. Then the text. 0.
    int32_t writeLineAt(int32_t delta, const char* text);
    // Replaces the indentation text by a copy: its length + 1, or 0 when memory runs out or the
    // text is null (no indentation text is set then).
    int32_t setIndentText(const char* text);

    // ---- Behaviour nodes ----------------------------------------------------------------------

    // The Sound node of sound slot `slot` of parts number `parts` (an AudioClip DEF Sound<slot>
    // _P<parts>), its url the file's last component behind the sound folder of the save, with
    // "../" in front outside the main file.
    int32_t writeSound(int32_t slot, int32_t parts, const char* fileName);
    // The DoAnim_P<parts> script that an action's routes address (PLN_Action1): a Script node
    // naming the script class with the JAVA option, else an instance of the prototype, whose
    // text is copied from the program folder into each file once. Nothing without ACTION.
    int32_t writeActionScript(int32_t parts, int32_t type, int32_t repeat);
    // The PSwitchDisp script a show (kind 2) or hide (kind 3) sensor drives: PSwitchDisp_P<target>
    // <sensor> for a target parts, PSwitchDisp_M<owner><sensor> for the sensor's own parts.
    int32_t writeSwitchScript(int32_t target, int32_t owner, int32_t sensor, int32_t kind);
    // The DoAnim_P<parts> script of a parts that routes or sensors start (PLN_Action3); nothing
    // without the ACTION option, or when this stream holds that script already.
    int32_t writeRoutedActionScript(int32_t parts);
    // A routed script for each target of the parts' action routes that has no timed action of
    // its own.
    int32_t writeRoutedActionScripts(int32_t parts);
    // The routes of action route `route` of `parts` (model `model`) to `target`.
    int32_t writeClickRoutes(int32_t target, int32_t parts, int32_t model, int32_t route);
    // The routes of sensor `sensor` (kind `kind`, target part or -1) of `parts`.
    int32_t writeSensorRoutes(int32_t target, int32_t parts, int32_t model, int32_t sensor,
                              int32_t kind);
    // Forgets which script prototypes this stream holds (the behaviour pass at the current root).
    void resetPrototypeFlags();
    // backUrl, frontUrl, leftUrl and rightUrl of the background picture.
    int32_t writeBackgroundUrls(const char* fileName);

    // ---- Node lines (the geometry writers) --------------------------------------------------

    // "#VRML V2.0 utf8", "#", the creator comment, the copyright comment and an empty line.
    int32_t writeHeader();
    // The DEF tables of this file: colours sized n + 1 (the last entry is the white material of
    // textured shapes), textures one entry per image; every entry unused. An index past the
    // table grows it, so that no index is ever refused or written past.
    void setColorCount(int32_t n);
    void setTextureCount(int32_t n);
    void setColorDefined(int32_t index, int32_t on);
    int32_t isColorDefined(int32_t index) const;
    // Marks the entry and gives what it held before (1: already defined in this file).
    int32_t markColorDefined(int32_t index);
    int32_t markTextureDefined(int32_t index);

    void beginModelDef(int32_t number, int32_t model);
    void endModelDef();
    void beginTransform();
    void beginChildren();
    void endChildren();
    void endTransformComma();
    void beginShape(const char* name = nullptr);
    void endShape();
    void beginTransformShape(const char* name = nullptr);
    void endTransformShape();
    void beginAppearance();
    void endAppearance();
    // The white material of textured shapes, numbered with the colour table's capacity.
    void writeMaterial();
    void writeSphere(float radius);
    void writeBox(float x, float y, float z);
    // Kind 2 a Cylinder, any other kind a Cone; closed 0 leaves the caps off.
    void writeUnitCylinder(int32_t kind, int32_t closed);
    // "solid FALSE", "convex FALSE" and "ccw FALSE" for each switch that is 0.
    void beginIndexedFaceSet(int32_t solid, int32_t convex, int32_t ccw);
    void endIndexedFaceSet();
    void beginCoordinate();
    void endCoordinate();
    void beginCoordIndex();
    void endCoordIndex();
    void beginTexCoord();
    void endTexCoord();
    // "%.6g %.6g %.6g," and "%g %g,"; a component that is not finite or whose magnitude lies
    // below 0.0001 is written as 0.
    void writePoint3(const Vector3& p);
    void writePoint2(float u, float v);
    // TEXTURE_<image> defined once per file, USE after; the url is the name (relative to its
    // search path) with the chosen image extension, "../" in front inside an inline file.
    void writeTexture(int32_t image, const char* fileName);

    // The folder that inline files are written into: the folder of the world file, handed on to
    // every inline stream opened from it.
    const std::string& outputFolder() const { return outputFolder_; }
    void setOutputFolder(const std::string& folder) { outputFolder_ = folder; }

    // The inline file of `url` for an owner's geometry (create 1) or for a later pass (create
    // 0), as a new stream with the next stream number, indentation text " " and, when it was
    // created, the header and sized DEF tables. The file is the url's last component inside the
    // output folder (the VRML option's inline folder when bit 0x2000 is set, else this stream's
    // output folder); an url naming no file there ("http://", "..", an empty name) gives null.
    // A file that this export did not create is never written: null for an existing file
    // (a symbolic link too) unless an earlier export wrote it (it begins with the header).
    Qvc_VrmlStream* openInlineFile(const char* url, int32_t create) const;

    // Text written as it stands (no indentation), converted from CP932 to UTF-8 like every line.
    void writeRaw(const char* text);

private:
    void openLine(const char* text);
    void closeLine(const char* text);
    // The url of a picture file: the name behind its search path, the generated name when it
    // is not plain ASCII and the option word asks for it, the texture folder in front, the
    // chosen image extension; escaped for a VRML string, "../" in front outside the main file.
    std::string pictureUrl(const char* fileName, const std::string& generatedName) const;
    // Copies prototype kind 1..3 into this stream the first time it is needed; false when its
    // file cannot be read (the message is shown once per stream).
    bool ensurePrototype(int32_t kind);
    // The Script node (JAVA option) or prototype instance of a script; `fields` are the
    // "name value" pairs of the instance.
    void writeScriptNode(int32_t kind, const std::string& name, const std::string& fields);

    int32_t number_ = 0;
    std::vector<uint8_t> colorDefined_;
    std::vector<uint8_t> textureDefined_;
    std::string outputFolder_;
    uint8_t prototypeCopied_[3] = {};
    uint8_t prototypeFailed_[3] = {};
    std::vector<int32_t> routedScripts_; // parts whose routed script this stream holds
};

// ---- The VRML option word (kept by the model's anchors) ---------------------------------------

constexpr int32_t kVrmlOptionLod = 0x1;
constexpr int32_t kVrmlOptionLight = 0x2;
constexpr int32_t kVrmlOptionCollision = 0x10;
constexpr int32_t kVrmlOptionAnchor = 0x40;
constexpr int32_t kVrmlOptionInline = 0x80;
constexpr int32_t kVrmlOptionIndent = 0x200;
constexpr int32_t kVrmlOptionRelativeInline = 0x2000;
constexpr int32_t kVrmlOptionInitial = 0xBBEE;

// ---- The scene's side ---------------------------------------------------------------------------

// What a stream asks of the scene it writes: the search path (relative urls, names behind it),
// the sizes of the colour and image tables its DEF/USE marks cover, the VRML option word and the
// inline output folder. The model installs it; without it there is no search path, the tables
// are empty and the options 0.
struct VrmlSceneAccess {
    const char* (*searchPath)(int32_t list, uint16_t position) = nullptr;
    int32_t (*findSearchPathPrefix)(const char* fileName, int32_t* list, uint16_t* position,
                                    int32_t* length) = nullptr;
    int32_t (*colourCount)() = nullptr;
    int32_t (*imageCount)() = nullptr;
    int32_t (*optionWord)() = nullptr;
    const char* (*outputFolder)() = nullptr;
};
void setVrmlSceneAccess(const VrmlSceneAccess& access);

// ---- The export in progress ---------------------------------------------------------------------

// Stream numbers: the world file has 0, every further stream opened during the save the next.
// Resetting also forgets which inline files the export created.
void resetVrmlExport();
int32_t nextVrmlStreamNumber();
// The extension written into texture urls: image format 0 ".jpg", 1 ".bmp" (initial), 2 ".gif",
// 3 ".png".
void setVrmlImageFormat(int32_t format);
const char* vrmlImageExtension();

// ---- Urls ---------------------------------------------------------------------------------------

// An "http://" or "file:///" name stays as it is (0). A name holding ':' or beginning with two
// backslashes becomes "file:///" and the name with ':' as '|' and '\' as '/'; any other name is
// relative, with '\' as '/' (1).
// A Linux absolute path (leading '/') becomes "file://" and the path.
int32_t pathToUrl(const char* path, std::string& url);
// An "http://" url stays as it is (0). "file:///" is taken off ('|' back to ':'; a Linux path
// keeps its leading '/'); a relative url is put behind the first entry of search path list 0
// (1).
int32_t urlToPath(const char* url, std::string& path);
// The file name's last component; with a folder, the folder (cut after the search path it lies
// on) in front, joined with '/'.
std::string makeRelativeUrl(const char* fileName, const char* folder);
// As urlToPath for "http://" and "file:///" urls; any other url becomes the folder, a separator
// and the url's last component.
int32_t urlToPathIn(const char* url, const char* folder, std::string& path);
// The file name behind the search path entry that begins it (and the separator after it); the
// whole name when none does.
std::string nameBehindSearchPath(const char* fileName);
// A CP932 text as the inside of a VRML string: '"' and '\' escaped (trail bytes left alone).
std::string vrmlString(const std::string& cp932);

// ---- Save settings (kept from one save to the next) -------------------------------------------

// The texture and sound folders of the last save ("" when it gave none); the script and inline
// folder is the VRML options' output folder (anchor.h).
const char* vrmlTextureFolder();
const char* vrmlSoundFolder();
void setVrmlSaveFolders(const char* textureFolder, const char* soundFolder);
