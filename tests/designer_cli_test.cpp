// The designer's questions, asked of pelmora-sim from the outside: two layouts compared over the
// same balls, the shares by launch position, the nails that matter, and the layout check.
// The fixtures are written by tests/data/make_designer_layouts.py, which says what each one is.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/sim_run.h"

namespace {

using nlohmann::json;
using simrun::Result;
using simrun::sim;
using simrun::source;
using simrun::tempPath;

// Stderr must stay empty even when a non-zero status is expected, so findings that end in exit 1
// may not come with a message. The status check does not stop the function: output that is not
// JSON makes json::parse throw, which fails the calling test.
json runJson(const std::string& args, int expectedStatus = 0) {
    Result r = sim(args + " --json");
    EXPECT_EQ(r.status, expectedStatus) << args << "\n" << r.err;
    EXPECT_EQ(r.err, "") << args;
    return json::parse(r.out);
}

// The report without what depends on the machine (time, threads).
json machineFree(json j) {
    // Erasing a key that is absent does nothing, so one list serves the reports of all the
    // subcommands. The report comes in by value and the caller's copy keeps its keys.
    for (const char* k : {"threads", "seconds", "balls_per_second"}) j.erase(k);
    return j;
}

const std::string kSplitter = source("tests/data/splitter.dat");
const std::string kMoved = source("tests/data/splitter_moved.dat");
// The text row expected in FlyingOnlyTheTouchedBallsIsExact spells this slot out again with the
// nail's position, so a changed fixture has to be followed in both places.
constexpr int kSplitterNail = 46;  // the one nail between the channel and the pockets

// Both sides fly the same balls over the same nails, so each pair of flights ends alike and the
// differences can be compared with zero exactly, without a tolerance.
TEST(Compare, ALayoutAgainstItselfDiffersByExactlyNothing) {
    json j = runJson("stats --balls 300 --seed 5 --layout " + source("layouts/classic.dat") + " --compare " +
                     source("layouts/classic.dat"));
    ASSERT_EQ(j["pockets"].size(), 6u);
    for (const json& p : j["pockets"]) {
        EXPECT_EQ(p["count_b"], p["count"]);
        EXPECT_EQ(p["share_b"], p["share"]);
        EXPECT_EQ(p["diff"].get<double>(), 0.0);
        // The interval has to shrink to a point, because it is about paired balls: two independent
        // samples with equal shares would still leave some width around zero.
        EXPECT_EQ(p["diff_ci95"], json::array({0.0, 0.0}));
        EXPECT_FALSE(p["significant"].get<bool>());
    }
    EXPECT_EQ(j["no_pocket_diff"]["diff_ci95"], json::array({0.0, 0.0}));
    Result text = sim("stats --balls 300 --seed 5 --layout " + source("layouts/classic.dat") + " --compare " +
                      source("layouts/classic.dat"));
    ASSERT_EQ(text.status, 0) << text.err;
    // A significant row ends in an asterisk. The line break in the pattern keeps an asterisk
    // elsewhere in the text from matching.
    EXPECT_EQ(text.out.find(" *\n"), std::string::npos) << text.out;
}

TEST(Compare, MovingTheNailOnTheOnlyPathIsSignificantWhereItLeads) {
    // The subcommand is left out so that the thread count can be put in front of the same
    // arguments further down.
    const std::string args = "--balls 300 --seed 2 --layout " + kSplitter + " --compare " + kMoved;
    json j = runJson("stats " + args);
    // Without the nail in their way, the balls fall into pocket 2; pockets 4 and 5 are reached
    // only by way of that nail.
    EXPECT_GT(j["pockets"][2]["diff"].get<double>(), 0.5);
    EXPECT_TRUE(j["pockets"][2]["significant"].get<bool>());
    for (int p : {4, 5}) {
        EXPECT_GT(j["pockets"][p]["count"].get<int>(), 0) << p;
        EXPECT_EQ(j["pockets"][p]["count_b"].get<int>(), 0) << p;
        // An upper end below zero puts the whole interval on the negative side: layout B gets
        // fewer balls here, beyond what chance explains.
        EXPECT_LT(j["pockets"][p]["diff_ci95"][1].get<double>(), 0.0) << p;
        EXPECT_TRUE(j["pockets"][p]["significant"].get<bool>()) << p;
    }
    // Each side is the very run that stats gives for that layout (the same balls), and the
    // difference is B - A.
    json a = runJson("stats --balls 300 --seed 2 --layout " + kSplitter);
    json b = runJson("stats --balls 300 --seed 2 --layout " + kMoved);
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(j["pockets"][p]["count"], a["pockets"][p]["count"]) << p;
        EXPECT_EQ(j["pockets"][p]["count_b"], b["pockets"][p]["count"]) << p;
        EXPECT_EQ(j["pockets"][p]["ci95_b"], b["pockets"][p]["ci95"]) << p;
        // The report may divide once where the test subtracts two quotients: with counts of 50 and
        // 200 out of 300, 150/300 and 200/300 - 50/300 can differ in the last bits.
        // EXPECT_DOUBLE_EQ allows for that.
        EXPECT_DOUBLE_EQ(j["pockets"][p]["diff"].get<double>(),
                         b["pockets"][p]["share"].get<double>() - a["pockets"][p]["share"].get<double>());
        const json& ci = j["pockets"][p]["diff_ci95"];
        EXPECT_LE(ci[0].get<double>(), j["pockets"][p]["diff"].get<double>());
        EXPECT_GE(ci[1].get<double>(), j["pockets"][p]["diff"].get<double>());
        // Significant means that zero lies strictly outside the interval. One that only touches
        // zero, such as [0, 0.02], does not count, which agrees with the [0, 0] of a layout
        // compared with itself.
        EXPECT_EQ(j["pockets"][p]["significant"].get<bool>(), ci[0].get<double>() > 0.0 || ci[1].get<double>() < 0.0);
    }
    EXPECT_EQ(j["no_pocket"], a["no_pocket"]);
    EXPECT_EQ(j["no_pocket_b"], b["no_pocket"]);
    // The result may not depend on how the balls are spread over threads. The thread count itself
    // is in the report, so it has to be stripped before the two can be equal.
    EXPECT_EQ(machineFree(j), machineFree(runJson("stats --threads 1 " + args)));
    EXPECT_EQ(machineFree(j), machineFree(runJson("stats --threads 3 " + args)));

