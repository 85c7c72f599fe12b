/*
 * Holds timed key placements for one part, turns a clock reading into a blended placement, plays
 * sounds when a run ends, and stores or exports the result. Two parallel arrays, times and
 * placements, share one key count, and the last key's time is the length of a pass. offsetByTime
 * maps elapsed time into a pass and leaves the blending to interpolate; the caller keeps the start
 * time and the returned state between calls. For VRML, vrmlFileOut writes the sensor, timers and
 * interpolators, and vrmlRouteFileOut then connects them by name, so both must agree on node names
 * and on the conditions for writing.
 */
#include "model/action.h"
#include "base/cnumber.h"

#include "base/filestream.h"
#include "base/vrmlstream.h"
#include "model/anchor.h"
#include "model/clock.h"
#include "model/engine.h"
#include "model/searchpath.h"
#include "sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Remembers only the first negative result. The writers go on after a failure and report the code
// that started it.
void keepFirst(int32_t& first, int32_t result) {
    if (first == 0 && result < 0)
        first = result;
}

bool validSlot(int32_t slot) {
    return slot >= 0 && slot < kActionSoundSlots;
}

// A sound file name is at most what a path field holds.
constexpr int32_t kMaxSoundName = 255;

// Declared apart from its definition because GCC does not accept the attribute on a definition in
// this position. With it the compiler checks the arguments against the format.
void writeFormatted(Qvc_VrmlStream& stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void writeFormatted(Qvc_VrmlStream& stream, const char* format, ...) {
    // The formats passed in this code take only numbers, so their lines stay far below this size.
    // Sound file names, which may be long, go through writeSound instead.
    char line[256];
    va_list args;
    va_start(args, format);
    qvnum::vformat(line, sizeof line, format, args);
    va_end(args);
    stream.writeLine(line);
}

// Weighted sum of two placements; the weights must add up to 1 or the size and location drift.
// Rotations are mixed component by component with no wrap, so halfway between 350 and 10 is 180,
// not 0.
void blend(const Qvc_Offset& a, const Qvc_Offset& b, float wa, float wb, Qvc_Offset& out) {
    auto mix = [wa, wb](const Vector3& p, const Vector3& q) {
        return Vector3{wa * p.x + wb * q.x, wa * p.y + wb * q.y, wa * p.z + wb * q.z};
    };
    out.location = mix(a.location, b.location);
    out.rotation = mix(a.rotation, b.rotation);
    out.size = mix(a.size, b.size);
}

} // namespace

// ---- Life -------------------------------------------------------------------------------------

Qvc_Action::Qvc_Action() {
    // A new action has one key at time 0, hence a pass length of 0. If either array fails, both
    // are dropped and the key count is 0, which the other methods take as "no keys"; a count above
    // 0 means that both arrays exist and hold at least that many entries.
    times_ = new (std::nothrow) float[1];
    placements_ = new (std::nothrow) Qvc_Offset[1];
    if (times_ && placements_) {
        times_[0] = 0.0f;
        keyCount_ = 1;
    } else {
        freeKeys();
    }
}

Qvc_Action::~Qvc_Action() {
    freeKeys();
    for (char*& file : soundFiles_) {
        delete[] file;
        file = nullptr;
    }
}

void Qvc_Action::freeKeys() {
    delete[] times_;
    delete[] placements_;
    times_ = nullptr;
    placements_ = nullptr;
    keyCount_ = 0;
}

