/*
 * Checks the save codec down to single bytes: records are encoded and compared with the layout
 * from expectedGameFile, then decoded and encoded again. The first-run and reset records show the
 * size rule, 444 bytes plus four for each array slot, used or not. Capacity, not the number of
 * entries, therefore decides how long a record is.
 */
#include "progress/save_codec.h"

#include <gtest/gtest.h>

#include <climits>

#include "expected_layout.h"

namespace Assets::Scripts::Utils {
namespace {

using progress_test::expectedGameFile;
using progress_test::GameFile;

// Reads a little-endian value, so 05 00 00 00 gives 5. Each byte is widened to uint32_t before its
// shift, since 0x80 or more moved 24 places as an int would reach the sign bit. The offset is not
// checked here; callers assert the size first.
int32_t i32At(const std::vector<uint8_t>& bytes, size_t offset) {
    return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                   uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24);
}

TEST(SaveCodec, FirstRunRecordIsThe460ByteLayout) {
    std::vector<uint8_t> bytes = encodeProgress(firstRunProgress());
    ASSERT_EQ(bytes.size(), 460u);
    EXPECT_EQ(bytes, expectedGameFile({.level = 1, .entries = {0}, .version = 1, .capacity = 4}));
}

TEST(SaveCodec, ResetRecordIsThe444ByteLayoutWithAnEmptyArray) {
    std::vector<uint8_t> bytes = encodeProgress(resetProgress());
    ASSERT_EQ(bytes.size(), 444u);
    EXPECT_EQ(bytes, expectedGameFile({.level = 1, .entries = {}, .version = 0, .capacity = 0}));
}

TEST(SaveCodec, TheFifthAppendDoublesTheArrayWithThreeTrailingZeros) {
    PlayerProgress progress = firstRunProgress();
    for (int32_t rank : {3, 2, 1}) progress.LevelsStars.Add(rank);
    EXPECT_EQ(encodeProgress(progress).size(), 460u) << "four entries still fit in four slots";

    // The fifth entry finds four slots full, so capacity doubles to 8 and the size becomes 444 + 4
    // * 8 = 476. The version started at 1 and four Adds bring it to 5.
    progress.LevelsStars.Add(3);
    std::vector<uint8_t> bytes = encodeProgress(progress);
    ASSERT_EQ(bytes.size(), 476u);
    EXPECT_EQ(bytes, expectedGameFile(
                         {.level = 1, .entries = {0, 3, 2, 1, 3}, .version = 5, .capacity = 8}));
    EXPECT_EQ(i32At(bytes, 425), 5);  // _size
    EXPECT_EQ(i32At(bytes, 429), 5);  // _version
    EXPECT_EQ(i32At(bytes, 438), 8);  // array length
    // Elements start at byte 443, which puts the unused slots 5 to 7 at 463, 467 and 471.
    for (size_t slot = 5; slot < 8; ++slot) EXPECT_EQ(i32At(bytes, 443 + 4 * slot), 0);
}

TEST(SaveCodec, ABetterRankChangesOnlyItsElement) {
    PlayerProgress progress = firstRunProgress();
    progress.LevelsStars.Add(1);
    std::vector<uint8_t> before = encodeProgress(progress);
    progress.LevelsStars.Set(1, 3);
    std::vector<uint8_t> after = encodeProgress(progress);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) {
        // Element 1 starts at 443 + 4 = 447, and its low byte goes from 1 to 3. Since no other
        // byte may differ, Set must leave _version alone, unlike Add.
        if (k == 447) {
            EXPECT_EQ(after[k], 3);
        } else {
            EXPECT_EQ(after[k], before[k]) << "byte " << k;
        }
    }
}

PlayerProgress withList(std::string name, int32_t level, IntList list) {
    return PlayerProgress{.Name = std::move(name), .Level = level, .LevelsStars = std::move(list)};
}

TEST(SaveCodec, EveryRecordSurvivesARoundTripAndItsBytesToo) {
    std::string longName;
    for (int k = 0; k < 60; ++k) longName += "\xE2\x99\xAA";  // 180 bytes: a two-byte prefix
    const PlayerProgress cases[] = {
        firstRunProgress(),
        resetProgress(),
        withList("", 1, IntList::restored({0, 3, 2, 1, 3}, 8, 5)),
        withList("", 1, IntList::restored({3, 1}, 16, 9)),  // as another writer may have kept it
        withList(longName, 1, IntList::restored({2}, 4, 1)),
        withList("Ana", INT_MIN, IntList::restored({}, 0, INT_MAX)),
    };
    for (const PlayerProgress& progress : cases) {
        std::vector<uint8_t> bytes = encodeProgress(progress);
        std::string error;
        std::optional<PlayerProgress> read = decodeProgress(bytes, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(*read, progress);
        EXPECT_EQ(encodeProgress(*read), bytes);
    }
}

}  // namespace
}  // namespace Assets::Scripts::Utils
