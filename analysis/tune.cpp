// The tune experiment's own rules (the distance, the check balls' seed, the moves allowed) and
// the search as its phases run in turn (analysis/tune_search.h): a round of a few nails' moves
// on the search balls; a move that stands clear of their noise taken; the moves taken confirmed
// exactly a few at a time; when a whole sweep over the nails and their pairs found nothing, the
// search balls grow; until the target is met, the budget or the time is spent, more rounds
// cannot pay, or no move helps.
#include "analysis/tune.h"

#include "analysis/tune_search.h"

namespace pel {

const char* tuneStopName(TuneStop s) {
    switch (s) {
        case TuneStop::TargetMet: return "target_met";
        case TuneStop::NoMove: return "no_move";
        case TuneStop::Budget: return "budget";
        case TuneStop::Time: return "time";
        case TuneStop::Cancelled: return "cancelled";
        case TuneStop::LittleGain: return "little_gain";
    }
    return "";
}

double tuneDistance(const TuneTarget& t, const uint64_t* visits, uint64_t balls) {
    Shares s{};
    for (size_t p = 0; p < kPocketCount; ++p) s[p] = 100.0 * share(visits[p], balls);
    return distanceOf(t, s);
}

uint64_t checkSeed(uint64_t searchSeed) { return searchSeed ^ 0x9E3779B97F4A7C15u; }

bool movesAllowed(const NailTable& start, const NailTable& moved, int radius) {
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& a = start.slot[s];
        const Nail& b = moved.slot[s];
        if (a.active != b.active) return false;
        if (a.active != 1 && (a.x != b.x || a.y != b.y)) return false;
    }
    for (int s = 0; s < kNailSlots; ++s) {
        if (moved.slot[s].active != 1) continue;
        if (!placeAllowed(start, moved, s, moved.slot[s].x, moved.slot[s].y, radius)) return false;
    }
    return true;
}

TuneSearch searchTune(const TuneRequest& req, const TuneProgress& progress) {
    TuneState st;
    if (!beginSearch(st, req, progress)) {
        st.out.stop = TuneStop::Cancelled;
        return finishSearch(st);
    }
    for (;;) {
        if (confirmationDue(st)) settle(st);
        if (mustStop(st, st.out.stop)) {
            if (st.out.stop != TuneStop::Cancelled) settle(st);
            break;
        }
        if (req.target.shares && distanceOf(req.target, st.shares) <= kTargetMet) {
            // Met on the search balls' evidence: the moves waiting are confirmed first.
            if (!st.pending.empty()) {
                settle(st);
                continue;
            }
            st.out.stop = TuneStop::TargetMet;
            break;
        }
        const std::vector<std::vector<int>> groups = groupsToTry(st);
        if (st.tried < groups.size()) {
            const Round found = roundOf(st, groups);
            if (found.done) takeMove(st, found);
            continue;
        }
        // A whole sweep of single nails found nothing: while moves wait, the same at more balls
        // if the budget holds them; then their pairs; then, with what these balls found
        // confirmed (a move refused changes what is tried next), more balls.
        st.tried = 0;
        if (!st.pairsNow && growWaiting(st)) continue;
        if (!st.pairsNow && !st.pairs.empty()) {
            st.pairsNow = true;
            continue;
        }
        st.pairsNow = false;
        if (!settle(st)) continue;
        if (!grow(st, st.out.stop)) break;
    }
    return finishSearch(st);
}

}  // namespace pel
