// The script reader: script files (".qzs") that wizards and plug-ins write, in text form
// (blank-separated tokens) or binary form (fixed-width little-endian values), built into the
// scene through the engine's own routines. A failure anywhere ends the read; what a SHAP record
// had built goes with it, records completed before stay.
#include "api/scriptreader.h"

#include "base/apiguard.h"
#include "base/cnumber.h"
#include "io/scenefile.h"

#include "base/filestream.h"
#include "base/units.h"
#include "geometry/mesh.h"
#include "geometry/polygon.h"
#include "geometry/shapedef.h"
#include "geometry/shapeparams.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/guidelist.h"
#include "model/image.h"
#include "model/light.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/shape.h"
#include "model/texture.h"
#include "model/view.h"
#include "paths/paths.h"
#include "runtime/runtime.h"
#include "text/cp932.h"
#include "view/viewtable.h"

#include "vendra.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Specific codes that fail() can carry. loadScript sets such a code first and then returns
// kErrRead, so callers of loadScript get the general read error whichever code was raised.
constexpr int32_t kErrScriptShape = -1402;
constexpr int32_t kErrScriptTexture = -1403;
constexpr int32_t kErrScriptBack = -1404;
constexpr int32_t kErrScriptParts = -1405;

// Ends the read; the code, when not 0, is reported before the reader's -12.
struct ScriptFailure {
    // 0 means there is nothing more exact to report: loadScript then sets kErrRead alone.
    int32_t code = 0;
};

// Throws, so code after a call never runs. Whatever must be released by hand, such as a
// QvBasicString, has to be freed before this is called.
[[noreturn]] void fail(int32_t code = 0) {
    throw ScriptFailure{code};
}

// Levels of the tag classification.
constexpr int kTopLevel = 10, kShapLevel = 20, kShapeListLevel = 30;

struct ShapeTag {
    const char* tag;
    int32_t type;
};
constexpr ShapeTag kShapeTags[] = {
    {"CUBE", kShapeCube},  {"SPHE", kShapeSphere},  {"POLE", kShapePole},
    {"ROOF", kShapeRoof},  {"RING", kShapeRing},    {"CYLI", kShapeCylinder},
    {"WALL", kShapeWall},  {"PULL", kShapePull},    {"REVO", kShapeRevolve},
    {"SWEP", kShapeSweep}, {"POLY", kShapePolygon},
};

// Returns -1 for a tag that names no shape. levelOf() and readPart() both rely on the sign, so the
// type values in the table must not be negative.
int32_t shapeTypeOf(const std::string& tag) {
    for (const ShapeTag& s : kShapeTags)
        if (tag == s.tag)
            return s.type;
    return -1;
}

// Returns 0 for a tag without a level. THCK, GINT, GRDW, COLR and QZMF are among these: they are
// recognised only where a record reader compares for them directly, and a slide in classify() runs
// past them.
int levelOf(const std::string& tag) {
    for (const char* t : {"LEAD", "BACK", "SHAP", "SENS", "LIGT", "VIEW", "EXIT"})
        if (tag == t)
            return kTopLevel;
    for (const char* t : {"TXTR", "UNIT", "PART"})
        if (tag == t)
            return kShapLevel;
    return shapeTypeOf(tag) >= 0 ? kShapeListLevel : 0;
}

// The mapping fields that follow a texture number. The initial values are the same ones
// makeTexture() passes for a default mapping.
struct TextureMapping {
    bool isDefault = true;
    int32_t method = 0, axis = 0, switches = 0, reverse = 0;
    float value1 = 1.0f, value2 = 1.0f, angle = 0.0f;
};

// A scene file named by a QZMF record, held back until the script has been read to EXIT. The
// position is already in the current unit.
struct SceneReference {
    int32_t parts;
    std::string fileName, name;
    Vector3 position, rotation, scale;
};

// Reads one script from an open file. run() settles the form and version, then hands each tag to
// its record reader. The value readers hide the difference between text and binary, so a record
// reader is written once for both. Colour, image and sensor numbers met on the way are kept in
// maps, since shapes and the SENS record refer to them later. Errors leave as ScriptFailure, which
// loadScript catches.
class ScriptReader {
public:
    ScriptReader(FILE* file, ScriptEntry entry, int32_t pluginModel, int32_t pluginShape)
        : file_(file), entry_(entry), pluginModel_(pluginModel), pluginShape_(pluginShape) {}

    // Form and version at the current position, then the records up to EXIT.
    void run(int32_t parts) {
        // The first byte decides the form. Binary version 2 starts 02 00 00 00, whose 02 is not
        // printable, while the text "2" is byte 32 hex, which is. The byte goes back in text form
        // because it is the first digit of the version.
        const int first = std::fgetc(file_);
        if (first == EOF)
            fail();
        if (std::isprint(first)) {
            text_ = true;
            std::ungetc(first, file_);
            version_ = readInt();
        } else {
            text_ = false;
            version_ = first;
            // The version fills four bytes in binary form. The upper three are read just to move
            // past them; the value is taken from the first byte alone.
            uint8_t rest[3];
            if (std::fread(rest, 1, 3, file_) != 3)
                fail();
        }
        // EXIT is required: running out of bytes makes the tag read fail. nextTag() yields a
        // pushed-back tag first, so a record reader that stopped at a foreign tag hands it on to
        // this loop.
        for (;;) {
            const std::string t = nextTag();
            if (t == "EXIT")
                break;
            if (t == "LEAD")
                readLead();
            else if (t == "BACK")
                readBack();
            else if (t == "THCK")
                readHouse();
            else if (t == "GINT")
                readGridInterval();
            else if (t == "GRDW")
                readGuides(drawInfo().guides);
            else if (t == "SHAP")
                readShap(parts);
            else if (t == "SENS")
                readSensors();
            else if (t == "LIGT")
                readLights();
            else if (t == "VIEW")
                readViews();
            else
                classify(t, kTopLevel);
        }
        // Reached only after EXIT, so a script that fails loads none of its referenced files. The
        // list keeps the order in which the records stood.
        for (const SceneReference& r : references_)
            loadReference(r);
    }

private:
    // ---- Values --------------------------------------------------------------------------

    int get() { return std::fgetc(file_); }

    // Does nothing in binary form, where a byte such as 20 hex is data and must not be skipped.
    void skipSpace() {
        if (!text_)
            return;
        int c;
        while ((c = get()) != EOF && std::isspace(c))
            ;
        if (c != EOF)
            std::ungetc(c, file_);
    }

