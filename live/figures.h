// What the live mode shows for one nail table: each pocket's predicted share over the same
// balls a stats run flies, or its exact share over every launch, the change against the table
// measured before it, and optionally where the balls went, as an image ready for the frame to
// upload.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/statistics.h"
#include "board/nails.h"
#include "sim/pockets.h"

namespace pel {

// The seed that pelmora-sim stats uses unless told otherwise: the figures are the same as its.
inline constexpr uint64_t kLiveSeed = 1;

struct LiveFigures {
    bool valid = false;  // false: nothing measured yet
    NailTable table{};   // the table these figures are for
    bool exact = false;  // over every launch a player can make, weighted: balls is their draws
    uint64_t balls = 0;
    uint64_t serial = 0;  // counts the measurements published, from 1
    uint64_t count[kPocketCount]{};
    double share[kPocketCount]{};
    uint64_t noPocket = 0;
    double noPocketShare = 0;
    bool paired = false;  // diff holds the change against the table measured before (exactly, when exact)
    Difference diff[kPocketCount]{};
    Difference noPocketDiff{};
    bool hasHeat = false;
    std::vector<uint32_t> heat;  // 640 x 480, 0xAARRGGBB, row by row; sized once
};

// Equal tables hold the same nails in the same slots, with the same values: the engine flies the
// same balls over them bit for bit.
bool sameTable(const NailTable& a, const NailTable& b);

}  // namespace pel
