#include "model/partstable.h"
#include "vendra.h"

#include <gtest/gtest.h>

// A walk's path action aimed at a part must not outlive the part: the next part created in the
// same slot would otherwise run the action.
TEST(PartsTable, ReleasingASlotFreesThePathActionsAimedAtIt) {
    ASSERT_EQ(Qvi_Initialize(), 0);
    const int32_t kept = createParts();
    const int32_t dropped = createParts();
    ASSERT_GT(kept, 0);
    ASSERT_GT(dropped, kept);

    const int32_t row = Qvi_CreateLead();
    ASSERT_GE(row, 2);
    // A new path action takes the first free slot, so each is aimed before the next is made.
    const int32_t first = Qvi_CreatePathAction(row);
    ASSERT_GE(first, 0);
    ASSERT_EQ(Qvi_SetPathAction(row, first, 1.0, kept), 0);
    const int32_t second = Qvi_CreatePathAction(row);
    ASSERT_GT(second, first);
    ASSERT_EQ(Qvi_SetPathAction(row, second, 2.0, dropped), 0);

    releasePartsSlot(dropped);
    EXPECT_FALSE(isPartsIndex(dropped));

    double time = 0;
    int32_t parts = 0;
    ASSERT_EQ(Qvi_GetPathAction(row, first, &time, &parts), 0);
    EXPECT_EQ(parts, kept);
    EXPECT_DOUBLE_EQ(time, 1.0);
    const int32_t result = Qvi_GetPathAction(row, second, &time, &parts);
    EXPECT_TRUE(result < 0 || parts == -1) << "the action aimed at the released part survives";

    // The slot is reused by the next part, which owns no path action.
    EXPECT_EQ(createParts(), dropped);
    EXPECT_TRUE(Qvi_GetPathAction(row, second, &time, &parts) < 0 || parts == -1);
    Qvi_Terminate();
}
