// What every sub-command of pelmora-sim shares: reading a --layout, a --seed, the default
// thread count, the progress line on a terminal, a picture's failure and the printing of the
// report.
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/blocks.h"
#include "board/layout_file.h"
#include "core/system.h"
#include "tools/commands.h"

namespace pel {

int usageError(const std::string& message) {
    std::fprintf(stderr, "pelmora-sim: %s\n", message.c_str());
    return 2;
}

bool readLayoutOption(const std::string& path, NailTable& layout, const char* flag) {
    layout = NailTable{};
    std::string why;
    if (!loadNails(layout, path.c_str(), why)) {
        usageError(std::string(flag) + ": cannot read '" + path + "': " + why);
        return false;
    }
    cullNails(layout);
    return true;
}

bool readSeedOption(const std::string& text, uint64_t& seed) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, seed);
    if (!text.empty() && ec == std::errc() && p == end) return true;
    usageError("--seed: expected a whole number from 0 to 18446744073709551615, got '" + text + "'");
    return false;
}

int defaultThreads() { return std::min(allCores(), kMaxThreads); }

// One line on the terminal, rewritten in place: work done, rate, time left.
void showProgressLine(uint64_t done, uint64_t total, const char* unit, double seconds, const char* stage) {
    double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    int left = rate > 0.0 ? static_cast<int>(std::lround(static_cast<double>(total - done) / rate)) : 0;
    int width = 30;
    int filled = total == 0 ? width : static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * width);
    char bar[64];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    std::fprintf(stderr, "\r%s%s[%s] %" PRIu64 "/%" PRIu64 " %s  %.0f %s/s  %d:%02d left\033[K", stage,
                 *stage != '\0' ? " " : "", bar, done, total, unit, rate, unit, left / 60, left % 60);
    std::fflush(stderr);
}

Progress terminalProgress(uint64_t total, const char* unit) {
    Progress p{{}, stderrIsTerminal()};
    if (p.terminal)
        p.show = [total, unit](uint64_t done, double seconds) { showProgressLine(done, total, unit, seconds); };
    return p;
}

void endProgress(const Progress& progress) {
    if (progress.terminal) std::fprintf(stderr, "\r\033[K");
}

int pictureStatus(bool written, const char* flag, const std::string& error) {
    if (written) return 0;
    std::fprintf(stderr, "pelmora-sim: %s: %s\n", flag, error.c_str());
    return 1;
}

// stdout is whatever the shell made it; a report redirected into a file is written there as it
// goes and cannot be made whole-or-nothing from here. What can be done is to notice a failed
// write (a full disk, /dev/full) and say so instead of exiting 0.
bool printReport(const std::string& text) {
    errno = 0;
    bool written = std::fputs(text.c_str(), stdout) >= 0;
    written = std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
    if (!written) {
        std::fprintf(stderr, "pelmora-sim: cannot write the report to standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write error");
    }
    return written;
}

}  // namespace pel
