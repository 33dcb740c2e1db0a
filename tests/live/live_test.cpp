// The live mode's worker and its hand-over: the figures are those of the stats and compare
// runs over the same balls; edits in quick succession end on the last table's figures and
// never on a stale one; stopping works whatever the worker is doing; the triple buffer hands
// whole slots over. Built on its own so that it can run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "analysis/compare.h"
#include "analysis/launch_set.h"
#include "analysis/stats.h"
#include "board/layout_file.h"
#include "live/exact.h"
#include "live/exchange.h"
#include "live/measure.h"
#include "live/tune_request.h"
#include "live/worker.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

// The table with one more nail, at a place that depends on k.
NailTable withNail(NailTable t, int k) {
    const int slot = findFreeNail(t);
    EXPECT_GE(slot, 0) << "no free slot";
    if (slot >= 0) t.slot[slot] = Nail{1, 60 + (k * 37) % 520, 80 + (k * 53) % 300};
    return t;
}

// classic.dat fills every slot: with room for the nails the tests place.
NailTable classicWithRoom() {
    NailTable t = examples::culledLayout("layouts/classic.dat");
    for (int s = 100; s < kNailSlots; ++s) t.slot[s].active = 0;
    return t;
}

void offerSurely(LiveWorker& w, const NailTable& t) {
    while (!w.offer(t)) std::this_thread::yield();
}

