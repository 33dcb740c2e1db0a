// The sub-commands of pelmora-sim. Each registers its options on the program's parser and
// sets the function that runs it; the function returns the exit status (0 ok, 1 failure while
// running, 2 unusable input).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "analysis/launch_set.h"
#include "analysis/ranks.h"
#include "board/layout_file.h"
#include "board/nails.h"

namespace pel {

using Command = std::function<int()>;

// The whole program over these ranks: the options parsed and the sub-command run; returns the
// exit status. On many ranks (analysis/ranks.h) every rank runs it with the same arguments. The
// ranks are the program's (programRanks) until it returns, and every run it asks for is shared
// among them.
int simMain(int argc, char** argv, Ranks& ranks);

// Whether this rank is the one that reads the inputs, writes every output and prints: rank 0.
bool ownsOutputs();
// For the sub-commands that run on rank 0 alone (trace, replay): true on rank 0, which from then
// on runs as one rank alone; false on the others, which have nothing to do (the program gives
// them rank 0's exit status at the end).
bool aloneOnRankZero();
// A layout file read by the game's own reader on rank 0 and handed to every rank, as read (not
// culled), with what the reading took in. false with why (the same on every rank) when rank 0
// could not read it.
bool loadSharedNails(const std::string& path, NailTable& table, std::string& why, LayoutRead* read = nullptr);

void addTraceCommand(CLI::App& app, Command& run);
void addReplayCommand(CLI::App& app, Command& run);
void addStatsCommand(CLI::App& app, Command& run);
void addSensitivityCommand(CLI::App& app, Command& run);
void addCheckCommand(CLI::App& app, Command& run);
void addTuneCommand(CLI::App& app, Command& run);

// Reads a --layout file through the game's own reader, culled as the first frame culls it, and
// what the reading took in. false (with a message on stderr naming the flag and the file) when it
// cannot be read.
bool readLayoutOption(const std::string& path, NailTable& layout, const char* flag = "--layout",
                      LayoutRead* read = nullptr);

// For trace and replay, whose stdout is a contract: a reading that stopped before the end, said
// on stderr (a complete one is not mentioned).
void warnIncompleteRead(const std::string& path, const LayoutRead& read);

// The whole text as a decimal number that fits 64 bits: no sign, nothing after it. false (with
// a message naming --seed) otherwise.
bool readSeedOption(const std::string& text, uint64_t& seed);

// The check of an option that takes a count (--balls, --threads, --frames, ...): the digits
// alone, from lo to hi. Text that is not a number is "not a whole number"; digits in groups
// (10,000 or 10_000) are told to drop the separators: every other count the programs read
// (--seed, the window's --live-balls) is the digits alone, and a count is written one way.
// The help shows the type and the range as CLI11's own range check would show them.
CLI::Validator wholeNumber(uint64_t lo, uint64_t hi, const std::string& description);
template <typename T>
CLI::Validator wholeNumber(T lo, T hi) {
    static_assert(std::is_integral_v<T>);
    return wholeNumber(static_cast<uint64_t>(lo), static_cast<uint64_t>(hi), CLI::Range(lo, hi).get_description());
}

// Threads a run uses unless told otherwise (the cores this rank may run on, or its share of
// them), and the most it accepts.
inline constexpr int kMaxThreads = 1024;
int defaultThreads();

// The progress line for a run of total units of work ("balls", "flights"): a function that
// redraws it on stderr when stderr is a terminal, and nothing otherwise. endProgress clears the
// line again.
struct Progress {
    std::function<void(uint64_t done, double seconds)> show;
    bool terminal;
};
Progress terminalProgress(uint64_t total, const char* unit);
void endProgress(const Progress& progress);
// The line itself, for runs in stages whose totals are known only as they go; stage names the
// stage at the start of the line.
void showProgressLine(uint64_t done, uint64_t total, const char* unit, double seconds, const char* stage = "");

// A picture that cannot be written is a failure while running: said on stderr naming the flag,
// exit status 1, and the report is printed all the same. 0 when written.
int pictureStatus(bool written, const char* flag, const std::string& error);

// A command's JSON report as printed: the object with the ranks its runs were shared among
// (1 for pelmora-sim) as its last member, and a line end.
std::string jsonReport(nlohmann::ordered_json report);

// Prints the report (text or JSON) on stdout; false when it could not be written.
bool printReport(const std::string& text);

// A usage error: the message on stderr, exit status 2.
int usageError(const std::string& message);

// What replaceFile will need to write path: a writable directory for its temporary file, or,
// for a device or a FIFO, which are written in place, the file itself. false with why otherwise.
// Looked at by rank 0, which writes it; every rank gets its answer.
bool outWritable(const std::string& path, std::string& why);

// An output file that cannot be written, found before the run: the message naming the flag and
// the file on stderr, exit status 1.
int unwritable(const char* flag, const std::string& path, const std::string& why);

// --exact and --phases on a command that also has --balls and --seed.
struct LaunchOptions {
    bool exact = false;
    std::string phases;  // "A..B": the sweep phases of the exact set (all by default)
    CLI::Option* balls = nullptr;
    CLI::Option* seed = nullptr;
};
void addLaunchOptions(CLI::App* cmd, LaunchOptions& o);

// The launches a command flies: balls of the seed, or with --exact the complete set (of the
// phases asked for), made in storage unless it is the whole period's, which is kept once per
// process. nullptr with a usage error said (exit 2) for --exact with --balls or --seed, --phases
// without --exact, or phases that are not A..B within the sweep's period.
const LaunchSet* readLaunchOptions(const LaunchOptions& o, uint64_t balls, const std::string& seedText,
                                   LaunchSet& storage);

}  // namespace pel