    void readBytes(void* out, std::size_t n) {
        if (n > 0 && std::fread(out, 1, n, file_) != n)
            fail();
    }

    // Text form takes an optional minus sign and decimal digits, and leaves the character after
    // the last digit unread. readString() depends on that, as it expects the separator to be still
    // there. A magnitude above 2147483647 fails, and the test after each digit keeps the 64-bit
    // sum from growing further.
    int32_t readInt() {
        if (!text_) {
            uint8_t b[4];
            readBytes(b, 4);
            return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                           uint32_t(b[3]) << 24);
        }
        skipSpace();
        int c = get();
        bool negative = false;
        if (c == '-') {
            negative = true;
            c = get();
        }
        if (c == EOF || !std::isdigit(c))
            fail();
        int64_t value = 0;
        while (c != EOF && std::isdigit(c)) {
            value = value * 10 + (c - '0');
            if (value > INT32_MAX)
                fail();
            c = get();
        }
        if (c != EOF)
            std::ungetc(c, file_);
        return int32_t(negative ? -value : value);
    }

    // Text numbers are cut to 16 bits, which lets readUShort() share this path: 40000 becomes
    // -25536 here and 40000 again when cast to unsigned.
    int16_t readShort() {
        if (!text_) {
            uint8_t b[2];
            readBytes(b, 2);
            return int16_t(uint16_t(b[0] | b[1] << 8));
        }
        return int16_t(readInt());
    }
    uint16_t readUShort() { return uint16_t(readShort()); }

    // Binary form copies four bytes straight into a float, so the file's bytes are taken in the
    // machine's own order. Text form leaves the parsing to qvnum and fails unless exactly one
    // number was read.
    float readReal() {
        if (!text_) {
            uint8_t b[4];
            readBytes(b, 4);
            float value;
            std::memcpy(&value, b, 4);
            return value;
        }
        skipSpace();
        float value = 0.0f;
        if (qvnum::readReal(file_, &value) != 1)
            fail();
        return value;
    }

    // In text form leading blanks are skipped, so a code letter may stand apart from the field
    // before it. In binary form the next byte is taken as it is.
    char readChar() {
        skipSpace();
        const int c = get();
        if (c == EOF)
            fail();
        return char(c);
    }

    // One raw byte in binary form, a decimal number in text form. The text value keeps its low 8
    // bits, so 255 is the largest that comes through unchanged.
    uint8_t readByteNumber() {
        if (!text_)
            return uint8_t(readChar());
        int value = 0;
        skipSpace();
        if (std::fscanf(file_, "%d", &value) != 1)
            fail();
        return uint8_t(value);
    }

    // Three bytes, lowest first, or three decimal numbers in the same order. Text "255 128 0"
    // gives 255 + 256 * 128 = 33023, as do the bytes FF 80 00.
    int32_t readInt24() {
        if (!text_) {
            uint8_t b[3];
            readBytes(b, 3);
            return int32_t(b[0]) | int32_t(b[1]) << 8 | int32_t(b[2]) << 16;
        }
        const int32_t low = readInt(), middle = readInt(), high = readInt();
        return low + 256 * middle + 65536 * high;
    }

    // Brings components of 0 to 255 to the range 0 to 1: 51 becomes 0.2. Binary form has one byte
    // for each component.
    void readRgb(float out[3]) {
        for (int k = 0; k < 3; ++k)
            out[k] = float(text_ ? readInt() : uint8_t(readChar())) / 255.0f;
    }

    // The letter N or S; anything else ends the read, which also catches a record that has got out
    // of step.
    int32_t readSmooth() {
        const char c = readChar();
        if (c == 'N')
            return 0;
        if (c == 'S')
            return 1;
        fail();
    }

    // Text form: the length, one separating blank (or line end), then the bytes as they stand.
    std::string readString() {
        // A text length is read as signed, so it stops at 32767 and a larger one turns negative
        // and fails. A binary length goes up to 65535.
        const int32_t length = text_ ? readShort() : readUShort();
        if (length < 0)
            fail();
        if (text_) {
            // Exactly one separator is dropped, since further blanks belong to the string. A
            // carriage return followed by a line feed counts as one; any other byte after the
            // carriage return is put back as the string's first.
            const int c = get();
            if (c == '\r') {
                const int following = get();
                if (following != '\n' && following != EOF)
                    std::ungetc(following, file_);
            } else if (c == EOF || !std::isspace(c)) {
                fail();
            }
        }
        std::string s(std::size_t(length), '\0');
        readBytes(s.data(), s.size());
        // A byte FF in the string is refused. With a wrong length this often shows that the read
        // has run into other data.
        if (s.find('\xFF') != std::string::npos)
            fail();
        return s;
    }

    // The three reads are separate statements because their order is the order in the file. No
    // unit conversion is made; readLengthVector() does that.
    Vector3 readVector() {
        Vector3 v;
        v.x = readReal();
        v.y = readReal();
        v.z = readReal();
        return v;
    }

    // Lengths in the script's unit, and in millimetres, into the current unit.
    float unitFactor() const {
        // Goes through centimetres: the script's unit over the current one. If a script unit is
        // 100 cm and the current unit 1 cm, the factor is 100 and a length of 2.5 becomes 250.
        return kCentimetresPerUnit[scriptUnit_] / kCentimetresPerUnit[currentLengthUnit()];
    }
    // A millimetre is 0.1 cm. With a current unit of 1 cm, 25 mm becomes 2.5.
    float millimetreFactor() const { return 0.1f / kCentimetresPerUnit[currentLengthUnit()]; }
    float readLength() { return readReal() * unitFactor(); }
    Vector3 readLengthVector() {
        Vector3 v = readVector();
        const float f = unitFactor();
        return {v.x * f, v.y * f, v.z * f};
    }

    // ---- Tags ----------------------------------------------------------------------------

    std::string readTag() {
        // Blanks are skipped in text form only; the four bytes that follow are taken whatever they
        // are, and the caller judges them.
        skipSpace();
        char t[4];
        readBytes(t, 4);
        return std::string(t, 4);
    }

    std::string nextTag() {
        // The swap empties pushedBack_, so a tag put back is delivered once.
        if (!pushedBack_.empty()) {
            std::string t;
            t.swap(pushedBack_);
            return t;
        }
        return readTag();
    }

    // An optional record of version 2 and later: present when the next 4 bytes are its tag.
    bool optional(const char* tag) {
        if (version_ < 2)
            return false;
        // The position is taken before blanks are skipped, so when the tag is absent the file
        // stands exactly where it was and the next field reads as if nothing had been tried.
        // clearerr() matters when the try ran into the end of the file.
        const long position = std::ftell(file_);
        skipSpace();
        char t[4];
        if (std::fread(t, 1, 4, file_) == 4 && std::memcmp(t, tag, 4) == 0)
            return true;
        std::clearerr(file_);
        std::fseek(file_, position, SEEK_SET);
        return false;
    }

    // Slides over the bytes until a tag of this level or a higher one; the tag is pushed back
    // and its level returned.
    int classify(std::string window, int level) {
        // Tells a tag met at once from one found by searching. EXIT found by searching is refused,
        // because those four letters may be part of skipped data and would end the script as if it
        // were complete.
        bool slid = false;
        for (;;) {
            const int found = levelOf(window);
            // A tag of a lower level than asked for is passed over. At kTopLevel, for example,
            // TXTR does not stop the search but SENS does.
            if (found != 0 && found <= level) {
                if (window == "EXIT" && slid)
                    fail();
                pushedBack_ = window;
                return found;
            }
            const int c = get();
            if (c == EOF)
                fail();
            // Moves the four-byte window on by one: "xSHA" followed by P becomes "SHAP". A tag is
            // thus found at any offset, in both forms. The caller must pass four bytes.
            window = window.substr(1) + char(c);
            slid = true;
        }
    }

    // ---- Top-level records ---------------------------------------------------------------

    void readLead() {
        // Each walk becomes a row of views of its own, with one timed view for each point. Eye and
        // distance are lengths and are converted; the direction is not.
        const uint16_t walks = readUShort();
        for (uint16_t w = 0; w < walks; ++w) {
            const std::string name = readString();
            const int32_t row = Qvi_CreateLead();
            if (row < 0)
                fail();
            const uint16_t points = readUShort();
            for (uint16_t p = 0; p < points; ++p) {
                const Vector3 eye = readLengthVector();
                const Vector3 direction = readVector();
                const float fieldOfView = readReal(), bank = readReal();
                const float distance = readLength();
                const double time = readReal();
                const int32_t index = Qvi_CreateView(row);
                if (index < 0 || Qvi_SetViewWithTime(row, index, &eye, &direction, &fieldOfView,
                                                     &bank, &distance, time) < 0)
                    fail();
            }
            // The walk's name is stored with view 0 of its row, so that view is read back and
            // written again with the same values and the name added. A walk without points has no
            // view to hold it.
            if (points > 0) {
                Vector3 eye, direction;
                float fieldOfView, bank, distance;
                QvBasicString walkName = qvAllocBasicString(name.data(), uint32_t(name.size()));
                Qvi_GetView(row, 0, &eye, &direction, &fieldOfView, &bank, &distance, nullptr);
                Qvi_SetView(row, 0, &eye, &direction, &fieldOfView, &bank, &distance, &walkName);
                qvFreeBasicString(walkName);
            }
        }
    }

    void readBack() {
        const char kind = readChar();
        if (kind == 'C') {
            const int32_t rgb = readInt24();
            Qvi_SetBackColor(0, rgb);
            drawInfo().backImageSwitch = 0;
        } else if (kind == 'I') {
            const std::string name = readString();
            // Tested before the engine is called, so a missing image file reports kErrScriptBack.
            if (!fileExists(name.c_str()))
                fail(kErrScriptBack);
            QvBasicString file = qvAllocBasicString(name.data(), uint32_t(name.size()));
            const int32_t on = 1, mode = 0;
            int32_t result = Qvi_SetBackImage(&file);
            if (result >= 0)
                result = Qvi_SetBackInfo(&on, &mode, &file);
            // Freed before the result is tested, because fail() throws and would skip the release.
            qvFreeBasicString(file);
            if (result < 0)
                fail(kErrScriptBack);
        } else {
            fail();
        }
    }

    void readHouse() {
        Qvc_DrawInfo& info = drawInfo();
        // Three separate statements keep the file's order: wall thickness, wall height, floor
        // thickness.
        info.wallThickness = readLength();
        info.wallHeight = readLength();
        info.floorThickness = readLength();
    }

    void readGridInterval() {
        const float interval = readLength();
        if (Qvi_SetGridInterval(&interval) < 0)
            fail();
    }

    // Three lists, each with a count of its own, which may be 0. Values are added to what a list
    // already holds. The GRDW record and a part's GRDP option share this layout.
    void readGuides(GuideList* lists) {
        for (int k = 0; k < 3; ++k) {
            const uint16_t n = readUShort();
            for (uint16_t i = 0; i < n; ++i)
                addGuideValue(lists[k], readLength());
        }
    }

    // ---- SHAP ----------------------------------------------------------------------------

    void readShap(int32_t parts) {
        // A negative part number stands for part 0. A Script entry then gets a new child under
        // that part; other entries build into the part itself.
        int32_t target = parts < 0 ? 0 : parts;
        bool made = false;
        if (entry_ == ScriptEntry::Script) {
            target = Qvi_CreateChildParts(target);
            if (target < 0)
                fail();
            made = true;
        }
        // The child is made outside the try block: if that fails there is nothing to delete.
        // Inside it, COLR, TXTR and UNIT may come in any order and repeat until one PART or QZMF
        // closes the record.
        try {
            for (;;) {
                const std::string t = nextTag();
                if (t == "COLR") {
                    readColours();
                } else if (t == "TXTR") {
                    readImages();
                } else if (t == "UNIT") {
                    const uint16_t unit = readUShort();
                    // A number above 3 is ignored and the former unit stays. The new unit holds
                    // for lengths read from here on, in later records as well; those already read
                    // are not converted again.
                    if (unit <= 3)
                        scriptUnit_ = unit;
                } else if (t == "PART") {
                    readPart(target);
                    return;
                } else if (t == "QZMF") {
                    readReference(target);
                    return;
                } else if (classify(t, kShapLevel) < kShapLevel) {
                    return; // a top-level record ends this one
                }
            }
        } catch (const ScriptFailure&) {
            // Part 0 is not deleted when it was the target itself, and a plug-in's part stays with
            // its caller. A child made here is removed along with what was built in it.
            if (entry_ != ScriptEntry::Plugin && (made || target > 0))
                Qvi_DeleteParts(target);
            throw;
        }
    }

    void readColours() {
        // Shapes refer to a colour by its place in this list, which colourMap_ turns into the
        // engine's index. Numbers start at 0 in each list, so a later COLR replaces entries with
        // the same number.
        const uint16_t count = readUShort();
        for (uint16_t k = 0; k < count; ++k) {
            const std::string name = readString();
            float object[3], ambient[3], specular[3], emission[3];
            readRgb(object);
            readRgb(ambient);
            readRgb(specular);
            readRgb(emission);
            const float opacity = float(text_ ? readInt() : readByteNumber()) / 255.0f;
            const float highlight = float(text_ ? readInt() : readByteNumber()) / 255.0f;
            const int32_t index = Qvi_CreateColor();
            if (index < 0)
                fail();
            Qvc_Color* colour = getColor(index);
            // The record stands in the order object, ambient, specular, emission, but set() takes
            // ambient first. Refractive index and reflectance are not in the script, so the new
            // colour's own values are passed back in.
            colour->set(ambient, object, specular, emission, opacity, colour->refractiveIndex,
                        colour->reflectance, highlight, name.c_str());
            updateColorMaterial(index);
            colourMap_[k] = index;
        }
    }

    void readImages() {
        const uint16_t count = readUShort();
        for (uint16_t k = 0; k < count; ++k) {
            const std::string name = readString();
            std::string found = name;
            // The path is resolved on the search lists, where the temporary folder stands first
            // during the read. An image that cannot be found ends the read here, before any shape
            // uses it.
            if (!resolveOnSearchPath(found, nullptr, nullptr))
                fail(kErrScriptTexture);
            const int32_t image = findImage(found.c_str(), 0);
            if (image < 0)
                fail(kErrScriptTexture);
            // The resolved path is kept, not the image index, because makeTexture() creates each
            // texture from a path.
            imageMap_[k] = found;
        }
    }

    // Placement of a part: position (converted by `factor`), rotation, scale.
    void setPartsPlacement(int32_t parts, const Vector3& position, Vector3 rotation,
                           Vector3 scale) {
        // The caller has already brought the position into the current unit, so it goes on
        // unchanged.
        Vector3 p = position;
        if (Qvi_SetPartsOffset(parts, &p, &rotation, &scale) < 0)
            fail();
    }

    void readPartOptions(int32_t parts) {
        Qvc_Parts* record = getParts(parts);
        if (!record)
            fail();
        // The options are tried in this fixed order. One that stands out of order is not
        // recognised and its bytes are left for the next field, so a new option must be added at
        // its place in the file layout.
        if (optional("SHWP"))
            record->setDisp(readChar() == 'N' ? 0 : 1);
        if (optional("LCKP"))
            record->handleControl = readLockWord();
        if (optional("LYRL"))
            record->layerSwitch = readChar() == 'Y' ? 1 : 0;
        if (optional("GRDP"))
            readGuides(record->guides);
    }

    // Packs three 3-bit masks four bits apart: move in bits 0 to 2, rotate in 4 to 6, size in 8 to
    // 10. The values 1, 2 and 7 give 1 + 32 + 1792 = 1825, or 721 hex.
    uint32_t readLockWord() {
        const uint16_t move = readUShort(), rotate = readUShort(), size = readUShort();
        return uint32_t(move & 7) | uint32_t(rotate & 7) << 4 | uint32_t(size & 7) << 8;
    }

    // Reads a part and, through itself, the parts below it. For a plug-in the model is the
    // caller's, the name is read but not stored, and the child list is not read.
    void readPart(int32_t parts) {
        const std::string name = readString();
        const Vector3 position = readLengthVector();
        const Vector3 rotation = readVector();
        const Vector3 scale = readVector();
        int32_t model = pluginModel_;
        if (entry_ != ScriptEntry::Plugin) {
            QvBasicString text = qvAllocBasicString(name.data(), uint32_t(name.size()));
            Qvi_SetPartsName(parts, &text);
            qvFreeBasicString(text);
            model = Qvi_CreateModel();
            if (model < 0 || Qvi_AddModel(parts, model) < 0)
                fail();
        }
        setPartsPlacement(parts, position, rotation, scale);
        readPartOptions(parts);

        const uint16_t shapes = readUShort();
        for (uint16_t k = 0; k < shapes; ++k) {
            const std::string t = nextTag();
            const int32_t type = shapeTypeOf(t);
            if (type >= 0)
                readShape(model, type, t);
            else if (classify(t, kShapeListLevel) < kShapeListLevel)
                return;
        }
        // Sensor links come before the action, and both before the child count. Each optional()
        // leaves the file untouched when its tag is absent, so the next test sees the same bytes.
        if (optional("SPRM"))
            readSensorLinks(parts);
        if (optional("ACTN"))
            readAction(model);
        if (entry_ == ScriptEntry::Plugin)
            return;
        const uint16_t children = readUShort();
        for (uint16_t k = 0; k < children; ++k) {
            const std::string t = nextTag();
            if (t == "PART") {
                const int32_t child = Qvi_CreateChildParts(parts);
                if (child < 0)
                    fail();
                readPart(child);
            } else if (t == "QZMF") {
                // The file becomes a child of this part when the script ends.
                readReference(parts);
            } else if (classify(t, kShapLevel) < kShapLevel) {
                return;
            }
        }
    }

    void readReference(int32_t parts) {
        SceneReference r;
        r.parts = parts;
        r.name = readString();
        // Positions in this record are in millimetres whatever UNIT said, so readLengthVector()
        // must not be used.
        const float mm = millimetreFactor();
        const Vector3 p = readVector();
        r.position = {p.x * mm, p.y * mm, p.z * mm};
        r.rotation = readVector();
        r.scale = readVector();
        // The options are stored on the part that will hold the file, as the file's own part does
        // not exist until loadReference() runs.
        readPartOptions(parts);
        r.fileName = readString();
        // Tested now although the file is loaded later, so a missing file still fails the SHAP
        // record it belongs to.
        if (!fileExists(r.fileName.c_str()))
            fail(kErrScriptParts);
        references_.push_back(r);
    }

    void loadReference(const SceneReference& r) {
        FILE* file = qvpath::openFile(r.fileName, "rb");
        if (!file)
            return;
        uint8_t field[4] = {};
        // The scene data's offset is a 32-bit little-endian value at byte 2 of the file. It is
        // read here because loadSceneFile() takes the offset from its caller.
        const bool sized = std::fseek(file, 2, SEEK_SET) == 0 && std::fread(field, 1, 4, file) == 4;
        std::fclose(file);
        // From here on a failure just leaves this reference out: the script has already been read
        // in full and its result does not change.
        if (!sized || !getParts(r.parts))
            return;
        const int32_t offset = int32_t(loadLittleEndian32(field));
        const int32_t loaded = loadSceneFile(r.parts, r.fileName.c_str(), nullptr, offset, nullptr);
        if (loaded < 0)
            return;
        // Name and placement are set after the load, on the part it returned, so the script's
        // values are the ones set last.
        QvBasicString text = qvAllocBasicString(r.name.data(), uint32_t(r.name.size()));
        Qvi_SetPartsName(loaded, &text);
        qvFreeBasicString(text);
        Vector3 position = r.position, rotation = r.rotation, scale = r.scale;
        Qvi_SetPartsOffset(loaded, &position, &rotation, &scale);
    }

    // ---- Shapes --------------------------------------------------------------------------

    TextureMapping readTextureMapping() {
        TextureMapping texturing;
        const char mapping = readChar();
        // D has no further fields. Reading on would take bytes of the next field.
        if (mapping == 'D')
            return texturing;
        texturing.isDefault = false;
        const char* mappings = "PRSC";
        const char* m = std::strchr(mappings, mapping);
        // strchr() also finds the terminating zero of its string, so a zero byte has to be refused
        // separately. The same test recurs for the other letter sets in this class.
        if (!m || !mapping)
            fail();
        // The method is the letter's place in "PRSC", 0 to 3, and a size letter S adds 4: R with S
        // gives 1 + 4 = 5.
        texturing.method = int32_t(m - mappings);
        const char axis = readChar();
        if (axis == 'X')
            texturing.axis = 2;
        else if (axis == 'Y')
            texturing.axis = 1;
        else if (axis == 'Z')
            texturing.axis = 0;
        else
            fail();
        const char sizes = readChar();
        if (sizes == 'S')
            texturing.method += 4;
        else if (sizes != 'T')
            fail();
        texturing.value1 = readReal();
        texturing.value2 = readReal();
        // With S the two values are millimetres and are converted to the current unit; with T they
        // stay as read.
        if (sizes == 'S') {
            texturing.value1 *= millimetreFactor();
            texturing.value2 *= millimetreFactor();
        }
        const char mix = readChar();
        if (mix == 'M')
            texturing.switches |= 1;
        else if (mix != 'D')
            fail();
        const char transparent = readChar();
        if (transparent == 'A')
            texturing.switches |= 2;
        else if (transparent != 'N')
            fail();
        const char* reverses = "NHVR";
        const char reverse = readChar();
        const char* r = std::strchr(reverses, reverse);
        if (!r || !reverse)
            fail();
        // The letter's place is the value: N is 0, H 1, V 2, R 3.
        texturing.reverse = int32_t(r - reverses);
        texturing.angle = readReal();
        // An exact comparison works because these four whole numbers are represented exactly in a
        // float. Any other angle ends the read.
        if (texturing.angle != 0.0f && texturing.angle != 90.0f && texturing.angle != 180.0f &&
            texturing.angle != 270.0f)
            fail();
        return texturing;
    }

    // A new texture of the script's image number with the mapping; -1 for a number the
    // TXTR records did not give.
    int32_t makeTexture(int32_t imageNumber, const TextureMapping& texturing) {
        const auto found = imageMap_.find(imageNumber);
        if (found == imageMap_.end())
            return -1;
        // Each call creates a texture of its own, so shapes that share an image can still have
        // different mappings.
        const int32_t texture = createTexture(found->second.c_str());
        if (texture < 0)
            fail(kErrScriptTexture);
        if (texturing.isDefault)
            Qvi_SetTextureInfo(texture, 0, 0, 1.0f, 1.0f, 0, 0, 0.0f);
        else
            Qvi_SetTextureInfo(texture, texturing.method, texturing.axis, texturing.value1,
                               texturing.value2, texturing.switches, texturing.reverse,
                               texturing.angle);
        return texture;
    }

    std::vector<ProfilePoint> readProfile(std::vector<int32_t>& flags) {
        const uint16_t n = readUShort();
        // A profile needs at least two points. Coordinates are stored as read, without unit
        // conversion, and flags[k] belongs to points[k].
        if (n < 2)
            fail(kErrScriptShape);
        std::vector<ProfilePoint> points(n);
        flags.assign(n, 0);
        for (uint16_t k = 0; k < n; ++k) {
            points[k].x = readReal();
            points[k].y = readReal();
            flags[k] = readSmooth();
        }
        return points;
    }

    void readShape(int32_t model, int32_t type, const std::string& tag) {
        int32_t shape = pluginShape_;
        // A plug-in's shape already exists, so nothing is created for it. When creating a polygon
        // fails, the engine's own code is passed on; the other types report no specific one.
        if (entry_ != ScriptEntry::Plugin) {
            shape = Qvi_CreateShape(model, type);
            if (shape < 0)
                fail(type == kShapePolygon ? shape : 0);
        }
        // The fields common to all shapes come first and are read in both cases, even the name
        // that a plug-in shape does not take, to keep the file in step.
        const std::string name = readString();
        Vector3 position = readLengthVector();
        Vector3 rotation = readVector();
        Vector3 size = readLengthVector();
        const int16_t colour = readShort();
        const int16_t textureNumber = readShort();
        Qvc_Model* record = getModel(model);
        Qvc_Shape* target = record ? record->shape(shape) : nullptr;
        if (!target)
            fail();
        if (entry_ != ScriptEntry::Plugin)
            target->setName(name.c_str());
        // -1 leaves the shape's colour alone. A number missing from colourMap_ is different: it
        // sets the colour to -1.
        if (colour != -1) {
            const auto mapped = colourMap_.find(colour);
            Qvi_SetShapeColor(model, shape, mapped == colourMap_.end() ? -1 : mapped->second);
        }
        bool textured = false;
        std::vector<std::pair<std::string, int32_t>> meshTextures;
        if (textureNumber >= 0) {
            const TextureMapping texturing = readTextureMapping();
            const int32_t texture = makeTexture(textureNumber, texturing);
            // Set even if the image number is unknown, because it describes the record: a textured
            // polygon has u and v after each vertex, 20 bytes instead of 12 in binary form, and
            // they must be read either way.
            textured = true;
            if (texture >= 0) {
                Qvi_SetShapeTexture(model, shape, texture);
                Qvi_CalcShapeTexture(model, shape);
            }
        } else if (textureNumber == -2) {
            const uint16_t n = readUShort();
            for (uint16_t k = 0; k < n; ++k) {
                const std::string mesh = readString();
                const int16_t image = readShort();
                const TextureMapping texturing = readTextureMapping();
                meshTextures.push_back({mesh, makeTexture(image, texturing)});
            }
            textured = true;
        }
        if (optional("LCKS"))
            target->handleControl = readLockWord();

        readKindFields(model, shape, tag, textured, position, rotation, size);
        Qvi_SetShapeOffset(model, shape, &position, &rotation, &size);
        // A polygon's mesh list is read to keep the file in step but not applied.
        if (type != kShapePolygon && !meshTextures.empty())
            applyMeshTextures(*getModel(model)->shape(shape), meshTextures);
    }

    void readKindFields(int32_t model, int32_t shape, const std::string& tag, bool textured,
                        Vector3& position, Vector3& rotation, Vector3& size) {
        if (tag == "CUBE")
            return;
        if (tag == "SPHE") {
            const int32_t a = readUShort(), b = readUShort();
            float c = readReal(), d = readReal(), e = readReal(), f = readReal();
            // The other values are read into locals first. C++ does not fix the order in which
            // arguments are evaluated, so at most one read may stand inside a call.
            Qvi_SetSphereParameter(model, shape, a, b, &c, &d, &e, &f, readSmooth());
        } else if (tag == "POLE") {
            float a = readReal();
            const int32_t b = readUShort();
            Qvi_SetPoleParameter(model, shape, &a, b, readSmooth());
        } else if (tag == "ROOF") {
            const char kind = readChar();
            if (kind != 'K' && kind != 'Y')
                fail();
            float a = readReal(), b = readReal(), c = 0.0f;
            int32_t direction = 0;
            // Only kind K has a third value and an axis letter. For Y both go to the engine as 0.
            if (kind == 'K') {
                c = readReal();
                const char axis = readChar();
                if (axis != 'X' && axis != 'Y')
                    fail();
                direction = axis == 'Y' ? 1 : 0;
            }
            Qvi_SetRoofParameter(model, shape, kind == 'K' ? 1 : 0, &a, &b, &c, direction);
        } else if (tag == "RING") {
            float a = readReal();
            // The engine routine takes these two in the opposite order: the script's 16 and 32 are
            // passed as 32 and 16.
            const int32_t b = readUShort(), c = readUShort();
            float d = readReal(), e = readReal(), f = readReal(), g = readReal();
            Qvi_SetRingParameter(model, shape, &a, c, b, &d, &e, &f, &g, readSmooth());
        } else if (tag == "CYLI") {
            float a = readReal();
            const int32_t b = readUShort();
            float c = readReal(), d = readReal();
            Qvi_SetCylinderParameter(model, shape, &a, b, &c, &d, readSmooth());
        } else if (tag == "WALL") {
            const char kind = readChar();
            const char* kinds = "NDW";
            const char* k = std::strchr(kinds, kind);
            if (!k || !kind)
                fail();
            float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
            // N has no values, D three and W four; those not read stay 0. The smooth letter and
            // the N or O letter follow for each kind.
            if (kind != 'N') {
                a = readReal();
                b = readReal();
                c = readReal();
                if (kind == 'W')
                    d = readReal();
            }
            const int32_t smooth = readSmooth();
            const char offset = readChar();
            if (offset != 'N' && offset != 'O')
                fail();
            Qvi_SetWallParameter(model, shape, int32_t(k - kinds), &a, &b, &c, &d, smooth,
                                 offset == 'O' ? 1 : 0);
        } else if (tag == "PULL") {
            const int32_t smooth = readSmooth();
            std::vector<int32_t> flags;
            std::vector<ProfilePoint> profile = readProfile(flags);
            setPullParameterForC(model, shape, smooth, int32_t(profile.size()), profile.data(),
                                 flags.data());
        } else if (tag == "REVO") {
            const int32_t a = readUShort();
            float b = readReal(), c = readReal();
            const int32_t smooth1 = readSmooth(), smooth2 = readSmooth();
            std::vector<int32_t> flags;
            std::vector<ProfilePoint> profile = readProfile(flags);
            setRevolveParameterForC(model, shape, a, b, c, smooth1, smooth2,
                                    int32_t(profile.size()), profile.data(), flags.data());
        } else if (tag == "SWEP") {
            // This number is not used, but must be read to reach the path count.
            readUShort();
            const uint16_t n = readUShort();
            std::vector<Vector3> path(n);
            std::vector<int32_t> pathFlags(n);
            for (uint16_t k = 0; k < n; ++k) {
                // Path points are lengths and are converted, unlike the profile points that
                // follow.
                path[k] = readLengthVector();
                pathFlags[k] = readSmooth();
            }
            const int32_t smooth = readSmooth();
            std::vector<int32_t> flags;
            std::vector<ProfilePoint> profile = readProfile(flags);
            // SWEP sets the placement itself, before its parameters; readShape() sets it again
            // afterwards, as it does for the other kinds.
            Qvi_SetShapeOffset(model, shape, &position, &rotation, &size);
            setSweepParameterForC(model, shape, smooth, int32_t(path.size()), path.data(),
                                  pathFlags.data(), int32_t(profile.size()), profile.data(),
                                  flags.data());
        } else if (tag == "POLY") {
            readPolygon(model, shape, textured);
        }
    }

    void readPolygon(int32_t model, int32_t shape, bool textured) {
        Qvc_Shape* target = getModel(model)->shape(shape);
        // A shape whose primitive is not a polygon gives null here and ends the read.
        Qvc_Polygon* polygon = dynamic_cast<Qvc_Polygon*>(target->primitive);
        if (!polygon)
            fail(kErrScriptShape);
        const uint16_t vertices = readUShort();
        if (vertices < 3)
            fail(kErrScriptShape);
        for (uint16_t k = 0; k < vertices; ++k) {
            // Vertices are stored as read, without unit conversion.
            const Vector3 v = readVector();
            int32_t added = 0;
            if (textured) {
                // u stands before v in the record; the two reads are kept in that order.
                const float u = readReal();
                const float w = readReal();
                added = polygon->addVertexTex(v.x, v.y, v.z, u, w);
            } else {
                added = polygon->addVertex(v.x, v.y, v.z);
            }
            if (added < 0)
                fail();
        }
        polygon->shrinkVertices();
        // There may be no normals. The face records then have no normal numbers either, which is
        // why the count is tested again for each face.
        const uint16_t normals = readUShort();
        for (uint16_t k = 0; k < normals; ++k) {
            const Vector3 n = readVector();
            if (polygon->addNormal(n.x, n.y, n.z) < 0)
                fail();
        }
        polygon->shrinkNormals();
        const uint16_t faces = readUShort();
        if (faces < 1)
            fail(kErrScriptShape);
        for (uint16_t f = 0; f < faces; ++f) {
            const uint16_t corners = readUShort();
            // Three to eight corners are accepted. The upper limit is also the size of the two
            // arrays below, so the two must change together.
            if (corners < 3 || corners > 8)
                fail(kErrScriptShape);
            int32_t vertex[8], normal[8];
            for (uint16_t k = 0; k < corners; ++k)
                vertex[k] = readUShort();
            // The normal numbers form a second run after all the vertex numbers. In binary form a
            // triangle takes 2 + 6 + 6 + 1 = 15 bytes with normals and 9 without.
            if (normals > 0)
                for (uint16_t k = 0; k < corners; ++k)
                    normal[k] = readUShort();
            const uint32_t edges = readByteNumber();
            const int32_t result = normals > 0
                                       ? polygon->addFaceNormals(corners, vertex, normal, edges)
                                       : polygon->addFace(corners, vertex, edges);
            if (result < 0)
                fail(kErrScriptShape);
        }
        polygon->shrinkTriangles();
    }

    // Each entry's texture goes to the built mesh of that name, searched from the last mesh.
    void applyMeshTextures(Qvc_Shape& shape,
                           const std::vector<std::pair<std::string, int32_t>>& entries) {
        // Names are matched against built meshes, so this build has to come before the search.
        shape.buildMesh(kBuildMeshes, kFramePlaced, 0);
        for (const auto& [name, texture] : entries) {
            // The image number was not in a TXTR list; that mesh keeps what it has.
            if (texture < 0)
                continue;
            for (int32_t k = int32_t(shape.meshCount) - 1; k >= 0; --k)
                if (shape.meshes[k] && name == shape.meshes[k]->name()) {
                    shape.meshes[k]->setTexture(texture);
                    break;
                }
        }
        shape.buildMesh(kBuildBoth, kFramePlaced, 0);
    }

    // ---- Actions and sensors -------------------------------------------------------------

    void readAction(int32_t model) {
        const int16_t type = readShort();
        uint16_t repeat = readUShort();
        const uint16_t keys = readUShort();
        if (Qvi_CreateNewAction(model) < 0 || Qvi_SetActionNum(model, keys) < 0)
            fail();
        // Type 3 is stored with one repeat whatever the script says, and 0 repeats count as one.
        if (type == 3 || repeat == 0)
            repeat = 1;
        Qvi_SetActionType(model, type, repeat);
        float time = 0.0f;
        for (uint16_t k = 0; k < keys; ++k) {
            const float interval = readReal();
            Vector3 position = readLengthVector();
            Vector3 rotation = readVector();
            Vector3 scale = readVector();
            // A scale of exactly 0 would collapse that axis entirely, so a very small one is
            // stored instead.
            for (float* s : {&scale.x, &scale.y, &scale.z})
                if (*s == 0.0f)
                    *s = 0.0001f;
            float keyTime = time;
            Qvi_SetActionOffset(model, k, &keyTime, &position, &rotation, &scale);
            // A key's time is the sum of the intervals before it: intervals 2, 3 and 1 put the
            // keys at 0, 2 and 5. The last interval is read but affects no key.
            time += interval;
        }
        std::vector<std::pair<int32_t, std::string>> sounds;
        // Four names always stand in the record, empty for unused slots. A sound that cannot be
        // found is left out without ending the read, and the name is passed on as written, not as
        // the resolved path.
        for (int32_t slot = 0; slot < 4; ++slot) {
            const std::string name = readString();
            std::string found = name;
            if (!name.empty() && resolveOnSearchPath(found, nullptr, nullptr))
                sounds.push_back({slot, name});
        }
        Qvi_SetSoundSwitch(model, sounds.empty() ? 0 : 1);
        for (const auto& [slot, name] : sounds)
            Qvi_SetSoundForC(model, slot, 1, name.c_str());
    }

    // Two lists of sensor numbers: those this part carries and those that act on it. The numbers
    // are places in the SENS record, which must therefore come after the SHAP records. If two
    // parts claim one number, the later claim counts.
    void readSensorLinks(int32_t parts) {
        const uint16_t carried = readUShort();
        for (uint16_t k = 0; k < carried; ++k)
            carrier_[readUShort()] = parts;
        const uint16_t acting = readUShort();
        for (uint16_t k = 0; k < acting; ++k)
            actingOn_[readUShort()] = parts;
    }

    void readSensors() {
        const uint16_t count = readUShort();
        std::map<int32_t, int32_t> ordinal; // carrying part -> its next sensor position
        for (uint16_t k = 0; k < count; ++k) {
            const std::string name = readString();
            Vector3 centre = readLengthVector();
            Vector3 size = readLengthVector();
            const int16_t type = readShort();
            const auto carrier = carrier_.find(k);
            const auto target = actingOn_.find(k);
            // A sensor needs both links. Without them its fields have been read to keep the file
            // in step, but nothing is added and no position is used up.
            if (carrier == carrier_.end() || target == actingOn_.end())
                continue;
            // Positions count separately for each carrying part: sensors 0, 1 and 2 carried by
            // parts 5, 7 and 5 get positions 0, 0 and 1.
            Qvi_AddSensorForC(carrier->second, ordinal[carrier->second]++, name.c_str(), &centre,
                              &size, type, target->second);
        }
    }

    // ---- Lights and views ----------------------------------------------------------------

    void readLights() {
        const uint16_t count = readUShort();
        if (count > 15)
            fail();
        Qvi_OffAllLights();
        // Starts at 1 so that light 0 stays: a D record below writes into it, while the other
        // kinds create new lights.
        for (int32_t k = 1; k < lightIndex().capacity(); ++k)
            if (lightIndex().light(k))
                Qvi_DelLight(k);
        for (uint16_t k = 0; k < count; ++k) {
            const char kind = readChar();
            if (!std::strchr("DIPS", kind) || !kind)
                fail();
            const std::string name = readString();
            float colour1[3], colour2[3];
            readRgb(colour1);
            readRgb(colour2);
            const float value1 = readReal(), value2 = readReal(), value3 = readReal();
            if (kind == 'P' || kind == 'S')
                lightPosition_ = readLengthVector();
            if (kind == 'S') {
                lightDirection_ = readVector();
                spot1_ = readReal();
                spot2_ = readReal();
            } else if (kind == 'D' || kind == 'I') {
                lightDirection_ = readVector();
            }
            const char on = readChar();
            if (on != 'Y' && on != 'N')
                fail();

            Vector3 d = lightDirection_;
            // A direction that is practically zero cannot be normalised without dividing by almost
            // nothing. The diagonal used instead comes out as about -0.577 on each axis.
            if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f && std::fabs(d.z) < 1e-6f)
                d = {-1.0f, -1.0f, -1.0f};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            d = {d.x / length, d.y / length, d.z / length};
            int32_t index = 0;
            std::string lightName = name;
            // Light 0 keeps its fixed name; the name in the script is read but not used.
            if (kind == 'D') {
                lightName = qvtext::sj("デフォルト光源");
            } else {
                index = Qvi_CreateLight();
                if (index < 0)
                    fail();
            }
            Qvc_Light* light = lightIndex().light(index);
            if (!light)
                fail();
            const int32_t lightKind = kind == 'P' ? 1 : (kind == 'S' ? 2 : 0);
            light->set(colour1[0], colour1[1], colour1[2], colour2[0], colour2[1], colour2[2], d.x,
                       d.y, d.z, lightPosition_.x, lightPosition_.y, lightPosition_.z, spot1_,
                       spot2_, value1, value2, value3, lightKind, lightName.c_str());
            updateLight(index);
            if (on == 'Y') {
                drawInfo().currentView = 3;
                Qvi_OnLight(index);
            }
        }
    }

    void readViews() {
        float nearDistance = readLength(), farDistance = readLength();
        Qvi_SetFixedNearClip(&nearDistance);
        Qvi_SetFixedFarClip(&farDistance);
        // Clipping is switched on only for a proper range: 0 and 0, for example, give mode 0.
        Qvi_SetClippingMode(nearDistance < farDistance ? 1 : 0);
        const uint16_t count = readUShort();
        for (uint16_t k = 0; k < count; ++k) {
            const std::string name = readString();
            const Vector3 eye = readLengthVector();
            Vector3 direction = readVector();
            // Degrees, as the view routines take them.
            const float fieldOfView = readReal();
            const float bank = readReal();
            const float distance = readLength();
            // The first view overwrites view 0 of row 0; each further one is created in row 1.
            const int32_t row = k == 0 ? 0 : 1;
            const int32_t index = k == 0 ? 0 : Qvi_CreateView(1);
            if (index < 0)
                fail();
            QvBasicString text = qvAllocBasicString(name.data(), uint32_t(name.size()));
            const int32_t result =
                Qvi_SetView(row, index, &eye, &direction, &fieldOfView, &bank, &distance, &text);
            qvFreeBasicString(text);
            if (result < 0)
                fail();
            // The view routine keeps the current camera's name; the script names it too.
            if (k == 0)
                if (Qvc_View* current = viewIndex().view(row, index))
                    current->setName(name.c_str());
        }
    }

    // Not owned: loadScript opens the file and closes it after the read, whether or not it failed.
    FILE* file_;
    ScriptEntry entry_;
    int32_t pluginModel_, pluginShape_;
    bool text_ = false;
    int32_t version_ = 1;
    // Index into kCentimetresPerUnit, in force until a UNIT record changes it.
    int32_t scriptUnit_ = 2;
    // Holds at most one tag; empty means none. Only nextTag() looks here, while optional() and the
    // value readers go straight to the file.
    std::string pushedBack_;
    // Script numbers to engine colour indices and to resolved image paths. They last for the whole
    // script, so later SHAP records can use numbers from earlier ones.
    std::map<int32_t, int32_t> colourMap_;
    std::map<int32_t, std::string> imageMap_;
    std::map<int32_t, int32_t> carrier_, actingOn_;
    std::vector<SceneReference> references_;
    // Kept between lights: a kind that has no such field in its record is set with the value last
    // read for an earlier light, or 0 if there was none.
    Vector3 lightPosition_{0.0f, 0.0f, 0.0f}, lightDirection_{0.0f, 0.0f, 0.0f};
    float spot1_ = 0.0f, spot2_ = 0.0f;
};

