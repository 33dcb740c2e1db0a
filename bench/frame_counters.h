// The processor's own counts (cycles, instructions, branch misses) of this process and of the
// threads it starts, where the kernel lets a process read them: a ratio timed on a busy machine
// can then be told from a change of the code, since an instruction count does not move with the
// load. Where the kernel refuses (no hardware counters in a virtual machine, a paranoid setting),
// nothing is counted and why() says so; the timings stand alone.
#pragma once

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace pel::bench {

class FrameCounters {
public:
    enum Event { kCycles, kInstructions, kBranchMisses, kEvents };

    FrameCounters() {
        const uint64_t configs[kEvents] = {PERF_COUNT_HW_CPU_CYCLES, PERF_COUNT_HW_INSTRUCTIONS,
                                           PERF_COUNT_HW_BRANCH_MISSES};
        for (int e = 0; e < kEvents; ++e) {
            perf_event_attr attr{};
            attr.size = sizeof attr;
            attr.type = PERF_TYPE_HARDWARE;
            attr.config = configs[e];
            attr.exclude_kernel = 1;
            attr.exclude_hv = 1;
            // The stats run flies on a thread of its own, started after the counter is opened.
            attr.inherit = 1;
            // Counters left unscheduled part of the time are scaled up by the share they ran.
            attr.read_format = PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
            fd_[e] = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
            if (fd_[e] < 0) {
                why_ = std::string("no hardware counters (perf_event_open: ") + std::strerror(errno) + ")";
                close();
                return;
            }
        }
    }
    ~FrameCounters() { close(); }
    FrameCounters(const FrameCounters&) = delete;
    FrameCounters& operator=(const FrameCounters&) = delete;

    bool available() const { return why_.empty(); }
    // Empty when the counters are read; otherwise why they are not.
    const std::string& why() const { return why_; }

    // The counts so far (all zero when unavailable); a difference of two readings is what ran
    // between them. Inherited counts of threads that have ended are included.
    struct Reading {
        uint64_t count[kEvents];
    };
    Reading read() const {
        Reading r{};
        for (int e = 0; available() && e < kEvents; ++e) {
            uint64_t v[3] = {};  // value, time enabled, time running
            if (::read(fd_[e], v, sizeof v) != static_cast<ssize_t>(sizeof v) || v[2] == 0) continue;
            r.count[e] = v[1] == v[2] ? v[0]
                                      : static_cast<uint64_t>(static_cast<double>(v[0]) * static_cast<double>(v[1]) /
                                                              static_cast<double>(v[2]));
        }
        return r;
    }

private:
    void close() {
        for (int& fd : fd_) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }

    int fd_[kEvents] = {-1, -1, -1};
    std::string why_;
};

}  // namespace pel::bench
