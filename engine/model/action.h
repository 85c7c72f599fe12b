// Key-frame actions: a model's action moves every parts that shows the model through timed
// placements while it runs. The action holds only the keys, how a pass ends, the repeat count
// and four sounds; the run state (0 idle, 1 forward, 2 waiting at the end, 3 back) and the
// start time belong to each parts, so several parts run one action independently.
//
// Time is the engine's display time (clock.h), which the modeller sets before each frame.
#pragma once

#include "base/placement.h"
#include "geometry/base.h"

#include "vendra.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_VrmlStream;

// How a pass ends.
enum ActionType : int32_t {
    kActionReturn = 1,    // back to the start after each pass
    kActionBackForth = 2, // forward and back
    kActionStopAtEnd = 3, // stop at the end, run back on the next start
};

// The run state a parts keeps for its action.
enum ActionState : int32_t {
    kActionIdle = 0,
    kActionForward = 1,
    kActionWaiting = 2,
    kActionBack = 3,
};

// Sound slots: when each sound is played.
enum ActionSoundSlot : int32_t {
    kSoundStart = 0,     // the action starts
    kSoundArrive = 1,    // the outward motion arrives at its end
    kSoundStartBack = 2, // a type-3 action starts back
    kSoundStop = 3,      // the action stops
};
constexpr int32_t kActionSoundSlots = 4;

// VRML option bit of the action output (anchor.h holds the whole word).
constexpr int32_t kVrmlOptionAction = 0x8;
constexpr int32_t kVrmlOptionJava = 0x400;

class Qvc_Action : public Qvc_Base {
public:
    // Type 3, repeat 1, one key at time 0 with the reset placement, no sounds.
    Qvc_Action();
    ~Qvc_Action() override;
    Qvc_Action(const Qvc_Action&) = delete;
    Qvc_Action& operator=(const Qvc_Action&) = delete;

    // A new action holding a copy of this one; null with -16 reported when memory runs out.
    Qvc_Action* clone() const;
    // Keys, type, repeat and switches copied; each sound through setSound, so a file that is not
    // found switches the copy's slot off. 0, or -16 (reported) when memory runs out.
    int32_t copyFrom(const Qvc_Action& other);

    // ---- Keys -----------------------------------------------------------------------------

    // A larger k gives new arrays (old keys lost, times 0, placements reset); a smaller k keeps
    // the first k keys. In every case the type becomes 3 and the repeat count 1. 0, or -16
    // (reported, action unchanged) when memory runs out.
    int32_t setKeyCount(uint16_t k);
    // n as an unsigned 16-bit number, limited to the last key; with no keys the key becomes the
    // single key.
    void setKey(uint16_t n, float time, const Qvc_Offset& placement);
    // Key n and 1; a larger n gives the last key and 0 (no keys: time 0, reset placement, 0).
    int32_t getKey(uint16_t n, float& time, Qvc_Offset& placement) const;
    uint16_t keyCount() const { return keyCount_; }
    // The last key's time: the length of one pass (0 without keys).
    float passLength() const;

    int32_t type() const { return type_; }
    uint16_t repeat() const { return repeat_; }
    void setType(int32_t type) { type_ = type; }
    void setRepeat(uint16_t repeat) { repeat_ = repeat; }

    // ---- Timing ---------------------------------------------------------------------------

    // The placement at time t (seconds, ignoring type and repeat): 1 while t lies within the
    // keys, 0 after (last key given) or without keys (reset placement).
    int32_t interpolate(float t, Qvc_Offset& placement) const;
    // The placement at the display time for a parts started at `start` in `state`; the new
    // state. Plays the arrival and stop sounds when a pass count runs out.
    int32_t offsetByTime(double start, int32_t state, Qvc_Offset& placement);

    // ---- Sounds ---------------------------------------------------------------------------

    int32_t soundSwitch() const { return soundSwitch_; }
    void setSoundSwitch(int32_t on) { soundSwitch_ = on != 0 ? 1 : 0; }
    int32_t slotSwitch(int32_t slot) const;
    void setSlotSwitch(int32_t slot, int32_t on);
    // The stored file of the slot, or null.
    const char* soundFile(int32_t slot) const;
    // The old name freed; a copy of the file kept and looked up on the search paths (the found
    // path replaces it). Not found, or no file: the slot switch becomes 0. 0, or -16 (reported)
    // when memory runs out, the slot left without a file.
    int32_t setSound(int32_t slot, const char* file);
    // Plays the slot's sound asynchronously when the switches are on and the file is found.
    void playSound(int32_t slot);

    // ---- Scene file -----------------------------------------------------------------------

    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // The record of either form: 1 with a new action in `out`, 0 for no action (out null), or a
    // negative code (-12 for a damaged record, -16 for memory) with out null.
    static int32_t loadFile(Qvc_FileStream& stream, Qvc_Action*& out);

    // ---- VRML -----------------------------------------------------------------------------

    // The touch sensor, timers, interpolators and sounds of parts number n.
    void vrmlFileOut(Qvc_VrmlStream& stream, int32_t n) const;
    // The script call and the routes of parts number n.
    void vrmlRouteFileOut(Qvc_VrmlStream& stream, int32_t n) const;

private:
    int32_t writeRecord(Qvc_FileStream& stream, bool plain) const;
    void freeKeys();

    int32_t type_ = kActionStopAtEnd;
    uint16_t repeat_ = 1;
    uint16_t keyCount_ = 0;
    float* times_ = nullptr;           // owned, keyCount_ entries
    Qvc_Offset* placements_ = nullptr; // owned, keyCount_ entries
    int32_t soundSwitch_ = 0;
    int32_t slotSwitches_[kActionSoundSlots]{};
    char* soundFiles_[kActionSoundSlots]{}; // owned or null
};
