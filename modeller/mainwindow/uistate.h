// Applying the interaction mode to the main window. Every command ends here; at this stage the
// application brings the mode word, the title and the pending undo kind into line.
#pragma once

#include <cstdint>

void Qvb_ApplyUiState(int16_t mode);
