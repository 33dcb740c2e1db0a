// pelmora-sim from the outside: the stats report's contract, its independence of the thread
// count, and the exit status and message of every kind of bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace {

using simrun::readFile;
using simrun::Result;
using simrun::sim;
using simrun::source;
using simrun::tempPath;

// Runs stats with JSON output and parses stdout. The checks are EXPECT because a function that
// returns a value cannot use ASSERT, so after a failed run the parse still happens and throws if
// stdout is not JSON. The plain json type sorts its members by name, so comparing two results
// ignores the order in which they were printed.
nlohmann::json statsJson(const std::string& args) {
    Result r = sim("stats --json " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress line when stderr is not a terminal
    return nlohmann::json::parse(r.out);
}

TEST(SimStats, JsonHasTheDocumentedMembersInOrder) {
    // ordered_json keeps the members as they were printed. The plain type would sort them and the
    // order check below would say nothing about the report.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(
        sim("stats --json --balls 500 --seed 3 --layout " + source("layouts/sparse.dat")).out);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"layout", "balls", "seed", "threads", "pockets", "no_pocket", "stuck",
                                              "frames", "seconds", "balls_per_second"}));
    EXPECT_EQ(j["layout"], source("layouts/sparse.dat"));
    EXPECT_EQ(j["balls"], 500);
    EXPECT_EQ(j["seed"], 3);
    ASSERT_EQ(j["pockets"].size(), 6u);
    uint64_t visits = 0;
    for (const auto& p : j["pockets"]) {
        uint64_t count = p["count"];
        visits += count;
        // Exact equality is meant: the printed share must read back to the very double that this
        // division gives. The share is per ball, not per visit.
        EXPECT_EQ(p["share"].get<double>(), static_cast<double>(count) / 500.0);
        ASSERT_EQ(p["ci95"].size(), 2u);
        // The pair is low bound, then high bound, and either may equal the share, as the low one
        // can when a pocket's count is 0.
        EXPECT_LE(p["ci95"][0].get<double>(), p["share"].get<double>());
        EXPECT_GE(p["ci95"][1].get<double>(), p["share"].get<double>());
    }
    uint64_t noPocket = j["no_pocket"];
    EXPECT_LE(noPocket, 500u);
    // The sum may exceed the number of balls, since one ball can visit more than one pocket: if 20
    // balls make no visit and the other 480 make 490, it is 510.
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
    // The list holds pointers so that the erasures reach the three documents and not copies. The
    // erased members describe the run itself and may differ; whatever remains must be equal, to
    // the last digit.
    for (nlohmann::json* j : {&one, &two, &five}) {
        j->erase("threads");
        j->erase("seconds");
        j->erase("balls_per_second");
    }
    EXPECT_EQ(one, two);
    EXPECT_EQ(one, five);
    // And the seed does matter.
    nlohmann::json other = statsJson("--balls 3000 --seed 43 --threads 2 --layout " + source("tests/data/lattice.dat"));
    // Only the pockets are compared, because the documents differ in their seed member anyway and
    // comparing them whole would prove nothing.
    EXPECT_NE(one["pockets"], other["pockets"]);
}

TEST(SimStats, TextReportShowsTheSameCounts) {
    std::string args = "--balls 400 --seed 9 --threads 2 --layout " + source("layouts/funnel.dat");
    // The two formats come from two separate runs, so the counts can agree only because the seed
    // is fixed.
    nlohmann::json j = statsJson(args);
    Result text = sim("stats " + args);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    for (int i = 0; i < 6; ++i) {
        std::string count = std::to_string(j["pockets"][i]["count"].get<uint64_t>());
        // The newline ties the match to the start of a row and the space after the count ends the
        // number, so a count of 57 is not found in a row that shows 570.
        EXPECT_NE(text.out.find("\n" + std::to_string(i) + "       " + count + " "), std::string::npos) << i;
    }
    EXPECT_NE(text.out.find("no_pocket  " + std::to_string(j["no_pocket"].get<uint64_t>()) + "\n"), std::string::npos);
    EXPECT_NE(text.out.find("stuck      " + std::to_string(j["stuck"].get<uint64_t>()) + "\n"), std::string::npos);
    EXPECT_NE(text.out.find("wilson"), std::string::npos);
}

TEST(SimStats, HeatmapIsA640By480Png) {
    std::string png = tempPath("heat.png");
    Result r = sim("stats --balls 200 --layout " + source("layouts/sparse.dat") + " --heatmap '" + png + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string bytes = readFile(png);
    // Removed before the first check on the bytes, so that a failed ASSERT leaves no file behind.
    std::remove(png.c_str());
    // 24 bytes reach to the end of the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Reads a big-endian number. Each char goes through uint8_t first, since a signed char of 0x80
    // or more would widen with its high bits set and spoil the OR. Both sizes have such a byte:
    // 640 is 00 00 02 80, that is 2 * 256 + 128.
    auto be32 = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 480u);
}

