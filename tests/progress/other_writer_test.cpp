// Files another writer of the same format and class could produce: all must load.
#include <gtest/gtest.h>

#include "nrbf_bytes.h"
#include "progress/save_codec.h"

namespace Assets::Scripts::Utils {
namespace {

using progress_test::Bytes;
using progress_test::GameListClass;

// The same library as plain "Assembly-CSharp", with its version details spelled out; the reader
// must accept either form.
constexpr std::string_view FullAssembly =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr std::string_view NewerListClass =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
// 150 characters in 180 bytes, as each ö takes two. The length prefix counts bytes, and 180 is
// past the 127 that one prefix byte can hold, so str writes it as B4 01.
const std::string Name150 = [] {
    std::string s;
    for (int k = 0; k < 30; ++k) s += "J\xC3\xB6ran";  // "Jöran", 6 bytes each
    return s;
}();

// The expected record carries the list's array length and version as well as its entries, since a
// save stores all three.
struct OtherWriterCase {
    const char* what;
    Bytes file;
    PlayerProgress expected;
};

PlayerProgress record(std::string name, int32_t level, IntList list) {
    return PlayerProgress{.Name = std::move(name), .Level = level, .LevelsStars = std::move(list)};
}

// The arguments of restored follow from the file: an array of {3, 1, 0, 0} with _size 2 and
// _version 2 gives entries {3, 1}, capacity 4 and version 2. The values after a class record must
// come in the order its members were declared, which for listClass is _items, _size, _version. In
// the last case the record of type 1 holds just its own id 4 and the id 40 of the earlier list,
// whose member names and types it borrows, before its values.
std::vector<OtherWriterCase> cases() {
    std::vector<OtherWriterCase> all;
    // The game's own order, with a full assembly name, a long UTF-8 name and a newer core library.
    all.push_back({"full assembly name, 150-byte name, other core library version",
                   Bytes()
                       .header(1)
                       .library(2, FullAssembly)
                       .progressClass(1, 2, NewerListClass)
                       .string(3, Name150)
                       .i32(7)
                       .ref(4)
                       .listClass(4, NewerListClass)
                       .ref(5)
                       .i32(2)
                       .i32(2)
                       .intArray(5, {3, 1, 0, 0})
                       .end(),
                   record(Name150, 7, IntList::restored({3, 1}, 4, 2))});

    // Name and list by reference, their objects later and in reverse order, other ids.
    all.push_back({"referenced objects in another order",
                   Bytes()
                       .header(10)
                       .library(11, "Assembly-CSharp")
                       .progressClass(10, 11, GameListClass)
                       .ref(30)
                       .i32(1)
                       .ref(20)
                       .intArray(21, {2, 2, 0, 0})
                       .listClass(20, GameListClass)
                       .ref(21)
                       .i32(2)
                       .i32(3)
                       .string(30, "Bo")
                       .end(),
                   record("Bo", 1, IntList::restored({2, 2}, 4, 3))});

    // Everything inline, and a name written with a longer prefix than it needs.
    all.push_back({"nested objects and a two-byte prefix for a short name",
                   Bytes()
                       .header(1)
                       .library(2, "Assembly-CSharp")
                       .progressClass(1, 2, GameListClass)
                       .u8(6)
                       .i32(3)
                       .u8s({0x83, 0x00})
                       .text("Eve")
                       .i32(4)
                       .listClass(4, GameListClass)
                       .intArray(5, {1})
                       .i32(1)
                       .i32(1)
                       .end(),
                   record("Eve", 4, IntList::restored({1}, 1, 1))});

    // Members declared in another order; the list as a class of a separately named core library.
    Bytes reordered;
    // Types and values follow the new member order: {3, 0, 1} describes LevelsStars, Level and
    // Name, and then come a reference, the level 2 and a null. The extra type details keep that
    // order too, the list's class name before the primitive type 8. The list is written as record
    // type 5, so it ends its type details with library id 3, where the system class record has
    // none; its values then run version 1, size 1, array 5.
    reordered.header(1)
        .library(2, "Assembly-CSharp")
        .u8(5)
        .i32(1)
        .str("Assets.Scripts.Utils.PlayerProgress")
        .i32(3)
        .str("LevelsStars")
        .str("Level")
        .str("Name")
        .u8s({3, 0, 1})
        .str(GameListClass)
        .u8(8)
        .i32(2)
        .ref(4)
        .i32(2)
        .null()
        .library(3, "mscorlib, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089")
        .u8(5)
        .i32(4)
        .str(GameListClass)
        .i32(3)
        .str("_version")
        .str("_size")
        .str("_items")
        .u8s({0, 0, 7, 8, 8, 8})
        .i32(3)
        .i32(1)
        .i32(1)
        .ref(5)
        .intArray(5, {0, 0, 0, 0})
        .end();
    // A null name loads as an empty string, so the record cannot tell the two apart.
    all.push_back({"members reordered, null name, list in a named library", reordered,
                   record("", 2, IntList::restored({0}, 4, 1))});

    // A list whose class record is reused: an unrelated list first, then ours by class id.
    all.push_back({"class metadata reused by id",
                   Bytes()
                       .header(1)
                       .library(2, "Assembly-CSharp")
                       .listClass(40, GameListClass)
                       .ref(41)
                       .i32(0)
                       .i32(0)
                       .intArray(41, {})
                       .progressClass(1, 2, GameListClass)
                       .string(3, "")
                       .i32(1)
                       .u8(1)
                       .i32(4)
                       .i32(40)
                       .ref(5)
                       .i32(1)
                       .i32(6)
                       .intArray(5, {2, 0, 0, 0})
                       .end(),
                   record("", 1, IntList::restored({2}, 4, 6))});
    return all;
}

// Each case must load before its record is compared: the assertion ends the test on a failed read,
// as the next line dereferences the result.
TEST(SaveReader, LoadsFilesOfOtherWriters) {
    for (const OtherWriterCase& c : cases()) {
        std::string error;
        std::optional<PlayerProgress> read = decodeProgress(c.file.v, &error);
        ASSERT_TRUE(read) << c.what << ": " << error;
        EXPECT_EQ(*read, c.expected) << c.what;
    }
}

// Uses the second case, with its own ids and objects in reverse order, to show that neither
// survives loading. The size is that of the game's layout: 444 fixed bytes, 2 for the name "Bo"
// and 16 for the four array slots.
TEST(SaveReader, AFileOfAnotherWriterIsWrittenBackInTheGameLayout) {
    // The temporary vector lives until the end of this statement, long enough for the decoder to
    // read the bytes; the result is a record of its own.
    std::optional<PlayerProgress> read = decodeProgress(cases()[1].file.v, nullptr);
    ASSERT_TRUE(read);
    std::vector<uint8_t> ours = encodeProgress(*read);
    EXPECT_EQ(ours.size(), 444u + 2 + 16);
    // Compares two optionals, and read holds a record, so a failed second decode also counts as a
    // difference.
    EXPECT_EQ(decodeProgress(ours, nullptr), read);
}

}  // namespace
}  // namespace Assets::Scripts::Utils
