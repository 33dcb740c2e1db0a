// Opening and reading a file the user names without hanging on it or holding it all in memory.
#include "core/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace pel {

namespace {

std::string sizeText(uint64_t bytes) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

InputFile::InputFile(const char* path, int writerWaitMs, uint64_t streamLimit) : limit_(streamLimit) {
    // Without O_NONBLOCK, opening a FIFO that no one writes would wait here for ever.
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        fail(std::strerror(errno));
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        fail(std::strerror(errno));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(std::strerror(EISDIR));
        return;
    }
    regular_ = S_ISREG(st.st_mode);
    if (S_ISFIFO(st.st_mode) && !waitForWriter(writerWaitMs)) return;
    // From here on a read waits for data as usual: a writer that is there is the user's own.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) fail(std::strerror(errno));
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void InputFile::fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    at_ = end_ = 0;
}

// A FIFO opened for reading with no writer polls as neither readable nor hung up until a writer
// opens it, so poll waits for one; a read on it would instead report the end at once.
bool InputFile::waitForWriter(int waitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
        if (n > 0) return true;  // data, or a writer that came and went: the reads tell which
        if (n == 0) break;
        if (errno != EINTR) {
            fail(std::strerror(errno));
            return false;
        }
    }
    // Nothing yet. A writer holding the FIFO open is waited on like any pipe's; no writer at all
    // means nothing is coming.
    ssize_t got = ::read(fd_, buffer_, 1);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (got > 0) {
        end_ = static_cast<size_t>(got);
        read_ = end_;
        return true;
    }
    std::string waited = waitMs % 1000 == 0 ? std::to_string(waitMs / 1000) + " s" : std::to_string(waitMs) + " ms";
    fail(got < 0 ? std::strerror(errno) : "a FIFO that no one opened for writing within " + waited);
    return false;
}

std::string_view InputFile::chunk() {
    if (at_ < end_) return {buffer_ + at_, end_ - at_};
    if (fd_ < 0 || ended_ || !error_.empty()) return {};
    size_t want = kBufferSize;
    if (!regular_) {
        if (read_ >= limit_) {
            fail("not a regular file, and still going after " + sizeText(limit_));
            return {};
        }
        want = static_cast<size_t>(std::min<uint64_t>(want, limit_ - read_));
    }
    for (;;) {
        ssize_t n = ::read(fd_, buffer_, want);
        if (n > 0) {
            at_ = 0;
            end_ = static_cast<size_t>(n);
            read_ += end_;
            return {buffer_, end_};
        }
        if (n == 0) {
            ended_ = true;
            return {};
        }
        if (errno != EINTR) {
            fail(std::strerror(errno));
            return {};
        }
    }
}

bool readWholeInput(const char* path, size_t maxBytes, std::string& out, std::string& error) {
    out.clear();
    InputFile in(path, kWriterWaitMs, uint64_t{maxBytes} + 1);
    for (std::string_view c = in.chunk(); !c.empty(); c = in.chunk()) {
        if (c.size() > maxBytes - out.size()) {
            error = "larger than " + sizeText(maxBytes);
            out.clear();
            return false;
        }
        out.append(c);
        in.take(c.size());
    }
    if (in.ok()) return true;
    error = in.error();
    out.clear();
    return false;
}

}  // namespace pel
