// pelmora-sim stats from the outside: the report's contract and its independence of the thread
// count, two layouts compared over the same balls (--compare), the shares by launch position
// (--by-phase), and the exit status of bad input and of output that cannot be written.
// The designer's fixtures are written by tests/data/make_designer_layouts.py, which says what
// each one is.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace {

using nlohmann::json;
using simrun::machineFree;
using simrun::readFile;
using simrun::Result;
using simrun::runJson;
using simrun::sim;
using simrun::source;
using simrun::tempPath;

// Parses into plain json, which sorts members by name, so a test of member order has to parse the
// output itself.
nlohmann::json statsJson(const std::string& args) { return runJson("stats " + args); }

// Layout A of the comparisons below, where diff is B - A; the command-line tests also use it as a
// valid layout, so that only the flag under test can be at fault.
const std::string kSplitter = source("tests/data/splitter.dat");
const std::string kMoved = source("tests/data/splitter_moved.dat");

TEST(SimStats, JsonHasTheDocumentedMembersInOrder) {
    // ordered_json keeps the members as they were printed; plain json would sort them and hide a
    // change of order.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(
        sim("stats --json --balls 500 --seed 3 --layout " + source("layouts/sparse.dat")).out);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // Comparing whole vectors pins the set as well as the order: a member added, dropped or moved
    // in the report fails here.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"layout", "balls", "seed", "threads", "pockets", "no_pocket", "stuck", "frames",
                                        "seconds", "balls_per_second", "exact", "flights", "layout_read", "ranks"}));
    EXPECT_EQ(j["layout"], source("layouts/sparse.dat"));
    EXPECT_EQ(j["exact"], false);
    // In a sampled run each ball is flown once, so flights equals balls.
    EXPECT_EQ(j["flights"], 500);
    EXPECT_EQ(j["balls"], 500);
    EXPECT_EQ(j["seed"], 3);
    ASSERT_EQ(j["pockets"].size(), 6u);
    uint64_t visits = 0;
    for (const auto& p : j["pockets"]) {
        uint64_t count = p["count"];
        visits += count;
        // Exact equality holds because both sides are the same division, count / 500.0, and the
        // JSON carries enough digits to give the same double back.
        EXPECT_EQ(p["share"].get<double>(), static_cast<double>(count) / 500.0);
        ASSERT_EQ(p["ci95"].size(), 2u);
        // The bounds are inclusive because a share of 0 or 1 can lie on the end of its own
        // interval.
        EXPECT_LE(p["ci95"][0].get<double>(), p["share"].get<double>());
        EXPECT_GE(p["ci95"][1].get<double>(), p["share"].get<double>());
    }
    uint64_t noPocket = j["no_pocket"];
    EXPECT_LE(noPocket, 500u);
    // One ball may visit more than one pocket, so the sum can pass 500 but never fall short. With
    // 40 balls in no pocket, the other 460 must account for at least 460 visits.
    EXPECT_GE(visits + noPocket, 500u);  // every ball made a visit or none
    EXPECT_GE(j["frames"]["max"].get<double>(), j["frames"]["mean"].get<double>());
    EXPECT_GT(j["balls_per_second"].get<double>(), 0.0);
}

TEST(SimStats, SameResultForAnyThreadCount) {
    std::string args = "--balls 3000 --seed 42 --layout " + source("tests/data/lattice.dat");
    nlohmann::json one = statsJson(args + " --threads 1");
    nlohmann::json two = statsJson(args + " --threads 2");
    nlohmann::json five = statsJson(args + " --threads 5");
    EXPECT_EQ(one["threads"], 1);
    EXPECT_EQ(two["threads"], 2);
    // These three members describe the run and not the balls, and differ from run to run. All that
    // is left must match to the last bit, so any sum of doubles has to come out the same however
    // the balls are shared among threads.
    for (nlohmann::json* j : {&one, &two, &five}) {
        j->erase("threads");
        j->erase("seconds");
        j->erase("balls_per_second");
    }
    EXPECT_EQ(one, two);
    EXPECT_EQ(one, five);
    // And the seed does matter.
    nlohmann::json other = statsJson("--balls 3000 --seed 43 --threads 2 --layout " + source("tests/data/lattice.dat"));
    // Without this check, a program that ignored --seed would pass the comparisons above.
    EXPECT_NE(one["pockets"], other["pockets"]);
}

