// The frame hands tables over with try_lock and the worker waits on a condition variable; the
// cancel flag is set under the same lock as the request, so a run is never left going for a
// table that a newer request has replaced. An exact measurement is due only while no request
// is pending, and a request clears it: the sampled figures of a new table always come first.
#include "live/worker.h"

#include "core/system.h"

namespace pel {

namespace {

// A measurement in the background yields the cores to the game's frame whenever that wants one.
constexpr int kBackgroundNice = 10;

void lowerPriority() { lowerThreadPriority(kBackgroundNice); }

}  // namespace

LiveWorker::LiveWorker(const LiveSettings& settings) : settings_(settings) {
    // Every slot's heat image is sized before the frame can see it: the frame never allocates.
    for (int i = 0; i < 3; ++i) {
        if (settings_.heat) results_.slot(i).heat.assign(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
    }
    if (settings_.heat) heat_.assign(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
    thread_ = std::thread([this] { loop(); });
}

LiveWorker::~LiveWorker() { stop(); }

bool LiveWorker::offer(const NailTable& table) {
    std::unique_lock<std::mutex> lock(lock_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    pending_ = table;
    hasPending_ = true;
    exactDue_ = false;
    cancel_.store(true);
    // The bar starts again from nothing for the new table, not from the cancelled run's count.
    done_.store(0, std::memory_order_relaxed);
    lock.unlock();
    wake_.notify_one();
    return true;
}

void LiveWorker::stop() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
        cancel_.store(true);
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void LiveWorker::exactDue(const NailTable& table) {
    if (!settings_.exact) return;
    std::lock_guard<std::mutex> lock(lock_);
    if (hasPending_ || stopping_) return;
    exactTable_ = table;
    exactDue_ = true;
}

void LiveWorker::loop() {
    // The threads it starts (the complete set's enumeration among them) inherit its priority.
    if (settings_.background) lowerPriority();
    for (;;) {
        NailTable table;
        bool exact = false;
        {
            std::unique_lock<std::mutex> lock(lock_);
            wake_.wait(lock, [this] { return stopping_ || hasPending_ || exactDue_; });
            if (stopping_) return;
            exact = !hasPending_;
            table = exact ? exactTable_ : pending_;
            hasPending_ = false;
            exactDue_ = false;
            cancel_.store(false);
        }
        if (exact) {
            measureExactly(table);
            continue;
        }
        // The table on show already: its figures stand, and the run would give them again; its
        // exact figures may still be to come.
        if (last_.valid && sameTable(last_.table, table)) {
            if (!last_.exact) exactDue(table);
            continue;
        }
        measureSampled(table);
    }
}

void LiveWorker::measureSampled(const NailTable& table) {
    started_.fetch_add(1);
    done_.store(0, std::memory_order_relaxed);
    LiveFigures& out = results_.back();
    LiveRequest req{table, settings_.balls, settings_.threads, settings_.heat};
    req.cancel = &cancel_;
    req.done = &done_;
    req.background = settings_.background;
    if (!measureTable(req, visits_, out)) return;
    out.exact = false;
    pairFigures(lastVisits_, visits_, out);
    out.serial = last_.serial + 1;
    // Kept before publishing: once published the slot belongs to the reader.
    last_.valid = true;
    last_.exact = false;
    last_.table = out.table;
    last_.serial = out.serial;
    lastVisits_.swap(visits_);
    if (settings_.heat) heat_ = out.heat;
    results_.publish();
    finished_.fetch_add(1);
    exactDue(table);
}

void LiveWorker::measureExactly(const NailTable& table) {
    if (base_.valid && sameTable(base_.layout, table)) {
        // Measured exactly before (an edit undone, say): the same figures, unchanged.
        LiveFigures& out = results_.back();
        std::vector<uint32_t> heat = std::move(out.heat);
        out = exactLast_;
        out.heat = std::move(heat);
        out.paired = false;
        if (settings_.heat) out.heat = heat_;
        out.serial = last_.serial + 1;
        last_.exact = true;
        last_.serial = out.serial;
        results_.publish();
        return;
    }
    started_.fetch_add(1);
    if (complete_.launches.empty()) {
        const int32_t first = settings_.firstPhase > 0 ? settings_.firstPhase : firstLaunchPhase();
        const int32_t last = settings_.lastPhase > 0 ? settings_.lastPhase : lastLaunchPhase();
        complete_ = completeLaunches(first, last, &cancel_);
        if (cancel_.load()) {
            complete_ = LaunchSet{};
            return;
        }
    }
    done_.store(0, std::memory_order_relaxed);
    LiveFigures& out = results_.back();
    ExactRequest req{&complete_, table, settings_.threads};
    req.cancel = &cancel_;
    req.done = &done_;
    if (settings_.background) req.threadStart = lowerPriority;
    const ExactRun run = measureExact(req, base_, out);
    if (!run.finished) return;
    out.hasHeat = settings_.heat;
    if (settings_.heat) out.heat = heat_;
    out.serial = last_.serial + 1;
    exactLast_ = out;
    exactLast_.heat.clear();
    last_.valid = true;
    last_.exact = true;
    last_.table = out.table;
    last_.serial = out.serial;
    exactFlights_.store(run.flights);
    results_.publish();
    finished_.fetch_add(1);
}

}  // namespace pel
