// The VRML output stream: a file stream that writes the text of a VRML 2.0 world, line by line,
// indented by the nesting depth of the node being written. Each stream carries its number (0
// for the main file, a new number for each inline file opened); the writers raise the depth
// after a line that opens a node and lower it before the line that closes it.
#pragma once

#include "model/filestream.h"

#include <cstdint>

class Qvc_VrmlStream : public Qvc_FileStream {
public:
    // Mode "w" for a new file, "a" to append; the caller tests isOpen() before writing.
    Qvc_VrmlStream(const char* fileName, const char* mode, int32_t number = 0);
    ~Qvc_VrmlStream() override;

    int32_t number() const { return number_; }
    void setNumber(int32_t number) { number_ = number; }

    // Nesting depth (the indentation depth of the stream); never below 0.
    int32_t depth() const { return indentDepth_; }
    void raiseDepth() { ++indentDepth_; }
    void lowerDepth() {
        if (indentDepth_ > 0)
            --indentDepth_;
    }

    // The indentation text once per nesting level, when a text is set and the engine-wide
    // indentation switch is 1; nothing otherwise.
    void writeIndent();
    // writeIndent, then the text as it stands (it carries its own line end); 0.
    int32_t writeLine(const char* text);
    // A delta of 0 or more is added to the depth (a sum below 0 becomes 0) and the indentation
    // follows; a negative delta (-1: a line already begun goes on) leaves the depth alone and
    // writes no indentation. Then the text. 0.
    int32_t writeLineAt(int32_t delta, const char* text);
    // Replaces the indentation text by a copy: its length + 1, or 0 when memory runs out or the
    // text is null (no indentation text is set then).
    int32_t setIndentText(const char* text);

private:
    int32_t number_ = 0;
};
