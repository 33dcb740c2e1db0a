// The running deadline. Keeping it (rather than measuring from the last wake-up) absorbs the
// sleep's own overshoot, so the mean frame is 16.667 ms; dropping it after a long stall means
// slow frames are never caught up with a burst of fast ones.
#include "platform/frame_pacer.h"

namespace pel {

std::optional<FramePacer::Clock::time_point> FramePacer::afterPresent(Clock::time_point now) {
    if (!anchored_) {
        anchored_ = true;
        deadline_ = now;
        return std::nullopt;
    }
    const Clock::time_point next = deadline_ + kPeriod;
    if (now < next - kEarly) {  // the present came back early: we set the pace
        deadline_ = next;
        return next;
    }
    // A little late (the last sleep overshot): keep the deadline. Otherwise the display's refresh
    // set the pace, and its phase is followed, or the loop fell far behind and starts afresh
    // with no catching up; both take the present's own time.
    const bool slightlyLate = now > next && now <= next + kPeriod;
    deadline_ = slightlyLate ? next : now;
    return std::nullopt;
}

}  // namespace pel
