// Reading and writing the layout file. The reader is a scanner of its own over the file's bytes,
// with the behaviour of formatted input but no undefined behaviour on out-of-range numbers.
#include "board/layout_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Scanner {
    const char* p;
    const char* end;

    void skipBlanks() {
        while (p < end && isBlank(*p)) ++p;
    }
    // A "%d" conversion. The sign, once taken, is consumed even if no digit follows, as
    // formatted input does; the first byte that does not fit stays unread.
    bool number(int32_t& out) {
        skipBlanks();
        if (p == end) return false;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
        }
        if (p == end || !isDigit(*p)) return false;
        int64_t magnitude = 0;
        constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
        for (; p < end && isDigit(*p); ++p) {
            if (magnitude < kLimit) magnitude = magnitude * 10 + (*p - '0');
        }
        if (magnitude > kLimit) magnitude = kLimit;
        int64_t value = negative ? -magnitude : magnitude;
        if (value > INT32_MAX) value = INT32_MAX;
        out = static_cast<int32_t>(value);
        return true;
    }
    bool literal(char c) {
        if (p == end || *p != c) return false;
        ++p;
        return true;
    }
};

void scanNails(const char* bytes, size_t size, NailTable& nails) {
    Scanner in{bytes, bytes + size};
    for (Nail& n : nails.slot) {
        in.skipBlanks();
        if (in.p == in.end) return;  // end of input: the remaining slots are not touched
        if (!in.number(n.active) || !in.literal(',')) continue;
        if (!in.number(n.x) || !in.literal(',')) continue;
        if (!in.number(n.y)) continue;
        in.skipBlanks();
    }
}

}  // namespace

void parseNails(const char* bytes, size_t size, NailTable& nails) {
    scanNails(bytes, size, nails);
    touchNails(nails);
}

bool loadNails(NailTable& nails, const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    std::vector<char> bytes;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    bool readable = std::ferror(f) == 0;
    std::fclose(f);
    parseNails(bytes.data(), bytes.size(), nails);
    return readable;
}

size_t formatNails(const NailTable& nails, char* out, size_t capacity) {
    size_t used = 0;
    for (const Nail& n : nails.slot) {
        // Each line goes through a buffer of its own: snprintf needs room for a NUL that the
        // file does not hold, and without it a table of all longest lines lost its last line.
        char line[kLayoutMaxLine + 1];
        int len = std::snprintf(line, sizeof line, "%d,%d,%d\r\n", n.active, n.x, n.y);
        if (len < 0 || static_cast<size_t>(len) > capacity - used) return used;
        std::memcpy(out + used, line, static_cast<size_t>(len));
        used += static_cast<size_t>(len);
    }
    return used;
}

namespace {

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string failure(const char* path, const char* what, int err) {
    return std::string(path) + ": " + what + ": " + std::strerror(err);
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

SaveResult saveNails(const NailTable& nails, const char* path) {
    char bytes[kLayoutMaxBytes];
    size_t size = formatNails(nails, bytes, sizeof bytes);

    // A layout kept elsewhere behind a symbolic link is replaced where it lies, as writing
    // through the link would; the link itself stays.
    std::string target(path);
    if (char* real = ::realpath(path, nullptr)) {
        struct stat link {};
        if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) target = real;
        std::free(real);
    }
    std::string dir = directoryOf(target);
    std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    std::string temp = dir + "/." + base + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');

    int fd = ::mkstemp(name.data());
    if (fd < 0) return {false, failure(path, "cannot create a temporary file beside it", errno)};

    // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);

    if (!writeAll(fd, bytes, size) || ::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(name.data());
        return {false, failure(path, "cannot write the layout", err)};
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(name.data());
        return {false, failure(path, "cannot write the layout", err)};
    }
    if (::rename(name.data(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(name.data());
        return {false, failure(path, "cannot replace the layout", err)};
    }
    // Make the rename itself durable; a failure here no longer risks the layout's contents.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {true, {}};
}

}  // namespace pel
