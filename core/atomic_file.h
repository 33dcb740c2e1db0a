// Writing files: replacing one whole (whoever reads it, and whatever becomes of the writing
// program or the machine, finds either the old contents or all of the new ones, never a part),
// keeping one beside it under a name no file holds yet, and writing a journal as it goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pel {

struct WriteResult {
    bool ok;
    std::string error;  // "PATH: what failed: why", for one line on stderr
};

// The bytes go to a temporary file beside the target, are flushed to disk and renamed over it,
// and the directory is flushed too. A target behind a symbolic link is replaced where it lies
// and keeps its permissions; a new file gets 0666 less the umask. A target that exists and is
// neither a regular file nor a directory (a device, a FIFO) cannot be replaced and is written
// in place instead. what names the contents in messages ("the layout"). On a failure the old
// file is as it was and the temporary file is gone.
WriteResult replaceFile(const char* path, std::string_view bytes, const char* what);

// What replaceFile needs to write path: a writable directory for its temporary file (path not a
// directory), or for a device or a FIFO, which are written in place, the file itself. false with
// why ("is a directory", "cannot be written", "its directory 'DIR' cannot be written") otherwise.
bool canReplace(const std::string& path, std::string& why);

// Writes bytes, as replaceFile does, to base or, when something stands there already, to the
// first of base.1, base.2, ... that is free: no file is ever replaced. written is the name used.
WriteResult writeFreeName(const std::string& base, std::string_view bytes, const char* what, std::string& written);

// A file written as it goes, each write() handed to the system at once and whole, so that a
// kill costs at most the write under way; nothing is whole-or-nothing here. For journals.
class StreamFile {
public:
    StreamFile() = default;
    ~StreamFile();
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    // Creates path, or empties it; false with the system's reason in why.
    bool open(const std::string& path, std::string& why);
    bool isOpen() const { return fd_ >= 0; }
    bool write(std::string_view bytes, std::string& why);
    // Closes the file (also when a write failed); false with why when closing reports an error.
    bool close(std::string& why);

private:
    int fd_ = -1;
};

// The temporary files are named ".NAME.XXXXXX.saving" beside NAME (XXXXXX as mkstemp makes it);
// a writer holds an exclusive flock on its temporary file from the moment it has one.
inline constexpr const char* kTemporarySuffix = ".saving";

// A temporary file counts as stale only when no one holds its lock and it has not been touched
// for this long, much longer than a save takes; see removeStaleTemporaries.
inline constexpr int64_t kStaleTemporarySeconds = 600;

// Removes the temporary files of NAME in dir that killed writers left behind: regular files of
// this user named as above, untouched for minAgeSeconds and not locked. replaceFile calls it
// before each write; returns how many it removed.
int removeStaleTemporaries(const std::string& dir, const std::string& name,
                           int64_t minAgeSeconds = kStaleTemporarySeconds);

}  // namespace pel
