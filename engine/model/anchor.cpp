/*
 * Stores and loads the two kinds of link an owner can carry, writes them as VRML, and holds the
 * option word that switches their output. A record begins with a text length, or is the word -1
 * alone when the url is empty, so the first word tells the loader whether a link follows. Saving
 * goes on after a failed write and returns the first error; loading stops at the first failure and
 * hands out no object. Output depends on the global option word at the moment of each call, so the
 * word must not change between vrmlBegin and vrmlEnd.
 */
#include "model/anchor.h"

#include "base/filestream.h"
#include "base/vrmlstream.h"
#include "model/engine.h"
#include "paths/paths.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// ---- The VRML option word ---------------------------------------------------------------------

namespace {

// Change it through setVrmlOptionWord or resetVrmlOptions. They also set the indentation switch,
// which is separate state and would otherwise fall out of step with the word.
int32_t gVrmlOptions = kVrmlOptionInitial;
std::string gVrmlOutputFolder;

// Results of 0 or more change nothing, and a later error does not replace an earlier one: the
// results 0, -5, -7 leave -5.
void keepFirst(int32_t& first, int32_t result) {
    if (first == 0 && result < 0)
        first = result;
}

// The terminator is not written; readCounted puts it back. An empty text is the length 0 with no
// bytes after it.
int32_t writeCounted(Qvc_FileStream& stream, const char* text) {
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    int32_t first = 0;
    keepFirst(first, stream.writeInt32(n));
    if (n > 0)
        keepFirst(first, stream.write(text, 1, n));
    return first;
}

// n bytes into a field of `capacity` bytes, terminated; a length beyond the field or the file
// comes from a damaged record.
int32_t readCounted(Qvc_FileStream& stream, int32_t n, char* field, int32_t capacity) {
    // One byte stays free for the terminator: a description field of 31 bytes takes lengths 0 to
    // 30, and 31 is refused before any text is read.
    if (n < 0 || n > capacity - 1 || n > stream.remainingBytes())
        return kErrRead;
    if (n > 0 && stream.read(field, 1, n, 0) < 0)
        return kErrRead;
    field[n] = '\0';
    return 0;
}

// Steps over the three words that writeRecord puts at the end as -1. Their values are not checked,
// only that they can be read.
int32_t readSpares(Qvc_FileStream& stream) {
    for (int i = 0; i < 3; ++i) {
        int32_t spare = 0;
        if (stream.readInt32(spare) < 0)
            return kErrRead;
    }
    return 0;
}

} // namespace

int32_t vrmlOptionWord() {
    return gVrmlOptions;
}

void setVrmlOptionWord(int32_t word) {
    gVrmlOptions = word;
    setVrmlIndentSwitch((word & kVrmlOptionIndent) != 0 ? 1 : 0);
}

// The pointer may go stale at the next change of the folder, so a caller that needs the text for
// longer must copy it.
const char* vrmlOutputFolder() {
    return gVrmlOutputFolder.c_str();
}

void setVrmlOutputFolder(const char* folder) {
    gVrmlOutputFolder = folder ? folder : "";
}

void resetVrmlOptions() {
    gVrmlOptions = kVrmlOptionInitial;
    gVrmlOutputFolder.clear();
    setVrmlIndentSwitch(1);
}

// ---- Anchor -----------------------------------------------------------------------------------

Qvc_Anchor::Qvc_Anchor() {
    description[0] = '\0';
    url[0] = '\0';
}

void Qvc_Anchor::setDescription(const char* text) {
    copyText(description, text, sizeof description);
}

void Qvc_Anchor::setUrl(const char* text) {
    copyText(url, text, sizeof url);
}

Qvc_Anchor* Qvc_Anchor::clone() const {
    Qvc_Anchor* copy = new (std::nothrow) Qvc_Anchor;
    if (!copy) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    std::memcpy(copy->description, description, sizeof description);
    std::memcpy(copy->url, url, sizeof url);
    return copy;
}

bool Qvc_Anchor::active() const {
    return url[0] != '\0' && (vrmlOptionWord() & kVrmlOptionAnchor) != 0;
}

int32_t Qvc_Anchor::writeRecord(Qvc_FileStream& stream) const {
    // Without a url the anchor links nowhere and is not kept.
    if (url[0] == '\0')
        return stream.writeInt32(-1) < 0 ? kErrWrite : 0;
    // The description length comes first and is 0 or more, so an empty description is not mistaken
    // for the -1 that means no anchor.
    int32_t first = 0;
    keepFirst(first, writeCounted(stream, description));
    keepFirst(first, writeCounted(stream, url));
    for (int i = 0; i < 3; ++i)
        keepFirst(first, stream.writeInt32(-1));
    return first;
}

