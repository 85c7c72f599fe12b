// Whether a text render file was read to its end. The writer closes every file with the line
// "#POLYGON-END"; a file without it was cut short (a copy that stopped, a full disk), and the
// renderers, which draw what they read, must not let that pass for a complete scene.
#pragma once

#include <cstdint>
#include <string_view>

namespace qvrender {

// 0 when the text holds "#POLYGON-END"; otherwise the 1-based number of the line on which the
// text ends (its last line that holds more than blanks), where its last record is cut short.
int32_t textCutLine(std::string_view text);

} // namespace qvrender
