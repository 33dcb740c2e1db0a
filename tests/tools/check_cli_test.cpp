// pelmora-sim check from the outside: each fact of the table found in its fixture, stuck balls
// whose traces agree with the report, the shipped boards passing with their rails, and the exit
// status of bad input and of output that cannot be written. The fixtures are written by
// tests/data/make_designer_layouts.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/files.h"
#include "support/sim_run.h"

namespace {

using nlohmann::json;
using simrun::Result;
using simrun::runJson;
using simrun::sim;
using simrun::source;
using simrun::tempPath;

// Repeats and order are lost here: a report with two stuck findings and one too_close gives the
// same set as one of each, so a comparison with it says which kinds occur, not how often.
std::set<std::string> kindsOf(const json& report) {
    std::set<std::string> kinds;
    for (const json& f : report["findings"]) kinds.insert(f["kind"].get<std::string>());
    return kinds;
}

TEST(Check, FindsEachFactOfTheTableInItsFixture) {
    // runJson is told to expect status 1, because a report with findings exits 1 even though the
    // command itself ran well.
    json j = runJson("check --balls 200 --layout " + source("tests/data/check_table.dat"), 1);
    // The comparison covers the whole array, so the order of the findings counts and an extra
    // field in one of them fails. The nails of slots 5 and 6 share y 300 and lie 105 - 60 = 45
    // apart; slots 3 and 4 coincide and are expected as a duplicate only, not as too_close as
    // well.
    json expected = json::parse(R"([
        {"kind": "odd_active", "slots": [0], "positions": [[100, 100]], "active": 2},
        {"kind": "off_board", "slots": [1], "positions": [[700, 100]]},
        {"kind": "off_board", "slots": [2], "positions": [[-5, 200]]},
        {"kind": "duplicate", "slots": [3, 4], "positions": [[560, 100], [560, 100]]},
        {"kind": "too_close", "slots": [5, 6], "positions": [[60, 300], [105, 300]],
         "pairs": [{"slots": [5, 6], "distance": 45.0}]}
    ])");
    EXPECT_EQ(j["findings"], expected) << j["findings"].dump(1);
    // With no balls flown, the text report must still show what the table alone gives away, and
    // still exit 1.
    Result text = sim("check --balls 0 --layout " + source("tests/data/check_table.dat"));
    EXPECT_EQ(text.status, 1);
    for (const char* kind : {"odd_active", "off_board", "duplicate", "too_close"}) {
        // The newline before and the space after make the kind the first word of a line, so the
        // word inside some other sentence does not count.
        EXPECT_NE(text.out.find(std::string("\n") + kind + " "), std::string::npos) << kind;
    }
}

// A stuck report is true: tracing the ball from the launch it names ends where it says, still
// in flight, next to the nails it names.
TEST(Check, StuckBallsAreFoundAndTheirTracesAgree) {
    json j = runJson("check --balls 30 --frames 2000 --layout " + source("tests/data/check_trap.dat"), 1);
    EXPECT_EQ(kindsOf(j), (std::set<std::string>{"too_close", "stuck"}));
    uint64_t stuck = 0;
    for (const json& f : j["findings"]) {
        if (f["kind"] != "stuck") continue;
        ASSERT_FALSE(f["balls"].empty());
        // Counted so that the test cannot pass by finding no stuck ball and skipping the loop's
        // checks.
        stuck += f["balls"].size();
        const json& ball = f["balls"][0];
        const json& at = ball["at"];
        for (const json& p : f["positions"]) {
            double dx = p[0].get<double>() - at[0].get<double>();
            double dy = p[1].get<double>() - at[1].get<double>();
            // Compared as squares, so no root is needed: a nail 15 across and 20 down from the
            // ball gives 625, within 657.9225.
            EXPECT_LE(dx * dx + dy * dy, 25.65 * 25.65);
        }
        const json& l = ball["launch"];
        char spec[160];
        // 17 significant digits bring a double back to the same bits, so the trace starts from
        // exactly the reported launch; a rounded one could end elsewhere. Four such numbers of at
        // most 24 characters, three commas and the terminator fit in spec.
        std::snprintf(spec, sizeof spec, "%.17g,%.17g,%.17g,%.17g", l[0].get<double>(), l[1].get<double>(),
                      l[2].get<double>(), l[3].get<double>());
        Result trace =
            sim("trace --frames 2000 --ball " + std::string(spec) + " --layout " + source("tests/data/check_trap.dat"));
        ASSERT_EQ(trace.status, 0) << trace.err;
        // The last line that starts with frame 2000, the final frame asked for. Without the check
        // below, npos + 1 would wrap to 0 and the output's first line would be read instead.
        size_t end = trace.out.rfind("\n2000 ");
        ASSERT_NE(end, std::string::npos);
        std::istringstream last(trace.out.substr(end + 1));
        double frame = 0, x = 0, y = 0, vx = 0, vy = 0;
        int active = 0;
        last >> frame >> x >> y >> vx >> vy >> active;
        // Exact on purpose: the report and the trace must agree on the same double, not merely lie
        // close. If the line were cut short, active would stay 0 and fail below.
        EXPECT_EQ(x, at[0].get<double>());
        EXPECT_EQ(y, at[1].get<double>());
        EXPECT_EQ(active, 1);
    }
    EXPECT_GT(stuck, 0u);
}

