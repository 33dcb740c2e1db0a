// The whole set is built with the job's cancel flag: a Ctrl+C during its build leaves nothing
// kept, and the next call builds it again.
#include "python/launch_choice.h"

#include <mutex>
#include <string>

namespace pel::py {

namespace pyb = pybind11;

// Turns a call's arguments into a plain LaunchChoice and then into the launches themselves.
// launchChoice reads Python objects, so it needs the GIL; launchSetOf works from the finished
// choice alone and touches no Python, which lets it run on the job's thread. Arguments that belong
// to the other kind of run raise an error instead of being ignored.
LaunchChoice launchChoice(bool exact, const pyb::object& balls, const pyb::object& seed, const pyb::object& phases,
                          uint64_t defaultBalls) {
    LaunchChoice c;
    c.exact = exact;
    if (!exact) {
        if (!phases.is_none()) throw pyb::value_error("phases: needs exact=True (the phases of the exact launch set)");
        c.balls = balls.is_none() ? defaultBalls : balls.cast<uint64_t>();
        c.seed = seed.is_none() ? 1 : seed.cast<uint64_t>();
        return c;
    }
    if (!balls.is_none())
        throw pyb::value_error("exact: cannot be combined with balls (an exact run counts every draw once)");
    if (!seed.is_none()) throw pyb::value_error("exact: cannot be combined with seed (an exact run draws nothing)");
    c.first = firstLaunchPhase();
    c.last = lastLaunchPhase();
    if (!phases.is_none()) {
        auto [a, b] = phases.cast<std::pair<int32_t, int32_t>>();
        if (!(c.first <= a && a <= b && b <= c.last)) {
            throw pyb::value_error("phases: expected (A, B) with " + std::to_string(c.first) +
                                   " <= A <= B <= " + std::to_string(c.last) + ", got (" + std::to_string(a) + ", " +
                                   std::to_string(b) + ")");
        }
        c.first = a;
        c.last = b;
    }
    return c;
}

std::shared_ptr<const LaunchSet> launchSetOf(const LaunchChoice& c, Job& job) {
    if (!c.exact) return std::make_shared<const LaunchSet>(sampledLaunches(c.balls, c.seed));
    // Phases that spell out the full range count as whole too, so they share the kept set with
    // phases=None; a narrower range is built anew for each call and never stored.
    const bool whole = c.first == firstLaunchPhase() && c.last == lastLaunchPhase();
    static std::mutex building;
    static std::shared_ptr<const LaunchSet> kept;
    std::unique_lock<std::mutex> lock(building, std::defer_lock);
    // The lock is held until return, so a second call for the whole set waits for the first build
    // and then finds kept filled.
    if (whole) {
        lock.lock();
        if (kept) return kept;
    }
    job.begin("launch set", 0);
    auto set = std::make_shared<const LaunchSet>(completeLaunches(c.first, c.last, &job.cancel));
    if (job.cancel) return nullptr;
    if (whole) kept = set;
    return set;
}

}  // namespace pel::py
