/*
 * Exercises the slot table template on a small record type, then the engine's parts table through
 * its own functions. The tests start from a table of known capacity and compare slot indexes,
 * capacities, columns and index map entries with worked numbers. Allocation failures are provoked
 * through a global countdown, and the message boxes that errors raise go to a counting hook. The
 * fixtures therefore install the hook before any table work and undo both afterwards. The parts
 * tests work on one global table, built after the hook is set and freed before it is removed.
 */
#include "base/table.h"
#include "model/engine.h"
#include "model/partstable.h"
#include "msgbox/msgbox.h"
#include "text/cp932.h"

#include "vendra.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Item {
    explicit Item(int v = 0) : value(v) {}
    int value;
};

using ItemTable = Table<Item, IndexColumn, CountColumn, TableColumn<int32_t*, nullptr>>;

// Replaces the message box: it counts the call through the user pointer and answers OK at once, so
// a reported error does not block the run and can still be checked.
int32_t silentBox(const char*, const char*, int32_t, void* user) {
    ++*static_cast<int*>(user);
    return QV_IDOK;
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override { qvSetMessageBoxHook(silentBox, &boxes); }
    void TearDown() override {
        // A countdown that was armed but not used up would fail an allocation in a later test; -1
        // disarms it.
        qvtable::failAllocationAfter(-1);
        // The hook holds the address of boxes, so it has to go before the fixture object is
        // destroyed.
        qvSetMessageBoxHook(nullptr, nullptr);
    }
    int boxes = 0;
};

// Values restart at 0 on each call, whatever slots the records land in. The returned indexes are
// in order of creation.
std::vector<int32_t> fill(ItemTable& table, int count) {
    std::vector<int32_t> made;
    for (int i = 0; i < count; ++i)
        made.push_back(table.create(table.step(), i));
    return made;
}

} // namespace

TEST_F(TableTest, NewSlotsAreEmptyWithTheirColumnsAtTheEmptyValue) {
    ItemTable table(5);
    ASSERT_TRUE(table.allocate(4));
    EXPECT_EQ(table.capacity(), 4);
    for (int32_t n = 0; n < 4; ++n) {
        EXPECT_FALSE(table.holds(n));
        EXPECT_EQ(table.column<0>(n), -1);
        EXPECT_EQ(table.column<1>(n), 0);
        EXPECT_EQ(table.column<2>(n), nullptr);
        EXPECT_EQ(table.indexMap(n), -1);
    }
    // Capacity 4 means slots 0 to 3; the indexes on either side yield null instead of reaching
    // outside the arrays.
    EXPECT_EQ(table.at(-1), nullptr);
    EXPECT_EQ(table.at(4), nullptr);
}

TEST_F(TableTest, CreationTakesTheFirstEmptySlotAndGrowsByItsStep) {
    ItemTable table(5);
    ASSERT_TRUE(table.allocate(20));
    // Twenty records fill slots 0 to 19, and the 21st forces one step: 20 + 5 = 25.
    const std::vector<int32_t> made = fill(table, 21);
    EXPECT_EQ(made.back(), 20);
    EXPECT_EQ(table.capacity(), 25);
    // These take slots 21 to 25. The last lies past capacity 25, hence the second step to 30, and
    // their values start at 0 again, which n - 21 allows for.
    fill(table, 5);
    EXPECT_EQ(table.capacity(), 30);
    for (int32_t n = 0; n < 26; ++n)
        EXPECT_EQ(table.at(n)->value, n < 21 ? n : n - 21);
}

TEST_F(TableTest, GrowthKeepsEntriesAndEmptiesTheNewSlots) {
    ItemTable table(3);
    ASSERT_TRUE(table.allocate(2));
    fill(table, 2);
    table.column<0>(1) = 7;
    table.column<1>(1) = 2;
    ASSERT_TRUE(table.setIndexMap(1, 11));
    // grow returns the first new slot, which equals the old capacity: 2, while the capacity
    // becomes 2 + 3 = 5.
    EXPECT_EQ(table.grow(), 2);
    EXPECT_EQ(table.capacity(), 5);
    EXPECT_EQ(table.at(1)->value, 1);
    EXPECT_EQ(table.column<0>(1), 7);
    EXPECT_EQ(table.column<1>(1), 2);
    EXPECT_EQ(table.indexMap(1), 11);
    for (int32_t n = 2; n < 5; ++n) {
        EXPECT_FALSE(table.holds(n));
        EXPECT_EQ(table.column<0>(n), -1);
        EXPECT_EQ(table.indexMap(n), -1);
    }
}

