// Damaged files: each must give a clean failure that says what is wrong and where.
#include <gtest/gtest.h>

#include <functional>

#include "expected_layout.h"
#include "progress/save_codec.h"

namespace Assets::Scripts::Utils {
namespace {

using Edit = std::function<void(std::vector<uint8_t>&)>;

// A good file of 460 bytes: the array's four slots fill bytes 443 to 458 and the end record is
// byte 459. The offsets in Cases count on this level, entry count and capacity, so a change here
// moves or breaks them.
std::vector<uint8_t> gameFile() {
    return progress_test::expectedGameFile(
        {.level = 1, .entries = {0}, .version = 1, .capacity = 4});
}

// The edit runs long after this call has returned, so the lambda holds its arguments by value;
// setI32 and replace do the same.
Edit setByte(size_t offset, uint8_t value) {
    return [=](std::vector<uint8_t>& b) { b[offset] = value; };
}
// Writes the value with its low byte first. The cast to unsigned gives negative values their two's
// complement bytes: -4 becomes FC FF FF FF.
Edit setI32(size_t offset, int32_t value) {
    return [=](std::vector<uint8_t>& b) {
        for (int k = 0; k < 4; ++k) b[offset + k] = uint8_t(uint32_t(value) >> (8 * k));
    };
}
// The new bytes may be more or fewer than those removed, and everything behind them then shifts.
// Offsets given to an edit are those of the undamaged file.
Edit replace(size_t offset, size_t count, std::vector<uint8_t> with) {
    return [=](std::vector<uint8_t>& b) {
        b.erase(b.begin() + long(offset), b.begin() + long(offset + count));
        b.insert(b.begin() + long(offset), with.begin(), with.end());
    };
}

struct DamagedCase {
    const char* what;
    Edit edit;
    const char* message;  // the start of the expected error, with its offset
};

// The offset in a message is where the reader places the fault, which need not be the byte edited:
// changing byte 92 turns "Level" into "Levxl", reported at 88, where that string's length prefix
// stands. The prefix FF 7F gives 127 + 127 * 128 = 16383. In the list's class name, text starts at
// 111 and the "32" of Int32 is 45 characters in, so writing "64" there keeps the length.
const DamagedCase Cases[] = {
    {"not a header", setByte(0, 1), "byte 0: record type 1"},
    {"other format version", setI32(9, 2), "byte 9: format version 2.0"},
    {"unknown record where the library goes", setByte(17, 7), "byte 17: unexpected record type 7"},
    {"class record without types", setByte(38, 3), "byte 38: class record without member types"},
    {"library name longer than the file", replace(22, 1, {0xFF, 0x7F}),
     "byte 22: the library name is 16383 bytes long"},
    {"five-byte length prefix out of range", replace(246, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
     "byte 246: length prefix of a string is out of range"},
    {"wrong class name", setByte(44, 'B'), "byte 43: class 'Bssets.Scripts.Utils.PlayerProgress'"},
    {"member count", setI32(79, 4), "byte 79: 'Assets.Scripts.Utils.PlayerProgress' has 4 members"},
    {"misspelt member", setByte(92, 'x'), "byte 88: unexpected member 'Levxl'"},
    {"Name declared as a class", setByte(106, 4), "byte 106: member Name is declared with type 4"},
    {"Level of another primitive type", setByte(109, 9),
     "byte 109: member Level holds primitive type 9"},
    {"a list of longs", replace(111 + 45, 2, {'6', '4'}),
     "byte 110: member LevelsStars is of class 'System.Collections.Generic.List`1[[System.Int64"},
    {"unknown library", setI32(237, 9), "byte 237: class names library id 9"},
    {"duplicate object id", setI32(242, 1), "byte 38: object id 1 is defined twice"},
    {"root that is not there", setI32(1, 2), "byte 1: the header's root refers to object id 2"},
    {"root that is the list", setI32(1, 4),
     "byte 1: the header's root refers to object id 4, "
     "which is a list of Int32"},
    {"reference to a missing object", setI32(252, 7),
     "byte 251: LevelsStars refers to object id 7"},
    {"no list", replace(251, 5, {10}), "byte 251: LevelsStars is null"},
    {"no element array", replace(420, 5, {10}), "byte 420: the list's _items is null"},
    {"a string in place of the element array", replace(420, 5, {6, 9, 0, 0, 0, 0}),
     "byte 420: found a string where an Int32 array belongs"},
    {"more entries than slots", setI32(425, 5), "byte 425: _size 5 is outside"},
    {"negative count", setI32(425, -1), "byte 425: _size -1 is outside"},
    {"huge array length", setI32(438, 0x7FFFFFFF), "byte 438: array length 2147483647"},
    {"negative array length", setI32(438, -4), "byte 438: array length -4"},
    {"array of another type", setByte(442, 9), "byte 442: array element type 9"},
    {"stray record before the end", setByte(459, 10), "byte 459: unexpected record type 10"},
};

TEST(SaveReader, DamagedFilesFailCleanlyWithWhatAndWhere) {
    for (const DamagedCase& c : Cases) {
        // Built anew for each case, since the edit changes the bytes in place.
        std::vector<uint8_t> bytes = gameFile();
        c.edit(bytes);
        std::string error;
        EXPECT_FALSE(decodeProgress(bytes, &error)) << c.what;
        // rfind from position 0 can match just at the start, so this asks whether the error begins
        // with the message; what follows it is left open.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << ": got \"" << error << "\"";
    }
}

// Runs from the empty file up to one that lacks just its end record, so even a file with all its
// values is refused without that last byte.
TEST(SaveReader, AFileCutAtAnyByteFailsCleanly) {
    const std::vector<uint8_t> whole = gameFile();
    for (size_t length = 0; length < whole.size(); ++length) {
        // The cut is a view of the first bytes of whole, which has to outlive it; nothing is
        // copied.
        std::span<const uint8_t> cut(whole.data(), length);
        std::string error;
        EXPECT_FALSE(decodeProgress(cut, &error)) << "cut at " << length;
        EXPECT_EQ(error.rfind("byte ", 0), 0u) << "cut at " << length << ": " << error;
    }
    // The uncut file loads, so the failures above come from the cuts. A null error pointer is
    // allowed.
    EXPECT_TRUE(decodeProgress(whole, nullptr));
}

}  // namespace
}  // namespace Assets::Scripts::Utils
