// The tune report, as text for people and as the JSON object that --json prints.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/tune.h"
#include "live/tune_request.h"

namespace pel {

struct TuneResult {
    std::string layoutPath, outPath;
    TuneTarget target;
    int radius;
    int maxMoves;  // negative: no limit
    uint64_t searchSeed;
    uint64_t searchBalls;
    uint64_t budget;
    double timeLimit;  // 0: none
    TuneSearch search;
    TuneProof proof;
};

// "10,15,25,25,15,10", "max:2" or "min:0".
std::string targetText(const TuneTarget& target);
// The reverse is readTuneTarget (live/tune_request.h), which the window reads its targets with.

std::string tuneText(const TuneResult& r);
nlohmann::ordered_json tuneJson(const TuneResult& r);

}  // namespace pel
