// The two editions of the modeller, built from one source. The build picks one with the compile
// definition QV_EDITION (1 first edition, 2 second edition); both rows stay visible so that
// either can be checked from any build.
#pragma once

#include <cstdint>

struct Edition {
    int id;
    int32_t productCode;      // selects the product row of the registry
    const char* programName;  // executable, desktop entry and hand-over name
    const char* productTitle; // message boxes and captions
    const char* productName;  // window title and status message
    const char* welcomeName;  // the start's welcome in the status line
    const char* dataExtension;
    const char* readPartsCaption; // the File menu's entry for reading parts of this file kind
    // The splash picture and the window icon: a built-in resource (":/...") or a file below the
    // program folder.
    const char* splashPicture;
    const char* windowIcon;
    bool picturesBuiltIn;
    bool userShownOnSplash; // user name and company on the splash
    // Second edition: the base size is handed to the engine only when it is not tied to the grid.
    bool baseSizeOnlyWhenUntied;
};

const Edition& editionOf(int id); // 1 or 2; any other id gives the first edition
const Edition& currentEdition();  // the edition of this build

// The modeller's version, shown on the splash and in the status message.
inline constexpr const char* kModellerVersion = "1.10";
