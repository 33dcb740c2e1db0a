// The live worker: one thread that measures the nail table the frame offers it, cancels a run
// when a newer table arrives, and publishes each finished measurement to the frame. The frame's
// side (offer, take, progress) never blocks and never allocates.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "live/exchange.h"
#include "live/measure.h"

namespace pel {

// Threads the window's measurements fly on.
inline constexpr int kLiveThreads = 2;

struct LiveSettings {
    uint64_t balls;
    int threads;  // threads the measurement flies on (the worker thread itself only waits)
    bool heat;
    bool background = true;  // measure at a lower priority than the frame's thread
};

class LiveWorker {
public:
    explicit LiveWorker(const LiveSettings& settings);
    ~LiveWorker();  // stop()
    LiveWorker(const LiveWorker&) = delete;
    LiveWorker& operator=(const LiveWorker&) = delete;

    // Frame side. offer: table is the one to measure from now on; any run of another table is
    // cancelled. false when the worker was busy handing a request over: offer again next frame.
    bool offer(const NailTable& table);
    // true when a newer measurement has become front().
    bool take() { return results_.take(); }
    const LiveFigures& front() const { return results_.front(); }
    // Balls flown so far by the run under way (or by the last one).
    uint64_t done() const { return done_.load(std::memory_order_relaxed); }
    uint64_t balls() const { return settings_.balls; }

    // Cancels whatever runs and joins the thread; the worker is done for good. Idempotent.
    void stop();

    // Test hook: measurements run so far (finished or cancelled), and those finished.
    uint64_t started() const { return started_.load(); }
    uint64_t finished() const { return finished_.load(); }

private:
    void loop();

    const LiveSettings settings_;
    TripleBuffer<LiveFigures> results_;
    std::atomic<uint64_t> done_{0};
    std::atomic<uint64_t> started_{0};
    std::atomic<uint64_t> finished_{0};
    std::atomic<bool> cancel_{false};

    std::mutex lock_;  // guards the four below; never held for longer than a table's copy
    std::condition_variable wake_;
    NailTable pending_{};
    bool hasPending_ = false;
    bool stopping_ = false;

    // The worker thread's own: the last measurement published and its balls' visits.
    LiveFigures last_;
    std::vector<BallVisits> lastVisits_, visits_;
    std::thread thread_;
};

}  // namespace pel
