// Models: named groups of shapes that parts refer to by index, kept in the model table with the
// list of parts that use each. A model owns its shapes by value in one array (shape numbers are
// positions in it), its comment and, when it has them, its action, anchor and inline; its
// attribute lives in the attribute table and names the model as its owner.
//
// Beside the table the engine keeps three single-shape stores that live across all models: the
// shape buffer (cut, copy and paste), the hidden shape and the shape backup (undo).
#pragma once

#include "base/placement.h"
#include "base/table.h"
#include "model/shape.h"

#include "vendra.h"

#include <cstdint>
#include <functional>

class Qvc_Action;
class Qvc_Anchor;
class Qvc_FileStream;
class Qvc_Inline;
class Qvc_RenderBinaryStream;
class Qvc_RenderTextStream;
class Qvc_VrmlStream;
class Qvc_XFileStream;
struct Qvc_SegmentList;

// The nearest hit of a pick ray among a model's shapes.
struct ShapeHit {
    int32_t shape = -1;
    int32_t mesh = -1;
    int32_t face = -1;
    int32_t corner = -1;
    float distance = 0.0f;
};

class Qvc_Model {
public:
    Qvc_Model();
    ~Qvc_Model();
    Qvc_Model(const Qvc_Model&) = delete;
    Qvc_Model& operator=(const Qvc_Model&) = delete;

    // Name empty, own index given, comment freed; the attribute (when any) loses its text and its
    // owner and the attribute index becomes -1; action, anchor, inline and shapes deleted;
    // profile flags 0.
    void reset(int32_t index);
    // A text keeps at most 30 bytes; null gives "インスタンスグループ %d" with the own index.
    void setName(const char* text);

    // For a copy or an undo: the name, the comment, a new attribute copied from the source's
    // (owned by this model), copies of the shapes in order and the box. 0, or -16 (reported)
    // when memory runs out: a failed comment stops the copy there, a failed shape array leaves
    // the copy without shapes.
    int32_t copyFrom(const Qvc_Model& source);

    // The action slot. Deleting an action leaves the model without one.
    bool hasAction() const { return action != nullptr; }
    // A new default action in place of any former one; 0, or -16 (reported) with the former one
    // kept when memory runs out.
    int32_t newAction();
    void deleteAction();
    // The action's placement at the display time for a parts started at `start` in `state`,
    // applied to the drawing matrix while the returned state is not 0; the new state (0 without
    // an action).
    int32_t actionDisplacement(double start, int32_t state, Qvc_Offset& displacement);
    // A new empty anchor or inline in place of any former one; null with -16 reported (the former
    // one kept) when memory runs out.
    Qvc_Anchor* newAnchor();
    Qvc_Inline* newInline();
    void deleteAnchor();
    void deleteInline();

    // ---- Shapes ---------------------------------------------------------------------------
    // An insertion that finds no free slot moves the kept shapes into an array half again as
    // large, a removal into one of the new size; when it cannot be allocated -16 is reported,
    // the old array stays and the result is -1.

    // Marks the model modified and appends a shape of the type with its default name; its
    // number, or -1 with nothing appended (-16 reported when memory runs out, -1401 when the
    // engine carries no primitive of that type).
    int32_t createShape(int32_t type);
    // Deletes shape n and marks the model modified; the new count. A number that is not a shape
    // changes nothing and gives the count.
    int32_t deleteShape(int32_t n);
    // Appends one default slot without counting it; its number (the old count), or -1.
    int32_t growShapes();
    // The buffer takes a copy of shape n in place of what it held; 0, or -1 with the buffer as it
    // was (-16 reported) when the copy cannot be made, or -3 for a number that is not a shape.
    int32_t copyShapeToBuffer(int32_t n);
    // Copies shape n to the buffer, then deletes it; the new count, or the copy's failure with
    // the shape kept.
    int32_t cutShapeToBuffer(int32_t n);
    // Appends a copy of the buffered shape (the model is not marked modified); its number, or -1
    // when the buffer is empty or memory runs out.
    int32_t pasteShape();
    // The hidden-shape store takes a copy of shape n in place of what it held, then shape n is
    // deleted; the new count, or -1 (-3 for a number that is not a shape) with the shape kept.
    int32_t hideShape(int32_t n);
    // a = 1: appends a copy of the hidden shape, which stays stored; any other a discards it.
    // The number of the last shape; -1 for a = 1 with nothing hidden or out of memory.
    int32_t showShape(int32_t a);
    // The backup store takes a copy of shape n in place of what it held and remembers n; 0, or
    // -1 (-3 for a number that is not a shape) with the store as it was.
    int32_t backupShape(int32_t n);
    // a = 1: the remembered shape takes a copy of the backup, then the store is emptied; any
    // other a empties the store. The shape count. For a = 1: -1 with an empty store, -3 when
    // the remembered number is no longer a shape of this model (the backup stays stored).
    int32_t restoreShape(int32_t a);

