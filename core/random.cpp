// splitmix64 and an unbiased draw over 0..n by rejection.
#include "core/random.h"

namespace pel {

namespace {
uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
}  // namespace

Rng Rng::forBall(uint64_t seed, uint64_t index) {
    return Rng(mix(mix(seed) ^ (index * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL)));
}

uint64_t Rng::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    return mix(state_);
}

int Rng::random(int n) {
    if (n <= 0) return 0;
    const uint64_t range = static_cast<uint64_t>(n) + 1;
    // Reject the top partial block so every value of 0..n is equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t v = 0;
    do {
        v = next();
    } while (v >= limit);
    return static_cast<int>(v % range);
}

}  // namespace pel