TEST(SimStats, TextReportShowsTheSameCounts) {
    std::string args = "--balls 400 --seed 9 --threads 2 --layout " + source("layouts/funnel.dat");
    nlohmann::json j = statsJson(args);
    // The text comes from a second run, which can be held against the JSON only because the same
    // seed and layout give the same counts.
    Result text = sim("stats " + args);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    for (int i = 0; i < 6; ++i) {
        std::string count = std::to_string(j["pockets"][i]["count"].get<uint64_t>());
        // The newline ties the pocket number to the start of a row, and the two spaces after the
        // count stop a prefix from matching: 12 is not found in a row that shows 123.
        EXPECT_TRUE(std::regex_search(text.out, std::regex("\n" + std::to_string(i) + " +" + count + "  "))) << i;
    }
    EXPECT_NE(text.out.find("no_pocket  " + std::to_string(j["no_pocket"].get<uint64_t>()) + "   "), std::string::npos);
    EXPECT_NE(text.out.find("stuck      " + std::to_string(j["stuck"].get<uint64_t>()) + "\n"), std::string::npos);
    EXPECT_NE(text.out.find("wilson"), std::string::npos);
}

TEST(SimStats, HeatmapIsA640By480Png) {
    std::string png = tempPath("heat.png");
    Result r = sim("stats --balls 200 --layout " + source("layouts/sparse.dat") + " --heatmap '" + png + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string bytes = readFile(png);
    // Removed before the first assertion on the bytes, so a failing check leaves no picture
    // behind.
    std::remove(png.c_str());
    // The signature takes 8 bytes, the IHDR chunk's length and type 4 each, the width and height 4
    // each: 24 in all. ASSERT stops the test here because be32 below indexes up to byte 23.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Reads a big-endian 32-bit number. Each char passes through uint8_t first, since a signed
    // char of 0x80 or more would be sign-extended and set the upper bits. The width 640 is stored
    // as 00 00 02 80: 2 << 8 is 512, plus 0x80 (128) gives 640.
    auto be32 = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 480u);
}

TEST(Compare, ALayoutAgainstItselfDiffersByExactlyNothing) {
    json j = runJson("stats --balls 300 --seed 5 --layout " + source("layouts/classic.dat") + " --compare " +
                     source("layouts/classic.dat"));
    ASSERT_EQ(j["pockets"].size(), 6u);
    for (const json& p : j["pockets"]) {
        EXPECT_EQ(p["count_b"], p["count"]);
        EXPECT_EQ(p["share_b"], p["share"]);
        // Both sides fly the same balls, so the outcomes cancel ball by ball and the interval
        // shrinks to exactly [0, 0]. Two independent samples would leave it some width even for
        // equal layouts.
        EXPECT_EQ(p["diff"].get<double>(), 0.0);
        EXPECT_EQ(p["diff_ci95"], json::array({0.0, 0.0}));
        EXPECT_FALSE(p["significant"].get<bool>());
    }
    EXPECT_EQ(j["no_pocket_diff"]["diff_ci95"], json::array({0.0, 0.0}));
    Result text = sim("stats --balls 300 --seed 5 --layout " + source("layouts/classic.dat") + " --compare " +
                      source("layouts/classic.dat"));
    ASSERT_EQ(text.status, 0) << text.err;
    // An asterisk at the end of a row marks a significant difference; the next test checks that it
    // does appear when there is one.
    EXPECT_EQ(text.out.find(" *\n"), std::string::npos) << text.out;
}

