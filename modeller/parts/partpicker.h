// The part picker of the behaviour dialogs: a flat list of the scene's parts in the engine's
// table order, each shown with its index.
#pragma once

#include <QString>
#include <cstdint>

// The list entry of a part: its name, " | " and the index right-aligned in four characters
// (an index of five digits shows its last four).
QString partPickerEntry(const QString& name, int32_t part);

class PartsListForm {
public:
    // The chosen part, or -1 when the dialog was not closed with "選択".
    static int32_t selectPartsIndex();
    static int32_t selectPartsIndexWithoutRoot();
};
