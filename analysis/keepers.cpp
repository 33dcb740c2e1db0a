// Each keeper writes a flight's record to that flight's own entry, or sums into its thread's own
// part, so the threads share nothing; its exchange sends only what this rank flew.
#include "analysis/keepers.h"

#include <algorithm>
#include <utility>

#include "analysis/phases.h"

namespace pel {

namespace {

// Each flight's reach: the step widens the centre box through a frame; each frame's box goes
// into the reach before the next begins, and the last one's when the flight is done.
class ReachKeeper final : public Keeper {
public:
    explicit ReachKeeper(std::vector<ReachCells>& into) : into_(into) {}
    KeeperNeeds needs() const override { return KeeperNeeds{false, nullptr, true}; }
    void begin(const FlightsPlan& plan) override { into_.assign(plan.count, ReachCells{}); }
    std::unique_ptr<KeeperPart> part(Flyer& flyer) override {
        auto p = std::make_unique<Part>(into_);
        flyer.step->observer.centres = &p->centres;
        return p;
    }
    void gather(std::vector<std::unique_ptr<KeeperPart>>& /*parts*/) override {}
    void put(std::string& bytes, const std::vector<BlockSpan>& mine) const override { putSpans(bytes, into_, mine); }
    void take(PlainReader& in, const std::vector<BlockSpan>& theirs) override { takeSpans(in, into_, theirs); }

private:
    struct Part final : KeeperPart {
        explicit Part(std::vector<ReachCells>& i) : into(i) {}
        std::vector<ReachCells>& into;
        ReachCells reach{};
        CentreBox centres = kEmptyBox;
        void endFrame() {
            markReach(reach, centres);
            centres = kEmptyBox;
        }
        void start() override {
            reach = ReachCells{};
            centres = kEmptyBox;
        }
        void frame(const Game& /*game*/) override { endFrame(); }
        bool keep(const Flight& f) override {
            endFrame();
            into[f.at] = reach;
            return true;
        }
    };
    std::vector<ReachCells>& into_;
};

// Watches a flight frame by frame for the first frame in which it may fly otherwise under a
// change, keeping the state at the start of that frame (frame() runs before each one).
struct StatePart final : KeeperPart {
    const WatchList* watch;
    const BounceLog* log;
    std::vector<Place> removed;  // the removed slots' centres
    int checked = 0;             // bounce log entries looked at
    bool dirty = false;
    FlightState last{};  // at the start of the last frame begun while clean
    int64_t frames = 0;
    std::vector<uint64_t> at;  // the positions that may fly otherwise, and their states
    std::vector<FlightState> states;