TEST(Compare, MovingTheNailOnTheOnlyPathIsSignificantWhereItLeads) {
    // The sub-command is left out so that --threads can be put in front of the same arguments
    // further down.
    const std::string args = "--balls 300 --seed 2 --layout " + kSplitter + " --compare " + kMoved;
    json j = runJson("stats " + args);
    // Without the nail in their way, the balls fall into pocket 2; pockets 4 and 5 are reached
    // only by way of that nail.
    EXPECT_GT(j["pockets"][2]["diff"].get<double>(), 0.5);
    EXPECT_TRUE(j["pockets"][2]["significant"].get<bool>());
    for (int p : {4, 5}) {
        // A must reach the pocket for the zero under B to show anything.
        EXPECT_GT(j["pockets"][p]["count"].get<int>(), 0) << p;
        EXPECT_EQ(j["pockets"][p]["count_b"].get<int>(), 0) << p;
        // The upper bound lies below zero, so the whole interval is a loss for B.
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
        // Compared within a few units in the last place, because subtracting two rounded shares
        // need not round as another way of computing the difference does.
        EXPECT_DOUBLE_EQ(j["pockets"][p]["diff"].get<double>(),
                         b["pockets"][p]["share"].get<double>() - a["pockets"][p]["share"].get<double>());
        const json& ci = j["pockets"][p]["diff_ci95"];
        EXPECT_LE(ci[0].get<double>(), j["pockets"][p]["diff"].get<double>());
        EXPECT_GE(ci[1].get<double>(), j["pockets"][p]["diff"].get<double>());
        // Significant means that the interval leaves out 0: [0.01, 0.05] is, [-0.01, 0.05] is not,
        // and neither is one that only touches 0, such as [0, 0].
        EXPECT_EQ(j["pockets"][p]["significant"].get<bool>(), ci[0].get<double>() > 0.0 || ci[1].get<double>() < 0.0);
    }
    EXPECT_EQ(j["no_pocket"], a["no_pocket"]);
    EXPECT_EQ(j["no_pocket_b"], b["no_pocket"]);
    // The reference run j names no thread count, so this and the next line hold the default
    // against 1 and 3 threads.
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
    // The left end of the launch sweep. Each bin must start exactly where the one before it ended,
    // so a gap or an overlap fails in the loop, and the check after it wants the last edge at 395.
    double edge = 245.0;
    for (const json& bin : j["by_phase"]) {
        EXPECT_EQ(bin["x"][0].get<double>(), edge);
        edge = bin["x"][1].get<double>();
        balls += bin["balls"].get<uint64_t>();
        noPocket += bin["no_pocket"].get<uint64_t>();
        for (int p = 0; p < 6; ++p) {
            const json& pocket = bin["pockets"][p];
            counts[p] += pocket["count"].get<uint64_t>();
            // A bin's share is taken of the balls launched in that bin, not of all 600. It needs
            // at least one ball in every bin: 0 / 0 is NaN, which equals nothing.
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
    // The lower bound of one end is above the upper bound of the other, so the two intervals do
    // not overlap; this asks for more than a larger share.
    EXPECT_GT(left[1]["ci95"][0].get<double>(), right[1]["ci95"][1].get<double>());
    EXPECT_GT(right[3]["ci95"][0].get<double>(), left[3]["ci95"][1].get<double>());
    EXPECT_EQ(machineFree(j), machineFree(runJson(args + " --threads 1")));

    std::string png = tempPath("phase.png");
    // --plot is accepted only together with --by-phase, which args already holds.
    Result r = sim(args + " --plot '" + png + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("by launch position"), std::string::npos);
    EXPECT_EQ(simrun::pngSize(png), std::make_pair(640u, 480u));
    std::remove(png.c_str());
}

TEST(StatsCli, BadInputExitsTwoNamingTheFlagOrFile) {
    std::string layout = " --layout " + source("layouts/sparse.dat");
    std::string splitter = " --layout " + kSplitter;
    std::string missing = tempPath("no-such-layout.dat");
    // Each pair is a command line and a text its error must contain; a case stands twice where
    // both the flag and the file must be named. The seed 18446744073709551616 is 2^64, one more
    // than 64 unsigned bits hold. The last two rows are flags that are valid alone but refused for
    // what they are combined with or lack.
    simrun::expectBadInput({
        {"stats", "--layout"},
        {"stats --layout '" + missing + "'", missing},
        {"stats --layout " + ::testing::TempDir(), ::testing::TempDir()},
        {"stats --layout", "--layout"},
        {"stats" + layout + " --balls 0", "--balls"},
        {"stats" + layout + " --balls many", "--balls"},
        {"stats" + layout + " --balls -4", "--balls"},
        {"stats" + layout + " --balls", "--balls"},
        {"stats" + layout + " --seed -1", "--seed"},
        {"stats" + layout + " --seed 18446744073709551616", "--seed"},
        {"stats" + layout + " --seed x", "--seed"},
        {"stats" + layout + " --threads 0", "--threads"},
        {"stats" + layout + " --threads two", "--threads"},
        {"stats" + layout + " --heatmap", "--heatmap"},
        {"stats" + layout + " --jsonn", "--jsonn"},
        {"stats" + layout + " extra", "extra"},
        {"stats" + splitter + " --compare '" + missing + "'", "--compare"},
        {"stats" + splitter + " --compare '" + missing + "'", missing},
        {"stats" + splitter + " --compare", "--compare"},
        {"stats" + splitter + " --by-phase 0", "--by-phase"},
        {"stats" + splitter + " --by-phase 151", "--by-phase"},
        {"stats" + splitter + " --by-phase x", "--by-phase"},
        {"stats" + splitter + " --plot p.png", "--plot"},
        {"stats" + splitter + " --by-phase 3 --compare " + kMoved, "--by-phase"},
    });
}

// A count is the digits alone: the message says what else the text is, and how to write it.
TEST(StatsCli, ACountThatIsNotTheDigitsAloneSaysWhy) {
    const std::string layout = " --layout " + source("layouts/sparse.dat");
    // Digits grouped in threes by a comma or underscore earn a suggestion, so 10,000 is answered
    // with 10000, while 1,5 is no such grouping and gets only the expected range. A number too
    // long for 64 bits is quoted back as typed. The check and tune rows hold other sub-commands to
    // the same wording.
    simrun::expectBadInput({
        {"stats" + layout + " --balls ten", "--balls: 'ten' is not a whole number (expected 1 to "},
        {"stats" + layout + " --balls 10,000",
         "--balls: '10,000' is not a whole number: write the digits alone, as 10000"},
        {"stats" + layout + " --balls 10_000", "as 10000"},
        {"stats" + layout + " --balls 1,5", "'1,5' is not a whole number (expected"},
        {"stats" + layout + " --balls 0", "--balls: expected a whole number from 1 to "},
        {"stats" + layout + " --balls 99999999999999999999", "got '99999999999999999999'"},
        {"stats" + layout + " --threads 1025", "--threads: expected a whole number from 1 to 1024, got '1025'"},
        {"stats" + layout + " --by-phase 2.5", "--by-phase: '2.5' is not a whole number"},
        {"check" + layout + " --frames 1e3", "--frames: '1e3' is not a whole number"},
        {"tune" + layout + " --target 1,1,1,1,1,95 --budget 1,000,000", "as 1000000"},
    });
}

TEST(StatsCli, UnwritableOutputExitsOneAndStillReports) {
    // Nothing creates this directory, so opening a file in it fails. That is status 1, kept apart
    // from the 2 of bad input.
    std::string dir = tempPath("missing-dir");
    Result heat = sim("stats --balls 20 --layout " + source("layouts/sparse.dat") + " --heatmap '" + dir + "/h.png'");
    EXPECT_EQ(heat.status, 1);
    EXPECT_NE(heat.err.find(dir + "/h.png"), std::string::npos) << heat.err;
    EXPECT_NE(heat.out.find("no_pocket"), std::string::npos);  // the report is still printed
    const std::string runs[] = {
        "stats --balls 20 --by-phase 3 --layout " + kSplitter + " --plot '" + dir + "/p.png'",
        "stats --balls 20 --layout " + kSplitter + " --compare " + kMoved + " --heatmap '" + dir + "/d.png'",
    };
    for (const std::string& args : runs) {
        Result r = sim(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find(dir), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("\ntime       "), std::string::npos) << args;
    }
    // Every write to /dev/full fails for lack of space, so here the report itself is lost and the
    // status has to say so.
    EXPECT_EQ(sim("stats --balls 20 --layout " + source("layouts/sparse.dat") + " >/dev/full").status, 1);
}

TEST(StatsCli, HelpNamesEveryFlag) { simrun::expectHelp("stats", {"--heatmap", "--compare", "--by-phase", "--plot"}); }

}  // namespace
