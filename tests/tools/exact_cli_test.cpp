// --exact from the outside: the usage errors, the exact report's members, the launches file
// whose weighted sums are the report's counts and whose launches trace to their frames, the
// comparison whose differences are exact, check's stuck launches with the command that shows
// them, and sensitivity. Every exact run here covers two sweep phases (--phases), not the whole
// period, so that the suite stays short.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace {

using nlohmann::json;
using simrun::BadInput;
using simrun::expectBadInput;
using simrun::machineFree;
using simrun::readFile;
using simrun::Result;
using simrun::runJson;
using simrun::sim;
using simrun::source;
using simrun::tempPath;

// Runs stats, check and sensitivity with --exact and holds their results against one another: the
// JSON report against sums over the launches file, and single launches against what trace prints
// for them. kPart selects the phases and kPartDraws is the number of draws they hold, so the two
// have to change together. csvRows splits both the launches files and the trace output. Launches
// files go to temporary paths and are removed as soon as they are read, before the assertions that
// could leave the test.
const std::string kSplitter = source("tests/data/splitter.dat");
const std::string kMoved = source("tests/data/splitter_moved.dat");
// Starts with a space because it is appended straight to a path; both ends of the range are
// included.
const std::string kPart = " --exact --phases 179..180";  // both sides of the sweep's centre
// 2 phases times 5151 * 31 = 159,681 draws make 319,362, the number the text report is searched
// for below.
constexpr uint64_t kPartDraws = 2 * 5151 * 31;

TEST(SimExact, UsageErrorsNameTheFlag) {
    // The refused --phases values are a range outside the limits, a reversed one and a single
    // number; 61..62, used further down, is accepted.
    expectBadInput({
        {"stats --exact --balls 5 --layout " + kSplitter, "--balls"},
        {"stats --exact --seed 2 --layout " + kSplitter, "--seed"},
        {"stats --phases 100..101 --layout " + kSplitter, "--phases"},
        {"stats --exact --phases 50..60 --layout " + kSplitter, "--phases"},
        {"stats --exact --phases 101..100 --layout " + kSplitter, "--phases"},
        {"stats --exact --phases 100 --layout " + kSplitter, "--phases"},
        {"sensitivity --exact --balls 3 --layout " + kSplitter, "--balls"},
        {"check --exact --seed 1 --layout " + kSplitter, "--seed"},
    });
}

