// Writing a whole file by rename or under a free name, clearing away what killed writes left, and
// the journal's file written as it goes.
#include "core/atomic_file.h"

#include "core/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace pel {

namespace {

constexpr size_t kRandomPart = 6;  // the XXXXXX of mkstemp

std::string failure(const char* path, const std::string& what, int err) {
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

// A file kept elsewhere behind a symbolic link is replaced where it lies, as writing through the
// link would; the link itself stays.
std::string resolveLink(const char* path) {
    std::string target(path);
    struct stat link {};
    if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }
    return target;
}

void splitPath(const std::string& path, std::string& dir, std::string& name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        name = path;
        return;
    }
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

bool isTemporaryName(const std::string& entry, const std::string& name) {
    const std::string prefix = "." + name + ".";
    const std::string suffix = kTemporarySuffix;
    if (entry.size() != prefix.size() + kRandomPart + suffix.size()) return false;
    if (entry.compare(0, prefix.size(), prefix) != 0) return false;
    if (entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (size_t i = prefix.size(); i < prefix.size() + kRandomPart; ++i) {
        char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// A device or a FIFO named as the output: renaming over it would put a regular file in its place
// (and, run as root, over a device node), so the bytes are written into it as they come.
WriteResult writeInPlace(const char* path, const std::string& target, std::string_view bytes, const char* what) {
    const std::string writing = std::string("cannot write ") + what;
    // A FIFO that no one reads would block this open for ever; without waiting it fails at once.
    int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) return {false, std::string(path) + ": " + writing + ": a FIFO that no one reads"};
        return {false, failure(path, writing, errno)};
    }
    int flags = ::fcntl(fd, F_GETFL);
    bool ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && writeAll(fd, bytes.data(), bytes.size());
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) return {false, failure(path, writing, err)};
    return {true, {}};
}

}  // namespace