    // l: null when the change removes no slot (no bounce can then tell the layouts apart).
    StatePart(const WatchList* w, const BounceLog* l) : watch(w), log(l) {}
    // Whether what the flight did so far may differ under the change.
    bool look() {
        if (dirty) return true;
        if (watch->near != 0) return dirty = true;
        if (log == nullptr) return false;
        if (log->full) return dirty = true;
        for (; checked < log->count; ++checked) {
            for (const Place& p : removed) {
                if (log->x[checked] == p.x && log->y[checked] == p.y) return dirty = true;
            }
        }
        return false;
    }
    void start() override {
        checked = 0;
        dirty = false;
        frames = 0;
    }
    void frame(const Game& game) override {
        if (!look()) last = flightStateOf(game, frames);
        ++frames;
    }
    bool keep(const Flight& f) override {
        if (look()) {
            at.push_back(f.at);
            states.push_back(last);
        }
        return true;
    }
};

// The states for a change: held where the threads (and the other ranks' bytes) left them, only
// pointers to them put in order of position at the end.
class StatesKeeper final : public Keeper {
public:
    StatesKeeper(const LayoutChange& change, const NailTable& culled, Flights& run)
        : change_(change), culled_(culled), run_(run) {}
    // The bounces only tell of removed slots: a change that only adds places needs none.
    KeeperNeeds needs() const override { return KeeperNeeds{removesAny(), &change_.added, true}; }
    void begin(const FlightsPlan& /*plan*/) override { kept_.clear(); }
    std::unique_ptr<KeeperPart> part(Flyer& flyer) override {
        const StepObserver& seen = flyer.step->observer;
        auto p = std::make_unique<StatePart>(seen.watch, removesAny() ? seen.bounces : nullptr);
        for (int s = 0; s < kNailSlots; ++s) {
            if (hasSlot(change_.removed, s)) p->removed.push_back(Place{culled_.slot[s].x, culled_.slot[s].y});
        }
        return p;
    }
    void gather(std::vector<std::unique_ptr<KeeperPart>>& parts) override {
        for (auto& part : parts) {
            auto& p = static_cast<StatePart&>(*part);
            hold(p.at, std::move(p.states));
        }
    }
    void put(std::string& bytes, const std::vector<BlockSpan>& /*mine*/) const override {
        std::vector<uint64_t> at;
        std::vector<FlightState> states;
        for (const auto& [k, state] : kept_) {
            at.push_back(k);
            states.push_back(*state);
        }
        putPlain(bytes, at);
        putPlain(bytes, states);
    }
    void take(PlainReader& in, const std::vector<BlockSpan>& /*theirs*/) override {
        std::vector<uint64_t> at;
        std::vector<FlightState> states;
        in.take(at);
        in.take(states);
        hold(at, std::move(states));
    }
    void end() override {
        std::sort(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        run_.statesAt.reserve(kept_.size());
        run_.states.reserve(kept_.size());
        for (const auto& [k, state] : kept_) {
            run_.statesAt.push_back(k);
            run_.states.push_back(state);
        }
    }

private:
    bool removesAny() const {
        return std::any_of(change_.removed.begin(), change_.removed.end(), [](uint64_t w) { return w != 0; });
    }
    void hold(const std::vector<uint64_t>& at, std::vector<FlightState> states) {
        run_.stateStore.push_back(std::move(states));
        const std::vector<FlightState>& held = run_.stateStore.back();
        for (size_t j = 0; j < at.size(); ++j) kept_.emplace_back(at[j], &held[j]);
    }
    const LayoutChange& change_;
    const NailTable& culled_;
    Flights& run_;
    std::vector<std::pair<uint64_t, const FlightState*>> kept_;
};

// Where the centres were after every substep, each flight weighted by its draws: a count per
// pixel on each thread, summed over the threads and the ranks.
class HeatKeeper final : public Keeper {
public:
    explicit HeatKeeper(std::vector<uint64_t>& into) : into_(into) {}
    void begin(const FlightsPlan& /*plan*/) override { into_.assign(kHeatCells, 0); }
    std::unique_ptr<KeeperPart> part(Flyer& flyer) override {
        auto p = std::make_unique<Part>();
        flyer.step->observer.heat = p->heat.data();
        return p;
    }
    void gather(std::vector<std::unique_ptr<KeeperPart>>& parts) override {
        for (auto& part : parts) {
            const std::vector<uint64_t>& heat = static_cast<Part&>(*part).heat;
            for (size_t i = 0; i < heat.size(); ++i) into_[i] += heat[i];
        }
    }
    void reduce(Ranks& ranks) override { ranks.sum(into_.data(), into_.size()); }

private:
    static constexpr size_t kHeatCells = static_cast<size_t>(kBoardWidth) * kBoardHeight;
    struct Part final : KeeperPart {
        std::vector<uint64_t> heat = std::vector<uint64_t>(kHeatCells, 0);
        bool keep(const Flight& /*flight*/) override { return true; }
    };
    std::vector<uint64_t>& into_;
};

// The totals per bin of launch position.
class PhasesKeeper final : public Keeper {
public:
    PhasesKeeper(int bins, std::vector<StatsTotals>& into) : bins_(bins), into_(into) {}
    void begin(const FlightsPlan& /*plan*/) override { into_.assign(static_cast<size_t>(bins_), StatsTotals{}); }
    std::unique_ptr<KeeperPart> part(Flyer& /*flyer*/) override { return std::make_unique<Part>(bins_); }
    void gather(std::vector<std::unique_ptr<KeeperPart>>& parts) override {
        for (auto& part : parts) add(static_cast<Part&>(*part).sums);
    }
    void put(std::string& bytes, const std::vector<BlockSpan>& /*mine*/) const override { putPlain(bytes, into_); }
    void take(PlainReader& in, const std::vector<BlockSpan>& /*theirs*/) override {
        std::vector<StatsTotals> theirs;
        in.take(theirs);
        add(theirs);
    }

private:
    void add(const std::vector<StatsTotals>& sums) {
        for (size_t b = 0; b < into_.size(); ++b) addTotals(into_[b], sums[b]);
    }
    struct Part final : KeeperPart {
        explicit Part(int n) : bins(n), sums(static_cast<size_t>(n), StatsTotals{}) {}
        int bins;
        std::vector<StatsTotals> sums;
        bool keep(const Flight& f) override {
            addBall(sums[static_cast<size_t>(phaseBin(f.flyer.launched.x, bins))], f.record, f.weight);
            return true;
        }
    };
    int bins_;
    std::vector<StatsTotals>& into_;
};

// The watched places: the step notes a flight's coming near them in its record's near bits.
class WatchKeeper final : public Keeper {
public:
    explicit WatchKeeper(const std::vector<Place>& places) : places_(places) {}
    KeeperNeeds needs() const override { return KeeperNeeds{false, &places_, false}; }
    void begin(const FlightsPlan& /*plan*/) override {}
    std::unique_ptr<KeeperPart> part(Flyer& /*flyer*/) override { return std::make_unique<Part>(); }
    void gather(std::vector<std::unique_ptr<KeeperPart>>& /*parts*/) override {}

private:
    struct Part final : KeeperPart {
        bool keep(const Flight& /*flight*/) override { return true; }
    };
    const std::vector<Place>& places_;
};

const BounceLog& bouncesOf(const Flight& f) { return *f.flyer.step->observer.bounces; }

}  // namespace

std::vector<std::unique_ptr<Keeper>> keepersOf(const FlightsRequest& req, const NailTable& culled, Flights& run) {
    std::vector<std::unique_ptr<Keeper>> k;
    if (req.keepOutcomes)
        k.push_back(
            std::make_unique<RecordsKeeper<LaunchRecord>>(run.outcomes, [](const Flight& f) { return f.record; }));
    if (req.keepBounces) {
        auto of = [&culled](const Flight& f) { return bouncedSlots(bouncesOf(f), culled); };
        k.push_back(std::make_unique<RecordsKeeper<SlotBits>>(run.bounced, of, KeeperNeeds{true, nullptr, false}));
    }
    if (req.keepLaunched)
        k.push_back(
            std::make_unique<RecordsKeeper<Launched>>(run.launched, [](const Flight& f) { return f.flyer.launched; }));
    if (req.keepReach) k.push_back(std::make_unique<ReachKeeper>(run.reach));
    if (!req.watch.empty()) k.push_back(std::make_unique<WatchKeeper>(req.watch));
    if (req.keepStatesFor != nullptr) k.push_back(std::make_unique<StatesKeeper>(*req.keepStatesFor, culled, run));
    if (req.heat) k.push_back(std::make_unique<HeatKeeper>(run.tally.heat));
    if (req.phaseBins > 0) k.push_back(std::make_unique<PhasesKeeper>(req.phaseBins, run.phases));
    return k;
}

}  // namespace pel