// Gives a separate action that the caller owns, or null. A copy that fails halfway is deleted, not
// returned.
Qvc_Action* Qvc_Action::clone() const {
    Qvc_Action* copy = new (std::nothrow) Qvc_Action;
    if (!copy) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    if (copy->copyFrom(*this) < 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

int32_t Qvc_Action::copyFrom(const Qvc_Action& other) {
    // Needed for more than speed: setSound frees the slot's old text before it reads the new one,
    // which would be the same memory in a self-copy.
    if (this == &other)
        return 0;
    // The new arrays are filled before the old ones are freed, so running out of memory here
    // leaves this action unchanged. A failure in the sounds further down comes after the keys have
    // been replaced.
    float* times = nullptr;
    Qvc_Offset* placements = nullptr;
    if (other.keyCount_ > 0) {
        times = new (std::nothrow) float[other.keyCount_];
        placements = new (std::nothrow) Qvc_Offset[other.keyCount_];
        if (!times || !placements) {
            delete[] times;
            delete[] placements;
            return setEngineError(kErrMemory);
        }
        std::memcpy(times, other.times_, sizeof(float) * other.keyCount_);
        for (uint16_t i = 0; i < other.keyCount_; ++i)
            placements[i] = other.placements_[i];
    }
    freeKeys();
    times_ = times;
    placements_ = placements;
    keyCount_ = other.keyCount_;
    type_ = other.type_;
    repeat_ = other.repeat_;
    soundSwitch_ = other.soundSwitch_;
    // The switches are copied before the names because setSound switches a slot off when its file
    // is null or not found. A copy can therefore have a slot off that is on in the source.
    for (int32_t s = 0; s < kActionSoundSlots; ++s)
        slotSwitches_[s] = other.slotSwitches_[s];
    for (int32_t s = 0; s < kActionSoundSlots; ++s)
        if (setSound(s, other.soundFiles_[s]) < 0)
            return kErrMemory;
    return 0;
}

// ---- Keys -------------------------------------------------------------------------------------

int32_t Qvc_Action::setKeyCount(uint16_t k) {
    // Growing replaces the arrays and loses the old keys; shrinking keeps the arrays and the first
    // k keys. Going from 5 keys to 3 and back to 5 therefore reallocates, since only the count is
    // compared and not the room.
    if (k > keyCount_) {
        float* times = new (std::nothrow) float[k];
        Qvc_Offset* placements = new (std::nothrow) Qvc_Offset[k];
        if (!times || !placements) {
            delete[] times;
            delete[] placements;
            return setEngineError(kErrMemory);
        }
        // New keys start at time 0 rather than with whatever the memory held.
        for (uint16_t i = 0; i < k; ++i)
            times[i] = 0.0f;
        freeKeys();
        times_ = times;
        placements_ = placements;
    }
    // Every successful call resets the type and the repeat count, even when the count stays the
    // same. Callers must set those two afterwards, as loadFile does.
    type_ = kActionStopAtEnd;
    repeat_ = 1;
    keyCount_ = k;
    return 0;
}

// An index past the end is clamped: with 3 keys, n = 7 overwrites key 2. Times are not sorted or
// checked, and interpolate and passLength rely on them rising with the index, so the caller must
// keep that order.
void Qvc_Action::setKey(uint16_t n, float time, const Qvc_Offset& placement) {
    if (keyCount_ == 0) {
        if (setKeyCount(1) < 0)
            return;
        n = 0;
    }
    if (n >= keyCount_)
        n = uint16_t(keyCount_ - 1);
    times_[n] = time;
    placements_[n] = placement;
}

// Returns 1 for an existing key. For an index past the end it returns 0 but still delivers the
// last key, and with no keys a reset placement at time 0.
int32_t Qvc_Action::getKey(uint16_t n, float& time, Qvc_Offset& placement) const {
    if (keyCount_ == 0) {
        time = 0.0f;
        placement.reset();
        return 0;
    }
    const bool inRange = n < keyCount_;
    const uint16_t i = inRange ? n : uint16_t(keyCount_ - 1);
    time = times_[i];
    placement = placements_[i];
    return inRange ? 1 : 0;
}

float Qvc_Action::passLength() const {
    return keyCount_ > 0 ? times_[keyCount_ - 1] : 0.0f;
}

// ---- Timing -----------------------------------------------------------------------------------

int32_t Qvc_Action::interpolate(float t, Qvc_Offset& placement) const {
    // Returns 1 when t lies at or before some key's time, and 0 past the last key, where the last
    // placement holds, or without keys.
    if (keyCount_ == 0) {
        placement.reset();
        return 0;
    }
    for (uint16_t i = 0; i < keyCount_; ++i) {
        if (t < times_[i]) {
            // Before the first key there is nothing to blend from: the first key stands.
            if (i == 0) {
                placement = placements_[0];
                return 1;
            }
            const float d = times_[i] - times_[i - 1];
            if (d <= 0.0f) {
                placement = placements_[i];
                return 1;
            }
            // Each key is weighted by the distance of t from the other one. With keys at 2 and 6
            // and t = 3, the earlier gets (6 - 3) / 4 = 0.75 and the later (3 - 2) / 4 = 0.25.
            const float a = (times_[i] - t) / d;
            const float b = (t - times_[i - 1]) / d;
            blend(placements_[i - 1], placements_[i], a, b, placement);
            return 1;
        }
        // Among keys that share a time the first one wins; times 0, 2, 2 give key 1 at t = 2.
        if (t == times_[i]) {
            placement = placements_[i];
            return 1;
        }
    }
    placement = placements_[keyCount_ - 1];
    return 0;
}

// Returns the state for the caller to pass in next time. Forward and back runs keep their state
// until the repeats are used up, and a waiting action stays at its last key until the caller
// passes another state.
int32_t Qvc_Action::offsetByTime(double start, int32_t state, Qvc_Offset& placement) {
    if (keyCount_ == 0) {
        placement.reset();
        return kActionIdle;
    }
    if (state == kActionWaiting) {
        placement = placements_[keyCount_ - 1];
        return kActionWaiting;
    }
    const double length = passLength();
    if (length == 0.0) {
        placement = placements_[0];
        return kActionIdle;
    }
    // A back-and-forth pass covers the keys twice. With a length of 4 and 2 repeats, such an
    // action ends at 16 and the other types at 8; a repeat count of 0 never ends.
    const double elapsed = std::fabs(displayTime() - start);
    const double pass = type_ == kActionBackForth ? 2.0 * length : length;
    const double done = std::floor(elapsed / pass);
    if (repeat_ != 0 && done >= repeat_) {
        if (state == kActionForward && type_ == kActionStopAtEnd) {
            placement = placements_[keyCount_ - 1];
            playSound(kSoundArrive);
            return kActionWaiting;
        }
        // This end returns idle without writing the placement, so the caller must not expect a new
        // one from it.
        playSound(kSoundStop);
        return kActionIdle;
    }
    // Time within the current pass, mirrored on the way back. Back and forth with length 4 and
    // elapsed 13: one pass of 8 is done, u is 5, beyond 4, and becomes 8 - 5 = 3. A stop-at-end
    // action running back reads its keys from the end in the same way, so u = 1 becomes 3.
    double u = elapsed - pass * done;
    if ((state == kActionForward && type_ == kActionBackForth && u > length) ||
        (state == kActionBack && type_ == kActionStopAtEnd))
        u = pass - u;
    interpolate(static_cast<float>(u), placement);
    return state;
}

// ---- Sounds -----------------------------------------------------------------------------------

int32_t Qvc_Action::slotSwitch(int32_t slot) const {
    return validSlot(slot) ? slotSwitches_[slot] : 0;
}

void Qvc_Action::setSlotSwitch(int32_t slot, int32_t on) {
    if (validSlot(slot))
        slotSwitches_[slot] = on != 0 ? 1 : 0;
}

// The text stays owned by the action. setSound frees it, and so can playSound when it stores a
// newly found path, so callers must not keep the pointer.
const char* Qvc_Action::soundFile(int32_t slot) const {
    return validSlot(slot) ? soundFiles_[slot] : nullptr;
}

// A null file empties the slot and switches it off. The given text must not be the one the slot
// already holds, because that is freed first.
int32_t Qvc_Action::setSound(int32_t slot, const char* file) {
    if (!validSlot(slot))
        return kErrBadIndex;
    delete[] soundFiles_[slot];
    soundFiles_[slot] = nullptr;
    if (file == nullptr) {
        slotSwitches_[slot] = 0;
        return 0;
    }
    std::string name;
    try {
        name.assign(file, strnlen(file, kMaxSoundName));
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    // A file that is not found is still stored, only with its slot off, so the name survives a
    // later save. Finding the file does not switch the slot on; that is left to setSlotSwitch.
    if (resolveOnSearchPath(name, nullptr, nullptr) != 1)
        slotSwitches_[slot] = 0;
    char* copy = duplicateText(name.c_str());
    if (!copy) {
        slotSwitches_[slot] = 0;
        return setEngineError(kErrMemory);
    }
    soundFiles_[slot] = copy;
    return 0;
}

// Silent unless the action's switch and the slot's switch are both exactly 1 and the file can be
// found at this moment.
void Qvc_Action::playSound(int32_t slot) {
    if (!validSlot(slot) || soundSwitch_ != 1 || slotSwitches_[slot] != 1 ||
        soundFiles_[slot] == nullptr)
        return;
    std::string name = soundFiles_[slot];
    if (resolveOnSearchPath(name, nullptr, nullptr) != 1)
        return;
    // The search is repeated at each play, and a changed result is kept for next time. If the copy
    // fails, the old text stays and the sound still plays from the local name.
    if (name != soundFiles_[slot]) {
        if (char* found = duplicateText(name.c_str())) {
            delete[] soundFiles_[slot];
            soundFiles_[slot] = found;
        }
    }
    qvsound::playWave(name.c_str(), false);
}

// ---- Scene file -------------------------------------------------------------------------------

int32_t Qvc_Action::writeRecord(Qvc_FileStream& stream, bool plain) const {
    int32_t first = 0;
    keepFirst(first, stream.writeInt32(type_));
    keepFirst(first, stream.writeInt16(int16_t(repeat_)));
    // The count goes through a signed 16-bit field and back by casts: 40000 is written as -25536
    // and read as 40000 again. The repeat count does the same.
    keepFirst(first, stream.writeInt16(int16_t(keyCount_)));
    for (uint16_t i = 0; i < keyCount_; ++i) {
        keepFirst(first, stream.writeFloat(times_[i]));
        keepFirst(first,
                  plain ? placements_[i].saveFilePlain(stream) : placements_[i].saveFile(stream));
    }
    keepFirst(first, stream.writeInt32(soundSwitch_));
    for (int32_t s = 0; s < kActionSoundSlots; ++s)
        keepFirst(first, stream.writeInt32(slotSwitches_[s]));
    for (int32_t s = 0; s < kActionSoundSlots; ++s) {
        const char* file = soundFiles_[s];
        if (file == nullptr) {
            // A length of -1 marks an empty slot; the loader treats any length below 1 that way.
            keepFirst(first, stream.writeInt32(-1));
            continue;
        }
        // Stored behind the search path entry that begins it, so that the scene moves with it.
        int32_t prefix = 0;
        if (findSearchPathPrefix(file, nullptr, nullptr, &prefix) != 1)
            prefix = 0;
        const char* rest = file + prefix;
        const int32_t n = static_cast<int32_t>(std::strlen(rest));
        keepFirst(first, stream.writeInt32(n));
        if (n > 0)
            keepFirst(first, stream.write(rest, 1, n));
    }
    // Three spare words, which loadFile reads and drops. They must stay, or what follows in the
    // file would be read out of place.
    for (int i = 0; i < 3; ++i)
        keepFirst(first, stream.writeInt32(-1));
    return first;
}

int32_t Qvc_Action::saveFile(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirst(first, stream.beginBlock(9));
    stream.traceName("Qvc_Action::saveFile1");
    // A single key without any sound file does nothing, so it is stored as "no action". The -1
    // stands where the type would be, and loadFile tests that word first.
    bool worthKeeping = keyCount_ > 1;
    for (int32_t s = 0; s < kActionSoundSlots && keyCount_ == 1; ++s)
        worthKeeping = worthKeeping || soundFiles_[s] != nullptr;
    if (keyCount_ == 0 || !worthKeeping)
        keepFirst(first, stream.writeInt32(-1));
    else
        keepFirst(first, writeRecord(stream, false));
    stream.traceName("Qvc_Action::saveFile2");
    keepFirst(first, stream.endBlock(9));
    return first;
}

// Unlike saveFile, this writes no block around the record and keeps a single key even without
// sounds.
int32_t Qvc_Action::saveFilePlain(Qvc_FileStream& stream) const {
    if (keyCount_ == 0)
        return stream.writeInt32(-1) < 0 ? kErrWrite : 0;
    return writeRecord(stream, true);
}

// Returns 1 with an action that the caller then owns, 0 when there is none to keep, or a negative
// code; out is null in the last two cases.
int32_t Qvc_Action::loadFile(Qvc_FileStream& stream, Qvc_Action*& out) {
    out = nullptr;
    stream.resync(1);
    stream.traceName("Qvc_Action::loadFile1");
    int32_t word = 0;
    if (stream.readInt32(word) < 0)
        return kErrRead;
    if (word == -1) {
        stream.traceName("Qvc_Action::loadFile2");
        stream.resync(1);
        return 0;
    }
    Qvc_Action* action = new (std::nothrow) Qvc_Action;
    if (!action)
        return setEngineError(kErrMemory);
    // The owner's loader reports the failure.
    auto fail = [&](int32_t code) {
        delete action;
        return code;
    };
    action->type_ = word;
    int16_t repeat = 0;
    int16_t count = 0;
    if (stream.readInt16(repeat) < 0 || stream.readInt16(count) < 0)
        return fail(kErrRead);
    // The count is checked against the bytes left before anything is allocated, so a damaged count
    // fails at once: 1000 keys need at least 48000 bytes.
    const uint16_t keys = uint16_t(count);
    // A key takes a float and a placement of at least 44 bytes.
    if (int64_t(keys) * 48 > stream.remainingBytes())
        return fail(kErrRead);
    if (action->setKeyCount(keys) < 0)
        return fail(kErrMemory);
    // Set again because setKeyCount has just put back the default type and a repeat count of 1.
    action->type_ = word;
    action->repeat_ = uint16_t(repeat);
    const float factor = stream.lengthFactor();
    for (uint16_t i = 0; i < keys; ++i) {
        if (stream.readFloat(action->times_[i]) < 0 || action->placements_[i].loadFile(stream) < 0)
            return fail(kErrRead);
        // Key locations follow the part they move into; turns and sizes have no unit.
        Vector3& at = action->placements_[i].location;
        at = {at.x * factor, at.y * factor, at.z * factor};
    }
    if (stream.readInt32(action->soundSwitch_) < 0)
        return fail(kErrRead);
    for (int32_t s = 0; s < kActionSoundSlots; ++s)
        if (stream.readInt32(action->slotSwitches_[s]) < 0)
            return fail(kErrRead);
    bool anyName = false;
    for (int32_t s = 0; s < kActionSoundSlots; ++s) {
        int32_t n = 0;
        if (stream.readInt32(n) < 0)
            return fail(kErrRead);
        // The switches were read before the names, so a slot without a file ends up off whatever
        // its stored switch said.
        if (n < 1) {
            action->slotSwitches_[s] = 0;
            continue;
        }
        if (n > kMaxSoundName || n > stream.remainingBytes())
            return fail(kErrRead);
        // Room for the longest accepted name and its terminator, which the file does not store;
        // the length test above keeps the read inside it.
        char name[kMaxSoundName + 1];
        if (stream.read(name, 1, n, 0) < 0)
            return fail(kErrRead);
        name[n] = '\0';
        anyName = true;
        // A file not found on the search paths switches its slot off.
        if (action->setSound(s, name) < 0)
            return fail(kErrMemory);
    }
    for (int i = 0; i < 3; ++i) {
        int32_t spare = 0;
        if (stream.readInt32(spare) < 0)
            return fail(kErrRead);
    }
    stream.traceName("Qvc_Action::loadFile2");
    stream.resync(1);
    // The same rule as in saveFile. It is applied only after the whole record has been read, so
    // the stream stands behind it even when the action is dropped.
    if (keys > 1 || anyName) {
        out = action;
        return 1;
    }
    delete action;
    return 0;
}

// ---- VRML -------------------------------------------------------------------------------------

void Qvc_Action::vrmlFileOut(Qvc_VrmlStream& stream, int32_t n) const {
    if (keyCount_ == 0 || (vrmlOptionWord() & kVrmlOptionAction) == 0)
        return;
    const int k = keyCount_;
    const double length = passLength();
    writeFormatted(stream, "DEF Clicker_P%d TouchSensor { }\n", n);
    if (length > 0.0) {
        for (int s = 0; s < 2; ++s) {
            writeFormatted(stream, "DEF Timer%d_P%d TimeSensor {\n", s, n);
            stream.raiseDepth();
            // A repeating timer is written disabled. For timer 0, vrmlRouteFileOut adds the route
            // from the script that enables it, under the same test of the repeat count.
            if (repeat_ != 1)
                stream.writeLine("loop TRUE enabled FALSE\n");
            writeFormatted(stream, "cycleInterval %g\n", length);
            stream.lowerDepth();
            stream.writeLine("}\n");
            // Interpolator 0 drives the translation, 1 the rotation and 2 the scale, as the routes
            // connect them. Only the rotation needs the orientation kind of node.
            for (int j = 0; j < 3; ++j) {
                writeFormatted(stream,
                               j == 1 ? "DEF Anim%d-%d_P%d OrientationInterpolator {\n"
                                      : "DEF Anim%d-%d_P%d PositionInterpolator {\n",
                               s, j, n);
                stream.raiseDepth();
                stream.writeLine("key   [\n");
                stream.raiseDepth();
                // Starts the indented line; the keys then follow on it through writeLineAt with
                // -1, until the line end written after the last one.
                stream.writeLine(" ");
                auto key = [&stream](double v) {
                    char text[48];
                    qvnum::format(text, sizeof text, "%g,", v);
                    stream.writeLineAt(-1, text);
                };
                auto value = [&](int i) { placements_[i].vrmlKeyFileOut(stream, j); };
                if (type_ == kActionReturn) {
                    for (int i = 0; i <= k - 2; ++i)
                        key(times_[i] / length);
                    // The last placement is reached shortly before the end, leaving the rest of
                    // the pass for the jump back to the first. Times 0, 2, 4 give the keys 0, 0.5,
                    // 0.95, 1. When the key before the last is already late, the midpoint to 1 is
                    // used to keep the keys rising: 0.98 gives 0.99.
                    double v = 0.95;
                    if (k > 1) {
                        const double h = times_[k - 2] / length;
                        v = std::max(0.95, h + (1.0 - h) * 0.5);
                    }
                    key(v);
                    stream.writeLineAt(-1, "1,");
                } else if (type_ == kActionBackForth) {
                    // The fractions run out and back over twice the length, giving two keys for
                    // each placement: times 0 and 4 give 0, 0.5, 0.5, 1.
                    for (int i = 0; i < k; ++i)
                        key(times_[i] / (2.0 * length));
                    for (int i = k - 1; i >= 0; --i)
                        key((2.0 * length - times_[i]) / (2.0 * length));
                } else {
                    for (int i = 0; i < k; ++i)
                        key(times_[i] / length);
                }
                stream.writeLineAt(-1, "\n");
                stream.lowerDepth();
                stream.writeLine("]\n");
                stream.writeLine("keyValue [\n");
                stream.raiseDepth();
                if (type_ == kActionReturn) {
                    // One value more than there are placements, to match the extra key above. The
                    // second set gets no values for this type, since only stop-at-end actions have
                    // routes to timer 1.
                    if (s == 0) {
                        for (int i = 0; i < k; ++i)
                            value(i);
                        value(0);
                    }
                } else if (type_ == kActionBackForth) {
                    if (s == 0) {
                        for (int i = 0; i < k; ++i)
                            value(i);
                        for (int i = k - 1; i >= 0; --i)
                            value(i);
                    }
                } else if (s == 0) {
                    for (int i = 0; i < k; ++i)
                        value(i);
                } else {
                    for (int i = k - 1; i >= 0; --i)
                        value(i);
                }
                stream.lowerDepth();
                stream.writeLine("]\n");
                stream.lowerDepth();
                stream.writeLine("}\n");
            }
        }
    }
    if (soundSwitch_ == 1) {
        // A stop-at-end action can use every slot, and the node number is the slot number. Nodes
        // are written for any stored file; whether a slot is switched on is tested only where the
        // routes are made.
        if (type_ == kActionStopAtEnd) {
            for (int32_t s = 0; s < kActionSoundSlots; ++s)
                if (soundFiles_[s])
                    stream.writeSound(s, n, soundFiles_[s]);
        } else {
            if (soundFiles_[kSoundStart])
                stream.writeSound(0, n, soundFiles_[kSoundStart]);
            // Node 1 plays on arrival, where the routes start it.
            if (soundFiles_[kSoundArrive])
                stream.writeSound(1, n, soundFiles_[kSoundArrive]);
        }
    }
}

void Qvc_Action::vrmlRouteFileOut(Qvc_VrmlStream& stream, int32_t n) const {
    const int32_t options = vrmlOptionWord();
    if (keyCount_ == 0 || (options & kVrmlOptionAction) == 0)
        return;
    auto on = [this](int32_t s) { return soundFiles_[s] != nullptr && slotSwitches_[s] == 1; };
    // Without a pass length there are no timers to route, so the click starts the first sound
    // directly.
    if (passLength() <= 0.0f) {
        if (soundSwitch_ == 1 && on(kSoundStart))
            writeFormatted(stream, "ROUTE Clicker_P%d.touchTime TO Sound0_P%d.startTime\n", n, n);
        return;
    }
    // Comes before the routes because they name DoAnim_P, which vrmlFileOut does not write, and
    // VRML wants a node defined before a route refers to it.
    stream.writeActionScript(n, type_, repeat_);
    if (options & kVrmlOptionJava)
        writeFormatted(stream, "ROUTE Clicker_P%d.isActive TO DoAnim_P%d.clicked\n", n, n);
    writeFormatted(stream, "ROUTE Clicker_P%d.touchTime TO DoAnim_P%d.startTime\n", n, n);
    if (repeat_ != 1) {
        writeFormatted(stream, "ROUTE Timer0_P%d.cycleTime TO DoAnim_P%d.set_timerEnabled\n", n, n);
        writeFormatted(stream, "ROUTE DoAnim_P%d.enabled TO Timer0_P%d.enabled\n", n, n);
    }
    writeFormatted(stream, "ROUTE DoAnim_P%d.goTime TO Timer0_P%d.startTime\n", n, n);
    // Only a stop-at-end action runs back as a separate movement, started through reTime on the
    // second timer. The other types do everything within timer 0.
    const bool twoTimers = type_ == kActionStopAtEnd;
    if (twoTimers)
        writeFormatted(stream, "ROUTE DoAnim_P%d.reTime TO Timer1_P%d.startTime\n", n, n);
    for (int t = 0; t < (twoTimers ? 2 : 1); ++t) {
        // For part 3 and timer 0, this sends Timer0_P3.fraction_changed to Anim0-0_P3, Anim0-1_P3
        // and Anim0-2_P3, whose values then go to the translation, rotation and scale of PARTS_3.
        for (int j = 0; j < 3; ++j)
            writeFormatted(stream,
                           "ROUTE Timer%d_P%d.fraction_changed TO Anim%d-%d_P%d.set_fraction\n", t,
                           n, t, j, n);
        writeFormatted(stream, "ROUTE Anim%d-0_P%d.value_changed TO PARTS_%d.translation\n", t, n,
                       n);
        writeFormatted(stream, "ROUTE Anim%d-1_P%d.value_changed TO PARTS_%d.rotation\n", t, n, n);
        writeFormatted(stream, "ROUTE Anim%d-2_P%d.value_changed TO PARTS_%d.scale\n", t, n, n);
    }
    if (soundSwitch_ != 1)
        return;
    if (on(kSoundStart))
        writeFormatted(stream, "ROUTE DoAnim_P%d.goTime TO Sound0_P%d.startTime\n", n, n);
    // The arrival sound is started by the script, not by the timer: the script receives both the
    // fraction and the cycle time and sends goStopedTime. The event names must match the script's
    // own, spelling included.
    if (on(kSoundArrive)) {
        writeFormatted(stream, "ROUTE Timer0_P%d.fraction_changed TO DoAnim_P%d.set_goStopTime\n",
                       n, n);
        writeFormatted(stream, "ROUTE Timer0_P%d.cycleTime TO DoAnim_P%d.goStopTime\n", n, n);
        writeFormatted(stream, "ROUTE DoAnim_P%d.goStopedTime TO Sound1_P%d.startTime\n", n, n);
    }
    if (!twoTimers)
        return;
    if (on(kSoundStartBack))
        writeFormatted(stream, "ROUTE Timer1_P%d.startTime TO Sound2_P%d.startTime\n", n, n);
    if (on(kSoundStop)) {
        writeFormatted(stream, "ROUTE Timer1_P%d.fraction_changed TO DoAnim_P%d.set_reStopTime\n",
                       n, n);
        writeFormatted(stream, "ROUTE Timer1_P%d.cycleTime TO DoAnim_P%d.reStopTime\n", n, n);
        writeFormatted(stream, "ROUTE DoAnim_P%d.reStopedTime TO Sound3_P%d.startTime\n", n, n);
    }
}
