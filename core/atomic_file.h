// Replacing a file whole: whoever reads it, and whatever becomes of the writing program or the
// machine, finds either the old contents or all of the new ones, never a part.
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
