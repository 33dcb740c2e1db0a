// What the program asks of the operating system besides its files: whether a person watches
// standard error, the signals it handles, a thread's priority, and what a path names. The folders
// above core/ say through these what they want, not how the system does it.
#pragma once

#include <atomic>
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

// What a path names (links followed): nothing, a regular file, a directory, or something else
// such as a device or a FIFO.
enum class PathKind { Missing, Regular, Directory, Other };
PathKind pathKind(const std::string& path);
// Whether this process may write the file at path, and may make files in the directory dir.
bool mayWrite(const std::string& path);
bool mayWriteIn(const std::string& dir);

}  // namespace pel