// Unusable input: exit 2, nothing on stdout, and a message that names what was wrong.
TEST(SimCli, BadInputExitsTwoNamingTheFlagOrFile) {
    // The leading space lets the option be appended directly to a sub-command's name.
    std::string layout = " --layout " + source("layouts/sparse.dat");
    std::string missing = tempPath("no-such-layout.dat");
    struct Case {
        std::string args;
        std::string named;
    };
    // The second member must appear somewhere in stderr. The long seed is 2 to the power 64, one
    // more than a 64-bit unsigned number can hold, so it must be refused and not wrapped to 0. The
    // temporary directory stands for a path that exists but is not a layout file.
    const Case cases[] = {
        {"", "sub-command"},
        {"frobnicate", "frobnicate"},
        {"--bogus", "--bogus"},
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
        {"trace" + layout, "--ball"},
        {"trace --ball 1,2,3,4", "--layout"},
        {"trace --layout '" + missing + "' --ball 1,2,3,4", missing},
        {"trace" + layout + " --ball 1,2,3", "--ball"},
        {"trace" + layout + " --ball 1,2,3,4,5", "--ball"},
        {"trace" + layout + " --ball nan,2,3,4", "--ball"},
        {"trace" + layout + " --ball 1,2,3,4 --frames -1", "--frames"},
        {"trace" + layout + " --ball 1,2,3,4 --frames ten", "--frames"},
        {"replay", "SCRIPT"},
        {"replay '" + missing + "'", missing},
        {"replay /dev/null --dir '" + missing + "'", "--dir"},
    };
    for (const Case& c : cases) {
        Result r = sim(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST(SimCli, UnwritableOutputExitsOne) {
    // The directory is never created, so no file can be opened inside it.
    std::string dir = tempPath("missing-dir");
    Result heat = sim("stats --balls 20 --layout " + source("layouts/sparse.dat") + " --heatmap '" + dir + "/h.png'");
    EXPECT_EQ(heat.status, 1);
    EXPECT_NE(heat.err.find(dir + "/h.png"), std::string::npos) << heat.err;
    EXPECT_NE(heat.out.find("no_pocket"), std::string::npos);  // the report is still printed
    Result png = sim("replay /dev/null --png '" + dir + "/last.png'");
    EXPECT_EQ(png.status, 1);
    EXPECT_NE(png.err.find(dir + "/last.png"), std::string::npos) << png.err;
    // Every write to /dev/full fails for lack of space. With buffered output the error may show
    // only at the flush, so the exit status has to take that into account too.
    EXPECT_EQ(sim("stats --balls 20 --layout " + source("layouts/sparse.dat") + " >/dev/full").status, 1);
    EXPECT_EQ(sim("trace --ball 320,40,0,5 --layout " + source("layouts/sparse.dat") + " >/dev/full").status, 1);
}

TEST(SimCli, HelpOnTheProgramAndEverySubCommand) {
    for (std::string args : {"--help", "stats --help", "trace --help", "replay --help"}) {
        Result r = sim(args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << args;
    }
    // Shows that the sub-command prints its own options and not just the program's general help.
    EXPECT_NE(sim("stats --help").out.find("--heatmap"), std::string::npos);
}

TEST(SimCli, VersionAndUsageNameTheProgramNotItsPath) {
    Result version = sim("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("pelmora-sim ") + PELMORA_VERSION + "\n");
    EXPECT_NE(sim("--help").out.find("Usage: pelmora-sim [OPTIONS] SUBCOMMAND"), std::string::npos);
    EXPECT_NE(sim("stats --help").out.find("Usage: pelmora-sim stats [OPTIONS]"), std::string::npos);
    // PELMORA_SIM is the path by which the binary is run, and the usage text must not repeat it.
    EXPECT_EQ(sim("--help").out.find(PELMORA_SIM), std::string::npos);
}

// Every sub-command's help ends with a worked example, and every example runs as printed, from
// a directory that has the example boards under layouts/.
TEST(SimCli, EveryHelpShowsAnExampleThatWorks) {
    std::string dir = tempPath("examples");
    // The old directory goes first: if its layouts link were still there, ln would follow it and
    // put the new link inside the source tree's own layouts directory.
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && ln -s '" + source("layouts") + "' '" +
                           dir + "/layouts'")
                              .c_str()),
              0);
    for (std::string command : {"trace", "replay", "stats", "sensitivity", "check"}) {
        Result help = sim(command + " --help");
        size_t at = help.out.find("\nExample");
        ASSERT_NE(at, std::string::npos) << command;
        // The text starts at the newline before the heading, so the first line read is empty. It
        // and the heading are skipped below because neither is indented by two spaces.
        std::istringstream lines(help.out.substr(at));
        std::string line;
        int ran = 0;
        std::string script;
        while (std::getline(lines, line)) {
            if (line.rfind("  ", 0) != 0) continue;
            line = line.substr(2);
            if (line.rfind("pelmora-sim ", 0) == 0) {
                // The program's name has 11 characters, so the cut keeps the space after it:
                // "pelmora-sim stats" becomes the binary's path followed by " stats". Other
                // indented lines enter the script unchanged.
                line = std::string(PELMORA_SIM) + line.substr(11);
                ++ran;
            }
            script += line + " && ";
        }
        // Without this, an example section with no command would leave a script of just "true",
        // which succeeds.
        EXPECT_GE(ran, 1) << command;
        // The closing "true" completes the last "&&". The chain stops at the first command that
        // fails and returns its status.
        Result r = simrun::run("cd '" + dir + "' && " + script + "true >/dev/null");
        // check exits 1 when it reports something, as it does for the default board's rails.
        EXPECT_EQ(r.status, command == "check" ? 1 : 0) << command << ": " << script << "\n" << r.err;
    }
    // This removes the link, not the boards it points to.
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
