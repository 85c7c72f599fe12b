// A parts: one node of the scene's part hierarchy, kept in the parts table (partstable.h). It
// holds a placement relative to its parent, at most one model, its ordered children, its sensors
// and action routes, the run state of its model's action, and the record of the wizard that made
// it. The tree operations that keep the parent array in step live in partstable.h.
#pragma once

#include "base/placement.h"
#include "model/guidelist.h"

#include "vendra.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_RenderBinaryStream;
class Qvc_RenderTextStream;
class Qvc_Sensor;
class Qvc_SelectionList;
class Qvc_View;
class Qvc_VrmlStream;
class Qvc_XFileStream;
struct Qvc_SegmentList;

constexpr uint32_t kPartsHandleControlDefault = 0x777;

// Profile flags of a subtree.
enum PartsProfile : int32_t {
    kProfileAttributeText = 0x1,
    kProfileAttribute = 0x2,
    kProfileAction = 0x4,
    kProfileInline = 0x8,
    kProfileAnchor = 0x10,
    kProfileRoutes = 0x20,
    kProfileSensors = 0x40,
};

class Qvc_Parts {
public:
    Qvc_Parts();
    ~Qvc_Parts();
    Qvc_Parts(const Qvc_Parts&) = delete;
    Qvc_Parts& operator=(const Qvc_Parts&) = delete;

    // Fresh records only: every field back to its default, own index given.
    void reset(int32_t index);
    // A text keeps at most 30 bytes; null gives the default name: "ルート" for the root, else
    // "パーツ階層 %d" with the own index.
    void setName(const char* text);
    // -1 re-applies the stored display switch, any other value is stored; the effective display
    // becomes it in both cases.
    void setDisp(int32_t value);
    // What drawing and output use; sensors switch it without touching the user's switch.
    void setEffectiveDisplay(int32_t value) { effectiveDisplay = value; }
    Qvc_Offset getOffset() const { return placement; }
    // -1 when the parts has no model or its model has no action, else the action state.
    int32_t getActionStatus() const;

    // ---- Children -------------------------------------------------------------------------------
    // Neither touches the parent array; the tree operations do.

    // Marks the parts modified and appends p; p's position, or -1 with -16 reported and the
    // list unchanged when memory runs out.
    int32_t addChild(int32_t p);
    // Marks the parts modified and removes p; -2 reported (and nothing changed) when p is not a
    // child, else 0.
    int32_t removeChild(int32_t p);

    // ---- Boundary -------------------------------------------------------------------------------

    // Marks the box stale in this parts and in every ancestor up the parent links.
    void setModified();
    // Recomputes first when stale; corner 0 and 1 the box in the parent's frame (minimum and
    // maximum), 2 and 3 the box in the parts' own frame. The mode is passed to the models.
    Vector3 getBoundary(int32_t corner, int32_t mode);
    // The own box from the model's shapes and the children's boxes, then the box in the parent's
    // frame under the placement; the number of boxes found (0: every box 0 and still stale).
    int32_t computeBoundary(int32_t mode);

    // ---- Kept view ------------------------------------------------------------------------------

    // Keeps a copy of the camera with the orthographic centre and zoom while another parts is
    // the current one; 0, or -16 (reported, nothing kept) when memory runs out.
    int32_t saveViewState(const Qvc_View& view, const Vector3& centre, float unitFactor);
    // Gives the kept state back and returns 1; 0 when none is kept. The kept state stays.
    int32_t restoreViewState(Qvc_View& view, Vector3& centre, float& unitFactor) const;
    void clearViewState();

    // With recompute 1 the flags of the subtree are rebuilt (models, routes 0x20, sensors 0x40,
    // children) and stored; otherwise the stored flags.
    int32_t checkProfile(int32_t recompute);

    // ---- Copies ---------------------------------------------------------------------------------

