#include "parts.h"

#include "engine.h"
#include "text/cp932.h"

#include <cstdio>
#include <string>

Qvc_Parts::Qvc_Parts() {
    reset(-1);
}

void Qvc_Parts::reset(int32_t index) {
    name[0] = '\0';
    ownIndex = index;
}

void Qvc_Parts::setName(const char* text) {
    if (text) {
        copyText(name, text, 31);
        return;
    }
    if (ownIndex == 0) {
        static const std::string root = qvtext::sj("ルート");
        copyText(name, root.c_str(), 31);
        return;
    }
    static const std::string format = qvtext::sj("パーツ階層 %d");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format.c_str(), ownIndex);
    copyText(name, buffer, 31);
}
