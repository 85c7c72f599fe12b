// Picking: a ray in scene coordinates cast through the parts tree from a start parts down through
// the models and shapes. The nearest hit is the pick's answer; every hit met on the way goes into
// the one engine-wide selection list, ordered by distance, so that the modeller can step through
// the hits that lie behind one another.
//
// Hits are collected only while a selection pick is under way (SelectionPick below): the walk's
// collision rays run through the same shape tests on every step and must neither grow the list
// nor replace the hits of the user's last pick.
#pragma once

#include "vendra.h"

#include <cstdint>

class Qvc_HitRecord {
public:
    Qvc_HitRecord(int32_t parts, int32_t model, int32_t shape, int32_t mesh, int32_t face,
                  int32_t corner, float distance, Qvc_HitRecord* previous, Qvc_HitRecord* next);

    int32_t parts;  // parts index (a sensor hit: the sensor number)
    int32_t model;  // model index
    int32_t shape;  // shape number within the model
    int32_t mesh;   // mesh number within the shape
    int32_t face;   // face number within the mesh
    int32_t corner; // the mesh's third hit value
    float distance; // from the ray origin, in the frame of the parts the pick started from
    Qvc_HitRecord* previous;
    Qvc_HitRecord* next;
};

// What a pick gives back for one hit.
struct SelectionHit {
    int32_t parts = -1;
    int32_t model = -1;
    int32_t shape = -1;
    int32_t mesh = -1;
    int32_t face = -1;
    int32_t corner = -1;
    float distance = 0.0f;
};

class Qvc_SelectionList {
public:
    // The most records the 16-bit count holds; past it a hit replaces the farthest record when
    // it lies nearer, so that the list always keeps the nearest hits.
    static constexpr uint16_t kCapacity = 0xFFFF;

    Qvc_SelectionList() = default;
    ~Qvc_SelectionList();
    Qvc_SelectionList(const Qvc_SelectionList&) = delete;
    Qvc_SelectionList& operator=(const Qvc_SelectionList&) = delete;

    // Deletes every record: count 0, head and cursor none.
    void clear();
    // Inserts before the first record whose distance is strictly greater (equal distances keep
    // the order in which they came), or at the end; a record that becomes the head takes the
    // cursor. The distance is multiplied by the frame scale first. Nothing while no selection
    // pick collects hits.
    void addHit(int32_t parts, int32_t model, int32_t shape, int32_t mesh, int32_t face,
                int32_t corner, float distance);

    uint16_t count() const { return count_; }
    const Qvc_HitRecord* head() const { return head_; }
    const Qvc_HitRecord* cursor() const { return cursor_; }
    // The record after the cursor (after the last: the head) becomes the cursor; null when the
    // list is empty.
    const Qvc_HitRecord* next();
    // The record before the cursor (before the head: the last) becomes the cursor.
    const Qvc_HitRecord* previous();

    // While a pick descends into a child, distances measured in the child's frame are brought
    // back to the frame the pick started from with this factor (1 at the start).
    float frameScale() const { return frameScale_; }
    void setFrameScale(float scale) { frameScale_ = scale; }
    bool collecting() const { return collecting_ > 0; }
    void beginCollecting() { ++collecting_; }
    void endCollecting() {
        if (collecting_ > 0)
            --collecting_;
    }

private:
    void dropLast();

    Qvc_HitRecord* head_ = nullptr;
    Qvc_HitRecord* tail_ = nullptr;
    Qvc_HitRecord* cursor_ = nullptr;
    uint16_t count_ = 0;
    float frameScale_ = 1.0f;
    int32_t collecting_ = 0;
};

Qvc_SelectionList& selectionList();

// Clears the list and collects every hit of the shape and sensor tests run while it lives.
class SelectionPick {
public:
    SelectionPick();
    ~SelectionPick();
    SelectionPick(const SelectionPick&) = delete;
    SelectionPick& operator=(const SelectionPick&) = delete;
};

// A parts takes part in picks while the parts display mode is 0 or 1 or while it is shown.
bool isPickable(int32_t parts);

// The nearest hit of the subtree of p (its own model when the flags are 0 or share a bit with
// the model's profile flags, then every pickable child with flags 0); the ray in p's frame.
// 0 with the hit, or -1.
int32_t pickParts(int32_t p, const Vector3& origin, const Vector3& direction, int32_t flags,
                  SelectionHit& hit);
// The current parts' own model, then among its children only the first whose index is g.
int32_t pickPartsWithin(int32_t g, const Vector3& origin, const Vector3& direction, int32_t flags,
                        SelectionHit& hit);
// The current parts' own model (shape n of model m left out when that is its model), then every
// child but x.
int32_t pickPartsWithout(int32_t x, int32_t m, int32_t n, const Vector3& origin,
                         const Vector3& direction, int32_t flags, SelectionHit& hit);
