/*
 * Keeps the table of colours and turns them into back-end materials, scene-file records and the
 * material parts of VRML, render and X files. The back end has fewer material slots than there may
 * be colours, so a slot is lent to a colour when it is selected and taken back from the least used
 * one when none is free; the colour's slot number and the slot's owner entry must agree. Saving
 * and loading share an index map and a counter, through which a colour met again is stored as its
 * file index alone. A loaded colour is merged with an equal one in the table.
 */
#include "model/colour.h"
#include "base/cnumber.h"

#include "base/filestream.h"
#include "base/glbackend.h"
#include "base/renderstream.h"
#include "base/vrmlstream.h"
#include "base/xfilestream.h"
#include "geometry/exportcontext.h"
#include "model/engine.h"

#include "text/cp932.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Twelve colour components, four single values and the type, at 4 bytes each: 17 * 4 = 68. A field
// added to the record changes what callers on the other side must pass.
static_assert(sizeof(ColorRecord) == 68, "ColorRecord is 68 bytes at the interface");

namespace {

constexpr int32_t kDefaultMaterialSlot = 14; // the back end's default material (list 15)
constexpr int32_t kNameBytes = 31;

// The colour table's own state beside the table: the current colour, the save and load
// counter, the lent material slots and what was selected last.
struct ColorState {
    // An index into the table, stored as given; it may name an empty slot.
    int32_t current = 0;
    // The save compares file indices with this count to tell whether a colour's values are already
    // in the file.
    int32_t written = 0;
    // The colour index each slot is lent to, or -1 for a free slot.
    int32_t slotOwner[kMaterialSlots];
    int32_t slotUse[kMaterialSlots];
    // The colour whose material was selected last, or -1 when that is unknown; -1 makes the next
    // selection go through to the back end.
    int32_t lastColour = -1;
    int32_t lastOneSided = 1;
    // Needed because the arrays would otherwise start as zeros, which would say that colour 0 owns
    // all the slots.
    ColorState() { freeSlots(); }
    // Clears this side only: the colours' own slot numbers must be reset or their table freed
    // along with it.
    void freeSlots() {
        for (int32_t s = 0; s < kMaterialSlots; ++s) {
            slotOwner[s] = -1;
            slotUse[s] = 0;
        }
        lastColour = -1;
    }
};

ColorState state;

void setRgb(float* rgb, float r, float g, float b) {
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

void copyRgb(float* to, const float* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Exact comparison, with no tolerance: two components that differ in their last bit make two
// colours.
bool sameRgb(const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// A product truncated towards zero, kept within int32 (a value beyond it, or not a number, is 0).
int32_t truncated(float value) {
    // The limit is the largest float below 2^31, and the negated test sends NaN to 0 as well. A
    // highlight of 0.3 times 128 is 38.4 and comes out as 38.
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(value);
}

// A colour component 0 to 1 as a byte: times 255, truncated, kept within 0 to 255.
uint32_t componentByte(float value) {
    // 0.5 gives 127.5 and so the byte 127; NaN fails the first test and gives 0.
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint32_t>(scaled);
}

// The first negative result of a sequence of writes or reads.
void keepFirstError(int32_t& first, int32_t result) {
    if (first >= 0 && result < 0)
        first = result;
}

// A read error that the stream has already reported is passed on without a second report; after
// any other last error the read error is reported here.
int32_t reportReadFailure() {
    return engineLastError() == kErrRead ? kErrRead : setEngineError(kErrRead);
}

// Lets every colour that holds the slot give it up and frees it.
void releaseSlot(int32_t slot) {
    // The whole table is searched, not just the owner, because a colour may still carry the number
    // of a slot that has since gone to another.
    ColorTable& table = colorTable();
    for (uint16_t n = 0; n < table.capacity(); ++n) {
        if (Qvc_Color* colour = table.at(n); colour && colour->materialSlot == slot)
            colour->materialSlot = -1;
    }
    // This test needs the owner entry, so it comes before that entry is cleared. Without it,
    // selecting the same colour again would be skipped although its slot is gone.
    if (state.lastColour >= 0 && state.slotOwner[slot] == state.lastColour)
        state.lastColour = -1;
    state.slotOwner[slot] = -1;
    state.slotUse[slot] = 0;
}

// The slot lent to the colour, or -1 when its record names one that another colour now holds.
int32_t heldSlot(const Qvc_Color& colour, int32_t index) {
    const int32_t slot = colour.materialSlot;
    if (slot >= 0 && slot < kMaterialSlots && state.slotOwner[slot] == index)
        return slot;
    return -1;
}

// Gives the colour the slot and builds the slot's material. A slot whose material could not be
// built (no perspective context, the default-material mode) is freed again, so that the next
// selection builds it.
bool lendSlot(Qvc_Color& colour, int32_t index, int32_t slot, int32_t useCount) {
    // The slot must be free or released beforehand: nothing here tells an earlier holder that it
    // has lost it.
    colour.materialSlot = slot;
    state.slotOwner[slot] = index;
    state.slotUse[slot] = useCount;
    if (colour.makeMaterial(slot))
        return true;
    releaseSlot(slot);
    return false;
}

// The slot with the smallest use count, the lowest on a tie.
int32_t leastUsedSlot() {
    int32_t best = 0;
    for (int32_t s = 1; s < kMaterialSlots; ++s)
        if (state.slotUse[s] < state.slotUse[best])
            best = s;
    return best;
}

int32_t firstFreeSlot() {
    for (int32_t s = 0; s < kMaterialSlots; ++s)
        if (state.slotOwner[s] < 0)
            return s;
    return -1;
}

// The lowest index other than `except` whose colour equals the given one, else -1.
int32_t findColorEqualTo(const Qvc_Color& colour, int32_t except) {
    ColorTable& table = colorTable();
    for (uint16_t n = 0; n < table.capacity(); ++n) {
        const Qvc_Color* other = table.at(n);
        // Passing -1 as the exception searches the whole table, since no index equals it.
        if (other && n != except && Qvc_Color::equals(*other, colour))
            return n;
    }
    return -1;
}

// ---- Scene-file record ----------------------------------------------------------------------

// The colour's file index: its index-map entry, given now (the next one after the counter) when
// the save driver has not numbered it; -1 for a colour outside the table.
int32_t fileIndexOf(const Qvc_Color& colour) {
    if (!isColorIndex(colour.index) || colorTable().at(colour.index) != &colour)
        return -1;
    int32_t fileIndex = getColorIndexMap(colour.index);
    if (fileIndex < 0) {
        // The counter is not advanced here but in writeFields, after the values; that is how
        // writeFields sees that this colour is still to be written in full.
        fileIndex = state.written + 1;
        setColorIndexMap(colour.index, fileIndex);
    }
    return fileIndex;
}

int32_t writeFields(const Qvc_Color& colour, Qvc_FileStream& stream) {
    int32_t first = 0;
    const int32_t fileIndex = fileIndexOf(colour);
    keepFirstError(first, stream.writeInt32(fileIndex));
    // An index at or below the counter means the values are already in the file, so the index
    // alone is written. With the counter at 4, a new colour gets index 5, its values follow and
    // the counter becomes 5; saving it again writes just 5. Indices given by the save driver must
    // therefore come up in rising order.
    if (fileIndex < 0 || fileIndex <= state.written)
        return first;
    const int32_t length = static_cast<int32_t>(strnlen(colour.name, sizeof colour.name - 1));
    keepFirstError(first, stream.writeInt32(length));
    if (length > 0)
        keepFirstError(first, stream.write(colour.name, 1, length));
    // The order of these fields is the file format; readBody must take them in the same order.
    for (const float* rgb : {colour.ambient, colour.object, colour.specular, colour.emission})
        for (int k = 0; k < 3; ++k)
            keepFirstError(first, stream.writeFloat(rgb[k]));
    for (float value :
         {colour.opacity, colour.refractiveIndex, colour.reflectance, colour.highlight})
        keepFirstError(first, stream.writeFloat(value));
    keepFirstError(first, stream.writeInt32(colour.type));
    // Three end words, which readBody reads and drops.
    for (int k = 0; k < 3; ++k)
        keepFirstError(first, stream.writeInt32(-1));
    ++state.written;
    return first;
}

// The body of a record read into a staging colour: name, material values, type, end words.
int32_t readBody(Qvc_FileStream& stream, Qvc_Color& colour) {
    int32_t length = 0;
    if (stream.readInt32(length) < 0)
        return reportReadFailure();
    // The field keeps 31 bytes; a longer name, or one beyond the file, comes from a damaged file.
    if (length < 0 || length > kNameBytes || length > stream.remainingBytes())
        return setEngineError(kErrRead);
    // One byte more than the longest name and filled with zeros, so the text is terminated at any
    // accepted length.
    char text[kNameBytes + 1] = {};
    if (length > 0 && stream.read(text, 1, length, 0) < 0)
        return reportReadFailure();
    colour.setName(text);
    for (float* rgb : {colour.ambient, colour.object, colour.specular, colour.emission})
        for (int k = 0; k < 3; ++k)
            if (stream.readFloat(rgb[k]) < 0)
                return reportReadFailure();
    for (float* value :
         {&colour.opacity, &colour.refractiveIndex, &colour.reflectance, &colour.highlight})
        if (stream.readFloat(*value) < 0)
            return reportReadFailure();
    if (stream.readInt32(colour.type) < 0)
        return reportReadFailure();
    // The end words are consumed so that the stream stands behind the record.
    for (int k = 0; k < 3; ++k) {
        int32_t spare = 0;
        if (stream.readInt32(spare) < 0)
            return reportReadFailure();
    }
    return 0;
}

// The table colour that stands for a colour read: an equal one, else a new one with its values.
// The index and whether it was made now; -17 (reported) when no colour can be had.
int32_t colourFor(const Qvc_Color& read, bool& made) {
    // The caller deletes the colour again after a later failure, but only when it was made here;
    // an equal one was in the table before.
    made = false;
    // Names do not count in the comparison, so an equal colour keeps its own name and the name
    // from the file is dropped.
    const int32_t equal = findColorEqualTo(read, -1);
    if (equal >= 0)
        return equal;
    const int32_t n = newColor();
    if (n < 0)
        return setEngineError(kErrTableFull);
    Qvc_Color* colour = colorTable().at(n);
    // The index and the empty material slot come from newColor and are left alone by set, which
    // does not cover the type either; hence the separate assignment below.
    colour->set(read.ambient, read.object, read.specular, read.emission, read.opacity,
                read.refractiveIndex, read.reflectance, read.highlight, read.name);
    colour->type = read.type;
    made = true;
    return n;
}

// ---- Render files -----------------------------------------------------------------------------

int32_t putRgbLine(Qvc_RenderTextStream& stream, const float* rgb) {
    // Blanks go between the components only, and the line ends after the third.
    int32_t first = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            keepFirstError(first, stream.putChar(' '));
        keepFirstError(first, stream.putReal(rgb[k]));
    }
    keepFirstError(first, stream.endLine());
    return first;
}

int32_t putRgb(Qvc_RenderBinaryStream& stream, const float* rgb) {
    int32_t first = 0;
    for (int k = 0; k < 3; ++k)
        keepFirstError(first, stream.writeFloat(rgb[k]));
    return first;
}

int32_t putXRgb(Qvc_XFileStream& stream, const float* rgb) {
    int32_t first = 0;
    // Each component is followed by its own semicolon, the third included; the caller adds the one
    // that closes the colour.
    for (int k = 0; k < 3; ++k) {
        keepFirstError(first, stream.putReal(rgb[k]));
        keepFirstError(first, stream.putText(";"));
    }
    return first;
}

// The material written for an empty colour slot below the last used colour, so that every
// colour keeps its material number.
const Qvc_Color& placeholderColour() {
    // Holds the record's member defaults, not the values of reset, and is shared by all callers,
    // so it must stay unchanged.
    static const Qvc_Color colour;
    return colour;
}

const Qvc_Color& colourOrPlaceholder(int32_t index) {
    const Qvc_Color* colour = getColor(index);
    return colour ? *colour : placeholderColour();
}

void writeVrmlLine(Qvc_VrmlStream& stream, const char* format, double a, double b, double c) {
    char line[160];
    qvnum::format(line, sizeof line, format, a, b, c);
    stream.writeLine(line);
}

void writeVrmlLine(Qvc_VrmlStream& stream, const char* format, double a) {
    char line[80];
    qvnum::format(line, sizeof line, format, a);
    stream.writeLine(line);
}

} // namespace

// ---- The colour record ------------------------------------------------------------------------

void Qvc_Color::reset(int32_t ownIndex) {
    // Sets the slot number to -1 without releasing a slot, so it suits a colour that holds none,
    // as in newColor.
    index = ownIndex;
    copyText(name, "color", sizeof name);
    setRgb(ambient, 0.5f, 0.5f, 0.5f);
    setRgb(object, 0.8f, 0.8f, 0.8f);
    setRgb(specular, 0.5f, 0.5f, 0.5f);
    setRgb(emission, 0.0f, 0.0f, 0.0f);
    opacity = 1.0f;
    refractiveIndex = 1.5f;
    reflectance = 0.0f;
    highlight = 0.5f;
    type = 0;
    materialSlot = -1;
}

void Qvc_Color::set(const float ambientColour[3], const float objectColour[3],
                    const float specularColour[3], const float emissionColour[3],
                    float opacityValue, float refraction, float reflection, float highlightValue,
                    const char* text) {
    // Index, type and material slot stay as they are. A material already built keeps the old
    // values until updateColorMaterial rebuilds it.
    copyRgb(ambient, ambientColour);
    copyRgb(object, objectColour);
    copyRgb(specular, specularColour);
    copyRgb(emission, emissionColour);
    opacity = opacityValue;
    refractiveIndex = refraction;
    reflectance = reflection;
    highlight = highlightValue;
    setName(text);
}

void Qvc_Color::setName(const char* text) {
    copyText(name, text, sizeof name);
}

// The name is not part of the record; fromRecord takes it as a separate argument.
void Qvc_Color::toRecord(ColorRecord& record) const {
    copyRgb(record.ambient, ambient);
    copyRgb(record.object, object);
    copyRgb(record.specular, specular);
    copyRgb(record.emission, emission);
    record.opacity = opacity;
    record.refractiveIndex = refractiveIndex;
    record.reflectance = reflectance;
    record.highlight = highlight;
    record.type = type;
}

void Qvc_Color::fromRecord(const ColorRecord& record, const char* text) {
    set(record.ambient, record.object, record.specular, record.emission, record.opacity,
        record.refractiveIndex, record.reflectance, record.highlight, text);
    type = record.type;
}

int32_t Qvc_Color::equals(const Qvc_Color& a, const Qvc_Color& b) {
    // Name, index and material slot are left out, so two colours that differ only in those count
    // as equal.
    const bool same = sameRgb(a.ambient, b.ambient) && sameRgb(a.object, b.object) &&
                      sameRgb(a.specular, b.specular) && sameRgb(a.emission, b.emission) &&
                      a.opacity == b.opacity && a.refractiveIndex == b.refractiveIndex &&
                      a.reflectance == b.reflectance && a.highlight == b.highlight &&
                      a.type == b.type;
    return same ? 1 : 0;
}

// Each component has its own byte: a sum of the unmasked products would carry green's low bits
// into red (grey 0.5 would come out with red 255).
uint32_t Qvc_Color::toColorRef() const {
    // Red is the lowest byte, then green and blue, with 255 in the top byte: a grey of 0.5 gives
    // 127 three times, which is 0xFF7F7F7F.
    return componentByte(object[0]) | componentByte(object[1]) << 8 |
           componentByte(object[2]) << 16 | 0xFF000000u;
}

bool Qvc_Color::makeMaterial(int32_t slot) const {
    if (slot < 0 || slot >= kMaterialSlots || getDefaultMaterialMode() == 1)
        return false;
    // The list is created in the context that is current, so the perspective view has to be made
    // current first.
    if (!makeView3Current())
        return false;
    makeMaterialList(slot, *this);
    return true;
}

const char* Qvc_Color::renderKind() const {
    // Type 1 wins over the opacity, so a half-transparent mirror is still MIRROR. An opacity of
    // 0.99 is already TRANS, as only exactly 1.0 is NORMAL.
    if (type == 1)
        return "MIRROR";
    return opacity != 1.0f ? "TRANS" : "NORMAL";
}

int32_t Qvc_Color::saveFile(Qvc_FileStream& stream) {
    int32_t first = 0;
    keepFirstError(first, stream.beginBlock(9));
    stream.traceName("Qvc_Color::saveFile1");
    keepFirstError(first, writeFields(*this, stream));
    stream.traceName("Qvc_Color::saveFile2");
    keepFirstError(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_Color::saveFilePlain(Qvc_FileStream& stream) {
    return writeFields(*this, stream);
}

int32_t saveColorRecord(Qvc_FileStream& stream, int32_t index) {
    if (Qvc_Color* colour = getColor(index))
        return colour->saveFile(stream);
    Qvc_Color standIn;
    return standIn.saveFile(stream);
}

int32_t saveColorRecordPlain(Qvc_FileStream& stream, int32_t index) {
    if (Qvc_Color* colour = getColor(index))
        return colour->saveFilePlain(stream);
    Qvc_Color standIn;
    return standIn.saveFilePlain(stream);
}

int32_t Qvc_Color::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Color::loadFile1");
    int32_t fileIndex = 0;
    if (stream.readInt32(fileIndex) < 0)
        return reportReadFailure();
    // -1 is the lowest index the writer stores; anything below it means a damaged file.
    if (fileIndex < -1)
        return setEngineError(kErrRead);
    if (fileIndex >= 0) {
        const int32_t known = getColorIndexMap(fileIndex);
        // A repeated colour has no values behind its index, so reading must stop here; reading on
        // would take the next record for this one's body.
        if (known >= 0 && isUsedColorIndex(known)) {
            stream.traceName("Qvc_Color::loadFile2");
            stream.resync(1);
            return known;
        }
    }

    // The values are read aside first, so that a damaged record leaves the table as it was.
    Qvc_Color read;
    // A record of -1 has no body either; the colour then keeps its member defaults and is looked
    // up or made with those.
    if (fileIndex >= 0) {
        if (const int32_t result = readBody(stream, read); result < 0)
            return result;
    }
    stream.traceName("Qvc_Color::loadFile2");
    stream.resync(1);

    bool made = false;
    const int32_t result = colourFor(read, made);
    // A colour without a file index is neither entered in the map nor counted.
    if (result < 0 || fileIndex < 0)
        return result;
    // Later records name this colour by its file index alone, so without a map entry the load
    // cannot go on. Only a colour made for this record is removed again.
    if (!setColorIndexMap(fileIndex, result)) {
        if (made)
            deleteColor(result);
        return engineLastError() == kErrMemory ? kErrMemory : setEngineError(kErrRead);
    }
    if (made && result < kMaterialSlots) {
        // The slot of the same number is made ready for the colour, taken from whoever held it.
        releaseSlot(result);
        // Use count 0 makes this slot the first to be taken over until the colour is really
        // selected. A build that fails is no error here: the slot is freed again and a later
        // selection builds it.
        lendSlot(*colorTable().at(result), result, result, 0);
        // Building a list changes the current material, so the next selection must not be skipped.
        state.lastColour = -1;
    }
    ++state.written;
    return result;
}

// The name matches the DEF line that vrmlFileOut writes, which has to come earlier in the file.
void Qvc_Color::vrmlUse(Qvc_VrmlStream& stream) const {
    char line[48];
    qvnum::format(line, sizeof line, "material USE COLOR_%d\n", index);
    stream.writeLine(line);
}

void Qvc_Color::vrmlFileOut(Qvc_VrmlStream& stream, int32_t& written) const {
    // The flag belongs to the caller, who keeps one for each colour and output: the first call
    // defines the material and sets it, later calls refer to that definition.
    if (written) {
        vrmlUse(stream);
        return;
    }
    written = 1;
    char line[48];
    qvnum::format(line, sizeof line, "material DEF COLOR_%d Material {\n", index);
    stream.writeLine(line);
    stream.raiseDepth();
    writeVrmlLine(stream, "diffuseColor %.2g %.2g %.2g\n", object[0], object[1], object[2]);
    // VRML takes a single ambient number here; the red component stands for all three.
    writeVrmlLine(stream, "ambientIntensity %.2g\n", ambient[0]);
    writeVrmlLine(stream, "emissiveColor %.2g %.2g %.2g\n", emission[0], emission[1], emission[2]);
    writeVrmlLine(stream, "shininess %.2g\n", highlight);
    writeVrmlLine(stream, "specularColor %.2g %.2g %.2g\n", specular[0], specular[1], specular[2]);
    // Opacity runs the other way round: 0.75 is written as a transparency of 0.25.
    writeVrmlLine(stream, "transparency %.2g\n", 1.0 - static_cast<double>(opacity));
    stream.lowerDepth();
    stream.writeLine("}\n");
}

int32_t Qvc_Color::raytraceFileOut(Qvc_RenderTextStream& stream) const {
    int32_t first = 0;
    const char* kind = renderKind();
    keepFirstError(first, stream.putText(kind));
    keepFirstError(first, stream.endLine());
    keepFirstError(first, putRgbLine(stream, object));
    keepFirstError(first, putRgbLine(stream, ambient));
    keepFirstError(first, putRgbLine(stream, specular));
    // The highlight of 0 to 1 becomes a whole number of 0 to 128, so 0.5 is written as 64.
    keepFirstError(first, stream.putInt(truncated(highlight * 128.0f)));
    keepFirstError(first, stream.endLine());
    keepFirstError(first, putRgbLine(stream, emission));
    // The kind word at the start tells a reader what follows the emission: the reflectance for
    // MIRROR, opacity and refractive index for TRANS, nothing for NORMAL.
    if (std::strcmp(kind, "MIRROR") == 0) {
        keepFirstError(first, stream.putReal(reflectance));
        keepFirstError(first, stream.endLine());
    } else if (std::strcmp(kind, "TRANS") == 0) {
        keepFirstError(first, stream.putReal(opacity));
        keepFirstError(first, stream.putChar(' '));
        keepFirstError(first, stream.putReal(refractiveIndex));
        keepFirstError(first, stream.endLine());
    }
    return first;
}

int32_t Qvc_Color::binaryFileOut(Qvc_RenderBinaryStream& stream) const {
    // Same fields in the same order as raytraceFileOut, but with no separators, so the kind word
    // alone shows where the record ends.
    int32_t first = 0;
    const char* kind = renderKind();
    keepFirstError(first, stream.putCountedText(kind));
    keepFirstError(first, putRgb(stream, object));
    keepFirstError(first, putRgb(stream, ambient));
    keepFirstError(first, putRgb(stream, specular));
    keepFirstError(first, stream.writeInt32(truncated(highlight * 128.0f)));
    keepFirstError(first, putRgb(stream, emission));
    if (std::strcmp(kind, "MIRROR") == 0) {
        keepFirstError(first, stream.writeFloat(reflectance));
    } else if (std::strcmp(kind, "TRANS") == 0) {
        keepFirstError(first, stream.writeFloat(opacity));
        keepFirstError(first, stream.writeFloat(refractiveIndex));
    }
    return first;
}

int32_t Qvc_Color::xFileOut(Qvc_XFileStream& stream, int32_t powerSwitch) const {
    int32_t first = 0;
    keepFirstError(first, putXRgb(stream, object));
    keepFirstError(first, stream.putReal(opacity));
    // The first semicolon ends the opacity, the second the four-part face colour.
    keepFirstError(first, stream.putText(";;"));
    keepFirstError(first, stream.endLine());
    // Unlike in the render files the power keeps its fraction: 0.3 gives about 38.4, not 38. A
    // switch of 0 writes the power as 0.
    const double power = powerSwitch != 0 ? static_cast<double>(highlight * 128.0f) : 0.0;
    keepFirstError(first, stream.putReal(power));
    keepFirstError(first, stream.putText(";"));
    keepFirstError(first, stream.endLine());
    keepFirstError(first, putXRgb(stream, specular));
    keepFirstError(first, stream.putText(";"));
    keepFirstError(first, stream.endLine());
    keepFirstError(first, putXRgb(stream, emission));
    keepFirstError(first, stream.putText(";"));
    keepFirstError(first, stream.endLine());
    return first;
}

// ---- The colour table ---------------------------------------------------------------------------

ColorTable& colorTable() {
    // Created on first use, so it is ready even for code that runs while other static objects are
    // being set up.
    static ColorTable table(kColorTableStep);
    return table;
}

bool isColorIndex(int32_t index) {
    return colorTable().inRange(index);
}

bool isUsedColorIndex(int32_t index) {
    return colorTable().holds(index);
}

Qvc_Color* getColor(int32_t index) {
    return colorTable().at(index);
}

int32_t currentColorIndex() {
    return state.current;
}

void setCurrentColorIndex(int32_t index) {
    state.current = index;
}

bool initColorTable(uint16_t n) {
    // Dropping the old table also forgets its lent slots, which would otherwise name colours of
    // the new table as owners.
    clearColorTable();
    if (!colorTable().allocate(n))
        return false;
    // The table always starts with one colour, which becomes the current one; if it cannot be
    // made, the table is left empty.
    const int32_t first = newColor();
    if (first < 0) {
        clearColorTable();
        return false;
    }
    static const std::string name = qvtext::sj("デフォルト色");
    colorTable().at(first)->setName(name.c_str());
    state.current = first;
    return true;
}

void clearColorTable() {
    // The back end's lists are not touched; with no owners left they are rebuilt as slots are lent
    // again.
    colorTable().free();
    state.freeSlots();
    state.current = 0;
    state.written = 0;
}

int32_t newColor() {
    const int32_t n = colorTable().create(kColorTableStep);
    // The record learns its own index here; saving and the VRML names depend on it.
    if (n >= 0)
        colorTable().at(n)->reset(n);
    return n;
}

void deleteColor(int32_t index) {
    if (!isUsedColorIndex(index))
        return;
    // An owner entry left behind would keep the slot from being found as free, so slots are
    // released before the colour is erased.
    for (int32_t s = 0; s < kMaterialSlots; ++s)
        if (state.slotOwner[s] == index)
            releaseSlot(s);
    if (state.lastColour == index)
        state.lastColour = -1;
    colorTable().erase(index);
}

int32_t findEqualColor(int32_t index) {
    const Qvc_Color* colour = getColor(index);
    return colour ? findColorEqualTo(*colour, index) : -1;
}

int32_t getColorTableLength() {
    ColorTable& table = colorTable();
    // Searches from the top, so gaps count: colours at 0 and 4 give a length of 5.
    for (int32_t n = table.capacity() - 1; n >= 0; --n)
        if (table.holds(n))
            return n + 1;
    return 0;
}

bool setColorIndexMap(int32_t n, int32_t value) {
    return colorTable().setIndexMap(n, value);
}

int32_t getColorIndexMap(int32_t n) {
    return colorTable().indexMap(n);
}

int32_t colorsWrittenCounter() {
    return state.written;
}

void setColorsWrittenCounter(int32_t count) {
    state.written = count;
}

// ---- Material slots -----------------------------------------------------------------------------

void selectColorMaterial(int32_t index, int32_t oneSided) {
    if (getDefaultMaterialMode() == 1) {
        selectMaterial(0, state.lastOneSided);
        state.lastColour = -1;
        return;
    }
    Qvc_Color* colour = getColor(index);
    if (!colour) {
        selectMaterial(kDefaultMaterialSlot, oneSided);
        state.lastColour = -1;
        state.lastOneSided = oneSided;
        return;
    }
    // Skips a repeated selection while drawing; the use count does not rise for it.
    if (index == state.lastColour && oneSided == state.lastOneSided)
        return;
    int32_t slot = heldSlot(*colour, index);
    if (slot >= 0) {
        // The count grows with each change to the colour, so colours that are switched to often
        // keep their slots.
        ++state.slotUse[slot];
        state.lastColour = index;
        state.lastOneSided = oneSided;
        selectMaterial(slot, oneSided);
        return;
    }
    // The number may name a slot that another colour owns now, so it is dropped before a new one
    // is sought.
    colour->materialSlot = -1;
    // A free slot has been used 0 times; a slot taken over starts counting again.
    slot = firstFreeSlot();
    if (slot < 0) {
        // With use counts 5, 2 and 2 as the lowest, the first slot with 2 is taken. Its old holder
        // must be released before lendSlot writes the new owner.
        slot = leastUsedSlot();
        releaseSlot(slot);
    }
    const bool built = lendSlot(*colour, index, slot, 1);
    // After a failed build the colour must not pass as selected, or the shortcut above would keep
    // it from being built next time.
    state.lastColour = built ? index : -1;
    state.lastOneSided = oneSided;
    selectMaterial(slot, oneSided);
}

void updateColorMaterial(int32_t index) {
    // Only a colour that holds a slot has anything to rebuild; any other gets its current values
    // when it is next selected.
    Qvc_Color* colour = getColor(index);
    if (!colour)
        return;
    const int32_t slot = heldSlot(*colour, index);
    if (slot < 0)
        return;
    ++state.slotUse[slot];
    // Building a list also makes its material current, which is no longer the last selected.
    state.lastColour = -1;
    // A slot whose list could not be rebuilt still shows the old values, so it is given up and
    // built afresh later.
    if (!colour->makeMaterial(slot))
        releaseSlot(slot);
}

void setColorLineColor(int32_t index) {
    const Qvc_Color* colour = getColor(index);
    // An empty or out-of-range index draws with the object colour of the placeholder.
    setColor((colour ? *colour : placeholderColour()).toColorRef());
}

void resetColorMaterials() {
    // Both sides of the lending are cleared together, and each colour gets a newly built material
    // at its next selection.
    ColorTable& table = colorTable();
    for (uint16_t n = 0; n < table.capacity(); ++n)
        if (Qvc_Color* colour = table.at(n))
            colour->materialSlot = -1;
    state.freeSlots();
}

int32_t materialSlotOwner(int32_t slot) {
    return slot >= 0 && slot < kMaterialSlots ? state.slotOwner[slot] : -1;
}

int32_t materialSlotUseCount(int32_t slot) {
    return slot >= 0 && slot < kMaterialSlots ? state.slotUse[slot] : 0;
}

// ---- Material lists of the output files ---------------------------------------------------------

int32_t transMaterialText(Qvc_RenderTextStream& stream) {
    static const float object[3] = {0.5f, 0.5f, 0.5f};
    static const float ambient[3] = {0.8f, 0.8f, 0.8f};
    static const float black[3] = {0.0f, 0.0f, 0.0f};
    int32_t first = 0;
    keepFirstError(first, stream.putText("TRANS"));
    keepFirstError(first, stream.endLine());
    keepFirstError(first, putRgbLine(stream, object));
    keepFirstError(first, putRgbLine(stream, ambient));
    keepFirstError(first, putRgbLine(stream, black));
    keepFirstError(first, stream.putInt(0));
    keepFirstError(first, stream.endLine());
    keepFirstError(first, putRgbLine(stream, black));
    keepFirstError(first, stream.putReal(0.5));
    keepFirstError(first, stream.putChar(' '));
    keepFirstError(first, stream.putReal(1.0));
    keepFirstError(first, stream.endLine());
    return first;
}

int32_t transMaterialBinary(Qvc_RenderBinaryStream& stream) {
    static const float object[3] = {0.8f, 0.8f, 0.8f};
    static const float ambient[3] = {0.5f, 0.5f, 0.5f};
    static const float black[3] = {0.0f, 0.0f, 0.0f};
    int32_t first = 0;
    keepFirstError(first, stream.putCountedText("TRANS"));
    keepFirstError(first, putRgb(stream, object));
    keepFirstError(first, putRgb(stream, ambient));
    keepFirstError(first, putRgb(stream, black));
    keepFirstError(first, stream.writeInt32(0));
    keepFirstError(first, putRgb(stream, black));
    keepFirstError(first, stream.writeFloat(0.5f));
    keepFirstError(first, stream.writeFloat(1.0f));
    return first;
}

int32_t raytraceColorFileOut(Qvc_RenderTextStream& stream) {
    const int32_t length = getColorTableLength();
    int32_t first = 0;
    keepFirstError(first, stream.putText("#MATERIAL"));
    keepFirstError(first, stream.putChar(' '));
    // One more than the table length, for the extra TRANS material at the end. Colours at 0 and 2
    // give a length of 3 and four materials, with the placeholder as number 1.
    keepFirstError(first, stream.putInt(length + 1));
    keepFirstError(first, stream.endLine());
    for (int32_t n = 0; n < length; ++n)
        keepFirstError(first, colourOrPlaceholder(n).raytraceFileOut(stream));
    keepFirstError(first, transMaterialText(stream));
    return first;
}

int32_t binaryColorFileOut(Qvc_RenderBinaryStream& stream) {
    const int32_t length = getColorTableLength();
    int32_t first = 0;
    keepFirstError(first, stream.putByte('#'));
    // The byte count of the word MATERIAL that follows; the two must change together.
    keepFirstError(first, stream.writeInt32(8));
    keepFirstError(first, stream.putText("MATERIAL"));
    keepFirstError(first, stream.writeInt32(length + 1));
    for (int32_t n = 0; n < length; ++n)
        keepFirstError(first, colourOrPlaceholder(n).binaryFileOut(stream));
    keepFirstError(first, transMaterialBinary(stream));
    return first;
}

int32_t xColorFileOut(Qvc_XFileStream& stream, int32_t powerSwitch) {
    ColorTable& table = colorTable();
    int32_t first = 0;
    for (uint16_t n = 0; n < table.capacity(); ++n) {
        const Qvc_Color* colour = table.at(n);
        // Gaps need no placeholder here, because each material is named by its index, as in
        // color4, rather than found by position.
        if (!colour)
            continue;
        keepFirstError(first, stream.putText("Material "));
        keepFirstError(first, stream.putText("color"));
        keepFirstError(first, stream.putInt(n));
        keepFirstError(first, stream.putText(" {"));
        keepFirstError(first, stream.endLine());
        keepFirstError(first, colour->xFileOut(stream, powerSwitch));
        keepFirstError(first, stream.putText("}"));
        keepFirstError(first, stream.endLine());
    }
    return first;
}

// ---- What the shapes' writers see of the colours ----------------------------------------------

namespace {

// The variable exists for its initialiser: it hands over the length function during static set-up,
// before a shape is written, without the shapes' code depending on this table.
const bool kColourSlotsInstalled = (setColourSlotCount(&getColorTableLength), true);

} // namespace

// ---- The colour in the back end ---------------------------------------------------------------

void makeMaterialList(int32_t slot, const Qvc_Color& colour) {
    // Reflectance and refractive index are not passed on; they matter only to the render files and
    // the comparison of colours.
    GlMaterial values{};
    for (int k = 0; k < 3; ++k) {
        values.ambient[k] = colour.ambient[k];
        values.object[k] = colour.object[k];
        values.specular[k] = colour.specular[k];
        values.emission[k] = colour.emission[k];
    }
    values.opacity = colour.opacity;
    values.highlight = colour.highlight;
    makeGlMaterialList(slot, values);
}
