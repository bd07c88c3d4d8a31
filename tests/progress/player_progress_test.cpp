/*
 * Pins down the numbers a list keeps beside its entries, since they are stored in the save: the
 * length of its array and a version. Appending raises the version by one and may double the array,
 * while replacing an entry changes neither. The two starting records are then compared against
 * lists with known values of both.
 */
#include "progress/player_progress.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Assets::Scripts::Utils {
namespace {

TEST(IntList, AppendsGrowTheArrayByDoublingFromFour) {
    IntList list;
    EXPECT_EQ(list.capacity(), 0);
    // Nine appends cross two growths: the fifth finds 4 slots full and the ninth finds 8.
    const int32_t capacityAfter[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    for (int32_t n = 1; n <= 9; ++n) {
        list.Add(n);
        EXPECT_EQ(list.capacity(), capacityAfter[n - 1]) << "after append " << n;
        EXPECT_EQ(list.Count(), n);
        EXPECT_EQ(list.version(), n);
    }
    EXPECT_EQ(list[8], 9);
}

// The bound is the count, not the capacity: index 2 has a slot in the array of 4 but still throws.
TEST(IntList, ReplacingAnEntryLeavesTheBookkeepingAlone) {
    IntList list = IntList::restored({1, 0}, 4, 7);
    list.Set(1, 3);
    EXPECT_EQ(list[1], 3);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.capacity(), 4);
    EXPECT_EQ(list.version(), 7);
    EXPECT_THROW(list.Set(2, 1), std::out_of_range);
    EXPECT_THROW(list.Set(-1, 1), std::out_of_range);
    EXPECT_THROW((void)list[2], std::out_of_range);
}

TEST(IntList, ARestoredListKeepsItsArrayLengthAndVersionAndGrowsFromThere) {
    IntList list = IntList::restored({2, 3}, 2, 9);
    EXPECT_EQ(list.capacity(), 2);
    EXPECT_EQ(list.version(), 9);
    list.Add(1);
    EXPECT_EQ(list.capacity(), 4);
    EXPECT_EQ(list.version(), 10);
    // A capacity below the count could not be written back; it is raised to the count.
    EXPECT_EQ(IntList::restored({1, 2, 3}, 1, 3).capacity(), 3);
}

// The first run's list is what one Add(0) leaves on an empty list: one entry, capacity 4, version
// 1. After a reset there is no entry at all.
TEST(PlayerProgress, TheTwoFreshRecordsDifferOnlyInTheList) {
    PlayerProgress first = firstRunProgress();
    EXPECT_EQ(first.Name, "");
    EXPECT_EQ(first.Level, 1);
    EXPECT_EQ(first.LevelsStars, IntList::restored({0}, 4, 1));

    PlayerProgress reset = resetProgress();
    EXPECT_EQ(reset.Name, "");
    EXPECT_EQ(reset.Level, 1);
    EXPECT_EQ(reset.LevelsStars, IntList());
}

}  // namespace
}  // namespace Assets::Scripts::Utils