TEST_F(TableTest, DeletedSlotsAreReusedLowestFirstWithoutCompaction) {
    ItemTable table(5);
    ASSERT_TRUE(table.allocate(10));
    fill(table, 10);
    table.column<0>(3) = 9;
    // Freed in the order 7, 3 but handed out again as 3, 7. With all ten slots in use once more,
    // the next creation takes 10 and grows the table to 15.
    table.erase(7);
    table.erase(3);
    EXPECT_FALSE(table.holds(3));
    EXPECT_EQ(table.column<0>(3), -1);
    EXPECT_EQ(table.at(8)->value, 8); // nothing moved
    EXPECT_EQ(table.create(5, 100), 3);
    EXPECT_EQ(table.create(5, 101), 7);
    EXPECT_EQ(table.create(5, 102), 10);
    EXPECT_EQ(table.capacity(), 15);
}

// Growth makes every array of the new capacity or none: whichever allocation fails, the table
// keeps its old arrays, capacity and records, and -16 is reported.
TEST_F(TableTest, FailedGrowthLeavesTheTableUnchanged) {
    // The five arrays are the records, the index map and the three columns. A count of 0 to 4 lets
    // that many allocations succeed first, so each array has its turn to fail.
    for (int32_t failing = 0; failing < 5; ++failing) {
        SCOPED_TRACE(failing);
        ItemTable table(5);
        ASSERT_TRUE(table.allocate(2));
        fill(table, 2);
        table.column<0>(0) = 4;
        boxes = 0;
        qvtable::failAllocationAfter(failing);
        const int32_t grown = table.grow();
        qvtable::failAllocationAfter(-1);
        EXPECT_EQ(grown, -1);
        EXPECT_EQ(table.capacity(), 2);
        EXPECT_EQ(engineLastError(), kErrMemory);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(table.at(0)->value, 0);
        EXPECT_EQ(table.at(1)->value, 1);
        EXPECT_EQ(table.column<0>(0), 4);
        EXPECT_EQ(table.create(5, 3), 2);
    }
}

TEST_F(TableTest, CreationCreatesNothingWhenTheRecordCannotBeMade) {
    ItemTable table(5);
    ASSERT_TRUE(table.allocate(1));
    // Slot 0 is empty, so no growth is needed and the allocation that fails is the record itself.
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(table.create(5, 1), -1);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_FALSE(table.holds(0));
    EXPECT_EQ(table.firstEmpty(), 0);
}

// The capacity is 16 bits wide: a table that one more step would take past 65535 slots refuses
// to grow instead of wrapping round to a small capacity.
TEST_F(TableTest, GrowthStopsAtTheSixteenBitLimit) {
    ItemTable table(5);
    ASSERT_TRUE(table.allocate(65532));
    // 65532 + 5 = 65537 exceeds 65535, while an explicit step of 3 lands exactly on the limit and
    // is allowed. After that even a step of 1 fails.
    EXPECT_EQ(table.grow(), -1);
    EXPECT_EQ(table.capacity(), 65532);
    EXPECT_EQ(table.grow(3), 65532);
    EXPECT_EQ(table.capacity(), 65535);
    EXPECT_EQ(table.grow(1), -1);
    EXPECT_EQ(table.capacity(), 65535);
}

