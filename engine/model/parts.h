// A parts: one node of the scene's part hierarchy, kept in the parts table (partstable.h).
#pragma once

#include "model/placement.h"

#include "vendra.h"

#include <cstdint>

class Qvc_Parts {
public:
    Qvc_Parts();
    ~Qvc_Parts();
    Qvc_Parts(const Qvc_Parts&) = delete;
    Qvc_Parts& operator=(const Qvc_Parts&) = delete;

    // Fresh records only: name empty, own index given.
    void reset(int32_t index);
    // A text keeps at most 30 bytes; null gives the default name: "ルート" for the root, else
    // "パーツ階層 %d" with the own index.
    void setName(const char* text);

    // ---- Children -----------------------------------------------------------------------------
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

    char name[32];
    int32_t ownIndex;
    Qvc_Offset placement;
    int32_t modelIndex = -1; // its model, -1 none
    uint16_t childCount = 0;
    int32_t* children = nullptr; // owned, childCount entries
    int32_t boundaryStale = 1;
    Vector3 sceneMin{0.0f, 0.0f, 0.0f};
    Vector3 sceneMax{0.0f, 0.0f, 0.0f};
    Vector3 localMin{0.0f, 0.0f, 0.0f};
    Vector3 localMax{0.0f, 0.0f, 0.0f};
};

// 1 while the subtree of the selected parts is being drawn (shapes then draw their lines in the
// selection colour).
int32_t drawingSelectedParts();
void setDrawingSelectedParts(int32_t on);
