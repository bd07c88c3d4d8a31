#pragma once
// The progress record: the one object the save file holds.
#include <cstdint>
#include <string>
#include <vector>

namespace Assets::Scripts::Utils {

// A growable list of ints that keeps the bookkeeping the save file carries with it: the element
// array's length (capacity) and the count of appends (version). Both are written to the file, so
// they follow the file format's list rules rather than std::vector's.
class IntList {
public:
    IntList() = default;

    // A list as read from a file: it keeps the array length and version it was stored with.
    // A capacity below the item count is raised to the count, so the list stays writable.
    static IntList restored(std::vector<int32_t> items, int32_t capacity, int32_t version);

    // Appends; a full list grows to twice its capacity, or to 4 when it had none.
    void Add(int32_t value);
    // Replaces entry i; the bookkeeping stays as it was. Throws std::out_of_range past Count().
    void Set(int32_t i, int32_t value);

    int32_t operator[](int32_t i) const { return _items.at(static_cast<size_t>(i)); }
    int32_t Count() const { return static_cast<int32_t>(_items.size()); }
    std::vector<int32_t>::const_iterator begin() const { return _items.begin(); }
    std::vector<int32_t>::const_iterator end() const { return _items.end(); }

    int32_t capacity() const { return _capacity; }
    int32_t version() const { return _version; }
    const std::vector<int32_t>& items() const { return _items; }

    bool operator==(const IntList&) const = default;

private:
    std::vector<int32_t> _items;
    int32_t _capacity = 0;
    int32_t _version = 0;
};

// Fields in declared order; the save file stores them by these names.
struct PlayerProgress {
    std::string Name;
    int32_t Level = 0;
    IntList LevelsStars;

    bool operator==(const PlayerProgress&) const = default;
};

// The record a load makes when there is no save yet: one entry 0, so levels 1 and 2 are open.
PlayerProgress firstRunProgress();
// The record a reset writes: no entries, so only level 1 is open.
PlayerProgress resetProgress();

// A stored rank as it counts toward the led total: a damaged save's ranks outside 0 to 3 count
// as the nearest of them, while the file keeps what it holds.
inline int32_t CountedRank(int32_t rank) {
    return rank < 0 ? 0 : rank > 3 ? 3 : rank;
}
// The led total of a ranks list, in 64 bits.
inline long long LedTotal(const IntList& ranks) {
    long long total = 0;
    for (int32_t rank : ranks) total += CountedRank(rank);
    return total;
}

}  // namespace Assets::Scripts::Utils
