// The tune search as a state and its phases. The state is everything the search knows: the
// nails it may move, the confirmation launches' records over the layout it has confirmed (and
// A's, for the proof), the search balls' records over the layout it stands on, the moves taken
// and waiting for their confirmation, and its spending. Each phase is one step of the search on
// that state, run by searchTune in turn:
//   begin    rank the nails, fly the start over the confirmation launches, draw the search balls
//   round    the moves of a few nails (or pairs) measured on the search balls
//   take     the best of them that stands clear of the noise and holds no ball, taken
//   settle   the moves taken, confirmed exactly together (or one by one when together they fail)
//   grow     more search balls, once no nail has a move that stands clear of their noise (the
//            moves taken still waiting, or confirmed first when pairs found nothing either)
//   stop     whether the search ends before its next round, and why
//   finish   the result, with its exact proof from the search's own flights
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

#include "analysis/tune.h"
#include "analysis/tune_balls.h"
#include "analysis/tune_moves.h"
#include "analysis/tune_objective.h"
#include "analysis/tune_round.h"

namespace pel {

struct TuneState {
    const TuneRequest* req = nullptr;
    const TuneProgress* progress = nullptr;
    std::chrono::steady_clock::time_point started;
    NailTable start;  // culled
    const LaunchSet* exactSet = nullptr;
    uint64_t budget = 0;  // flights
    MovableNails nails;
    std::vector<std::array<int, 2>> pairs;

    bool startFlown = false;                 // the start's flight over the confirmation launches done
    ExactState ex;                           // over the confirmed layout
    std::vector<LaunchRecord> startRecords;  // A's over the confirmation launches
    uint64_t exactStuckStart = 0;            // draws stuck under A
    uint64_t stuckStart = 0;                 // check's stuck balls under A
    SearchBalls balls;                       // over the layout the search stands on

    NailTable layout;     // where the search stands: the confirmed layout and the moves pending
    NailTable confirmed;  // the best layout confirmed exactly
    std::vector<Step> pending;
    Shares startShares{};  // exact
    Shares shares{};       // exact over the confirmed layout, plus the pending moves' sampled changes
    std::vector<bool> moved, movedConfirmed;  // by slot

    bool pairsNow = false;                   // trying pairs: no single nail's move was worth taking
    size_t tried = 0;                        // groups, in their order, tried since the last move taken
    std::set<std::vector<int32_t>> refused;  // refused at these balls: exact loss, or cost

    // What the latest gains cost: the sampled gain of the last move taken, and the search's
    // spending (but the confirmations) when it and the move before it were taken.
    double lastGain = 0.0;
    uint64_t flightsAtTake = 0, flightsAtTakeBefore = 0;
    uint64_t confirmSpent = 0;  // of the budget, by the confirmations and the start's flight
    uint64_t sweepStarted = 0;  // the spending when the latest sweep of the groups began

    uint64_t startFrames = 0;  // stepped frames of the start's flights over the confirmation launches

    TuneSearch out{};
};

// What flights of so many stepped frames spend of the budget: flights of the start's mean length.
uint64_t flightsOfFrames(const TuneState& st, uint64_t frames);

// The search balls first .. last - 1 that move can reach (by their records) flown again over
// layout into records, each from where it first came near a movable nail (no other ball can
// fly otherwise); what they cost spent.
void flyBallsAgain(TuneState& st, const NailTable& layout, const TuneMove& move, uint64_t first, uint64_t last,
                   std::vector<LaunchRecord>& records);

double secondsSince(std::chrono::steady_clock::time_point t);

// begin: false when cancelled before the start was flown over the confirmation launches.
bool beginSearch(TuneState& st, const TuneRequest& req, const TuneProgress& progress);
// The groups (single nails, or pairs) that may still move, in their order.
std::vector<std::vector<int>> groupsToTry(const TuneState& st);
// round: the next few of groups, measured.
Round roundOf(TuneState& st, const std::vector<std::vector<int>>& groups);
// take: whether a move of the round was taken.
bool takeMove(TuneState& st, const Round& round);
// settle: whether the layout stayed as the search balls had it (every pending move kept).
bool settle(TuneState& st);
// grow, with moves still waiting for their confirmation (a sweep of single nails found nothing
// clear of these balls' noise): more balls when a sweep at them and the confirmation still fit
// the budget. false: the balls stay as they are.
bool growWaiting(TuneState& st);
// grow, once what the balls found is confirmed: false (and why) when the balls cannot grow.
bool grow(TuneState& st, TuneStop& why);
// What confirming the moves from the confirmed layout to layout would spend of the budget, as
// the search balls they reach fly over layout (records: theirs there).
uint64_t confirmationCost(const TuneState& st, const NailTable& layout, const std::vector<LaunchRecord>& records);
// Whether the pending moves must be confirmed now: a further round could leave no room for it.
bool confirmationDue(const TuneState& st);
// stop: true (and why) when the search must end before its next round.
bool mustStop(TuneState& st, TuneStop& why);
TuneSearch finishSearch(TuneState& st);

// Where the search stands, for its progress.
TuneStatus statusOf(const TuneState& st);

}  // namespace pel
