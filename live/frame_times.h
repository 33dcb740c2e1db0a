// The window's frame pacing, measured on request: the time between successive frames, kept in
// a fixed table (nothing is allocated while the game runs) and summed up once at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace pel {

struct FrameTimes {
    static constexpr int kKept = 1 << 15;  // about nine minutes at 60 Hz; later frames are not kept
    std::chrono::steady_clock::time_point last{};
    bool started = false;
    int kept = 0;
    float ms[kKept];
};

// One frame has ended now.
void noteFrame(FrameTimes& times);

// One line: frames, mean, median, 99th percentile and largest interval in milliseconds.
void writeFrameTimes(FrameTimes& times, const char* label, std::FILE* out);

}  // namespace pel
