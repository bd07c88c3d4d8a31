#pragma once
// A seedable random source. Ranges exclude their upper bound.
#include <cstdint>

namespace platform {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Uniform float in [0, 1).
    float value();

private:
    uint64_t next();
    uint64_t state_[2];
};

}  // namespace platform
