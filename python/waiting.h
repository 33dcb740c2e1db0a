// A long call of the module: the engine's work on a thread of its own while the calling thread,
// the GIL let go, waits for it, and now and then takes the GIL back to look at Python's signals
// (Ctrl+C) and to show the progress. A signal, or an exception from the progress callable, sets
// the job's cancel flag; the engine stops at the blocks under way, and once the work is over
// the exception is raised, with nothing of the stopped work handed back.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace pel::py {

struct Job {
    std::atomic<bool> cancel{false};
    // What the progress shows: the stage's name (a static string), work done of total (0: not known).
    std::atomic<const char*> stage{""};
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};

    void begin(const char* name, uint64_t count) {
        done = 0;
        total = count;
        stage = name;
    }
};

// Runs work (which must not touch Python) on a thread while waiting as above; progress, when
// not None, is called with (stage, done, total) from this thread. Rethrows what work threw.
void runWaiting(Job& job, const std::function<void()>& work, const pybind11::object& progress);

}  // namespace pel::py