    // This fresh parts becomes a copy of the source's own fields (name, comment, display,
    // placement, boxes, kept view, handle word, layer switch) and remembers the source; no model,
    // children, action state, routes, sensors or wizard record. 0, or -16 (reported) when memory
    // runs out, with the fields copied so far.
    int32_t copyFrom(const Qvc_Parts& source);
    // Undo: takes the copy's fields back, owned ones moved out of the copy. The parts' own
    // routes, sensors and wizard record stay (a backup copy never holds them).
    void takeFrom(Qvc_Parts& copy);

    // ---- Wizard record --------------------------------------------------------------------------

    // Id stored, the name (null gives "名称なし") and second text copied, and the bytes of the
    // named file kept (none without a name, empty for a file that does not exist). 0, -16 or
    // -12 (reported; the record then has no data).
    int32_t setWizard(int32_t id, const char* name, const char* text, const char* fileName);
    // Writes the kept bytes to the named file (created or truncated); 0, or -11 / -13 (reported).
    // The id and the texts are the fields below.
    int32_t getWizard(const char* fileName) const;

    // ---- Matrices and lines ---------------------------------------------------------------------

    // The world matrix of the subtree for line lists: own placement, then the parent's matrix
    // (none: the own placement alone).
    void calcOffsetMatrices(const float* parentMatrix);
    // Every shape's line points of the subtree under the matrices computed above.
    void collectLines(Qvc_SegmentList& list) const;
    // The world matrix of the subtree for render and X output: without a parent matrix the
    // identity (the subtree in its top's frame), else local × parent.
    void calcWorldMatrices(const float* parentMatrix);
    // Scale × rotation × translation of the placement, row-vector order (16 floats).
    void localMatrix(float out[16]) const;

    // ---- Scene and part files (parts_io.cpp) ----------------------------------------------------

    // The record of the subtree in blocks (format 9 and 10) or plainly (format 8); 0, or the
    // first negative code of a write (reported by the stream).
    int32_t saveFile(Qvc_FileStream& stream);
    int32_t saveFilePlain(Qvc_FileStream& stream);
    // Reads one record of either form with its subtree: parent -1 reads it into the root parts
    // 0, any other parent into a new parts appended to it. The table index of the parts read,
    // or a negative code (reported): -12 for a damaged record, -16 / -17 for memory, or -2000
    // (not reported) when a model was not loaded. A failed parts is deleted with its subtree;
    // the root stays.
    static int32_t loadFile(Qvc_FileStream& stream, int32_t parent);

    // ---- Export writers (partsexport.cpp) -------------------------------------------------------

