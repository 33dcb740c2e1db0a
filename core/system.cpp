// The operating system's side of core/system.h, on POSIX.
#include "core/system.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <thread>

namespace pel {

namespace {

// The handler may touch nothing but a lock-free atomic: the flag is reached through one.
std::atomic<std::atomic<bool>*> interruptFlag{nullptr};

CoreSet coresOf(pid_t pid) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CoreSet out;
    if (::sched_getaffinity(pid, sizeof mask, &mask) != 0) return out;
    for (int c = 0; c < kMaxCores && c < CPU_SETSIZE; ++c) out[static_cast<size_t>(c)] = CPU_ISSET(c, &mask) != 0;
    return out;
}

extern "C" void onInterrupt(int) {
    std::atomic<bool>* flag = interruptFlag.load();
    if (flag != nullptr) flag->store(true);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void catchInterrupt(std::atomic<bool>& flag) {
    static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
    interruptFlag.store(&flag);
    std::signal(SIGINT, onInterrupt);
}

void defaultInterrupt() {
    std::signal(SIGINT, SIG_DFL);
    interruptFlag.store(nullptr);
}

void lowerThreadPriority(int nice) { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice); }

CoreSet processCores() { return coresOf(0); }

CoreSet parentCores() { return coresOf(::getppid()); }

int usableCores() {
    const size_t n = processCores().count();
    if (n > 0) return static_cast<int>(n);
    return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxCores));
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "this node";
    return name;
}

PathKind pathKind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::Regular;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    return PathKind::Other;
}

bool mayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool mayWriteIn(const std::string& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

}  // namespace pel