struct Nail {
    int active, x, y;
};

// The layout file read plainly, every line "a,x,y" (the example boards are well-formed).
std::vector<Nail> readPlain(const std::string& path) {
    std::ifstream in(path);
    std::vector<Nail> nails;
    std::string line;
    while (std::getline(in, line)) {
        Nail n{};
        // A line that does not give three integers is dropped, which would shift every later index
        // away from its slot number; the caller's check for 150 nails guards against that. A file
        // that cannot be opened gives an empty vector.
        if (std::sscanf(line.c_str(), "%d,%d,%d", &n.active, &n.x, &n.y) == 3) nails.push_back(n);
    }
    return nails;
}

// Every shipped board passes check: its nails too close to pass between are rails, told for
// information, every close pair worked out here from the file alone among their pairs; and
// nothing else is reported.
TEST(Check, ShippedLayoutsPassWithTheirRailsToldForInformation) {
    for (const char* name : {"classic", "default", "funnel", "sparse"}) {
        std::string path = source(std::string("layouts/") + name + ".dat");
        std::vector<Nail> nails = readPlain(path);
        ASSERT_EQ(nails.size(), 150u) << name;
        // Pairs are held as (lower slot, higher slot, distance), the form in which the reported
        // ones are gathered below, so the two sets can be compared directly.
        std::set<std::tuple<int, int, double>> close;
        for (int i = 0; i < 150; ++i) {
            const Nail& a = nails[i];
            ASSERT_TRUE(a.active == 0 || a.active == 1) << name << " " << i;
            if (a.active != 1) continue;
            // Together with the checks on active and on equal positions, this shows from the file
            // alone that no off_board, odd_active or duplicate finding is due. Inactive nails are
            // skipped, wherever they lie.
            ASSERT_TRUE(a.x >= 0 && a.x <= 640 && a.y >= 0 && a.y <= 480) << name << " " << i;
            for (int k = i + 1; k < 150; ++k) {
                const Nail& b = nails[k];
                if (b.active != 1) continue;
                ASSERT_FALSE(a.x == b.x && a.y == b.y) << name << " " << i << " " << k;
                double d = std::hypot(a.x - b.x, a.y - b.y);
                // An offset of (45, 5) is about 45.28 long and counts as close; (45, 6), about
                // 45.40, does not.
                if (d < 45.3) close.insert({i, k, d});
            }
        }
        Result r = sim("check --json --balls 500 --layout " + path);
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
        json j = json::parse(r.out);
        // Close pairs in rails leave findings empty and the status 0, unlike the lone pair in the
        // table fixture.
        EXPECT_EQ(j["findings"], json::array()) << name;
        std::set<std::tuple<int, int, double>> reported;
        for (const json& f : j["rails"]) {
            std::set<int> slots;
            for (const json& p : f["pairs"]) {
                int a = p["slots"][0], b = p["slots"][1];
                reported.insert({a, b, p["distance"].get<double>()});
                slots.insert(a);
                slots.insert(b);
            }
            EXPECT_GE(slots.size(), 3u) << name;
            // The slots a rail lists must be exactly those its pairs mention, at least three of
            // them.
            EXPECT_EQ(f["slots"].get<std::set<int>>(), slots) << name;
            for (size_t s = 0; s < f["slots"].size(); ++s) {
                // positions runs parallel to slots: entry s is the place of the nail in slot s of
                // that list.
                const Nail& n = nails[f["slots"][s].get<size_t>()];
                EXPECT_EQ(f["positions"][s], json::array({n.x, n.y})) << name;
            }
        }
        // Equality works both ways: no close pair may be missing and none may be added. The
        // distances must match to the last bit too.
        EXPECT_EQ(reported, close) << name;
        EXPECT_EQ(j["rails"].size(), std::string(name) == "sparse"    ? 0u
                                     : std::string(name) == "classic" ? 12u
                                                                      : 2u)
            << name;
    }
    Result text = sim("check --layout " + source("layouts/default.dat"));
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("\nrails      2 "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nrail        13 nails in x 40 to 184, y 80 to 405"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nnothing found\n"), std::string::npos) << text.out;
}