    Qvc_Shape* shape(int32_t n) { return n >= 0 && n < shapeCount ? &shapes[n] : nullptr; }
    const Qvc_Shape* shape(int32_t n) const {
        return n >= 0 && n < shapeCount ? &shapes[n] : nullptr;
    }

    // ---- Box ------------------------------------------------------------------------------

    // The box becomes stale, and so do the boxes of every parts that uses the model.
    void setModified();
    // Recomputed first when stale; corner 0 the minimum, 1 the maximum. The mode is the shapes'
    // cheap flag.
    Vector3 getBoundary(int32_t corner, int32_t mode);
    // The union of the shapes' placed boxes; the shape count (0 without shapes: nothing changes
    // and the box stays stale).
    int32_t computeBoundary(int32_t mode);

    // With recompute 1 the flags are rebuilt: 1 attribute with a text, 2 attribute, 4 action,
    // 8 inline, 0x10 anchor, and every shape's link flags; otherwise the stored flags.
    int32_t checkProfile(int32_t recompute);

    // The nearest shape the ray hits, skipping the excluded shape number; with a kind filter of
    // only 0x8 and 0x10 bits, only shapes whose link flags share a bit with it. 1 with the hit,
    // else 0. The parts and model indexes go with the hits to the shapes' ray tests.
    int32_t pickShape(const Vector3& origin, const Vector3& direction, int32_t kinds, int32_t parts,
                      int32_t model, ShapeHit& hit, int32_t excluded);

    // Every shape in order with the default-material switch.
    void draw(int32_t defaultMaterial);
    // The handles set up for the selected shape.
    void drawShapeHandles() const;

    // ---- Output over the shapes in order ------------------------------------------------------

    void collectLines(Qvc_SegmentList& list, const float* matrix) const;
    void raytraceFileOut(Qvc_RenderTextStream& stream, const float* worldMatrix,
                         int32_t hiddenStyle);
    void binaryFileOut(Qvc_RenderBinaryStream& stream, const float* worldMatrix,
                       int32_t hiddenStyle);
    // Registers every shape's textures in the texture-mapping table before render or X output.
    void prepareFileOut();
    void xFileOut(Qvc_XFileStream& stream, const float* worldMatrix);

    // ---- Scene file -----------------------------------------------------------------------

    // The record in blocks (format 9 and 10) or plainly (format 8): written in full where the
    // models written counter is below the model's file index, else the file index alone. 0, or
    // the first negative code of a write (reported by the stream).
    int32_t saveFile(Qvc_FileStream& stream);
    int32_t saveFilePlain(Qvc_FileStream& stream);
    // Reads a model record of either form for the parts (a parts index, or -1 for none): the
    // table index of the model (read now, or read before under the same file index and now
    // shared), which the parts then uses; -1 when the record names no model. A damaged record
    // (a length or count beyond its field or the file, a failed read, a primitive the engine
    // does not carry, an action, anchor or inline this engine cannot read) gives -12, and
    // memory running out -16 or -17, all reported, with the model being read deleted again.
    static int32_t loadFile(Qvc_FileStream& stream, int32_t parts);