    std::string png = tempPath("diff.png");
    Result r = sim("stats " + args + " --heatmap '" + png + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" *\n"), std::string::npos) << r.out;
    EXPECT_EQ(simrun::pngSize(png), std::make_pair(640u, 480u));
    std::remove(png.c_str());
}

TEST(ByPhase, BinsTileTheSweepAndAddUpToTheWholeRun) {
    const std::string args = "stats --balls 600 --seed 4 --by-phase 4 --layout " + source("layouts/classic.dat");
    json j = runJson(args);
    ASSERT_EQ(j["by_phase"].size(), 4u);
    uint64_t balls = 0;
    std::vector<uint64_t> counts(6, 0);
    uint64_t noPocket = 0;
    // Holds the upper end of the bin before, starting at the left end of the sweep. Each bin must
    // begin exactly there, so a gap or an overlap fails at once; four equal bins would have their
    // edges at 245, 282.5, 320, 357.5 and 395.
    double edge = 245.0;
    for (const json& bin : j["by_phase"]) {
        EXPECT_EQ(bin["x"][0].get<double>(), edge);
        edge = bin["x"][1].get<double>();
        balls += bin["balls"].get<uint64_t>();
        noPocket += bin["no_pocket"].get<uint64_t>();
        for (int p = 0; p < 6; ++p) {
            const json& pocket = bin["pockets"][p];
            counts[p] += pocket["count"].get<uint64_t>();
            // A bin's share is taken of its own balls, not of all 600. The test does the same
            // single division, so exact equality holds; a bin without balls would give 0/0, a NaN
            // that equals nothing, and fail.
            EXPECT_EQ(pocket["share"].get<double>(), pocket["count"].get<double>() / bin["balls"].get<double>());
        }
    }
    EXPECT_EQ(edge, 395.0);
    EXPECT_EQ(balls, 600u);
    EXPECT_EQ(noPocket, j["no_pocket"].get<uint64_t>());
    for (int p = 0; p < 6; ++p) EXPECT_EQ(counts[p], j["pockets"][p]["count"].get<uint64_t>()) << p;
    // On the classic field a ball keeps to the channel under its launch: launched from the left
    // end it goes to pocket 1, from the right end to pocket 3.
    const json& left = j["by_phase"][0]["pockets"];
    const json& right = j["by_phase"][3]["pockets"];
    // The low end of one interval is held against the high end of the other. Intervals that do not
    // even overlap are a stricter demand than a larger share, so a small chance difference cannot
    // pass.
    EXPECT_GT(left[1]["ci95"][0].get<double>(), right[1]["ci95"][1].get<double>());
    EXPECT_GT(right[3]["ci95"][0].get<double>(), left[3]["ci95"][1].get<double>());
    EXPECT_EQ(machineFree(j), machineFree(runJson(args + " --threads 1")));

    std::string png = tempPath("phase.png");
    Result r = sim(args + " --plot '" + png + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("by launch position"), std::string::npos);
    EXPECT_EQ(simrun::pngSize(png), std::make_pair(640u, 480u));
    std::remove(png.c_str());
}

