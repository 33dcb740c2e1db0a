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
    if (now <= next) {  // the display's refresh set the pace: follow its phase
        deadline_ = now;
    } else if (now <= next + kPeriod) {  // a little late (the last sleep overshot): keep the deadline
        deadline_ = next;
    } else {  // far behind: start afresh, no catching up
        deadline_ = now;
    }
    return std::nullopt;
}

}  // namespace pel