TEST(SimExact, CountsWholeDrawsWithIntervalsThatAreTheShares) {
    json j = runJson("stats --threads 1 --layout " + kSplitter + kPart);
    EXPECT_EQ(j["exact"], true);
    EXPECT_EQ(j["balls"], kPartDraws);
    // An exact run goes through all the draws instead of sampling them, so there is no seed to
    // report.
    EXPECT_TRUE(j["seed"].is_null());
    EXPECT_EQ(j["phases"], json::array({179, 180}));
    EXPECT_GT(j["flights"].get<uint64_t>(), 20000u);
    // Fewer flights than draws: draws that share a launch are flown once and counted by weight.
    EXPECT_LT(j["flights"].get<uint64_t>(), kPartDraws);
    for (const json& p : j["pockets"]) {
        EXPECT_TRUE(p["count"].is_number_unsigned());
        // Dividing the same two integers gives the same double, so plain equality holds. A count
        // of 159,681 would be a share of 0.5.
        EXPECT_EQ(p["share"].get<double>(), p["count"].get<double>() / static_cast<double>(kPartDraws));
        // With nothing sampled the interval has no width, and both its ends are the share itself.
        EXPECT_EQ(p["exact"], json::array({p["share"], p["share"]}));
        EXPECT_EQ(p["interval"], "exact");
    }
    json two = runJson("stats --threads 2 --layout " + kSplitter + kPart);
    // The thread count may change the time taken but no result; machineFree drops the members that
    // may differ.
    EXPECT_EQ(machineFree(j), machineFree(two));
    Result text = sim("stats --layout " + kSplitter + kPart);
    EXPECT_NE(text.out.find("319,362 draws"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("exact"), std::string::npos);
}

// Plain splitting at commas, with no quoting. An empty last cell is dropped, and a line without
// commas, such as those of trace, becomes a row of one cell.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream l(line);
        std::string cell;
        while (std::getline(l, cell, ',')) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

TEST(SimExact, TheLaunchesFileAddsUpToTheReportAndItsLaunchesTrace) {
    const std::string csv = tempPath("launches.csv");
    json j = runJson("stats --layout " + kSplitter + kPart + " --launches " + csv);
    auto rows = csvRows(readFile(csv));
    std::remove(csv.c_str());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"x", "vx", "vy", "weight", "frames", "stuck", "v0", "v1", "v2", "v3",
                                                 "v4", "v5", "launch", "pocket"}));
    // One row per flight, after the header.
    ASSERT_EQ(rows.size() - 1, j["flights"].get<size_t>());
    uint64_t draws = 0, none = 0, frames = 0;
    uint64_t counts[6] = {};
    for (size_t r = 1; r < rows.size(); ++r) {
        // Column 3 is the weight, 4 the frames, 6 to 11 the six pocket values and 13 the pocket. A
        // row of weight 3 with 0,0,1,0,0,0 adds 3 to draws and to counts[2], and its pocket has to
        // be 2.
        uint64_t w = std::stoull(rows[r][3]);
        draws += w;
        frames += w * std::stoull(rows[r][4]);
        int first = -1;
        for (int p = 0; p < 6; ++p) {
            uint64_t v = std::stoull(rows[r][6 + p]);
            counts[p] += w * v;
            // Keeps the lowest pocket with a value. It stays -1 when there is none, which is also
            // what the pocket column then has to say.
            if (v > 0 && first < 0) first = p;
        }
        if (first < 0) none += w;
        EXPECT_EQ(rows[r][13], std::to_string(first)) << r;
    }
    // The weights add up to the whole, so no draw is lost or counted twice.
    EXPECT_EQ(draws, kPartDraws);
    EXPECT_EQ(none, j["no_pocket"].get<uint64_t>());
    for (int p = 0; p < 6; ++p) EXPECT_EQ(counts[p], j["pockets"][p]["count"].get<uint64_t>()) << p;
    // The frames are summed as integers and divided once, so the mean can be compared without a
    // tolerance.
    EXPECT_EQ(static_cast<double>(frames) / static_cast<double>(draws), j["frames"]["mean"].get<double>());

    // A launch of the file is the ball that trace flies from where and how it was launched.
    for (size_t r : {size_t{1}, rows.size() / 3, rows.size() - 1}) {
        const auto& row = rows[r];
        // The cells are passed on as the file's own text, so no rounding comes in between. The
        // file has no column for y; the launch height 40 is supplied here.
        Result t = sim("trace --layout " + kSplitter + " --ball " + row[0] + ",40," + row[1] + "," + row[2]);
        ASSERT_EQ(t.status, 0) << t.err;
        auto lines = csvRows(t.out);
        // The last line of a trace lists the pockets, so the number of lines less one is the
        // number of frames.
        EXPECT_EQ(std::to_string(lines.size() - 1), row[4]) << r;
        std::string pockets = "pockets";
        for (int p = 0; p < 6; ++p) pockets += " " + row[6 + p];
        EXPECT_EQ(lines.back()[0], pockets) << r;
    }
}

// The launch column joins the files of parts of the period: a launch that two parts share has
// the same index in both, its index in the whole period's set; a sampled ball's is its number.
TEST(SimExact, TheLaunchesFilesOfTwoPartsJoinOnTheLaunch) {
    std::map<std::string, std::string> byLaunch;  // x,vx,vy by launch index
    std::set<std::string> shared;
    // The two ranges overlap in phase 62, whose launches therefore appear in both files.
    for (const char* phases : {"61..62", "62..63"}) {
        const std::string csv = tempPath("part.csv");
        runJson("stats --exact --phases " + std::string(phases) + " --layout " + kSplitter + " --launches " + csv);
        auto rows = csvRows(readFile(csv));
        std::remove(csv.c_str());
        ASSERT_GT(rows.size(), 1u);
        ASSERT_EQ(rows[0][12], "launch");
        for (size_t r = 1; r < rows.size(); ++r) {
            const std::string launch = rows[r][0] + "," + rows[r][1] + "," + rows[r][2];
            // emplace leaves an existing entry alone, so for an index seen before, it->second is
            // still the earlier launch and the comparison below has something to test. For a fresh
            // index it holds trivially.
            auto [it, fresh] = byLaunch.emplace(rows[r][12], launch);
            EXPECT_EQ(it->second, launch) << phases << " row " << r;
            if (!fresh) shared.insert(rows[r][12]);
        }
    }
    // Shows that the files really overlapped; with no shared index the comparisons above would
    // prove nothing.
    EXPECT_GT(shared.size(), 1000u);  // phase 62's launches
    const std::string csv = tempPath("sampled.csv");
    runJson("stats --balls 40 --layout " + kSplitter + " --launches " + csv);
    auto rows = csvRows(readFile(csv));
    std::remove(csv.c_str());
    ASSERT_EQ(rows.size(), 41u);
    // Row 0 is the header, so row 1 is ball 0 and row 40 is ball 39.
    for (size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r][12], std::to_string(r - 1));
}

