// The game's state as the JSON object that replay prints.
#pragma once

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "tools/replay.h"

namespace pel {

nlohmann::ordered_json replayJson(const Game& game, const ReplayOutcome& outcome);

}  // namespace pel
