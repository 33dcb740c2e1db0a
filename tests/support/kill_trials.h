// Killing a writer at random moments: a child process writes a file over and over, and is
// killed with SIGKILL a random number of microseconds after its first write finished; after
// every kill the caller looks at what is on disk.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace killtrials {

// Kills and reaps the child on every way out of a trial, a failed assertion included.
struct ChildGuard {
    pid_t pid;
    void reap() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~ChildGuard() { reap(); }
};

// A fresh directory for the trials, in memory where /dev/shm is a writable directory: a flush to
// disk there costs nothing, so that a thousand kills take seconds, and the kills land in the
// writing, renaming and clearing up instead of almost always in the flush.
inline std::string scratchDirectory(const char* tag) {
    std::string root = ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = root + "/pel_" + tag + "_XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) return {};
    return tmpl;
}

struct Outcome {
    int trials = 0;
    std::chrono::microseconds writeTime{0};  // one write, as measured before the trials
};

// How a trial places its kill: within windowWrites writes' time (as measured before the trials)
// of the child's start, or of its first finished write when afterFirstWrite.
struct Timing {
    bool afterFirstWrite;
    int windowWrites;
};

// write(n) is the n-th write; the first few, in this process, measure how long one takes.
// afterKill(trial) checks the file and may fail with gtest assertions, which end the trials.
// Stops early at the deadline, so that a slow machine gives fewer trials rather than a timeout.
inline Outcome killWhileWriting(int trials, std::chrono::seconds budget, Timing timing,
                                const std::function<void(unsigned)>& write, const std::function<void(int)>& afterKill) {
    Outcome out;
    constexpr unsigned kMeasured = 5;
    auto t0 = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < kMeasured; ++i) write(i);
    out.writeTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0) / kMeasured;
    const long window = out.writeTime.count() * timing.windowWrites;

    std::mt19937 rng(12345);
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (; out.trials < trials && std::chrono::steady_clock::now() < deadline; ++out.trials) {
        int ready[2];
        if (::pipe(ready) != 0) {
            ADD_FAILURE() << "pipe";
            return out;
        }
        ChildGuard child{::fork()};
        if (child.pid < 0) {
            ADD_FAILURE() << "fork";
            return out;
        }
        if (child.pid == 0) {
            ::close(ready[0]);
            if (!timing.afterFirstWrite && ::write(ready[1], "r", 1) != 1) ::_exit(1);
            // Numbered on from the measured writes and the trials before, so that a child that
            // alternates starts with either version.
            const unsigned first = kMeasured + static_cast<unsigned>(out.trials);
            for (unsigned n = first;; ++n) {
                write(n);
                if (n == first && timing.afterFirstWrite && ::write(ready[1], "r", 1) != 1) ::_exit(1);
            }
        }
        ::close(ready[1]);
        char c = 0;
        bool started = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        if (!started) {
            ADD_FAILURE() << "the writer did not start";
            return out;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, window)(rng)));
        child.reap();
        afterKill(out.trials);
        if (::testing::Test::HasFatalFailure()) return out;
    }
    return out;
}

}  // namespace killtrials
