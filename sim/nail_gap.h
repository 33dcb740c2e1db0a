// Whether a ball passes between two nails, and the nearest neighbour of a nail: the one rule that
// the layout check's close pairs and the editor's gap label share.
#pragma once

#include "board/nails.h"
#include "sim/ball.h"

namespace pel {

// Centres closer than this cannot let the ball through between them: the ball's centre would
// touch one of the two anywhere on the line that joins them.
inline constexpr double kPassGap = 2.0 * kNailContact;

// The squared distance of two nails' centres, exact for nails on the board.
double nailDistanceSquared(const Nail& a, const Nail& b);

// false when the centres are less than kPassGap apart (two nails at one place included).
bool ballPassesBetween(const Nail& a, const Nail& b);

struct Neighbour {
    int slot;         // the nearest other nail (active exactly 1), the lowest slot of equals; -1: none
    double distance;  // between the centres
};

Neighbour nearestNail(const NailTable& nails, int slot);

}  // namespace pel
