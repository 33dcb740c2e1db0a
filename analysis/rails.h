// Rails: nails set too close for the ball to pass between, on purpose, in a chain that leads
// the ball along it. A rail is a chain of at least three nails, each less than kPassGap from
// the next, along a line or a smooth curve: at each inner nail the chain turns by at most
// kRailTurnDegrees, the angle between the step into the nail and the step out of it (0 on a
// straight line; a circle of nails s px apart on radius r turns by s / r radians a nail). A
// close pair is a link of a rail when a third nail continues it so at either end. A close pair
// that is no link of any rail (two nails set close by mistake, a block of nails) stays a fault.
#pragma once

#include <vector>

#include "board/nails.h"

namespace pel {

inline constexpr double kRailTurnDegrees = 30.0;

// Two nails closer than the ball needs to pass between them.
struct NailPair {
    int a, b;  // slots, a < b
    double distance;
};

// Every such pair of the nails that stand (active exactly 1) at two different places, in slot
// order.
std::vector<NailPair> closePairs(const NailTable& nails);

// For each of pairs (closePairs of nails), whether it is a link of a rail.
std::vector<bool> railLinks(const NailTable& nails, const std::vector<NailPair>& pairs);

}  // namespace pel