// Waits (up to a generous limit, so a broken worker fails instead of hanging) for figures of t.
bool waitFor(LiveWorker& w, const NailTable& t) {
    for (int i = 0; i < 120000; ++i) {
        w.take();
        if (w.front().valid && sameTable(w.front().table, t)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

constexpr uint64_t kBalls = 256;

TEST(LiveMeasure, FiguresAreTheStatsRunsAndChangesTheComparesOverTheSameBalls) {
    const NailTable a = classicWithRoom();
    const NailTable b = withNail(a, 3);
    std::vector<LaunchRecord> va, vb;
    LiveFigures fa, fb;
    ASSERT_TRUE(measureTable(LiveRequest{a, kBalls, 3, false}, va, fa));
    ASSERT_TRUE(measureTable(LiveRequest{b, kBalls, 1, false}, vb, fb));
    pairFigures(va, vb, fb);

    StatsRequest sr{};
    sr.layout = a;
    sr.balls = kBalls;
    sr.seed = kLiveSeed;
    sr.threads = 2;
    const StatsRun stats = runStats(sr);
    for (int p = 0; p < kPocketCount; ++p) {
        EXPECT_EQ(fa.count[p], stats.tally.totals.visits[p]) << p;
        EXPECT_EQ(fa.share[p], share(stats.tally.totals.visits[p], kBalls)) << p;
    }
    EXPECT_EQ(fa.noPocket, stats.tally.totals.noPocket);
    EXPECT_FALSE(fa.paired);

    const CompareRun cmp = runCompare(CompareRequest{a, b, kBalls, kLiveSeed, 2, false});
    ASSERT_TRUE(fb.paired);
    for (int p = 0; p < kPocketCount; ++p) {
        const Difference d = pairedDifference(cmp.diff.pockets[p], kBalls);
        EXPECT_EQ(fb.diff[p].mean, d.mean) << p;
        EXPECT_EQ(fb.diff[p].low, d.low) << p;
        EXPECT_EQ(fb.diff[p].significant, d.significant) << p;
        EXPECT_EQ(fb.count[p], cmp.b.totals.visits[p]) << p;
    }
}

TEST(LiveMeasure, HeatIsAnImageOfTheBoardAndACancelledRunSaysSo) {
    const NailTable a = examples::culledLayout("layouts/funnel.dat");
    std::vector<LaunchRecord> v;
    LiveFigures f;
    ASSERT_TRUE(measureTable(LiveRequest{a, 64, 2, true}, v, f));
    ASSERT_EQ(f.heat.size(), size_t{kBoardWidth} * kBoardHeight);
    size_t lit = 0;
    for (uint32_t px : f.heat) lit += (px >> 24) != 0;
    EXPECT_GT(lit, 1000u);

    std::atomic<bool> cancel{true};
    LiveFigures g;
    EXPECT_FALSE(measureTable(LiveRequest{a, 64, 2, false, &cancel}, v, g));
    EXPECT_FALSE(g.valid);
}

TEST(LiveWorker, PlacingANailAndRemovingItGivesTheSameFiguresAgain) {
    const NailTable a = classicWithRoom();
    const NailTable b = withNail(a, 1);
    LiveWorker w(LiveSettings{kBalls, 2, false});
    offerSurely(w, a);
    ASSERT_TRUE(waitFor(w, a));
    const LiveFigures first = w.front();
    offerSurely(w, b);
    ASSERT_TRUE(waitFor(w, b));
    const LiveFigures placed = w.front();
    EXPECT_TRUE(placed.paired);
    offerSurely(w, a);
    ASSERT_TRUE(waitFor(w, a));
    const LiveFigures& back = w.front();
    ASSERT_TRUE(back.paired);
    for (int p = 0; p < kPocketCount; ++p) {
        EXPECT_EQ(back.count[p], first.count[p]) << p;
        EXPECT_EQ(back.share[p], first.share[p]) << p;
        // Back again: the change is the placement's, the other way round.
        EXPECT_EQ(back.diff[p].mean, -placed.diff[p].mean) << p;
        EXPECT_EQ(back.diff[p].significant, placed.diff[p].significant) << p;
    }
    EXPECT_EQ(w.finished(), 3u);
}

TEST(LiveWorker, QuickEditsEndOnTheLastTableAndNothingStaleIsShown) {
    const NailTable base = classicWithRoom();
    std::vector<NailTable> tables{base};
    for (int k = 0; k < 30; ++k) tables.push_back(withNail(base, k));
    // More threads than cores, small runs: cancellations land in every phase of a run.
    LiveWorker w(LiveSettings{64, 6, false});
    uint64_t lastSerial = 0;
    for (size_t i = 0; i < tables.size(); ++i) {
        offerSurely(w, tables[i]);
        if (i % 7 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (w.take()) {
            const LiveFigures& f = w.front();
            EXPECT_GT(f.serial, lastSerial);
            lastSerial = f.serial;
            bool offered = false;
            for (size_t j = 0; j <= i; ++j) offered = offered || sameTable(f.table, tables[j]);
            EXPECT_TRUE(offered) << "figures of a table never offered";
        }
    }
    ASSERT_TRUE(waitFor(w, tables.back()));
    // The last table is measured once, however many runs were cancelled on the way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(w.take());
    EXPECT_LE(w.finished(), w.started());
    offerSurely(w, tables.back());  // the same table again: not run again
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(w.take());
}

TEST(LiveWorker, StopsWhateverItIsDoing) {
    const NailTable a = classicWithRoom();
    {
        LiveWorker idle(LiveSettings{kBalls, 2, false});  // never given a table
    }
    {
        LiveWorker busy(LiveSettings{200000, 3, true});
        offerSurely(busy, a);
        while (busy.done() == 0) std::this_thread::yield();
        busy.stop();
        busy.stop();
        EXPECT_FALSE(busy.take());
        EXPECT_EQ(busy.finished(), 0u);
    }
    {
        // Balls that stay in flight for the whole frame cap: the cancel reaches into a flight.
        const NailTable trap = examples::layout("tests/data/check_trap.dat");
        LiveWorker stuck(LiveSettings{30, 2, false});
        offerSurely(stuck, trap);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stuck.stop();
        EXPECT_EQ(stuck.finished(), 0u);
    }
    for (int k = 0; k < 6; ++k) {
        LiveWorker w(LiveSettings{kBalls, 2, false});
        offerSurely(w, withNail(a, k));
        std::this_thread::sleep_for(std::chrono::microseconds(300 * k));
    }  // destroyed at some point of its run
}

// A phase of the sweep at its centre: an exact set quick enough for a test, where
// the balls fall through the middle of the field.
const LaunchSet& fewPhases() {
    static const LaunchSet set = completeLaunches(180, 180);
    return set;
}

// Each pocket's count and share, and the balls that reached no pocket, of exact figures against
// the stats experiment over the same launches.
void expectExactStats(const LiveFigures& f, const NailTable& layout, const LaunchSet& set) {
    StatsRequest sr{};
    sr.layout = layout;
    sr.threads = 2;
    sr.launches = &set;
    const StatsRun stats = runStats(sr);
    EXPECT_TRUE(f.exact);
    EXPECT_EQ(f.balls, set.draws);
    for (int p = 0; p < kPocketCount; ++p) {
        EXPECT_EQ(f.count[p], stats.tally.totals.visits[p]) << p;
        EXPECT_EQ(f.share[p], share(stats.tally.totals.visits[p], set.draws)) << p;
    }
    EXPECT_EQ(f.noPocket, stats.tally.totals.noPocket);
}

TEST(LiveExact, AfterAnEditOnlyTheReachedLaunchesFlyAndTheFiguresAreExact) {
    const LaunchSet& set = fewPhases();
    const NailTable a = classicWithRoom();
    ExactBase base;
    LiveFigures fa;
    const ExactRun first = measureExact(ExactRequest{&set, a, 2}, base, fa);
    ASSERT_TRUE(first.finished);
    EXPECT_FALSE(first.incremental);
    EXPECT_EQ(first.flights, set.size());
    EXPECT_FALSE(fa.paired);
    expectExactStats(fa, a, set);

    // One nail moved, one taken away in a corner where no ball of these phases goes, one added
    // beside the walls: each from the figures of the layout before, as a designer goes from edit
    // to edit. The launches flown are those whose path came near: some, none, a few.
    NailTable moved = a;
    moved.slot[64].x += 3;
    NailTable removed = moved;
    removed.slot[0].active = 0;
    NailTable added = removed;
    added.slot[0] = Nail{1, 600, 400};
    struct Case {
        NailTable layout;
        uint64_t most;  // flights
    };
    const Case cases[] = {{moved, set.size() - 1}, {removed, 0}, {added, set.size() / 10}};
    NailTable previous = a;
    for (const Case& c : cases) {
        LiveFigures fb;
        const ExactRun run = measureExact(ExactRequest{&set, c.layout, 2}, base, fb);
        ASSERT_TRUE(run.finished);
        EXPECT_TRUE(run.incremental);
        EXPECT_LE(run.flights, c.most);
        expectExactStats(fb, c.layout, set);
        const CompareRun cmp = runCompare(CompareRequest{previous, c.layout, 0, 0, 2, false, nullptr, &set});
        ASSERT_TRUE(fb.paired);
        for (int p = 0; p < kPocketCount; ++p) {
            const Difference d = exactDifference(cmp.diff.pockets[p], set.draws);
            EXPECT_EQ(fb.diff[p].mean, d.mean) << p;
            EXPECT_EQ(fb.diff[p].significant, d.significant) << p;
        }
        previous = c.layout;
    }

    std::atomic<bool> cancel{true};
    LiveFigures g;
    const ExactRun stopped = measureExact(ExactRequest{&set, a, 2, &cancel}, base, g);
    EXPECT_FALSE(stopped.finished);
    EXPECT_TRUE(sameTable(base.layout, added)) << "a cancelled run changed the base";
}

// The reach kept of a ball falling across an empty board, against places along a line across
// its path: each place that the flight came within contact of is flagged; one that it only
// passed some pixels beyond contact is not, so that a nail moved beside a ball's path does not
// fly it again.
TEST(LiveExact, TheReachFlagsEveryPlaceWithinContactAndNoneAFewPixelsBeyond) {
    const LaunchSet& set = fewPhases();
    const std::vector<uint64_t> only{set.size() / 2};
    const double beyond = kNailContact + 12.0;
    constexpr int kPerFlight = kMaxWatch / 2;
    int contact = 0;
    int passedBy = 0;
    for (int from = 0; from < 640; from += kPerFlight) {
        FlightsRequest f{};
        f.launches = &set;
        f.only = &only;
        f.keepOutcomes = true;
        f.keepReach = true;
        for (int x = from; x < from + kPerFlight; ++x) {
            f.watch.push_back(Place{x, 300});
            f.watch.push_back(Place{x, 300, beyond});
        }
        const Flights run = flyLaunches(f);
        const uint32_t near = run.outcomes[0].near;
        for (int k = 0; k < kPerFlight; ++k) {
            const bool within = ((near >> (2 * k)) & 1) != 0;
            const bool close = ((near >> (2 * k + 1)) & 1) != 0;
            const bool flagged = mayReach(run.reach[0], f.watch[static_cast<size_t>(2 * k)]);
            EXPECT_TRUE(flagged || !within) << "x " << from + k << ": within contact, not flagged";
            EXPECT_FALSE(flagged && !close) << "x " << from + k << ": flagged, yet never that near";
            contact += within ? 1 : 0;
            passedBy += !close ? 1 : 0;
        }
    }
    EXPECT_GT(contact, 40) << "the ball should cross the line";
    EXPECT_GT(passedBy, 500);
}

// A worker whose exact figures are those of one phase of the sweep, at the caller's priority.
LiveSettings exactOverOnePhase() {
    LiveSettings settings{kBalls, 2, false};
    settings.exact = true;
    settings.background = false;
    settings.firstPhase = 180;
    settings.lastPhase = 180;
    return settings;
}

// Waits up to two minutes for the worker's exact figures of t.
bool waitForExact(LiveWorker& w, const NailTable& t) {
    for (int i = 0; i < 120000; ++i) {
        w.take();
        if (w.front().valid && w.front().exact && sameTable(w.front().table, t)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(LiveWorker, ExactFiguresFollowTheSampledOnesAndAnEditFliesOnlyWhatItReaches) {
    const NailTable a = classicWithRoom();
    NailTable b = a;
    b.slot[64].x += 3;
    LiveWorker w(exactOverOnePhase());
    offerSurely(w, a);
    ASSERT_TRUE(waitFor(w, a));
    EXPECT_EQ(w.front().balls, kBalls) << "the sampled figures come first";
    ASSERT_TRUE(waitForExact(w, a));
    expectExactStats(w.front(), a, fewPhases());
    offerSurely(w, b);
    ASSERT_TRUE(waitForExact(w, b));
    expectExactStats(w.front(), b, fewPhases());
    EXPECT_TRUE(w.front().paired);
    EXPECT_LT(w.exactFlights(), fewPhases().size());
    const LiveFigures underB = w.front();
    // Back to a: its exact figures from b's, the change the move's the other way round.
    offerSurely(w, a);
    ASSERT_TRUE(waitForExact(w, a));
    expectExactStats(w.front(), a, fewPhases());
    for (int p = 0; p < kPocketCount; ++p) EXPECT_EQ(w.front().diff[p].mean, -underB.diff[p].mean) << p;
    // To b and back before b's exact figures are likely done: a's come back, whichever way.
    offerSurely(w, b);
    ASSERT_TRUE(waitFor(w, b));
    offerSurely(w, a);
    ASSERT_TRUE(waitForExact(w, a));
    expectExactStats(w.front(), a, fewPhases());
}

// A search of a board whose exact figures the worker has shows its start's exact shares from
// the first status it publishes, before its own flight of the launches is done.
TEST(LiveWorker, ASearchStartsFromTheBoardsExactFigures) {
    const NailTable a = classicWithRoom();
    LiveWorker w(exactOverOnePhase());
    offerSurely(w, a);
    ASSERT_TRUE(waitForExact(w, a));
    const LiveFigures exact = w.front();
    TuneTarget target{};
    target.pocket = 2;
    target.maximise = true;
    TuneRequest req = tuneRequestFor(a, target, 2);
    req.budget = 1;  // the first flight alone
    ASSERT_TRUE(w.search(req, 1));
    int seen = 0;
    for (int i = 0; i < 120000; ++i) {
        if (w.takeSearch() && w.searchFront().serial == 1) {
            const TuneShown& shown = w.searchFront();
            ASSERT_TRUE(shown.sharesKnown) << "a status without the start's shares";
            for (int p = 0; p < kPocketCount; ++p)
                EXPECT_DOUBLE_EQ(shown.status.shares[p], 100.0 * exact.share[p]) << p;
            ++seen;
            if (shown.ended) break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(w.searchFront().ended);
    EXPECT_GT(seen, 1);
}

TEST(TripleBuffer, TheReaderGetsWholeSlotsInOrder) {
    struct Pair {
        uint64_t a, b;
    };
    TripleBuffer<Pair> buffer;
    constexpr uint64_t kCount = 20000;
    std::thread writer([&] {
        for (uint64_t i = 1; i <= kCount; ++i) {
            buffer.back() = Pair{i, i * 3};
            buffer.publish();
        }
    });
    uint64_t seen = 0;
    while (seen < kCount) {
        if (!buffer.take()) continue;
        const Pair& p = buffer.front();
        ASSERT_EQ(p.b, p.a * 3);
        ASSERT_GT(p.a, seen);
        seen = p.a;
    }
    writer.join();
}

}  // namespace
}  // namespace pel
