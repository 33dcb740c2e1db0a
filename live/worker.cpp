// The frame hands tables over with try_lock and the worker waits on a condition variable; the
// cancel flag is set under the same lock as the request, so a run is never left going for a
// table that a newer request has replaced.
#include "live/worker.h"

namespace pel {

LiveWorker::LiveWorker(const LiveSettings& settings) : settings_(settings) {
    // Every slot's heat image is sized before the frame can see it: the frame never allocates.
    for (int i = 0; i < 3; ++i) {
        if (settings_.heat) results_.slot(i).heat.assign(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
    }
    thread_ = std::thread([this] { loop(); });
}

LiveWorker::~LiveWorker() { stop(); }

bool LiveWorker::offer(const NailTable& table) {
    std::unique_lock<std::mutex> lock(lock_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    pending_ = table;
    hasPending_ = true;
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

void LiveWorker::loop() {
    for (;;) {
        NailTable table;
        {
            std::unique_lock<std::mutex> lock(lock_);
            wake_.wait(lock, [this] { return stopping_ || hasPending_; });
            if (stopping_) return;
            table = pending_;
            hasPending_ = false;
            cancel_.store(false);
        }
        // The table on show already: its figures stand, and the run would give them again.
        if (last_.valid && sameTable(last_.table, table)) continue;
        started_.fetch_add(1);
        done_.store(0, std::memory_order_relaxed);
        LiveFigures& out = results_.back();
        LiveRequest req{table, settings_.balls, settings_.threads, settings_.heat};
        req.cancel = &cancel_;
        req.done = &done_;
        req.background = settings_.background;
        if (!measureTable(req, visits_, out)) continue;
        pairFigures(lastVisits_, visits_, out);
        out.serial = last_.serial + 1;
        // Kept before publishing: once published the slot belongs to the reader.
        last_.valid = true;
        last_.table = out.table;
        last_.serial = out.serial;
        lastVisits_.swap(visits_);
        results_.publish();
        finished_.fetch_add(1);
    }
}

}  // namespace pel
