// The part hierarchy window as the rest of the modeller sees it.
#pragma once

// True while the part hierarchy window is loaded.
inline bool PartTreeShown = false;
