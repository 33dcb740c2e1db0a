// trace: one ball from a given state, frame by frame, over a layout, with no input at all.
#pragma once

#include <cstdio>

#include "board/nails.h"

namespace pel {

struct TraceStart {
    double x, y, vx, vy;
};

// Runs frames until the ball is removed or frames have run, printing one line a frame
// ("F X Y VX VY A") and then the pocket totals.
void runTrace(const NailTable& layout, const TraceStart& start, long frames, std::FILE* out);

}  // namespace pel