    // DEF MODEL_n with the shapes the first time the model meets the stream, USE MODEL_n after.
    void vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions = kVrmlDefaultOptions);
    // The action's route and script lines; nothing without an action.
    void vrmlActionFileOut(Qvc_VrmlStream& stream, int32_t parts);

    // ---- Fields ---------------------------------------------------------------------------

    char name[32];
    int32_t ownIndex = -1;
    char* comment = nullptr; // owned
    int32_t attributeIndex = -1;
    Qvc_Action* action = nullptr; // owned
    uint16_t shapeCount = 0;
    Qvc_Shape* shapes = nullptr; // owned array; shapeCount counted slots
    int32_t boxStale = 1;
    Vector3 boxMin{0.0f, 0.0f, 0.0f};
    Vector3 boxMax{0.0f, 0.0f, 0.0f};
    Qvc_Anchor* anchor = nullptr;     // owned
    Qvc_Inline* inlineLink = nullptr; // owned
    int32_t profileFlags = 0;
    int32_t visitMark = 0;

private:
    // Replaces the shape array by one of `slots` slots holding the kept shapes (all but `skip`)
    // moved in order; false with -16 reported when it cannot be allocated.
    bool rearrangeShapes(uint32_t slots, int32_t skip);
    void freeShapes();
    void clearAttribute();

    // Slots of the shape array; those past shapeCount hold empty shapes. The array grows by
    // half again, so that appending shape after shape (a file load) moves each only a few times.
    uint32_t shapeCapacity_ = 0;
};

// ---- The model table ------------------------------------------------------------------------

constexpr uint16_t kModelTableStep = 5;

// Columns: the user count, the single user while the count is 1, the user list (owned) while it
// is 2 or more.
using ModelTable = Table<Qvc_Model, CountColumn, IndexColumn, TableColumn<int32_t*, nullptr>>;
enum ModelColumn : std::size_t { kModelUserCount = 0, kModelSingleUser = 1, kModelUserList = 2 };
ModelTable& modelTable();

// True when m lies in the table and its slot holds a model.
bool isModelIndex(int32_t m);
Qvc_Model* getModel(int32_t m); // null for an empty or out-of-range slot

// Frees the old table and the three stores and makes n empty slots; false when memory runs out.
bool initModelTable(uint16_t n);
// Every model deleted, every user list freed, capacity 0; the three stores emptied.
void freeModelTable();
// A new model in the first empty slot (the table grows when none is left), with its own index and
// default name; its index, or -1 with nothing created.
int32_t createModel();
// The first new slot, or -1 with -16 reported and the table unchanged.
int32_t growModelTable();
// Deletes the model of slot m (its attribute detached) and empties the slot: no users, index-map
// entry -1. Nothing for a slot without a model.
void releaseModelSlot(int32_t m);
// Sets index-map entry n, growing the table by one step when n is not below the capacity; false
// for an index one step does not reach (a damaged file) or when the table cannot grow.
bool setModelIndexMap(int32_t n, int32_t value);
int32_t getModelIndexMap(int32_t n);

// The users of a model: the count (0 for a bad index), user k (-1 when k is not below the count).
int32_t getModelUserCount(int32_t m);
int32_t getModelUser(int32_t m, int32_t k);
// Adds parts p as a user (nothing when it is one already); 0, or -16 reported with the users
// unchanged when memory runs out.
int32_t addModelUser(int32_t m, int32_t p);
// Removes parts p from the users (nothing when it is not one); the new count, or -16 reported
// with the users unchanged when memory runs out.
int32_t removeModelUser(int32_t m, int32_t p);

// Model records written or read by the current save or load (-1 before a save).
int32_t modelsWrittenCounter();
void setModelsWrittenCounter(int32_t count);

// ---- The single-shape stores ------------------------------------------------------------------

// 1 when the shape buffer holds a shape.
int32_t hasBufferedShape();
void clearShapeBuffer();
const Qvc_Shape* bufferedShape();
const Qvc_Shape* hiddenShape();
const Qvc_Shape* backupShapeCopy();
// The shape number the backup was taken from, -1 for none.
int32_t backupShapeNumber();
// The three stores deleted and forgotten; the backup number -1.
void clearShapeCopies();
// Calls f(shape) for every shape there is: those of every model of the table, then the shapes
// held by the buffer, the hidden store and the backup.
void forEveryShape(const std::function<void(Qvc_Shape&)>& f);