TEST(Sensitivity, TheNailThatDecidesBetweenPocketsRanksFirst) {
    json j = runJson("sensitivity --balls 200 --seed 3 --layout " + kSplitter);
    // The list is ordered by effect, not by slot, so the index into it is a rank and the slot has
    // to be read from the entry.
    ASSERT_EQ(j["nails"].size(), 47u);
    const json& top = j["nails"][0];
    EXPECT_EQ(top["slot"], kSplitterNail);
    EXPECT_EQ(top["x"], 314);
    // This is the same effect that the Compare test sees when the nail is moved away: without it
    // the balls drop into pocket 2, so the difference is positive there.
    EXPECT_EQ(top["pocket"], 2);
    EXPECT_GT(top["diff"].get<double>(), 0.5);
    EXPECT_TRUE(top["significant"].get<bool>());
    // No difference between two shares can exceed 1, so the first entry passes whatever its size.
    // Signs are dropped before comparing, since a nail that takes balls from a pocket ranks like
    // one that brings them.
    double last = 1.0;
    for (const json& n : j["nails"]) {
        // A ball that never bounced off the nail flies the same without it, so only touched balls
        // can change pocket, and no more can be touched than were launched.
        EXPECT_LE(n["changed"].get<uint64_t>(), n["touched"].get<uint64_t>());
        EXPECT_LE(n["touched"].get<uint64_t>(), 200u);
        double size = std::abs(n["diff"].get<double>());
        EXPECT_LE(size, last);  // sorted by effect, largest first
        last = size;
    }
}

