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

// write(n) is the child's n-th write (n from 0). afterKill(trial) checks the file and may fail
// with gtest assertions, which end the trials. The kill lands within four writes' time of the
// first finished write, so that it falls anywhere in a write, between writes included. Stops
// early at the deadline, so that a slow machine gives fewer trials rather than a timeout.
inline Outcome killWhileWriting(int trials, std::chrono::seconds budget, const std::function<void(unsigned)>& write,
                                const std::function<void(int)>& afterKill) {
    Outcome out;
    auto t0 = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < 5; ++i) write(i);
    out.writeTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0) / 5;
    const long window = out.writeTime.count() * 4;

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
            for (unsigned n = 0;; ++n) {
                write(n);
                if (n == 0 && ::write(ready[1], "r", 1) != 1) ::_exit(1);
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
