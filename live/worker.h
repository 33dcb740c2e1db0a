// The live worker: one thread that measures the nail table the frame offers it, cancels a run
// when a newer table arrives, and publishes each finished measurement to the frame: first the
// sampled figures, then, while no newer table comes, the exact ones over the complete launch
// set. The frame's side (offer, take, progress) never blocks and never allocates.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/tune.h"
#include "live/exact.h"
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
    bool exact = false;      // after the sampled figures, the exact ones
    // The sweep's phases the exact figures cover (a part of them for quick runs); 0, 0: all.
    int32_t firstPhase = 0, lastPhase = 0;
};

// Where the search the frame asked for stands, as the worker publishes it.
struct TuneShown {
    uint64_t serial = 0;       // the request's; 0: nothing yet
    bool ended = false;        // the search is over (stop says why); the status is its last
    bool sharesKnown = false;  // status.shares are those of status.confirmed's layout
    TuneStop stop = TuneStop::NoMove;
    TuneStatus status{};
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

    // The search of request (its cancel is the worker's own) runs next, in place of the
    // measurements, which go on after it; a search under way is cancelled. serial names it in
    // what is published. false when the worker was busy handing over: ask again next frame.
    bool search(const TuneRequest& request, uint64_t serial);
    // Cancels the search serial (pending or under way); what it published stays.
    void stopSearch(uint64_t serial);
    bool takeSearch() { return searches_.take(); }
    const TuneShown& searchFront() const { return searches_.front(); }
    // Of the exact measurement under way: launches it flies in all (0 when none runs); done()
    // counts them.
    uint64_t exactTotal() const { return exactTotal_.load(std::memory_order_relaxed); }

    // Cancels whatever runs and joins the thread; the worker is done for good. Idempotent.
    void stop();

    // Test hook: measurements run so far (finished or cancelled), and those finished; of the
    // exact ones, the launches the last finished one flew.
    uint64_t started() const { return started_.load(); }
    uint64_t finished() const { return finished_.load(); }
    uint64_t exactFlights() const { return exactFlights_.load(); }

private:
    void loop();
    void measureSampled(const NailTable& table);
    void measureExactly(const NailTable& table);
    // The exact measurement of table is due next, unless a newer table has come meanwhile.
    void exactDue(const NailTable& table);
    void runSearch(TuneRequest request, uint64_t serial);
    // The exact shares of the search's end layout into status; false when cancelled.
    bool endShares(const NailTable& layout, TuneStatus& status);
    // The complete set (or the settings' part of it), built once; false when cancelled.
    bool completeSet();

    const LiveSettings settings_;
    TripleBuffer<LiveFigures> results_;
    std::atomic<uint64_t> done_{0};
    std::atomic<uint64_t> started_{0};
    std::atomic<uint64_t> finished_{0};
    std::atomic<uint64_t> exactFlights_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<uint64_t> exactTotal_{0};
    TripleBuffer<TuneShown> searches_;
    std::atomic<bool> searchCancel_{false};
    std::atomic<uint64_t> searchStopped_{0};  // the highest serial stopped

    std::mutex lock_;  // guards the four below; never held for longer than a table's copy
    std::condition_variable wake_;
    NailTable pending_{};
    bool hasPending_ = false;
    bool stopping_ = false;
    bool exactDue_ = false;  // exactTable_ is to be measured exactly when nothing is pending
    NailTable exactTable_{};
    bool hasSearch_ = false;  // searchRequest_ runs next
    TuneRequest searchRequest_{};
    uint64_t searchSerial_ = 0;
    NailTable board_{};  // the table last offered: the one measured again after a search
    bool hasBoard_ = false;

    // The worker thread's own: the last measurement published and the sampled balls' visits of
    // the last sampled one; the complete set once built, the last layout measured exactly, launch
    // by launch; the heat of the last sampled figures, which the exact ones show too.
    LiveFigures last_;
    std::vector<LaunchRecord> lastVisits_, visits_;
    LaunchSet complete_{};
    ExactBase base_;
    LiveFigures exactLast_;
    std::vector<uint32_t> heat_;
    std::thread thread_;
};

}  // namespace pel