// Only the balls that bounced off a nail are flown again without it; flying all of them again
// gives the same figures.
TEST(Sensitivity, FlyingOnlyTheTouchedBallsIsExact) {
    struct Case {
        std::string layout;
        int balls;
        int nails;
    };
    for (const Case& c : {Case{kSplitter, 150, 47}, Case{source("layouts/classic.dat"), 60, 150}}) {
        std::string args = "sensitivity --seed 9 --balls " + std::to_string(c.balls) + " --layout " + c.layout;
        json quick = runJson(args);
        json every = runJson(args + " --every-ball --threads 1");
        // One flight per ball with all nails in place and one more for each nail taken out: 150 *
        // (1 + 47) = 7200 for the splitter and 60 * (1 + 150) = 9060 for the classic board.
        EXPECT_EQ(every["flights"].get<uint64_t>(), static_cast<uint64_t>(c.balls) * (1 + c.nails)) << c.layout;
        EXPECT_LT(quick["flights"].get<uint64_t>(), every["flights"].get<uint64_t>()) << c.layout;
        // The number of flights is the one figure meant to differ. All else must match, the order
        // of the nails included, although the two runs may also use different numbers of threads.
        quick.erase("flights");
        every.erase("flights");
        EXPECT_EQ(machineFree(quick), machineFree(every)) << c.layout;
    }
    std::string png = tempPath("sensitivity.png");
    Result r = sim("sensitivity --balls 50 --layout " + kSplitter + " --png '" + png + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // Rank, slot, x and y of the top nail. The leading line break ties the match to the start of a
    // row, and the runs of blanks are the column widths, so a change to the table's format shows
    // up here.
    EXPECT_NE(r.out.find("\n1     46    314   400"), std::string::npos) << r.out;
    EXPECT_EQ(simrun::pngSize(png), std::make_pair(640u, 480u));
    std::remove(png.c_str());
}

// A set drops order and repeats, so several findings of one kind count once and the caller
// compares only which kinds occur.
std::set<std::string> kindsOf(const json& report) {
    std::set<std::string> kinds;
    for (const json& f : report["findings"]) kinds.insert(f["kind"].get<std::string>());
    return kinds;
}

// Exit status 1 goes with a report that has findings. JSON equality ignores the order of keys in
// an object but not that of array elements, so the findings, their slots and their positions must
// come in just this order. The two nails on one spot are expected as a duplicate only, not as too
// close as well.
TEST(Check, FindsEachFactOfTheTableInItsFixture) {
    json j = runJson("check --balls 200 --layout " + source("tests/data/check_table.dat"), 1);
    json expected = json::parse(R"([
        {"kind": "odd_active", "slots": [0], "positions": [[100, 100]], "active": 2},
        {"kind": "off_board", "slots": [1], "positions": [[700, 100]]},
        {"kind": "off_board", "slots": [2], "positions": [[-5, 200]]},
        {"kind": "duplicate", "slots": [3, 4], "positions": [[560, 100], [560, 100]]},
        {"kind": "too_close", "slots": [5, 6], "positions": [[60, 300], [105, 300]],
         "pairs": [{"slots": [5, 6], "distance": 45.0}]}
    ])");
    EXPECT_EQ(j["findings"], expected) << j["findings"].dump(1);
    // With no balls flown the status is still 1, since these four kinds follow from the table
    // alone.
    Result text = sim("check --balls 0 --layout " + source("tests/data/check_table.dat"));
    EXPECT_EQ(text.status, 1);
    for (const char* kind : {"odd_active", "off_board", "duplicate", "too_close"}) {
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
        stuck += f["balls"].size();
        // One ball of each finding is traced; the others are only counted.
        const json& ball = f["balls"][0];
        const json& at = ball["at"];
        for (const json& p : f["positions"]) {
            double dx = p[0].get<double>() - at[0].get<double>();
            double dy = p[1].get<double>() - at[1].get<double>();
            EXPECT_LE(dx * dx + dy * dy, 25.65 * 25.65);
        }
        const json& l = ball["launch"];
        // Seventeen significant digits bring a double back unchanged. With fewer, the trace would
        // start from a slightly different launch and could bounce another way. A number takes at
        // most 24 characters in this format, so four with commas and the terminator need 100 of
        // the 160.
        char spec[160];
        std::snprintf(spec, sizeof spec, "%.17g,%.17g,%.17g,%.17g", l[0].get<double>(), l[1].get<double>(),
                      l[2].get<double>(), l[3].get<double>());
        Result trace =
            sim("trace --frames 2000 --ball " + std::string(spec) + " --layout " + source("tests/data/check_trap.dat"));
        ASSERT_EQ(trace.status, 0) << trace.err;
        // The search runs from the end for the row of the last frame, which must exist because a
        // stuck ball is still flying then. Adding 1 skips the line break.
        size_t end = trace.out.rfind("\n2000 ");
        ASSERT_NE(end, std::string::npos);
        std::istringstream last(trace.out.substr(end + 1));
        double frame = 0, x = 0, y = 0, vx = 0, vy = 0;
        int active = 0;
        last >> frame >> x >> y >> vx >> vy >> active;
        // Exact equality works only while trace prints enough digits to restore the position and
        // flies the ball just as check did.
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
    // A line that does not give three numbers is skipped, which would shift the later nails
    // against their slots. A file that cannot be opened gives an empty vector. The caller's demand
    // for 150 nails catches both.
    std::ifstream in(path);
    std::vector<Nail> nails;
    std::string line;
    while (std::getline(in, line)) {
        Nail n{};
        if (std::sscanf(line.c_str(), "%d,%d,%d", &n.active, &n.x, &n.y) == 3) nails.push_back(n);
    }
    return nails;
}

// Everything check reports about the example boards is there, worked out here from the file
// alone; and nothing else is reported.
TEST(Check, ExampleLayoutsReportOnlyWhatIsThere) {
    for (const char* name : {"classic", "funnel", "sparse"}) {
        std::string path = source(std::string("layouts/") + name + ".dat");
        std::vector<Nail> nails = readPlain(path);
        ASSERT_EQ(nails.size(), 150u) << name;
        std::set<std::tuple<int, int, double>> close;
        for (int i = 0; i < 150; ++i) {
            const Nail& a = nails[i];
            // These assertions rule out odd flags, nails off the board and, further down,
            // duplicates. That is why too_close is the only kind accepted from the report below.
            ASSERT_TRUE(a.active == 0 || a.active == 1) << name << " " << i;
            if (a.active != 1) continue;
            ASSERT_TRUE(a.x >= 0 && a.x <= 640 && a.y >= 0 && a.y <= 480) << name << " " << i;
            // Starting after i takes each pair once, lower slot first. The report's pairs must
            // have the same order to be found equal.
            for (int k = i + 1; k < 150; ++k) {
                const Nail& b = nails[k];
                if (b.active != 1) continue;
                ASSERT_FALSE(a.x == b.x && a.y == b.y) << name << " " << i << " " << k;
                double d = std::hypot(a.x - b.x, a.y - b.y);
                // The limit itself is excluded. Offsets of 45 and 2 give a distance of about 45.04
                // and count as close; 45 and 6 give about 45.40 and do not. The distance is part
                // of the tuple, so the reported one has to match to the last bit.
                if (d < 45.3) close.insert({i, k, d});
            }
        }
        // runJson is not used here because the right status is known only from the pairs worked
        // out above.
        Result r = sim("check --json --balls 500 --layout " + path);
        json j = json::parse(r.out);
        EXPECT_EQ(r.status, close.empty() ? 0 : 1) << name;
        std::set<std::tuple<int, int, double>> reported;
        for (const json& f : j["findings"]) {
            ASSERT_EQ(f["kind"], "too_close") << name << " " << f.dump();
            std::set<int> slots;
            for (const json& p : f["pairs"]) {
                int a = p["slots"][0], b = p["slots"][1];
                reported.insert({a, b, p["distance"].get<double>()});
                slots.insert(a);
                slots.insert(b);
            }
            // One finding can hold several pairs that share nails: pairs 3-4 and 4-5 would have to
            // list the slots 3, 4 and 5.
            EXPECT_EQ(f["slots"].get<std::set<int>>(), slots) << name;
            // Positions run parallel to slots, so entry s of one describes entry s of the other.
            for (size_t s = 0; s < f["slots"].size(); ++s) {
                const Nail& n = nails[f["slots"][s].get<size_t>()];
                EXPECT_EQ(f["positions"][s], json::array({n.x, n.y})) << name;
            }
        }
        EXPECT_EQ(reported, close) << name;
    }
    // Comparing the failed search with false makes this demand that the phrase is there: a board
    // without findings says so in the text form.
    EXPECT_EQ(sim("check --layout " + source("layouts/sparse.dat")).out.find("nothing found") == std::string::npos,
              false);
}

// Unusable input: exit 2, nothing on stdout, and a message that names what was wrong.
TEST(DesignerCli, BadInputExitsTwoNamingTheFlagOrFile) {
    std::string layout = " --layout " + kSplitter;
    std::string missing = tempPath("no-such-layout.dat");
    struct Case {
        std::string args;
        std::string named;
    };
    // Each row pairs a command line with one string that stderr must contain. The missing file for
    // --compare comes twice because the message has to name both the flag and the path. A flag at
    // the very end of a line, such as --png, stands for one whose value was left out.
    const Case cases[] = {
        {"stats" + layout + " --compare '" + missing + "'", "--compare"},
        {"stats" + layout + " --compare '" + missing + "'", missing},
        {"stats" + layout + " --compare", "--compare"},
        {"stats" + layout + " --by-phase 0", "--by-phase"},
        {"stats" + layout + " --by-phase 151", "--by-phase"},
        {"stats" + layout + " --by-phase x", "--by-phase"},
        {"stats" + layout + " --plot p.png", "--plot"},
        {"stats" + layout + " --by-phase 3 --compare " + kMoved, "--by-phase"},
        {"sensitivity", "--layout"},
        {"sensitivity --layout '" + missing + "'", missing},
        {"sensitivity" + layout + " --balls 0", "--balls"},
        {"sensitivity" + layout + " --seed x", "--seed"},
        {"sensitivity" + layout + " --threads 0", "--threads"},
        {"sensitivity" + layout + " --png", "--png"},
        {"sensitivity" + layout + " --bogus", "--bogus"},
        {"check", "--layout"},
        {"check --layout '" + missing + "'", missing},
        {"check" + layout + " --frames 0", "--frames"},
        {"check" + layout + " --frames 100001", "--frames"},
        {"check" + layout + " --balls x", "--balls"},
        {"check" + layout + " --seed -1", "--seed"},
    };
    for (const Case& c : cases) {
        Result r = sim(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << "\n" << r.err;
    }
}

// An output that cannot be written is told apart from bad input by its status, 1 instead of 2. The
// balls have been flown by then, so the report must still reach stdout while stderr names the
// path.
TEST(DesignerCli, UnwritableOutputExitsOneAndStillReports) {
    std::string dir = tempPath("missing-dir");
    const std::string runs[] = {
        "sensitivity --balls 20 --layout " + kSplitter + " --png '" + dir + "/s.png'",
        "stats --balls 20 --by-phase 3 --layout " + kSplitter + " --plot '" + dir + "/p.png'",
        "stats --balls 20 --layout " + kSplitter + " --compare " + kMoved + " --heatmap '" + dir + "/d.png'",
    };
    for (const std::string& args : runs) {
        Result r = sim(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find(dir), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("seconds"), std::string::npos) << args;
    }
    // On Linux every write to /dev/full fails for lack of space, often only when buffered output
    // is flushed, so the program has to notice that too. The sparse board has no findings, which
    // leaves the failed write as the only reason for check to exit 1.
    EXPECT_EQ(sim("check --balls 10 --layout " + source("layouts/sparse.dat") + " >/dev/full").status, 1);
    EXPECT_EQ(sim("sensitivity --balls 10 --layout " + kSplitter + " >/dev/full").status, 1);
}

TEST(DesignerCli, HelpNamesTheNewCommandsAndFlags) {
    for (std::string args : {"sensitivity --help", "check --help"}) {
        Result r = sim(args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << args;
    }
    std::string stats = sim("stats --help").out;
    for (const char* flag : {"--compare", "--by-phase", "--plot"})
        EXPECT_NE(stats.find(flag), std::string::npos) << flag;
    std::string top = sim("--help").out;
    for (const char* cmd : {"sensitivity", "check"}) EXPECT_NE(top.find(cmd), std::string::npos) << cmd;
}

}  // namespace
