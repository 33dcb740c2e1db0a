// What every sub-command of pelmora-sim shares: reading a --layout, a --seed, the default
// thread count, the progress line on a terminal, a picture's failure and the printing of the
// report. On many ranks, rank 0 alone reads, looks at the file system and prints, and hands the
// other ranks what it found, so that every rank takes the same way through the command and a
// bad input gives one message, and the same exit status on every rank.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/blocks.h"
#include "analysis/ranks.h"
#include "board/layout_file.h"
#include "core/atomic_file.h"
#include "core/system.h"
#include "tools/commands.h"

namespace pel {

namespace {

// Rank 0's verdict and its reason, on every rank.
bool shareVerdict(bool ok, std::string& why) {
    // The verdict and its reason travel as one string, a '1' or '0' with the reason behind it, so
    // a single broadcast carries both. What the other ranks pass in is overwritten: a failure with
    // the reason "no access" arrives as "0no access" and is split again below.
    std::string bytes;
    if (ownsOutputs()) bytes = std::string(ok ? "1" : "0") + why;
    programRanks().broadcast(bytes);
    why = bytes.substr(1);
    return bytes[0] == '1';
}

}  // namespace

bool ownsOutputs() { return programRanks().self() == 0; }

bool aloneOnRankZero() {
    // The rank has to be asked before setProgramRanks changes what programRanks answers with.
    if (!ownsOutputs()) return false;
    setProgramRanks(nullptr);
    return true;
}

// The 2 is returned on every rank though only one prints, so callers can return it straight on and
// all ranks leave alike.
int usageError(const std::string& message) {
    if (ownsOutputs()) std::fprintf(stderr, "pelmora-sim: %s\n", message.c_str());
    return 2;
}

bool loadSharedNails(const std::string& path, NailTable& table, std::string& why, LayoutRead* read) {
    table = NailTable{};
    LayoutRead what;
    if (programRanks().count() == 1) {
        // Alone, there is nobody to share with, and read is filled even when loading fails. On
        // many ranks a failure returns before read is written, so callers should use it only after
        // true.
        const bool ok = loadNails(table, path.c_str(), why, &what);
        if (read != nullptr) *read = what;
        return ok;
    }
    // The short circuit keeps the other ranks away from the file. Their false here means nothing,
    // since shareVerdict replaces it with rank 0's answer.
    bool ok = ownsOutputs() && loadNails(table, path.c_str(), why, &what);
    // Every rank holds the same verdict by now, so on failure all of them return here and none is
    // left waiting in the second broadcast.
    if (!shareVerdict(ok, why)) return false;
    std::string slots;
    if (ownsOutputs()) {
        // The bytes carry no labels: the slots and then the reading must be taken out below in the
        // order they are put in here.
        putPlain(slots, table.slot, kNailSlots);
        putPlain(slots, what);
    }
    programRanks().broadcast(slots);
    if (!ownsOutputs()) {
        PlainReader in{slots};
        in.take(table.slot, kNailSlots);
        in.take(what);
        touchNails(table);
    }
    if (read != nullptr) *read = what;
    return true;
}

void warnIncompleteRead(const std::string& path, const LayoutRead& read) {
    if (!read.complete && ownsOutputs()) std::fprintf(stderr, "pelmora-sim: %s\n", readWarning(path, read).c_str());
}

bool readLayoutOption(const std::string& path, NailTable& layout, const char* flag, LayoutRead* read) {
    std::string why;
    if (!loadSharedNails(path, layout, why, read)) {
        usageError(std::string(flag) + ": cannot read '" + path + "': " + why);
        return false;
    }
    // The table was handed round as read, so each rank culls its own copy, after the load and
    // never before it.
    cullNails(layout);
    return true;
}

bool readSeedOption(const std::string& text, uint64_t& seed) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, seed);
    // An unsigned from_chars takes no sign, and p == end refuses anything left over. With "12x"
    // seed has already become 12 when false is returned, so a caller must not use it then.
    if (!text.empty() && ec == std::errc() && p == end) return true;
    usageError("--seed: expected a whole number from 0 to 18446744073709551615, got '" + text + "'");
    return false;
}

bool outWritable(const std::string& path, std::string& why) {
    if (programRanks().count() == 1) return canReplace(path, why);
    return shareVerdict(ownsOutputs() && canReplace(path, why), why);
}

