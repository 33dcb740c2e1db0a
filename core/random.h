// Random integers: the interface the launch draws from, and the generator behind it, splitmix64,
// small, fast and the same on every machine, so that a seed names one sequence of launches
// everywhere.
#pragma once

#include <cstdint>

namespace pel {

// A source of uniform integers; the frame function draws from the one it is given.
class Random {
public:
    virtual ~Random() = default;
    // Uniform over 0..n inclusive (so random(50) has 51 results).
    virtual int random(int n) = 0;
};

class Rng final : public Random {
public:
    explicit Rng(uint64_t seed = 1) : state_(seed) {}
    // The generator of ball number index under a run's seed: independent of how balls are
    // spread over threads.
    static Rng forBall(uint64_t seed, uint64_t index);

    uint64_t next();
    int random(int n) override;
    void reseed(uint64_t seed) { state_ = seed; }

private:
    uint64_t state_;
};

}  // namespace pel
