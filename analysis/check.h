// The check experiment: the facts about a layout that a designer should know before playing
// it. The table is looked at as read from the file (before the game's culling), and a short
// stats run looks for balls that never leave the board.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "analysis/rails.h"
#include "analysis/stats.h"
#include "board/layout_file.h"
#include "sim/nail_gap.h"

namespace pel {

// A stuck ball is shown with the nails within this distance of where it was held.
inline constexpr double kStuckNear = kNailContact + 3.0;
inline constexpr int64_t kCheckFrames = 10000;
inline constexpr uint64_t kCheckBalls = 2000;

// One fact. A too_close finding is a group of nails linked by pairs too close to pass between
// that are no links of a rail (analysis/rails.h); a rail is such a group whose pairs are all
// links of rails, told for information; a stuck finding is the balls held by one set of nails.
struct Finding {
    std::string kind;  // incomplete_read, odd_active, off_board, duplicate, too_close, stuck; or rail
    std::vector<int> slots;
    std::vector<std::array<int32_t, 2>> positions;  // of the slots, in the same order
    int32_t active = 0;                             // odd_active: the value read
    using Pair = NailPair;
    std::vector<Pair> pairs;       // too_close, rail: the pairs closer than kPassGap, linking the slots
    std::vector<StuckBall> balls;  // stuck: the balls held near these slots
    LayoutRead read{};             // incomplete_read: where the reading stopped (slots: the half-read one)
};

struct CheckRequest {
    NailTable raw;   // as read from the file, not culled
    uint64_t balls;  // 0: no stats run
    uint64_t seed;
    int threads;
    int64_t frameCap;                           // stepped frames after which a ball counts as stuck
    const std::atomic<bool>* cancel = nullptr;  // set to true: stop after the blocks under way
    const LaunchSet* launches = nullptr;        // set: these launches instead of balls and seed
    LayoutRead read{};                          // of the file: a reading that stopped early is a finding
    Ranks* ranks = nullptr;                     // the ranks the flights are shared among: null, one alone
};

struct CheckReport {
    std::vector<Finding> findings;  // by kind in the order above, then by slot
    std::vector<Finding> rails;     // for information, not findings: by lowest slot
    uint64_t balls;                 // balls launched, or draws (exact)
    uint64_t flights;               // launches flown
    bool exact;
    int32_t firstPhase, lastPhase;  // exact: the sweep phases covered
    uint64_t seed;
    int64_t frameCap;
    double seconds;  // of the stats run
    bool cancelled;  // the stats run stopped early: its stuck balls are those of the blocks done
};

// The findings about the table alone.
std::vector<Finding> tableFindings(const NailTable& raw);
// Its rails: each group of nails linked by rail links, in the order of its lowest slot.
std::vector<Finding> tableRails(const NailTable& raw);

// The table's findings and the stuck balls of a stats run over the culled layout.
CheckReport runCheck(const CheckRequest& request, const RunProgress& progress = {});

}  // namespace pel
