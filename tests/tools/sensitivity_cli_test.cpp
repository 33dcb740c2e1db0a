// pelmora-sim sensitivity from the outside: the nail that decides between pockets ranks first,
// flying only the touched balls again is exact, and the exit status of bad input and of output
// that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace {

using nlohmann::json;
using simrun::machineFree;
using simrun::Result;
using simrun::runJson;
using simrun::sim;
using simrun::source;
using simrun::tempPath;

const std::string kSplitter = source("tests/data/splitter.dat");
constexpr int kSplitterNail = 46;  // the one nail between the channel and the pockets

TEST(Sensitivity, TheNailThatDecidesBetweenPocketsRanksFirst) {
    json j = runJson("sensitivity --balls 200 --seed 3 --layout " + kSplitter);
    ASSERT_EQ(j["nails"].size(), 47u);
    const json& top = j["nails"][0];
    EXPECT_EQ(top["slot"], kSplitterNail);
    EXPECT_EQ(top["x"], 314);
    EXPECT_EQ(top["pocket"], 2);
    EXPECT_GT(top["diff"].get<double>(), 0.5);
    EXPECT_TRUE(top["significant"].get<bool>());
    double last = 1.0;
    for (const json& n : j["nails"]) {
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
        EXPECT_EQ(every["flights"].get<uint64_t>(), static_cast<uint64_t>(c.balls) * (1 + c.nails)) << c.layout;
        EXPECT_LT(quick["flights"].get<uint64_t>(), every["flights"].get<uint64_t>()) << c.layout;
        quick.erase("flights");
        every.erase("flights");
        EXPECT_EQ(machineFree(quick), machineFree(every)) << c.layout;
    }
    std::string png = tempPath("sensitivity.png");
    Result r = sim("sensitivity --balls 50 --layout " + kSplitter + " --png '" + png + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n +1 +46 +314 +400 "))) << r.out;
    EXPECT_EQ(simrun::pngSize(png), std::make_pair(640u, 480u));
    std::remove(png.c_str());
}

TEST(SensitivityCli, BadInputExitsTwoNamingTheFlagOrFile) {
    std::string layout = " --layout " + kSplitter;
    std::string missing = tempPath("no-such-layout.dat");
    simrun::expectBadInput({
        {"sensitivity", "--layout"},
        {"sensitivity --layout '" + missing + "'", missing},
        {"sensitivity" + layout + " --balls 0", "--balls"},
        {"sensitivity" + layout + " --seed x", "--seed"},
        {"sensitivity" + layout + " --threads 0", "--threads"},
        {"sensitivity" + layout + " --png", "--png"},
        {"sensitivity" + layout + " --bogus", "--bogus"},
    });
}

TEST(SensitivityCli, UnwritableOutputExitsOneAndStillReports) {
    std::string dir = tempPath("missing-dir");
    Result r = sim("sensitivity --balls 20 --layout " + kSplitter + " --png '" + dir + "/s.png'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\ntime       "), std::string::npos);
    EXPECT_EQ(sim("sensitivity --balls 10 --layout " + kSplitter + " >/dev/full").status, 1);
}

TEST(SensitivityCli, Help) { simrun::expectHelp("sensitivity", {"--png", "--every-ball"}); }

}  // namespace