// Puts the record between the marks of block 9 and two trace names, where the plain form writes it
// bare. A failed step does not stop the later ones, so endBlock is called even after an error.
int32_t Qvc_Anchor::saveFile(Qvc_FileStream& stream) const {
    int32_t first = stream.beginBlock(9);
    stream.traceName("Qvc_Anchor::saveFile1");
    keepFirst(first, writeRecord(stream));
    stream.traceName("Qvc_Anchor::saveFile2");
    keepFirst(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_Anchor::saveFilePlain(Qvc_FileStream& stream) const {
    return writeRecord(stream);
}

int32_t Qvc_Anchor::loadFile(Qvc_FileStream& stream, Qvc_Anchor*& out) {
    out = nullptr;
    stream.resync(1);
    stream.traceName("Qvc_Anchor::loadFile1");
    int32_t n = 0;
    if (stream.readInt32(n) < 0)
        return kErrRead;
    if (n < 0) {
        stream.traceName("Qvc_Anchor::loadFile2");
        stream.resync(1);
        return 0;
    }
    Qvc_Anchor* anchor = new (std::nothrow) Qvc_Anchor;
    if (!anchor)
        return setEngineError(kErrMemory);
    int32_t m = 0;
    // The chain runs from left to right, which is the order of the record, and ends at the first
    // failure. out is still null at that point, so the caller never sees a half-filled anchor.
    if (readCounted(stream, n, anchor->description, sizeof anchor->description) < 0 ||
        stream.readInt32(m) < 0 || readCounted(stream, m, anchor->url, sizeof anchor->url) < 0 ||
        readSpares(stream) < 0) {
        delete anchor;
        return kErrRead;
    }
    stream.traceName("Qvc_Anchor::loadFile2");
    stream.resync(1);
    out = anchor;
    return 1;
}

// Leaves the node and its children list open, two levels deep. The owner's geometry is to follow,
// and vrmlEnd then closes both in reverse order; an inactive anchor writes nothing in either call.
void Qvc_Anchor::vrmlBegin(Qvc_VrmlStream& stream) const {
    if (!active())
        return;
    stream.writeLine("Anchor {\n");
    stream.raiseDepth();
    std::string link;
    pathToUrl(url, link);
    stream.writeLine(("url[\"" + vrmlString(link) + "\"]\n").c_str());
    if (description[0] != '\0')
        stream.writeLine(("description \"" + vrmlString(description) + "\"\n").c_str());
    stream.writeLine("children [\n");
    stream.raiseDepth();
}

void Qvc_Anchor::vrmlEnd(Qvc_VrmlStream& stream) const {
    if (!active())
        return;
    stream.lowerDepth();
    stream.writeLine("]\n");
    stream.lowerDepth();
    stream.writeLine("},\n");
}

// ---- Inline -----------------------------------------------------------------------------------

Qvc_Inline::Qvc_Inline() {
    url[0] = '\0';
}

void Qvc_Inline::setUrl(const char* text) {
    copyText(url, text, sizeof url);
}

Qvc_Inline* Qvc_Inline::clone() const {
    Qvc_Inline* copy = new (std::nothrow) Qvc_Inline;
    if (!copy) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    std::memcpy(copy->url, url, sizeof url);
    // The copy refers to the same world in the same way: an inline naming an existing world
    // must not become one that the export writes over.
    copy->flag = flag;
    return copy;
}

int32_t Qvc_Inline::writeRecord(Qvc_FileStream& stream) const {
    if (url[0] == '\0')
        return stream.writeInt32(-1) < 0 ? kErrWrite : 0;
    int32_t first = 0;
    keepFirst(first, writeCounted(stream, url));
    keepFirst(first, stream.writeInt32(flag));
    for (int i = 0; i < 3; ++i)
        keepFirst(first, stream.writeInt32(-1));
    return first;
}

int32_t Qvc_Inline::saveFile(Qvc_FileStream& stream) const {
    int32_t first = stream.beginBlock(9);
    stream.traceName("Qvc_Inline::saveFile1");
    keepFirst(first, writeRecord(stream));
    stream.traceName("Qvc_Inline::saveFile2");
    keepFirst(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_Inline::saveFilePlain(Qvc_FileStream& stream) const {
    return writeRecord(stream);
}

int32_t Qvc_Inline::loadFile(Qvc_FileStream& stream, Qvc_Inline*& out) {
    out = nullptr;
    stream.resync(1);
    stream.traceName("Qvc_Inline::loadFile1");
    int32_t n = 0;
    if (stream.readInt32(n) < 0)
        return kErrRead;
    if (n < 0) {
        stream.traceName("Qvc_Inline::loadFile2");
        stream.resync(1);
        return 0;
    }
    Qvc_Inline* link = new (std::nothrow) Qvc_Inline;
    if (!link)
        return setEngineError(kErrMemory);
    // The flag is taken as stored. vrmlFileOut compares it with 1, so any other value acts like 0.
    if (readCounted(stream, n, link->url, sizeof link->url) < 0 ||
        stream.readInt32(link->flag) < 0 || readSpares(stream) < 0) {
        delete link;
        return kErrRead;
    }
    stream.traceName("Qvc_Inline::loadFile2");
    stream.resync(1);
    out = link;
    return 1;
}

int32_t Qvc_Inline::isActive() const {
    return url[0] != '\0' && (vrmlOptionWord() & kVrmlOptionInline) != 0 ? 1 : 0;
}

void Qvc_Inline::vrmlFileOut(Qvc_VrmlStream& stream) const {
    if (!isActive())
        return;
    std::string link;
    if (flag == 1 && std::strstr(url, "http://") == nullptr) {
        // The export writes this geometry as the url's last component inside the inline folder
        // (or beside the world): name that file. The world file reaches the inline folder
        // through its path relative to the search path; an inline file lies in it already.
        link = qvpath::baseName(url);
        // The folder is added only when the option bit is set, the stream is number 0 and an
        // output folder is known. Otherwise the bare file name stands.
        if ((vrmlOptionWord() & kVrmlOptionRelativeInline) != 0 && stream.number() == 0 &&
            vrmlOutputFolder()[0] != '\0')
            link = makeRelativeUrl(link.c_str(), vrmlOutputFolder());
    } else {
        pathToUrl(url, link);
    }
    stream.writeLine(("Inline { url[\"" + vrmlString(link) + "\"] }\n").c_str());
}
