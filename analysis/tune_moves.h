// The moves the tune search may try and the rules every move keeps: on the board, within the
// radius of the start, no new pair of nails too close to pass between; single nails moved in
// eight directions, and pairs of nails near each other moved together or apart.
#pragma once

#include <array>
#include <vector>

#include "analysis/tune_measure.h"

namespace pel {

// slot may stand at (x, y) in layout: on the board, within radius of the start, and too close
// to no nail that it was not too close to in the start.
bool placeAllowed(const NailTable& start, const NailTable& layout, int slot, int32_t x, int32_t y, int radius);

// The moves of one nail (index into nails) from where it stands in layout: eight directions, at
// half the radius and the radius, those within the rules.
std::vector<TuneMove> singleMoves(const NailTable& start, const NailTable& layout, const MovableNails& nails, int nail,
                                  int radius);

// Two movable nails near each other (centres within kPairReach), by their rank: the moves that
// can help only together.
inline constexpr double kPairReach = 100.0;
std::vector<std::array<int, 2>> nearbyPairs(const NailTable& start, const MovableNails& nails);

// The moves of a pair: both by the same step (eight directions, two lengths), and apart or
// together along x and along y (two lengths), those within the rules.
std::vector<TuneMove> pairMoves(const NailTable& start, const NailTable& layout, const MovableNails& nails,
                                std::array<int, 2> pair, int radius);

// The nails whose places differ between two layouts, as one move from the first to the second.
TuneMove differenceOf(const NailTable& from, const NailTable& to, const MovableNails& nails);

// A move as the steps its nails took from where they stood, so that it can be taken again from
// a layout where an earlier move was refused.
struct Step {
    TuneMove move;
    std::vector<std::array<int32_t, 2>> by;
};
Step stepOf(const NailTable& from, const MovableNails& nails, const TuneMove& m);
// The same steps from where the nails stand in at.
TuneMove stepFrom(const NailTable& at, const MovableNails& nails, const Step& s);

}  // namespace pel
