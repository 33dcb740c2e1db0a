// The tune report, as text for people and as the JSON object that --json prints.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/tune.h"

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
// The reverse: six shares in percent, each 0 to 100 and all at most 100, or max:K / min:K with
// K 0 .. 5. false with why otherwise.
bool readTuneTarget(const std::string& text, TuneTarget& target, std::string& why);

std::string tuneText(const TuneResult& r);
nlohmann::ordered_json tuneJson(const TuneResult& r);

}  // namespace pel
