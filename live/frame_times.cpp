// Intervals go into the table as they come; the summary sorts the table in place, once, when
// the run is over.
#include "live/frame_times.h"

#include <algorithm>

namespace pel {

void noteFrame(FrameTimes& t) {
    const auto now = std::chrono::steady_clock::now();
    if (t.started && t.kept < FrameTimes::kKept) {
        t.ms[t.kept++] = std::chrono::duration<float, std::milli>(now - t.last).count();
    }
    t.last = now;
    t.started = true;
}

void writeFrameTimes(FrameTimes& t, const char* label, std::FILE* out) {
    if (t.kept == 0) return;
    double sum = 0;
    for (int i = 0; i < t.kept; ++i) sum += t.ms[i];
    std::sort(t.ms, t.ms + t.kept);
    const auto at = [&](double q) { return t.ms[std::min(t.kept - 1, static_cast<int>(q * t.kept))]; };
    std::fprintf(out, "frames %s: %d intervals, mean %.2f ms, median %.2f ms, p99 %.2f ms, max %.2f ms\n", label,
                 t.kept, sum / t.kept, static_cast<double>(at(0.5)), static_cast<double>(at(0.99)),
                 static_cast<double>(t.ms[t.kept - 1]));
}

}  // namespace pel
