// A parts: one node of the scene's part hierarchy, kept in the parts table (partstable.h).
#pragma once

#include <cstdint>

class Qvc_Parts {
public:
    Qvc_Parts();

    // Fresh records only: name empty, own index given.
    void reset(int32_t index);
    // A text keeps at most 30 bytes; null gives the default name: "ルート" for the root, else
    // "パーツ階層 %d" with the own index.
    void setName(const char* text);

    char name[32];
    int32_t ownIndex;
};