    void vrmlFileOut(Qvc_VrmlStream& stream);
    void vrmlActionFileOut(Qvc_VrmlStream& stream);
    void vrmlRouteFileOut(Qvc_VrmlStream& stream);
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t topIndex, int32_t hiddenStyle,
                         int32_t computeMatrices);
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t topIndex, int32_t hiddenStyle,
                       int32_t computeMatrices);
    // Lets every shape of every model of the subtree hand its meshes and texture to its
    // primitive before render or X output.
    void prepareFileOut();
    void xFileOut(Qvc_XFileStream& stream, int32_t flag);

    // ---- Actions and routes (partsbehaviour.cpp) ------------------------------------------------

    // Queues the routed parts first, then starts, stops or runs back the model's action.
    void queAction();
    // State 0 and follow flag 1 in this parts and its whole subtree.
    void stopAllActions();

    // p appended unless present; the count.
    int32_t addRoute(int32_t p);
    // The first route to p removed; the count.
    int32_t removeRouteTo(int32_t p);
    // Route n removed (no change for an n outside the list); the count.
    int32_t removeRouteAt(int32_t n);
    void setActionRoute(int32_t n, int32_t p);
    // Route n, or -1 when n is not below the count.
    int32_t getActionRoute(int32_t n) const;
    void clearRoutes();

    // ---- Sensors (partsbehaviour.cpp) -----------------------------------------------------------

    // A new sensor at the position clamped to 0..count, set as setSensor does; the count, or -1
    // (-16 reported, the list as it was) when memory runs out.
    int32_t addSensor(int32_t position, const char* name, const Vector3& centre,
                      const Vector3& size, int32_t kind, int32_t target);
    // n < 0: nothing, 0. n at or past the end appends a new sensor. Size components below
    // 0.00001 become 0.00001. The count, or -1 (-16 reported) when memory runs out.
    int32_t setSensor(int32_t n, const char* name, const Vector3& centre, const Vector3& size,
                      int32_t kind, int32_t target);
    // Sensor n, or null outside 0..count-1.
    Qvc_Sensor* getSensor(int32_t n) const;
    // The new count, or -1 when n is outside 0..count-1.
    int32_t deleteSensor(int32_t n);
    // 0, or -1 when either is outside 0..count-1.
    int32_t swapSensors(int32_t n, int32_t m);
    // Kind 0 on every sensor aimed at p; how many.
    int32_t disableSensorsAimedAt(int32_t p);
    // The walking point (in this parts' frame) against the sensors of the subtree; mode 1
    // resets every inside flag and stops every action first.
    void checkSensors(const Vector3& point, int32_t mode);

    // ---- Drawing (partsdraw.cpp) ----------------------------------------------------------------

    // The subtree into the current view: the placement (not for the current parts), the model
    // with the hidden style, then the children; the number of parts whose action still runs.
    int32_t draw(int32_t hiddenStyle);
    // The handles of the selected parts, or of the selected shape of this parts' model, then
    // those of the child that is the selected parts.
    void drawHandles();
    // The handles for the local box under the placement.
    void setupHandles();
    // The parts' sensor boxes, the selected sensor with its handles.
    void drawSensors();
    // Every sensor's geometry brought up to date.
    void prepareSensorDefinition();
    // The selected sensor of this parts (-1 none); a sensor gets its handles set up.
    void selectSensor(int32_t n);
    // The nearest sensor box the ray hits (every hit added to the list), or -1.
    int32_t pickSensor(const Vector3& origin, const Vector3& direction, Qvc_SelectionList& list);

    // ---- Fields, in the record's order ----------------------------------------------------------

    char name[32];
    int32_t ownIndex = -1;
    char* comment = nullptr; // owned
    int32_t displaySwitch = 1;
    int32_t effectiveDisplay = 1;
    uint32_t handleControl = kPartsHandleControlDefault;
    int32_t layerSwitch = 0;
    Qvc_Offset placement;
    int32_t actionState = 0;
    int32_t followFlag = 1;
    Qvc_Offset* actionDisplacement = nullptr; // owned
    int32_t moved = 0;
    int32_t routeCount = 0;
    int32_t* routes = nullptr; // owned, routeCount parts indexes
    int32_t sensorCount = 0;
    Qvc_Sensor** sensors = nullptr; // owned array of owned sensors
    double actionStartTime = 0.0;
    int32_t modelIndex = -1; // its model, -1 none
    uint16_t childCount = 0;
    int32_t* children = nullptr; // owned, childCount entries
    int32_t boundaryStale = 1;
    Vector3 sceneMin{0.0f, 0.0f, 0.0f};
    Vector3 sceneMax{0.0f, 0.0f, 0.0f};
    Vector3 localMin{0.0f, 0.0f, 0.0f};
    Vector3 localMax{0.0f, 0.0f, 0.0f};
    Qvc_View* keptView = nullptr; // owned
    Vector3 keptCentre{0.0f, 0.0f, 0.0f};
    float keptUnitFactor = 1.0f;
    int32_t profileFlags = 0;
    float* worldMatrix = nullptr; // owned, 16 floats row by row
    int32_t wizardId = -1;
    char* wizardName = nullptr; // owned
    char* wizardText = nullptr; // owned
    int32_t wizardDataLength = 0;
    uint8_t* wizardData = nullptr; // owned
    int32_t sourceIndex = -1;
    // Its own guide lines (x positions, y positions, a third set), as scripts give them.
    GuideList guides[3];

private:
    void freeOwned();
    // Slots of the children array: it grows by half again, so that adding child after child
    // (a file load) moves each entry only a few times.
    uint32_t childCapacity_ = 0;
};

// 1 while the subtree of the selected parts is being drawn (shapes then draw their lines in the
// selection colour).
int32_t drawingSelectedParts();
void setDrawingSelectedParts(int32_t on);
