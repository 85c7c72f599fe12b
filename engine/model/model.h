// Models: named groups of shapes that parts refer to by index, kept in the model table with the
// list of parts that use each.
#pragma once

#include "table.h"

#include <cstdint>

class Qvc_Model {
public:
    Qvc_Model() { reset(-1); }

    // Name empty, own index given.
    void reset(int32_t index);
    // A text keeps at most 30 bytes; null gives "インスタンスグループ %d" with the own index.
    void setName(const char* text);

    char name[32];
    int32_t ownIndex;
};

constexpr uint16_t kModelTableStep = 5;

// Columns: the user count, the single user while the count is 1, the user list (owned) while it
// is 2 or more.
using ModelTable = Table<Qvc_Model, CountColumn, IndexColumn, TableColumn<int32_t*, nullptr>>;
enum ModelColumn : std::size_t { kModelUserCount = 0, kModelSingleUser = 1, kModelUserList = 2 };
ModelTable& modelTable();

// Frees the old table and makes n empty slots; false when memory runs out.
bool initModelTable(uint16_t n);
// Every model deleted, every user list freed, capacity 0.
void freeModelTable();
// A new model in the first empty slot (the table grows when none is left), with its own index and
// default name; its index, or -1 with nothing created.
int32_t createModel();
