// What the program asks of the operating system besides reading and writing its files: whether a
// person watches standard error, the signals it handles, a thread's priority, the cores it may run
// on, what a path names, the environment, the working directory and the program's own path. The
// folders above core/ say through these what they want, not how the system does it.
#pragma once

#include <atomic>
#include <bitset>
#include <string>

namespace pel {

// Whether standard error is a terminal, where a progress line may be drawn and redrawn.
bool stderrIsTerminal();

// A write past the file size limit then fails like any other write (EFBIG), which every writer
// reports, instead of the signal ending the program in the middle of it.
void ignoreFileSizeSignal();

// The first interrupt (Ctrl+C) sets flag and the next one ends the program as usual, so that a
// long run can stop with what it has and a second Ctrl+C still ends it at once.
void catchInterrupt(std::atomic<bool>& flag);
// An interrupt ends the program again.
void defaultInterrupt();

// The calling thread gives way to the others of the machine: its nice value becomes nice.
void lowerThreadPriority(int nice);

// A set of cores by number. The cores a process may run on are its affinity: what a taskset,
// a cgroup's cpuset or a launcher's binding left it, which may be fewer than the machine has.
inline constexpr int kMaxCores = 1024;
using CoreSet = std::bitset<kMaxCores>;
// This process's cores, and those of the process that started it (a launcher such as mpirun,
// whose cores are what it was started with); empty when the system cannot say.
CoreSet processCores();
CoreSet parentCores();
// How many cores this process may run on: at least 1, what the machine has when the system
// cannot say.
int usableCores();
// This machine's name, for messages that must say which node of a cluster they come from.
std::string hostName();

// What a path names (links followed): nothing, a regular file, a directory, or something else
// such as a device or a FIFO.
enum class PathKind { Missing, Regular, Directory, Other };
PathKind pathKind(const std::string& path);
// Whether this process may write the file at path, and may make files in the directory dir.
bool mayWrite(const std::string& path);
bool mayWriteIn(const std::string& dir);
// The directory part of path: "." for a bare name, "/" for a name at the root.
std::string directoryOf(const std::string& path);
// Whether the file at path was last changed after the one at other (nanoseconds counted); a
// missing path is never newer, and anything is newer than a missing other.
bool newerThan(const std::string& path, const std::string& other);

// The value of an environment variable, empty when it is unset.
std::string environment(const char* name);
// The running program's own file, links resolved; empty when the system does not say.
std::string executablePath();
// path taken from the working directory: as given when it is absolute or when the working
// directory cannot be found.
std::string absolutePath(const std::string& path);
// Makes the directory path and the missing ones above it; those that are there already are
// fine. false with why otherwise.
bool makeDirectory(const std::string& path, std::string& why);
// Makes dir the working directory; false with why otherwise.
bool changeDirectory(const std::string& dir, std::string& why);
// A new directory of this user's alone under ${TMPDIR:-/tmp}, its name starting with prefix;
// false with why when none can be made.
bool makeTemporaryDirectory(const std::string& prefix, std::string& dir, std::string& why);

}  // namespace pel
