// Attributes: the catalogue text of a model (name, model number, price and remarks in fixed
// columns, laid out by the modeller), the flag that puts it into the attribute totals and a list
// of object names (linked files). They live in the attribute table with the model that owns
// each; a record stays in its slot while the engine runs, and an attribute that is "deleted" is
// emptied and detached from its model.
#pragma once

#include "base/table.h"

#include <cstdint>
#include <cstdio>
#include <functional>

class Qvc_FileStream;
class Qvc_Parts;

constexpr int32_t kAttributeTextBytes = 256; // the field; at most 255 bytes of text

class Qvc_Attribute {
public:
    Qvc_Attribute() = default;
    ~Qvc_Attribute();
    Qvc_Attribute(const Qvc_Attribute&) = delete;
    Qvc_Attribute& operator=(const Qvc_Attribute&) = delete;

    // Own index given, text empty, include flag 0.
    void init(int32_t index);
    // The text cut to 255 bytes (never inside a two-byte character); the rest of the field is
    // cleared, so that nothing of an earlier text is written into a file.
    void setText(const char* value);
    void setInclude(int32_t value) { include = value; }
    // Text empty, include flag 0; own index -1 when no object names remain.
    void clearText();
    // Every object name freed; own index -1 when the text is empty.
    void clearObjects();
    // Appends a copy of the name; 0, or -16 (reported) with the names unchanged.
    int32_t addObject(const char* name);
    // The text field whole, the include flag and copies of the object names; 0, or -16
    // (reported) with the copy holding no object names.
    int32_t copyFrom(const Qvc_Attribute& source);

    const char* object(int32_t m) const { return m >= 0 && m < objectCount ? objects[m] : nullptr; }

    // ---- Scene file ---------------------------------------------------------------------------
    // The record in a level-9 block, or plainly (format 8). An attribute that the save driver
    // has not numbered gets the next file index; one outside the table is written as no
    // attribute (-1 alone). 0, or the first negative code of a write.
    int32_t saveFile(Qvc_FileStream& stream);
    int32_t saveFilePlain(Qvc_FileStream& stream);
    // Reads an attribute record of either form for the model (a model index, or -1 for none):
    // the new attribute's index, owned by the model, or -1 when the record names no attribute.
    // A damaged record (a text length beyond the field or the file, a count or name length
    // beyond the file, a failed read, a file index the map cannot take) gives -12, memory
    // running out -16 and a table that cannot grow -17, all reported, with nothing left of the
    // attribute.
    static int32_t loadFile(Qvc_FileStream& stream, int32_t model);

    int32_t ownIndex = -1;
    char text[kAttributeTextBytes] = {};
    int32_t include = 0; // 1: the text goes into the attribute totals
    uint16_t objectCount = 0;
    char** objects = nullptr; // owned array of owned names
};

// ---- The attribute table ------------------------------------------------------------------------

constexpr uint16_t kAttributeTableStep = 3;

// Column 0: the owner model (-1 none); it keeps the last model after a detach.
using AttributeTable = Table<Qvc_Attribute, IndexColumn>;
AttributeTable& attributeTable();

// True when n lies in the table and its slot holds an attribute.
bool isAttributeIndex(int32_t n);
Qvc_Attribute* getAttribute(int32_t n); // null for an empty or out-of-range slot
int32_t getAttributeOwner(int32_t n);   // -1 outside the table
void setAttributeOwner(int32_t n, int32_t model);

// Frees the old table and makes n empty slots; false when memory runs out.
bool initAttributeTable(uint16_t n);
void freeAttributeTable();
// A new empty attribute in the first empty slot (the table grows by 3 when none is left); its
// index, or -1 with nothing created (-16 reported when memory runs out).
int32_t createAttribute();
// The first new slot, or -1 with -16 reported and the table unchanged.
int32_t growAttributeTable();
// Sets index-map entry n, growing the table by one step when n is not below the capacity; false
// for an index one step does not reach (a damaged file) or when the table cannot grow.
bool setAttributeIndexMap(int32_t n, int32_t value);
int32_t getAttributeIndexMap(int32_t n);
// Attribute records written or read by the current save or load.
int32_t attributesWrittenCounter();
void setAttributesWrittenCounter(int32_t count);

// Visits the parts and every parts below it in pre-order (children in their stored order), each
// once. Nothing for a parts index that names no parts.
void visitPartsSubtree(int32_t parts, const std::function<void(int32_t, Qvc_Parts&)>& visit);

// The model that owns the attribute and still names it as its attribute, else -1. An owner entry
// keeps its last model after a detach, and that model may have taken another attribute since.
int32_t attachedModel(int32_t attribute);

// The attribute totals lines of the parts and its subtree (pre-order): for each parts whose
// model has an attribute with include flag 1, a double quote, the text left-justified and
// blank-padded to 256 bytes, a double quote and CR LF. False when a write failed.
bool writeAttributeTotals(int32_t parts, FILE* file);
