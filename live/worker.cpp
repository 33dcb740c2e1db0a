// The frame hands tables over with try_lock and the worker waits on a condition variable; the
// cancel flag is set under the same lock as the request, so a run is never left going for a
// table that a newer request has replaced. An exact measurement is due only while no request
// is pending, and a request clears it: the sampled figures of a new table always come first.
#include "live/worker.h"

#include "analysis/totals.h"

#include "core/system.h"

namespace pel {

namespace {

// A measurement in the background yields the cores to the game's frame whenever that wants one.
constexpr int kBackgroundNice = 10;

void lowerPriority() { lowerThreadPriority(kBackgroundNice); }

bool sameMoves(const std::vector<NailMove>& a, const std::vector<NailMove>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].slot != b[i].slot || a[i].toX != b[i].toX || a[i].toY != b[i].toY) return false;
    }
    return true;
}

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
    board_ = table;
    hasBoard_ = true;
    exactDue_ = false;
    cancel_.store(true);
    // The bar starts again from nothing for the new table, not from the cancelled run's count.
    done_.store(0, std::memory_order_relaxed);
    lock.unlock();
    wake_.notify_one();
    return true;
}

bool LiveWorker::search(const TuneRequest& request, uint64_t serial) {
    std::unique_lock<std::mutex> lock(lock_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    searchRequest_ = request;
    searchSerial_ = serial;
    hasSearch_ = true;
    // What runs now (a measurement or an older search) gives way; the measurements come back
    // after the search.
    searchCancel_.store(true);
    cancel_.store(true);
    lock.unlock();
    wake_.notify_one();
    return true;
}

void LiveWorker::stopSearch(uint64_t serial) {
    // Stopped first, then cancelled: a search that starts between the two still sees the cancel,
    // and one that starts after sees the serial stopped.
    uint64_t was = searchStopped_.load();
    while (was < serial && !searchStopped_.compare_exchange_weak(was, serial)) {
    }
    searchCancel_.store(true);
}

void LiveWorker::stop() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
        cancel_.store(true);
        searchCancel_.store(true);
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
            wake_.wait(lock, [this] { return stopping_ || hasPending_ || exactDue_ || hasSearch_; });
            if (stopping_) return;
            if (hasSearch_) {
                hasSearch_ = false;
                TuneRequest request = searchRequest_;
                const uint64_t serial = searchSerial_;
                searchCancel_.store(false);
                cancel_.store(false);
                lock.unlock();
                runSearch(request, serial);
                continue;
            }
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
    done_.store(0, std::memory_order_relaxed);
    exactTotal_.store(complete_.launches.empty() ? 1 : complete_.size(), std::memory_order_relaxed);
    if (!completeSet()) {
        exactTotal_.store(0);
        return;
    }
    done_.store(0, std::memory_order_relaxed);
    LiveFigures& out = results_.back();
    ExactRequest req{&complete_, table, settings_.threads};
    req.cancel = &cancel_;
    req.done = &done_;
    req.total = &exactTotal_;
    if (settings_.background) req.threadStart = lowerPriority;
    const ExactRun run = measureExact(req, base_, out);
    exactTotal_.store(0, std::memory_order_relaxed);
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

bool LiveWorker::completeSet() {
    if (!complete_.launches.empty()) return true;
    const int32_t first = settings_.firstPhase > 0 ? settings_.firstPhase : firstLaunchPhase();
    const int32_t last = settings_.lastPhase > 0 ? settings_.lastPhase : lastLaunchPhase();
    complete_ = completeLaunches(first, last, &cancel_);
    if (!cancel_.load()) return true;
    complete_ = LaunchSet{};
    return false;
}

bool LiveWorker::endShares(const NailTable& layout, TuneStatus& status) {
    LiveFigures fig;
    ExactRequest req{&complete_, layout, settings_.threads};
    req.cancel = &searchCancel_;
    if (settings_.background) req.threadStart = lowerPriority;
    if (!measureExact(req, base_, fig).finished) return false;
    double reached = 0.0;
    for (int p = 0; p < kPocketCount; ++p) {
        status.shares[p] = fig.share[p] * 100.0;
        reached += status.shares[p];
    }
    status.noPocket = 100.0 - reached;
    fig.serial = 0;
    exactLast_ = fig;
    return true;
}

void LiveWorker::runSearch(TuneRequest request, uint64_t serial) {
    // The search confirms on the same launches the exact figures count: its exact shares are
    // the ones the board shows once its moves are taken.
    if (searchStopped_.load() >= serial || !completeSet()) return;
    request.exact = &complete_;
    request.cancel = &searchCancel_;
    // The board's exact figures, when they are those of the search's start, are its start's
    // from the first moment.
    StatsTotals start{};
    NailTable measured = base_.layout;
    cullNails(measured);
    if (base_.valid && base_.outcomes.size() == complete_.size() && sameTable(measured, request.layout)) {
        start = totalsOf(complete_, base_.outcomes);
        request.startTotals = &start;
    }
    TuneStatus last{};
    bool any = false;
    const TuneSearch found = searchTune(request, [&](const TuneStatus& st) {
        // Before the start is flown over every launch its shares are not known yet.
        if (st.startKnown) {
            last = st;
            any = true;
        }
        TuneShown& out = searches_.back();
        out.serial = serial;
        out.ended = false;
        out.sharesKnown = st.startKnown;
        out.status = st;
        searches_.publish();
    });
    TuneShown& out = searches_.back();
    out.serial = serial;
    out.ended = true;
    out.stop = found.stop;
    out.status = last;
    out.status.confirmed = found.moves;
    out.status.distance = found.endDistance;
    out.status.flights = found.spent;
    out.status.budget = found.budget;
    out.status.secondsLeft = 0.0;
    out.status.seconds = found.seconds;
    // The last report's shares stand for the end's layout only when the end kept its moves;
    // otherwise they are measured here, exactly and over the launches the moves can reach, and
    // kept as the exact figures that layout shows once taken.
    out.sharesKnown = any && sameMoves(last.confirmed, found.moves);
    if (!out.sharesKnown && !searchCancel_.load()) out.sharesKnown = endShares(found.layout, out.status);
    searches_.publish();
    // The measurements of the board go on where the search left them.
    std::lock_guard<std::mutex> lock(lock_);
    if (hasBoard_ && !hasPending_ && !(last_.valid && last_.exact && sameTable(last_.table, board_))) {
        pending_ = board_;
        hasPending_ = true;
    }
}

}  // namespace pel
