/*
 * Looks for the end tag from the back, where a complete file has it, and otherwise trims the
 * trailing blanks and counts the line feeds before them, plus one.
 */
#include "renderfilecut.h"

#include <algorithm>
#include <limits>

namespace qvrender {

int32_t textCutLine(std::string_view text) {
    if (text.rfind("#POLYGON-END") != std::string_view::npos)
        return 0;
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                       text[end - 1] == '\n' || text[end - 1] == '\v' || text[end - 1] == '\f'))
        --end;
    const size_t lines = size_t(std::count(text.begin(), text.begin() + end, '\n')) + 1;
    return int32_t(std::min<size_t>(lines, std::numeric_limits<int32_t>::max()));
}

} // namespace qvrender
