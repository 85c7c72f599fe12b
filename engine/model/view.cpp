#include "view.h"

#include "engine.h"

void Qvc_View::setName(const char* text) {
    copyText(name, text, sizeof name);
}
