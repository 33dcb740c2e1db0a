// A fault injector loaded with LD_PRELOAD into pelmora-sim: one of write, fsync, close or rename
// fails with a chosen errno, for files whose name contains a chosen text (by default the
// temporary files of a whole-file write). Set by the environment:
//   PEL_FAULT=CALL:ERRNO     e.g. write:28 (ENOSPC), fsync:5 (EIO), close:5, rename:5
//   PEL_FAULT_AFTER=N        write only: the first N bytes go through, then the writes fail
//   PEL_FAULT_MATCH=TEXT     the text a file's path must contain (default ".saving")
// close and rename fail after doing their work or before it, as the kernel's would: close
// always releases the descriptor, a failed rename renames nothing.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    char call[16] = {};
    int err = 0;
    long long after = 0;
    const char* match = ".saving";
};

const Fault& fault() {
    static const Fault f = [] {
        Fault out;
        const char* spec = std::getenv("PEL_FAULT");
        if (spec == nullptr) return out;
        const char* colon = std::strchr(spec, ':');
        if (colon == nullptr || colon - spec >= static_cast<long>(sizeof out.call)) return out;
        std::memcpy(out.call, spec, static_cast<size_t>(colon - spec));
        out.err = std::atoi(colon + 1);
        if (const char* after = std::getenv("PEL_FAULT_AFTER")) out.after = std::atoll(after);
        if (const char* match = std::getenv("PEL_FAULT_MATCH")) out.match = match;
        return out;
    }();
    return f;
}

bool armed(const char* call) { return fault().err != 0 && std::strcmp(fault().call, call) == 0; }

bool fdMatches(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return std::strstr(path, fault().match) != nullptr;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::atomic<long long> written{0};

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (armed("write") && fdMatches(fd)) {
        long long left = fault().after - written.load();
        if (left <= 0) {
            errno = fault().err;
            return -1;
        }
        if (static_cast<long long>(size) > left) size = static_cast<size_t>(left);
        ssize_t n = real(fd, data, size);
        if (n > 0) written += n;
        return n;
    }
    return real(fd, data, size);
}

extern "C" int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    if (armed("fsync") && fdMatches(fd)) {
        errno = fault().err;
        return -1;
    }
    return real(fd);
}

extern "C" int close(int fd) {
    static auto real = next<int (*)(int)>("close");
    bool failing = armed("close") && fdMatches(fd);
    int r = real(fd);
    if (!failing) return r;
    errno = fault().err;
    return -1;
}

extern "C" int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    if (armed("rename") && std::strstr(from, fault().match) != nullptr) {
        errno = fault().err;
        return -1;
    }
    return real(from, to);
}
