/*
 * Writes a reference save with an empty name and checks the running size before each row, so a row
 * of the wrong length shows up at the next offset. The level, count, version and capacity have
 * fixed widths, which keeps the offsets up to 443 the same for any input. Just the array after
 * them varies, giving 444 + 4 * capacity bytes in all.
 */
#pragma once
// The file the game writes, row by row of its layout table, each row checked at its offset.
#include <gtest/gtest.h>

#include <vector>

#include "nrbf_bytes.h"

namespace progress_test {

// The capacity must be at least the number of entries; with fewer slots the entries overrun the
// array and the check before the end record fails.
struct GameFile {
    int32_t level = 1;
    std::vector<int32_t> entries;
    int32_t version = 0;
    int32_t capacity = 0;
};

inline std::vector<uint8_t> expectedGameFile(const GameFile& f) {
    Bytes b;
    auto at = [&](size_t offset) { EXPECT_EQ(b.size(), offset) << "layout row at " << offset; };
    at(0);
    b.u8(0);
    at(1);
    b.i32(1);
    at(5);
    b.i32(-1);
    at(9);
    b.i32(1);
    at(13);
    b.i32(0);
    at(17);
    b.u8(12);
    at(18);
    b.i32(2);
    at(22);
    b.u8(15).text("Assembly-CSharp");
    at(38);
    b.u8(5);
    at(39);
    b.i32(1);
    at(43);
    b.u8(35).text("Assets.Scripts.Utils.PlayerProgress");
    at(79);
    b.i32(3);
    at(83);
    b.u8(4).text("Name");
    at(88);
    b.u8(5).text("Level");
    at(94);
    b.u8(11).text("LevelsStars");
    at(106);
    b.u8s({1, 0, 3});
    at(109);
    b.u8(8);
    at(110);
    b.u8(126).text(GameListClass);
    at(237);
    b.i32(2);
    at(241);
    b.u8(6);
    at(242);
    b.i32(3);
    at(246);
    b.u8(0);
    at(247);
    b.i32(f.level);
    at(251);
    b.u8(9);
    at(252);
    b.i32(4);
    at(256);
    b.u8(4);
    at(257);
    b.i32(4);
    at(261);
    b.u8(126).text(GameListClass);
    at(388);
    b.i32(3);
    at(392);
    b.u8(6).text("_items");
    at(399);
    b.u8(5).text("_size");
    at(405);
    b.u8(8).text("_version");
    at(414);
    b.u8s({7, 0, 0});
    at(417);
    b.u8s({8, 8, 8});
    at(420);
    b.u8(9);
    at(421);
    b.i32(5);
    at(425);
    b.i32(int32_t(f.entries.size()));
    at(429);
    b.i32(f.version);
    at(433);
    b.u8(15);
    at(434);
    b.i32(5);
    at(438);
    b.i32(f.capacity);
    at(442);
    b.u8(8);
    at(443);
    for (int32_t e : f.entries) b.i32(e);
    // Unused slots are written as zeros, as the file holds the whole array and not just the
    // counted entries.
    for (size_t k = f.entries.size(); k < size_t(f.capacity); ++k) b.i32(0);
    at(443 + 4 * size_t(f.capacity)), b.u8(11);
    return b.v;
}

}  // namespace progress_test
