// The operating system's side of core/system.h, on POSIX.
#include "core/system.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace pel {

namespace {

// The handler may touch nothing but a lock-free atomic: the flag is reached through one.
std::atomic<std::atomic<bool>*> interruptFlag{nullptr};

// Gives the empty set when the affinity cannot be read. usableCores depends on that to know it
// must fall back.
CoreSet coresOf(pid_t pid) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CoreSet out;
    if (::sched_getaffinity(pid, sizeof mask, &mask) != 0) return out;
    for (int c = 0; c < kMaxCores && c < CPU_SETSIZE; ++c) out[static_cast<size_t>(c)] = CPU_ISSET(c, &mask) != 0;
    return out;
}

extern "C" void onInterrupt(int) {
    // Null once defaultInterrupt has cleared the pointer; the interrupt then sets nothing.
    std::atomic<bool>* flag = interruptFlag.load();
    if (flag != nullptr) flag->store(true);
    // Back to the default action, so the next interrupt ends the program even if nothing ever
    // looks at the flag.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void catchInterrupt(std::atomic<bool>& flag) {
    static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
    // The pointer is stored before the handler is installed, so that even an interrupt arriving at
    // once finds its flag. The flag must outlive the handler; defaultInterrupt undoes the two
    // steps in reverse.
    interruptFlag.store(&flag);
    std::signal(SIGINT, onInterrupt);
}

void defaultInterrupt() {
    std::signal(SIGINT, SIG_DFL);
    interruptFlag.store(nullptr);
}

// On Linux the nice value belongs to the thread, so its thread id changes this one alone. A
// refusal is ignored and leaves the priority as it was.
void lowerThreadPriority(int nice) { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice); }

CoreSet processCores() { return coresOf(0); }

CoreSet parentCores() { return coresOf(::getppid()); }

int usableCores() {
    const size_t n = processCores().count();
    if (n > 0) return static_cast<int>(n);
    // hardware_concurrency may return 0 when it does not know, hence the lower bound of 1.
    return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxCores));
}

std::string hostName() {
    char name[256] = {};
    // The last byte stays zero, so a name cut short is still terminated.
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

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool newerThan(const std::string& path, const std::string& other) {
    struct stat a {};
    struct stat b {};
    // Tested first, so two missing paths give false.
    if (::stat(path.c_str(), &a) != 0) return false;
    if (::stat(other.c_str(), &b) != 0) return true;
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

std::string executablePath() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts silently; a completely filled buffer may hold a cut
    // path and counts as unknown.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return {};
    return std::string(path, static_cast<size_t>(n));
}

std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) return path;
    // A working directory of "/" already ends in a slash: "a" becomes "/a" there, but "/home/a"
    // under "/home".
    std::string whole = std::string(cwd) + (cwd[1] == '\0' ? "" : "/") + path;
    std::free(cwd);
    return whole;
}

bool makeDirectory(const std::string& path, std::string& why) {
    // Each missing folder on the way, from the top down.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        // For "/a/b" the parts are "/a", then "/a/b": the search starts at 1 to pass over the
        // root, and npos takes the whole path.
        const std::string part = path.substr(0, slash);
        // Making first and asking afterwards also accepts a folder that another process makes
        // meanwhile; a file of that name still fails.
        if (::mkdir(part.c_str(), 0777) != 0 && !(errno == EEXIST && pathKind(part) == PathKind::Directory)) {
            why = std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

bool changeDirectory(const std::string& dir, std::string& why) {
    if (::chdir(dir.c_str()) == 0) return true;
    why = std::strerror(errno);
    return false;
}

bool makeTemporaryDirectory(const std::string& prefix, std::string& dir, std::string& why) {
    std::string base = environment("TMPDIR");
    // A relative TMPDIR is passed over like an unset one, so dir is always absolute.
    if (base.empty() || base[0] != '/') base = "/tmp";
    std::string pattern = base + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        why = base + ": " + std::strerror(errno);
        return false;
    }
    dir = name.data();
    return true;
}

}  // namespace pel