TEST(SimExact, AComparisonIsExactAndFliesBOnlyWhereTheMoveReaches) {
    const std::string csv = tempPath("compare.csv");
    json j = runJson("stats --layout " + kSplitter + " --compare " + kMoved + kPart + " --launches " + csv);
    auto rows = csvRows(readFile(csv));
    std::remove(csv.c_str());
    // A comparison inserts its columns for the second layout from index 12 on, which moves launch
    // from 12 to 20 and pocket from 13 to 21.
    ASSERT_EQ(rows[0].size(), 23u);
    EXPECT_EQ(rows[0][12], "frames_b");
    EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 20, rows[0].end()),
              (std::vector<std::string>{"launch", "pocket", "pocket_b"}));
    // Fewer second flights than rows: where the moved nail cannot matter, the first layout's
    // flight serves for both.
    EXPECT_LT(j["flights_b"].get<uint64_t>(), rows.size() - 1);
    for (const json& p : j["pockets"]) {
        // The counts are subtracted before the single division. Subtracting two shares could round
        // differently in the last bit and fail the equality below.
        double diff = (p["count_b"].get<double>() - p["count"].get<double>()) / static_cast<double>(kPartDraws);
        EXPECT_EQ(p["diff"].get<double>(), diff);
        EXPECT_EQ(p["diff_exact"], json::array({p["diff"], p["diff"]}));
        // There is no sampling error to allow for, so a difference of even one draw is
        // significant.
        EXPECT_EQ(p["significant"], diff != 0.0);
    }
}

TEST(SimExact, CheckListsEveryStuckLaunchWithItsDrawsAndTrace) {
    json j = runJson("check --frames 100 --layout " + source("tests/data/check_trap.dat") + kPart, 1);
    EXPECT_EQ(j["exact"], true);
    EXPECT_EQ(j["balls"], kPartDraws);
    uint64_t draws = 0;
    std::string command;
    for (const json& f : j["findings"]) {
        if (f["kind"] != "stuck") continue;
        for (const json& b : f["balls"]) {
            draws += b["draws"].get<uint64_t>();
            // Keeps the first stuck launch's command, to be run below.
            if (command.empty()) command = b["trace"];
        }
    }
    EXPECT_GT(draws, 0u);
    // rfind from position 0 can match only at the start, so this is a prefix test. The program's
    // name is then cut off, because sim puts the path of the tested program in front.
    ASSERT_EQ(command.rfind("pelmora-sim trace ", 0), 0u) << command;
    // The listed command shows the ball still in flight at the cap.
    Result t = sim(command.substr(std::string("pelmora-sim ").size()));
    ASSERT_EQ(t.status, 0) << t.err;
    auto lines = csvRows(t.out);
    ASSERT_GE(lines.size(), 2u);
    // The line before the closing pockets line is the last frame. It has to begin with frame 100,
    // the cap given to check, and end in the active value 1.
    const std::string last = lines[lines.size() - 2][0];
    EXPECT_EQ(last.substr(0, 4), "100 ") << last;
    EXPECT_EQ(last.back(), '1') << last;
}

TEST(SimExact, SensitivityIsExactOverTheDraws) {
    json j = runJson("sensitivity --layout " + kSplitter + kPart);
    EXPECT_EQ(j["exact"], true);
    EXPECT_EQ(j["balls"], kPartDraws);
    // Fatal, since the first nail is read next.
    ASSERT_FALSE(j["nails"].empty());
    const json& top = j["nails"][0];
    EXPECT_EQ(top["significant"], top["diff"].get<double>() != 0.0);
    EXPECT_EQ(top["diff_exact"], json::array({top["diff"], top["diff"]}));
    // A nail can change the outcome only of draws whose ball it touched, so changed cannot exceed
    // touched.
    EXPECT_LE(top["changed"].get<uint64_t>(), top["touched"].get<uint64_t>());
}

}  // namespace

namespace {

TEST(SimExact, AnUnwritableLaunchesFileFailsBeforeTheRun) {
    // The directory doesn't exist, so the file cannot be created. This is exit 1, a failure to
    // write, and not the 2 of a usage error; the empty stdout shows that no report was printed
    // first.
    Result r = sim("stats --balls 5 --layout " + kSplitter + " --launches /nonexistent-dir/launches.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--launches"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/nonexistent-dir/launches.csv"), std::string::npos) << r.err;
}

}  // namespace
