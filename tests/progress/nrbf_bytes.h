#pragma once
// Builds save-file bytes by hand, independently of the game's writer, so tests can state the
// expected layout and make files as another writer of the format would.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace progress_test {

// The 126-character class name the game writes for its list of ranks.
inline constexpr std::string_view GameListClass =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=2.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
static_assert(GameListClass.size() == 126);

struct Bytes {
    std::vector<uint8_t> v;

    size_t size() const { return v.size(); }
    Bytes& u8(uint8_t b) {
        v.push_back(b);
        return *this;
    }
    Bytes& u8s(std::initializer_list<uint8_t> bs) {
        v.insert(v.end(), bs);
        return *this;
    }
    Bytes& i32(int32_t x) {
        auto u = static_cast<uint32_t>(x);
        return u8s({uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
    }
    // Bytes with no length prefix.
    Bytes& text(std::string_view s) {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    // A length-prefixed string with the shortest 7-bit prefix.
    Bytes& str(std::string_view s) {
        size_t n = s.size();
        while (n >= 0x80) {
            u8(uint8_t(0x80 | (n & 0x7F)));
            n >>= 7;
        }
        return u8(uint8_t(n)).text(s);
    }
    Bytes& append(const Bytes& other) {
        v.insert(v.end(), other.v.begin(), other.v.end());
        return *this;
    }

    // Records, field by field as the format defines them.
    Bytes& header(int32_t root) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    Bytes& library(int32_t id, std::string_view name) { return u8(12).i32(id).str(name); }
    Bytes& string(int32_t id, std::string_view s) { return u8(6).i32(id).str(s); }
    Bytes& ref(int32_t id) { return u8(9).i32(id); }
    Bytes& null() { return u8(10); }
    Bytes& end() { return u8(11); }
    Bytes& intArray(int32_t id, std::initializer_list<int32_t> elements) {
        u8(15).i32(id).i32(int32_t(elements.size())).u8(8);
        for (int32_t e : elements) i32(e);
        return *this;
    }
    // PlayerProgress's class record up to its values, members in declared order.
    Bytes& progressClass(int32_t id, int32_t library, std::string_view listClass) {
        u8(5).i32(id).str("Assets.Scripts.Utils.PlayerProgress").i32(3);
        str("Name").str("Level").str("LevelsStars").u8s({1, 0, 3}).u8(8).str(listClass);
        return i32(library);
    }
    // The list's system class record up to its values (_items, _size, _version).
    Bytes& listClass(int32_t id, std::string_view listClass) {
        u8(4).i32(id).str(listClass).i32(3).str("_items").str("_size").str("_version");
        return u8s({7, 0, 0, 8, 8, 8});
    }
};

}  // namespace progress_test
