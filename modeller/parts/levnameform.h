// The rename dialog of the hierarchy window: asks for a new name, starting from the node's.
#pragma once

#include <QString>

class Lev_NameEditForm {
public:
    // Modal and on top; true after OK with the name in name (given the node's text), false
    // after Cancel or a close from the frame. Part names take 30 CP932 bytes at most.
    static bool ask(QString& name, int maxBytes = 30);
};
