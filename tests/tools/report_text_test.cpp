// The text reports whole, as a reader sees them, on small runs from the source tree: each
// against its file in tests/tools/reports/. The time line is the one line that differs from run to
// run, so it is masked. PELMORA_UPDATE_REPORTS=1 writes the files anew from the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/sim_run.h"

namespace {

using simrun::Result;

std::string masked(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        out += line.rfind("time       ", 0) == 0 ? "time       (masked)\n" : line;
        at = end;
    }
    return out;
}

TEST(SimReportText, EachReportReadsAsItsFile) {
    struct Case {
        const char* file;
        const char* args;
        int status;
    };
    const Case cases[] = {
        {"stats.txt", "stats --layout layouts/classic.dat --balls 2000 --threads 1", 0},
        {"compare.txt", "stats --layout layouts/classic.dat --compare layouts/funnel.dat --balls 2000 --threads 1", 0},
        {"by_phase.txt", "stats --layout layouts/default.dat --by-phase 3 --balls 600 --threads 1", 0},
        {"sensitivity.txt", "sensitivity --layout layouts/sparse.dat --balls 300 --threads 1", 0},
        {"check.txt", "check --layout tests/data/check_table.dat --balls 0", 1},
        {"check_stuck.txt", "check --layout tests/data/check_trap.dat --balls 3", 1},
    };
    const bool update = std::getenv("PELMORA_UPDATE_REPORTS") != nullptr;
    for (const Case& c : cases) {
        // Run from the source tree, so the layout paths in the report are the same everywhere.
        Result r = simrun::run("cd '" + simrun::source("") + "' && " + PELMORA_SIM + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.args;
        std::string path = simrun::source("tests/tools/reports/") + c.file;
        if (update) std::ofstream(path, std::ios::binary) << masked(r.out);
        EXPECT_EQ(masked(r.out), simrun::readFile(path)) << c.args;
    }
}

}  // namespace
