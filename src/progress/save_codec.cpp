// The writer half of the codec; the reader is in save_reader.cpp.
#include "progress/save_codec.h"

#include <string_view>

#include "progress/nrbf.h"

namespace Assets::Scripts::Utils {
namespace {

using namespace nrbf;

// Ids in the order the game writes the objects.
constexpr int32_t RecordId = 1, LibraryId = 2, NameId = 3, ListId = 4, ItemsId = 5;

class Writer {
public:
    void byte(uint8_t b) { out.push_back(b); }
    void i32(int32_t v) {
        // Shifted as unsigned, lowest byte first whatever the host's byte order: 444 becomes BC 01
        // 00 00.
        auto u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
    }
    // Length as a 7-bit variable-length integer, then the bytes as they are.
    void str(std::string_view s) {
        size_t n = s.size();
        // The high bit marks that another length byte follows: 300 becomes AC 02. Testing at the
        // end lets an empty string still write its single zero byte.
        do {
            auto b = static_cast<uint8_t>(n & 0x7F);
            n >>= 7;
            out.push_back(n != 0 ? (b | 0x80) : b);
        } while (n != 0);
        out.insert(out.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> out;
};

}  // namespace

std::vector<uint8_t> encodeProgress(const PlayerProgress& progress) {
    const IntList& list = progress.LevelsStars;
    Writer w;
    // Exact for a Name of up to 127 bytes; a longer one needs more length bytes and the vector may
    // grow.
    w.out.reserve(444 + 4 * static_cast<size_t>(list.capacity()) + progress.Name.size());

    w.byte(SerializedStreamHeader);
    w.i32(RecordId);  // the root object
    w.i32(-1);        // header id
    w.i32(1);         // format version 1.0
    w.i32(0);

    w.byte(BinaryLibrary);
    w.i32(LibraryId);
    w.str(GameLibrary);

    w.byte(ClassWithMembersAndTypes);
    w.i32(RecordId);
    w.str(ProgressClass);
    w.i32(3);
    w.str("Name");
    w.str("Level");
    w.str("LevelsStars");
    // The three type codes come first, then the details in member order; String has none.
    w.byte(String);
    w.byte(Primitive);
    w.byte(SystemClass);
    w.byte(Int32Type);
    w.str(GameListClass);
    w.i32(LibraryId);

    w.byte(BinaryObjectString);
    w.i32(NameId);
    w.str(progress.Name);
    // A primitive member is its bare four bytes, with no record code before it.
    w.i32(progress.Level);
    w.byte(MemberReference);
    w.i32(ListId);

    w.byte(SystemClassWithMembersAndTypes);
    w.i32(ListId);
    w.str(GameListClass);
    w.i32(3);
    w.str("_items");
    w.str("_size");
    w.str("_version");
    w.byte(PrimitiveArray);
    w.byte(Primitive);
    w.byte(Primitive);
    w.byte(Int32Type);
    w.byte(Int32Type);
    w.byte(Int32Type);
    w.byte(MemberReference);
    w.i32(ItemsId);
    w.i32(list.Count());
    w.i32(list.version());

    w.byte(ArraySinglePrimitive);
    w.i32(ItemsId);
    // The array's length is the capacity, while _size above holds the count. IntList keeps
    // capacity at or above Count(), so the values written always match this length.
    w.i32(list.capacity());
    w.byte(Int32Type);
    for (int32_t v : list) w.i32(v);
    // Unused slots are written as zeros: a first-run list with one entry and capacity 4 gets
    // three.
    for (int32_t k = list.Count(); k < list.capacity(); ++k) w.i32(0);

    w.byte(MessageEnd);
    return std::move(w.out);
}

}  // namespace Assets::Scripts::Utils
