// Shared by the simulation tests: a game with its tables as start-up leaves them (without a kit,
// so no images, no font and an empty board), a random source that plays back scripted draws, and
// a bit-for-bit comparison of doubles.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iomanip>
#include <utility>
#include <vector>

#include "app/game.h"

namespace pel::test {

inline Game newGame() {
    Game g{};
    startWithoutKit(g, NailTable{});
    return g;
}

// Returns the scripted values in order and records the n of every draw; a draw past the end of
// the script fails the test, so a script of nothing asserts that no draw happens.
class ScriptedRandom final : public Random {
public:
    explicit ScriptedRandom(std::vector<int> values = {}) : values_(std::move(values)) {}
    int random(int n) override {
        asked.push_back(n);
        if (next_ >= values_.size()) {
            ADD_FAILURE() << "unscripted draw random(" << n << ")";
            return 0;
        }
        return values_[next_++];
    }
    std::vector<int> asked;

private:
    std::vector<int> values_;
    size_t next_ = 0;
};

// Equal to the last bit (so 0.0 and -0.0 differ, and a NaN equals the same NaN).
inline testing::AssertionResult sameBits(double actual, double expected) {
    if (std::bit_cast<uint64_t>(actual) == std::bit_cast<uint64_t>(expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::setprecision(17) << actual << " is not " << expected;
}

}  // namespace pel::test