// Which leftovers are stale. A writer takes an exclusive flock on its temporary file right after
// creating it and holds it until the rename, so a file whose lock this function can take is
// owned by no running writer; the lock ends with the writer's process, however it dies. The one
// moment a writer's file is unlocked is between mkstemp and flock, and the age covers it: a
// file touched in the last kStaleTemporarySeconds is left alone even when unlocked. The name
// pattern (with a suffix of our own, so that no file a person named is taken for one), the owner
// and the file type keep it to files of our own making.
int removeStaleTemporaries(const std::string& dir, const std::string& name, int64_t minAgeSeconds) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return 0;
    const int dirFd = ::dirfd(d);
    const time_t now = std::time(nullptr);
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(d)) {
        if (isTemporaryName(e->d_name, name)) candidates.emplace_back(e->d_name);
    }
    int removed = 0;
    for (const std::string& entry : candidates) {
        struct stat st {};
        if (::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (now - st.st_mtime < minAgeSeconds) continue;
        int fd = ::openat(dirFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // Unlink only while holding the lock, and only the very file that was locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::fstatat(dirFd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino && ::unlinkat(dirFd, entry.c_str(), 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

namespace {

// A temporary file beside the target with the bytes written, flushed and closed, still locked
// through lockFd until it is renamed, linked or removed.
struct Temporary {
    std::vector<char> name;
    int lockFd = -1;
    void drop() {
        ::unlink(name.data());
        release();
    }
    void release() {
        if (lockFd >= 0) ::close(lockFd);
        lockFd = -1;
    }
};

// mode 0: a new file's 0666 less the umask.
bool writeTemporary(const char* path, const std::string& dir, const std::string& name, std::string_view bytes,
                    const char* what, mode_t mode, Temporary& t, WriteResult& failed) {
    removeStaleTemporaries(dir, name);
    std::string temp = dir + "/." + name + "." + std::string(kRandomPart, 'X') + kTemporarySuffix;
    t.name.assign(temp.begin(), temp.end());
    t.name.push_back('\0');
    const int suffix = static_cast<int>(std::strlen(kTemporarySuffix));
    int fd = ::mkostemps(t.name.data(), suffix, O_CLOEXEC);
    if (fd < 0) {
        failed = {false, failure(path, "cannot create a temporary file beside it", errno)};
        return false;
    }
    // Held until the file is renamed or removed: the mark that a writer still owns it. A second
    // descriptor keeps the lock while the first is closed, so that close can report its error
    // before the rename.
    ::flock(fd, LOCK_EX);
    t.lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (mode == 0) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    const std::string writing = std::string("cannot write ") + what;
    int err = 0;
    if (!writeAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
        err = errno;
        ::close(fd);
    } else if (::close(fd) != 0) {
        err = errno;
    }
    if (err == 0) return true;
    t.drop();
    failed = {false, failure(path, writing, err)};
    return false;
}

// Makes a rename or a link durable; a failure here no longer risks the file's contents.
void flushDirectory(const std::string& dir) {
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace

WriteResult replaceFile(const char* path, std::string_view bytes, const char* what) {
    const std::string target = resolveLink(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) return writeInPlace(path, target, bytes, what);

    std::string dir;
    std::string name;
    splitPath(target, dir, name);
    // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
    Temporary t;
    WriteResult failed{false, {}};
    if (!writeTemporary(path, dir, name, bytes, what, exists ? old.st_mode & 07777 : 0, t, failed)) return failed;
    if (::rename(t.name.data(), target.c_str()) != 0) {
        const int err = errno;
        t.drop();
        return {false, failure(path, std::string("cannot replace ") + what, err)};
    }
    t.release();
    flushDirectory(dir);
    return {true, {}};
}

bool canReplace(const std::string& path, std::string& why) {
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Directory) {
        why = "is a directory";
        return false;
    }
    if (kind == PathKind::Other) {
        if (mayWrite(path)) return true;
        why = "cannot be written";
        return false;
    }
    const std::string dir = directoryOf(path);
    if (!mayWriteIn(dir)) {
        why = "is in a directory that cannot be written ('" + dir + "')";
        return false;
    }
    return true;
}

// The new name is taken by link(), which fails rather than replace what stands there, so that
// two writers at once never take the same name; where the file system has no links, by
// creating the file exclusively and writing it in place.
WriteResult writeFreeName(const std::string& base, std::string_view bytes, const char* what, std::string& written) {
    std::string dir;
    std::string name;
    splitPath(base, dir, name);
    Temporary t;
    WriteResult failed{false, {}};
    if (!writeTemporary(base.c_str(), dir, name, bytes, what, 0, t, failed)) return failed;
    for (int n = 0;; ++n) {
        written = n == 0 ? base : base + "." + std::to_string(n);
        if (::link(t.name.data(), written.c_str()) == 0) break;
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP) {  // no links on this file system
            const int err = errno;
            t.drop();
            return {false, failure(written.c_str(), std::string("cannot write ") + what, err)};
        }
        const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        bool ok = fd >= 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
        int err = errno;
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (!ok && fd >= 0) ::unlink(written.c_str());
        t.drop();
        if (!ok) return {false, failure(written.c_str(), std::string("cannot write ") + what, err)};
        flushDirectory(dir);
        return {true, {}};
    }
    t.drop();
    flushDirectory(dir);
    return {true, {}};
}

StreamFile::~StreamFile() {
    std::string ignored;
    close(ignored);
}

bool StreamFile::open(const std::string& path, std::string& why) {
    close(why);
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    why = std::strerror(errno);
    return false;
}

bool StreamFile::write(std::string_view bytes, std::string& why) {
    errno = 0;
    if (fd_ >= 0 && writeAll(fd_, bytes.data(), bytes.size())) return true;
    why = fd_ < 0 ? std::strerror(EBADF) : std::strerror(errno != 0 ? errno : EIO);
    return false;
}

bool StreamFile::close(std::string& why) {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) == 0) return true;
    why = std::strerror(errno);
    return false;
}

}  // namespace pel