// The program's own "~qztmp" folder in front of search list 0 while a script is read.
class TemporarySearchEntry {
public:
    TemporarySearchEntry() : folder_(qvruntime::programSubFolder("~qztmp")) {
        // With an empty folder name nothing is inserted, and the destructor then has nothing to
        // remove.
        if (!folder_.empty())
            insertSearchPath(0, 0, folder_.c_str());
    }
    ~TemporarySearchEntry() {
        // Removes the entry only if it still stands first, so a list that was changed meanwhile
        // does not lose someone else's folder.
        const char* first = getSearchPath(0, 0);
        if (!folder_.empty() && first && folder_ == first)
            removeSearchPath(0, 0);
    }

private:
    std::string folder_;
};

} // namespace

// Returns 0 or an engine error. -1 for parts is allowed and means that none was given; model and
// shape are used for a plug-in entry. The offset lets a script start inside a larger file.
int32_t loadScript(int32_t parts, const char* fileName, int32_t offset, ScriptEntry entry,
                   int32_t model, int32_t shape) {
    if (parts != -1 && !isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    FILE* file = qvpath::openFile(fileName ? fileName : "", "rb");
    if (!file)
        return setEngineError(kErrOpen);
    if (offset < 0 || std::fseek(file, offset, SEEK_SET) != 0) {
        std::fclose(file);
        return setEngineError(kErrSeek);
    }
    // Inserted once the script itself is open, so it affects only the files the script names. It
    // lasts until this function returns, which covers the referenced scene files too.
    TemporarySearchEntry temporary;
    int32_t result = 0;
    try {
        ScriptReader reader(file, entry, model, shape);
        reader.run(parts);
    } catch (const ScriptFailure& failure) {
        if (failure.code != 0)
            setEngineError(failure.code);
        result = kErrRead;
    }
    std::fclose(file);
    if (result < 0)
        return setEngineError(result);
    clearEngineError();
    return 0;
}
