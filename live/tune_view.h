// The search on the board while it runs: each confirmed move as an arrow from the nail, five
// times as long as the move; the target under each pocket's share with the best confirmed
// layout's exact share; beside the walls the exact distance, the flights of the budget and the
// time left.
#pragma once

#include <cstdio>

#include "app/game.h"
#include "live/search_desk.h"

namespace pel {

inline constexpr int kArrowScale = 5;

// The rows of the figures between the walls that the search takes while shown.
void drawSearch(const TuneShown& shown, const TuneTarget& target, const Game& game, Canvas& canvas, FontHandle font);

// One status as a JSON line: the search's serial, whether it ended, the exact distance and
// shares of the best confirmed layout (shares null when not known), its moves as [slot, x, y],
// the flights of the budget.
void writeSearchLine(const TuneShown& shown, std::FILE* out);

}  // namespace pel