int unwritable(const char* flag, const std::string& path, const std::string& why) {
    if (ownsOutputs()) std::fprintf(stderr, "pelmora-sim: %s: '%s' %s\n", flag, path.c_str(), why.c_str());
    return 1;
}

void addLaunchOptions(CLI::App* cmd, LaunchOptions& o) {
    cmd->add_flag("--exact", o.exact,
                  "Every equally likely draw of a player's launch counted once (each distinct launch flown "
                  "once with its weight): exact figures, no interval; not with --balls or --seed");
    cmd->add_option("--phases", o.phases,
                    "With --exact: only the sweep phases A..B (within " + std::to_string(firstLaunchPhase()) + ".." +
                        std::to_string(lastLaunchPhase()) + "), a part of the exact set");
}

// The result points into storage for sampled launches and for part of the sweep, so storage must
// live as long as the result is used. For the whole sweep storage is left untouched.
const LaunchSet* readLaunchOptions(const LaunchOptions& o, uint64_t balls, const std::string& seedText,
                                   LaunchSet& storage) {
    if (!o.exact) {
        if (!o.phases.empty()) {
            usageError("--phases: needs --exact (the phases of the exact launch set)");
            return nullptr;
        }
        uint64_t seed = 0;
        if (!readSeedOption(seedText, seed)) return nullptr;
        storage = sampledLaunches(balls, seed);
        return &storage;
    }
    // The option's count tells whether the user typed it, which the value of balls cannot, as it
    // may be a default. A command that leaves the pointer null skips the check.
    if (o.balls != nullptr && o.balls->count() > 0) {
        usageError("--exact: cannot be combined with --balls (an exact run counts every draw once)");
        return nullptr;
    }
    if (o.seed != nullptr && o.seed->count() > 0) {
        usageError("--exact: cannot be combined with --seed (an exact run draws nothing)");
        return nullptr;
    }
    int32_t first = firstLaunchPhase();
    int32_t last = lastLaunchPhase();
    if (!o.phases.empty()) {
        size_t dots = o.phases.find("..");
        int32_t a = 0;
        int32_t b = 0;
        const char* text = o.phases.c_str();
        bool ok = dots != std::string::npos;
        // Without the dots there is no position to split at, and text + dots would point far
        // outside the string.
        if (ok) {
            auto ra = std::from_chars(text, text + dots, a);
            auto rb = std::from_chars(text + dots + 2, text + o.phases.size(), b);
            // Both numbers must use up their whole side of the dots. "3..10" splits at 1 into 3
            // and 10; "3..10x" and "3...10" fail on the characters left over. A may equal B, which
            // asks for a single phase.
            ok = ra.ec == std::errc() && ra.ptr == text + dots && rb.ec == std::errc() &&
                 rb.ptr == text + o.phases.size() && dots > 0 && first <= a && a <= b && b <= last;
        }
        if (!ok) {
            usageError("--phases: expected A..B with " + std::to_string(first) +
                       " <= A <= B <= " + std::to_string(last) + ", got '" + o.phases + "'");
            return nullptr;
        }
        first = a;
        last = b;
    }
    // Naming the full range with --phases ends up here too and gets the same kept set as giving no
    // phases.
    if (first == firstLaunchPhase() && last == lastLaunchPhase()) return &completeLaunches(&programRanks());
    storage = completeLaunches(first, last, nullptr, &programRanks());
    return &storage;
}

