#include "progress/player_progress.h"

#include <algorithm>
#include <limits>

namespace Assets::Scripts::Utils {

IntList IntList::restored(std::vector<int32_t> items, int32_t capacity, int32_t version) {
    IntList list;
    list._capacity = std::max(capacity, static_cast<int32_t>(items.size()));
    list._version = version;
    list._items = std::move(items);
    return list;
}

void IntList::Add(int32_t value) {
    if (Count() == _capacity) {
        // 64-bit so that doubling can never overflow; the file holds a 32-bit length.
        int64_t grown = std::max<int64_t>(2 * int64_t{_capacity}, 4);
        _capacity =
            static_cast<int32_t>(std::min<int64_t>(grown, std::numeric_limits<int32_t>::max()));
    }
    _items.push_back(value);
    // The version wraps like the 32-bit counter stored in the file instead of overflowing.
    _version = static_cast<int32_t>(static_cast<uint32_t>(_version) + 1u);
}

void IntList::Set(int32_t i, int32_t value) {
    _items.at(static_cast<size_t>(i)) = value;
}

PlayerProgress firstRunProgress() {
    PlayerProgress progress{.Name = "", .Level = 1, .LevelsStars = {}};
    progress.LevelsStars.Add(0);
    return progress;
}

PlayerProgress resetProgress() {
    return PlayerProgress{.Name = "", .Level = 1, .LevelsStars = {}};
}

}  // namespace Assets::Scripts::Utils
