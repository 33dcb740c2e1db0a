// Frame pacing after a present. Where the present waits for the display's refresh, the display
// sets the pace and this follows it; where the present comes back early (software renderers,
// the dummy and offscreen drivers, virtual displays without vsync), this sleeps to a running
// 60 Hz deadline, so a frame stays a frame and the loop never spins a core.
#pragma once

#include <chrono>
#include <optional>

namespace pel {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPeriod = std::chrono::nanoseconds(16'666'667);
    // A present that returns this much before the deadline did not wait for a refresh. A
    // refresh of up to about 66 Hz counts as the display pacing us.
    static constexpr Clock::duration kEarly = std::chrono::microseconds(1500);

    // Called right after each present with the time it returned; the time to sleep until, if any.
    std::optional<Clock::time_point> afterPresent(Clock::time_point now);
    // Forget the deadline (after standing still): the next present starts afresh.
    void reset() { anchored_ = false; }

private:
    bool anchored_ = false;
    Clock::time_point deadline_{};
};

}  // namespace pel