namespace {

bool allDigits(const std::string& s) {
    // The empty test is needed because all_of is true for an empty range.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Thousands joined by one kind of separator a person might write in a count (10,000, 10_000,
// 10'000, 10 000): one to three digits, then groups of three. digits: the number without them.
bool groupedDigits(const std::string& s, std::string& digits) {
    // The first kind of separator present decides alone. "10,000" gives the groups 10 and 000, so
    // digits becomes 10000; "1,00" fails on its short last group, and "1,000_000" fails because
    // "000_000" is not three digits. On false, digits may hold a partial number.
    for (char sep : {',', '_', '\'', ' '}) {
        if (s.find(sep) == std::string::npos) continue;
        digits.clear();
        size_t at = 0;
        for (;;) {
            size_t next = s.find(sep, at);
            std::string group = s.substr(at, next == std::string::npos ? std::string::npos : next - at);
            // Only the first group starts at 0, since later ones start past a separator; it alone
            // may be shorter than three digits.
            bool fits = at == 0 ? !group.empty() && group.size() <= 3 : group.size() == 3;
            if (!fits || !allDigits(group)) return false;
            digits += group;
            if (next == std::string::npos) return true;
            at = next + 1;
        }
    }
    return false;
}

}  // namespace

CLI::Validator wholeNumber(uint64_t lo, uint64_t hi, const std::string& description) {
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    // The bounds and the range text are captured by value because the validator is called after
    // this function has returned.
    auto check = [lo, hi, range](const std::string& text) -> std::string {
        std::string digits;
        // Grouped numbers are looked for first, or the plain digit test below would refuse them
        // without the hint on how to write them.
        if (groupedDigits(text, digits)) {
            return "'" + text + "' is not a whole number: write the digits alone, as " + digits;
        }
        if (!allDigits(text)) return "'" + text + "' is not a whole number (expected " + range + ")";
        uint64_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        // A string of digits too long for 64 bits makes from_chars report an error, so it gets the
        // range message as well.
        if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi) {
            return "expected a whole number from " + range + ", got '" + text + "'";
        }
        return "";
    };
    return CLI::Validator(check, description);
}

int defaultThreads() { return std::min(programRanks().cores(), kMaxThreads); }

// One line on the terminal, rewritten in place: work done, rate, time left.
void showProgressLine(uint64_t done, uint64_t total, const char* unit, double seconds, const char* stage) {
    // Before any time has passed or any work is done the rate is 0, and the time left is shown as
    // 0 rather than divided by it. With 300 of 1200 done in 10 seconds the rate is 30, the time
    // left 0:30, and 7 of the 30 cells are filled (7.5 cut down).
    double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    int left = rate > 0.0 ? static_cast<int>(std::lround(static_cast<double>(total - done) / rate)) : 0;
    int width = 30;
    int filled = total == 0 ? width : static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * width);
    char bar[64];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    // The carriage return goes back over the previous line, and the escape at the end erases what
    // a longer one left behind. Minutes are not turned into hours: 3700 seconds reads 61:40.
    std::fprintf(stderr, "\r%s%s[%s] %" PRIu64 "/%" PRIu64 " %s  %.0f %s/s  %d:%02d left\033[K", stage,
                 *stage != '\0' ? " " : "", bar, done, total, unit, rate, unit, left / 60, left % 60);
    std::fflush(stderr);
}

Progress terminalProgress(uint64_t total, const char* unit) {
    // Without a terminal show stays an empty function, and calling an empty std::function throws,
    // so it must be tested first. The unit is kept as a pointer and has to outlive the Progress; a
    // string literal does.
    Progress p{{}, ownsOutputs() && stderrIsTerminal()};
    if (p.terminal)
        p.show = [total, unit](uint64_t done, double seconds) { showProgressLine(done, total, unit, seconds); };
    return p;
}

void endProgress(const Progress& progress) {
    if (progress.terminal) std::fprintf(stderr, "\r\033[K");
}

int pictureStatus(bool written, const char* flag, const std::string& error) {
    if (written || !ownsOutputs()) return 0;
    std::fprintf(stderr, "pelmora-sim: %s: %s\n", flag, error.c_str());
    return 1;
}

std::string jsonReport(nlohmann::ordered_json report) {
    // The report came by value, so the added member does not appear in the caller's object.
    report["ranks"] = programRanks().count();
    return report.dump() + "\n";
}

// stdout is whatever the shell made it; a report redirected into a file is written there as it
// goes and cannot be made whole-or-nothing from here. What can be done is to notice a failed
// write (a full disk, /dev/full) and say so instead of exiting 0.
bool printReport(const std::string& text) {
    // The other ranks have nothing to write and so report no failure.
    if (!ownsOutputs()) return true;
    // Cleared so that an error left over from earlier work is not named as the reason for a failed
    // write.
    errno = 0;
    bool written = std::fputs(text.c_str(), stdout) >= 0;
    // A short report may only reach the buffer in fputs, and a full disk then shows up at the
    // flush. The flush stands first in the condition so that it runs even after fputs has failed.
    written = std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
    if (!written) {
        std::fprintf(stderr, "pelmora-sim: cannot write the report to standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write error");
    }
    return written;
}

}  // namespace pel
