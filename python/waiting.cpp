// The waiting thread holds the GIL only for the moments it looks at the signals, so other Python
// threads run meanwhile; the signal handlers run on the main thread alone, so Ctrl+C reaches a
// call made there (where a notebook's or a terminal's calls are made).
#include "python/waiting.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace pel::py {

namespace {

constexpr auto kLookEvery = std::chrono::milliseconds(50);

}  // namespace

void runWaiting(Job& job, const std::function<void()>& work, const pybind11::object& progress) {
    std::mutex m;
    std::condition_variable ended;
    bool finished = false;
    std::exception_ptr failure;
    std::thread worker;
    {
        pybind11::gil_scoped_release free;
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(m);
            finished = true;
            ended.notify_all();
        });
    }
    std::optional<pybind11::error_already_set> stopped;
    bool signalled = false;
    for (;;) {
        bool over = false;
        {
            pybind11::gil_scoped_release free;
            std::unique_lock<std::mutex> lock(m);
            over = ended.wait_for(lock, kLookEvery, [&] { return finished; });
        }
        if (over) break;
        if (signalled || stopped) continue;
        if (PyErr_CheckSignals() != 0) {
            signalled = true;
            job.cancel = true;
            continue;
        }
        if (progress.is_none()) continue;
        try {
            progress(job.stage.load(), job.done.load(), job.total.load());
        } catch (pybind11::error_already_set& e) {
            stopped.emplace(std::move(e));
            job.cancel = true;
        }
    }
    {
        pybind11::gil_scoped_release free;
        worker.join();
    }
    if (signalled) throw pybind11::error_already_set();
    if (stopped) throw std::move(*stopped);
    if (failure) std::rethrow_exception(failure);
    // The engine reports now and then; the work is over, so the last stage is done.
    if (job.total > 0) job.done = job.total.load();
    if (!progress.is_none()) progress(job.stage.load(), job.done.load(), job.total.load());
}

}  // namespace pel::py