TEST_F(TableTest, IndexMapSetterGrowsByOneStepAndRefusesFarIndexes) {
    struct Case {
        int32_t index;
        bool accepted;
        uint16_t capacity;
    };
    // With 4 slots and a step of 5, indexes 4 to 8 come within reach after one growth to 9. Index
    // 9 would need a second step, so it is refused and the capacity stays 4.
    const Case cases[] = {
        {0, true, 4},   {3, true, 4},  {4, true, 9},    {8, true, 9},
        {-1, false, 4}, {9, false, 4}, {100, false, 4}, {65535, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ItemTable table(5);
        ASSERT_TRUE(table.allocate(4));
        EXPECT_EQ(table.setIndexMap(c.index, 42), c.accepted);
        EXPECT_EQ(table.capacity(), c.capacity);
        EXPECT_EQ(table.indexMap(c.index), c.accepted ? 42 : -1);
    }
}

TEST_F(TableTest, IndexMapSetterFailsWhenTheStepCannotBeAllocated) {
    ItemTable table(5);
    ASSERT_TRUE(table.allocate(4));
    // The first new array is made and the second fails, so the growth breaks off when it is partly
    // done.
    qvtable::failAllocationAfter(1);
    EXPECT_FALSE(table.setIndexMap(4, 1));
    EXPECT_EQ(table.capacity(), 4);
}

TEST_F(TableTest, ClearIndexMapEmptiesEveryEntry) {
    ItemTable table(5);
    ASSERT_TRUE(table.allocate(3));
    table.setIndexMap(0, 5);
    table.setIndexMap(2, 6);
    table.clearIndexMap();
    for (int32_t n = 0; n < 3; ++n)
        EXPECT_EQ(table.indexMap(n), -1);
}

TEST_F(TableTest, AllocationFailureLeavesAnEmptyTable) {
    ItemTable table(5);
    ASSERT_TRUE(table.allocate(3));
    fill(table, 3);
    // allocate replaces the old contents, so its failure leaves no slots rather than the three
    // earlier records. The countdown is not reset here: one failure uses it up, and the creation
    // below can allocate again.
    qvtable::failAllocationAfter(2);
    EXPECT_FALSE(table.allocate(10));
    EXPECT_EQ(table.capacity(), 0);
    EXPECT_EQ(table.at(0), nullptr);
    // An empty table grows on the next creation.
    EXPECT_EQ(table.create(5, 1), 0);
    EXPECT_EQ(table.capacity(), 5);
}

// ---- The parts table ---------------------------------------------------------------------------

class PartsTableTest : public TableTest {
protected:
    // The base comes first, so that an error during initialisation would already reach the hook.
    void SetUp() override {
        TableTest::SetUp();
        ASSERT_TRUE(initPartsTable(20));
    }
    void TearDown() override {
        freePartsTable();
        TableTest::TearDown();
    }
};

TEST_F(PartsTableTest, StartsWithTheRootOnly) {
    EXPECT_EQ(partsTable().capacity(), 20);
    ASSERT_TRUE(isPartsIndex(0));
    EXPECT_EQ(getParts(0)->ownIndex, 0);
    EXPECT_EQ(std::string(getParts(0)->name), qvtext::sj("ルート"));
    EXPECT_EQ(getPartsParent(0), -1);
    EXPECT_EQ(currentPartsIndex(), 0);
    // The search for the last part leaves out the root in slot 0, so a fresh table answers -1.
    EXPECT_EQ(getLastPartsIndex(), -1);
    for (int32_t n = 1; n < 20; ++n) {
        EXPECT_FALSE(isPartsIndex(n));
        EXPECT_EQ(getPartsParent(n), -1);
        EXPECT_EQ(getPartsIndexMap(n), -1);
    }
    EXPECT_FALSE(isPartsIndex(-1));
    EXPECT_FALSE(isPartsIndex(20));
}

TEST_F(PartsTableTest, FillingPastTwentyGrowsToTwentyFiveThenThirty) {
    // Nineteen creations fill slots 1 to 19 beside the root. The next takes 20 and adds a step;
    // slot 25 needs another.
    for (int32_t expected = 1; expected < 20; ++expected)
        ASSERT_EQ(createParts(), expected);
    EXPECT_EQ(partsTable().capacity(), 20);
    EXPECT_EQ(createParts(), 20);
    EXPECT_EQ(partsTable().capacity(), 25);
    for (int32_t expected = 21; expected < 26; ++expected)
        ASSERT_EQ(createParts(), expected);
    EXPECT_EQ(partsTable().capacity(), 30);
    EXPECT_EQ(getLastPartsIndex(), 25);
}

TEST_F(PartsTableTest, NewPartsGetTheirIndexAndDefaultName) {
    const int32_t n = createParts();
    ASSERT_EQ(n, 1);
    EXPECT_EQ(getParts(n)->ownIndex, 1);
    EXPECT_EQ(std::string(getParts(n)->name), qvtext::sj("パーツ階層 1"));
}

TEST_F(PartsTableTest, ReleasedSlotsAreReusedLowestFirst) {
    for (int i = 0; i < 6; ++i)
        createParts();
    setPartsParent(4, 0);
    ASSERT_TRUE(setPartsIndexMap(4, 2));
    releasePartsSlot(4);
    releasePartsSlot(2);
    EXPECT_FALSE(isPartsIndex(4));
    EXPECT_EQ(getPartsParent(4), -1);
    EXPECT_EQ(getPartsIndexMap(4), -1);
    EXPECT_EQ(getLastPartsIndex(), 6);
    EXPECT_EQ(createParts(), 2);
    EXPECT_EQ(createParts(), 4);
    EXPECT_EQ(createParts(), 7);
    releasePartsSlot(7);
    releasePartsSlot(6);
    EXPECT_EQ(getLastPartsIndex(), 5);
}

TEST_F(PartsTableTest, LastIndexIgnoresTheRoot) {
    const int32_t n = createParts();
    EXPECT_EQ(getLastPartsIndex(), n);
    releasePartsSlot(n);
    EXPECT_EQ(getLastPartsIndex(), -1);
}

TEST_F(PartsTableTest, ParentsOutsideTheTableAreNone) {
    // Slot 25 lies past the 20 slots, and setting a parent does not grow the table, unlike setting
    // an index map entry.
    setPartsParent(25, 3); // ignored
    EXPECT_EQ(getPartsParent(25), -1);
    EXPECT_EQ(getPartsParent(-1), -1);
}

TEST_F(PartsTableTest, GrowthFailureCreatesNothing) {
    for (int i = 1; i < 20; ++i)
        createParts();
    // The root and 19 parts fill the table, so creation must grow, and the second allocation of
    // that growth fails. The countdown is then used up, so growPartsTable succeeds and returns the
    // first new slot, 20.
    qvtable::failAllocationAfter(1);
    EXPECT_EQ(createParts(), -1);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_EQ(partsTable().capacity(), 20);
    EXPECT_EQ(growPartsTable(), 20);
    EXPECT_EQ(partsTable().capacity(), 25);
}

TEST_F(PartsTableTest, IndexMapSetterRefusesBeyondOneStep) {
    EXPECT_TRUE(setPartsIndexMap(22, 1));
    EXPECT_EQ(partsTable().capacity(), 25);
    // One step from 25 gives 30 slots, whose highest index is 29, so 31 is out of reach.
    EXPECT_FALSE(setPartsIndexMap(31, 1));
    EXPECT_EQ(partsTable().capacity(), 25);
}

TEST_F(PartsTableTest, InitialisationForgetsTheSpecialParts) {
    setBufferRoot(3);
    setHiddenRoot(4);
    setHiddenParent(1);
    setBackupRoot(5);
    setCurrentPartsIndex(2);
    // The numbers set above must not survive into the new table, where they would name slots of
    // another scene. The current part falls back to the root, the rest to -1.
    ASSERT_TRUE(initPartsTable(20));
    EXPECT_EQ(bufferRoot(), -1);
    EXPECT_EQ(hiddenRoot(), -1);
    EXPECT_EQ(hiddenParent(), -1);
    EXPECT_EQ(backupRoot(), -1);
    EXPECT_EQ(currentPartsIndex(), 0);
}

TEST_F(PartsTableTest, FreeingEmptiesTheTableAndTheBufferRoot) {
    createParts();
    setBufferRoot(1);
    // TearDown frees the table once more, so freeing also has to work on a table that is already
    // empty.
    freePartsTable();
    EXPECT_EQ(partsTable().capacity(), 0);
    EXPECT_FALSE(isPartsIndex(0));
    EXPECT_EQ(bufferRoot(), -1);
    EXPECT_EQ(getLastPartsIndex(), -1);
}