// A reading that stopped before the end is a finding of check (exit 1) naming the line, and every
// report of a command that reads the layout says what was read.
TEST(Check, AnIncompleteReadIsAFindingAndEveryReportSaysIt) {
    std::string typo = simrun::readFile(source("layouts/default.dat"));
    // The match begins at the newline, so + 2 is the comma after the 1: the line becomes
    // "1;291,100" and reading stops at its column 2.
    typo[typo.find("\n1,291,100") + 2] = ';';
    const std::string path = tempPath("typo.dat");
    pel::test::writeFile(path, typo);
    const json read = json::parse(R"({"complete": false, "line": 30, "column": 2, "slots": 29, "partial": 29,
                                      "nails": 30})");
    json j = runJson("check --balls 0 --layout '" + path + "'", 1);
    EXPECT_EQ(j["layout_read"], read);
    // The incomplete read comes first among the findings. Its nail stands at 0, 0 because neither
    // coordinate was reached.
    EXPECT_EQ(j["findings"][0], json::parse(R"({"kind": "incomplete_read", "slots": [29], "positions": [[0, 0]],
                                                "line": 30, "column": 2})"));
    Result text = sim("check --balls 0 --layout '" + path + "'");
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("\nincomplete_read  reading stopped at line 30, column 2 (';')"), std::string::npos)
        << text.out;
    // For stats the same broken file is no failure: runJson expects status 0 here, and only the
    // report tells of the stop.
    EXPECT_EQ(runJson("stats --balls 20 --layout '" + path + "'")["layout_read"], read);
    EXPECT_NE(sim("stats --balls 20 --layout '" + path + "'").out.find("\nread       stopped at line 30, column 2"),
              std::string::npos);
    // The untouched board for contrast: nothing to locate, so line, column and partial are null,
    // and 73 of its 150 slots hold nails.
    json whole = runJson("stats --balls 20 --layout " + source("layouts/default.dat"));
    EXPECT_EQ(whole["layout_read"], json::parse(R"({"complete": true, "line": null, "column": null, "slots": 150,
                                                    "partial": null, "nails": 73})"));
    std::remove(path.c_str());
}

TEST(CheckCli, BadInputExitsTwoNamingTheFlagOrFile) {
    std::string layout = " --layout " + source("tests/data/splitter.dat");
    std::string missing = tempPath("no-such-layout.dat");
    // Each row pairs the arguments with the text stderr must contain. The first gives no layout at
    // all, and the message must still name the flag.
    simrun::expectBadInput({
        {"check", "--layout"},
        {"check --layout '" + missing + "'", missing},
        {"check" + layout + " --frames 0", "--frames"},
        {"check" + layout + " --frames 100001", "--frames"},
        {"check" + layout + " --balls x", "--balls"},
        {"check" + layout + " --seed -1", "--seed"},
    });
}

TEST(CheckCli, UnwritableReportExitsOne) {
    // Every write to /dev/full fails for lack of space. The sparse board passes check with status
    // 0 above, so the 1 here comes from the lost report and not from a finding.
    EXPECT_EQ(sim("check --balls 10 --layout " + source("layouts/sparse.dat") + " >/dev/full").status, 1);
}

TEST(CheckCli, Help) { simrun::expectHelp("check", {"--frames"}); }

}  // namespace
