// VRML links of a model or a shape: an anchor wraps the owner's geometry in a link, an inline
// replaces it by a reference to another VRML file. Each owner has at most one of each. The VRML
// option word, which switches every kind of VRML output, lives here too.
#pragma once

#include "base/vrmlstream.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_VrmlStream;

// ---- The VRML option word ---------------------------------------------------------------------

// The bits of the word (kVrmlOption...) are those of base/vrmlstream.h.

int32_t vrmlOptionWord();
// The word, and the indentation switch 1 when kVrmlOptionIndent is set, else 0.
void setVrmlOptionWord(int32_t word);
// The output folder the world writer gives with bit 0x2000 (empty when none).
const char* vrmlOutputFolder();
void setVrmlOutputFolder(const char* folder);
// Option word, output folder and LOD info back to their load values.
void resetVrmlOptions();

constexpr int32_t kAnchorDescriptionSize = 31; // 30 characters and the terminator
constexpr int32_t kLinkUrlSize = 256;          // 255 characters and the terminator

class Qvc_Anchor {
public:
    Qvc_Anchor();

    // Cut to 30 and 255 characters; null gives the empty text.
    void setDescription(const char* text);
    void setUrl(const char* text);
    Qvc_Anchor* clone() const; // null with -16 reported when memory runs out

    // An anchor with an empty url writes the word -1 alone and comes back as none.
    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // 1 with a new anchor in out, 0 for none, or -12 (damaged) / -16 (memory) with out null.
    static int32_t loadFile(Qvc_FileStream& stream, Qvc_Anchor*& out);

    void vrmlBegin(Qvc_VrmlStream& stream) const;
    void vrmlEnd(Qvc_VrmlStream& stream) const;

    char description[kAnchorDescriptionSize];
    char url[kLinkUrlSize];

private:
    int32_t writeRecord(Qvc_FileStream& stream) const;
    bool active() const;
};

class Qvc_Inline {
public:
    Qvc_Inline();

    void setUrl(const char* text); // cut to 255 characters; null gives the empty text
    // The copy keeps url and flag. Null with -16 reported when memory runs out.
    Qvc_Inline* clone() const;

    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    static int32_t loadFile(Qvc_FileStream& stream, Qvc_Inline*& out);

    // 1 when the url is not empty and inline output is switched on.
    int32_t isActive() const;
    void vrmlFileOut(Qvc_VrmlStream& stream) const;

    char url[kLinkUrlSize];
    // 1: the owner's geometry goes into the file the url names; 0: the url names an existing
    // world referenced in the owner's place.
    int32_t flag = 1;

private:
    int32_t writeRecord(Qvc_FileStream& stream) const;
};
