// pelmora-sim tune from the outside: the layout written with only the moved nails changed, the
// report's contract, and the exit status of bad targets, options and an unwritable --out.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "support/sim_run.h"

namespace {

using nlohmann::json;
using simrun::Result;
using simrun::sim;
using simrun::source;
using simrun::tempPath;

const std::string kSplitter = source("tests/data/splitter.dat");

TEST(TuneCli, WritesTheMovedLayoutAndItsProof) {
    std::string out = tempPath("tuned.dat");
    std::string png = tempPath("tuned.png");
    json j = simrun::runJson(
        "tune --layout " + kSplitter +
        " --target max:2 --moves 1 --balls 300 --budget 200000 --phases 161..162 --check-balls 2000 --out '" + out +
        "' --png '" + png + "' --json");
    ASSERT_EQ(j["moves"].size(), 1u);
    EXPECT_EQ(j["moves"][0]["slot"], 46);
    EXPECT_NE(j["check"]["seed"], j["search"]["seed"]);
    EXPECT_EQ(j["pockets"].size(), 6u);
    EXPECT_GT(j["distance_diff"]["diff"].get<double>(), 0.0);
    // B is A line for line but for the moved slot.
    std::string a = simrun::readFile(kSplitter);
    std::string b = simrun::readFile(out);
    ASSERT_EQ(a.size() > 0, true);
    int differing = 0;
    size_t ia = 0, ib = 0;
    for (int line = 0; line < 150; ++line) {
        size_t ea = a.find('\n', ia), eb = b.find('\n', ib);
        ASSERT_NE(eb, std::string::npos);
        if (a.substr(ia, ea - ia) != b.substr(ib, eb - ib)) {
            ++differing;
            EXPECT_EQ(line, 46);
        }
        ia = ea + 1;
        ib = eb + 1;
    }
    EXPECT_EQ(differing, 1);
    EXPECT_EQ(simrun::pngSize(png), std::make_pair(640u, 480u));
    Result text = sim("tune --layout " + kSplitter +
                      " --target max:2 --moves 1 --balls 300 --budget 200000 --phases 161..162 --out '" + out + "'");
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("B - A"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("exact"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("search stopped: "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("none"), std::string::npos) << text.out;
    // The exact proof covers the phases asked for, and its figures are whole draws.
    json e = simrun::runJson("tune --layout " + kSplitter +
                             " --target max:2 --moves 1 --balls 300 --budget 200000 --phases 161..162 --out '" + out +
                             "' --json");
    EXPECT_EQ(e["check"]["exact"], true);
    EXPECT_EQ(e["check"]["phases"], json::array({161, 162}));
    EXPECT_EQ(e["distance_interval"], "exact");
    EXPECT_EQ(e["distance_b"]["exact"][0], e["distance_b"]["value"]);
    EXPECT_EQ(e["search"]["end_distance"], e["distance_b"]["value"]);
    // The exact proof is the search's own flights: A its first flight, B its confirmations.
    EXPECT_EQ(e["check"]["flights"], 0);
    // The share of the draws that reach no pocket, under A and B.
    const double draws = e["check"]["balls"].get<double>();
    EXPECT_EQ(e["no_pocket_share"].get<double>(), e["no_pocket"].get<double>() / draws);
    EXPECT_EQ(e["no_pocket_share_b"].get<double>(), e["no_pocket_b"].get<double>() / draws);
    std::remove(out.c_str());
    std::remove(png.c_str());
}

TEST(TuneCli, BadInputExitsTwoNamingIt) {
    std::string out = " --out '" + tempPath("never.dat") + "'";
    std::string base = "tune --layout " + kSplitter + out;
    simrun::expectBadInput({
        {base + " --target 10,10,10,10,10", "--target"},
        {base + " --target 10,10,10,10,10,10,10", "--target"},
        {base + " --target 50,50,10,0,0,0", "--target"},
        {base + " --target 10,10,10,10,10,-1", "--target"},
        {base + " --target 10,10,10,10,10,x", "--target"},
        {base + " --target 101,0,0,0,0,0", "--target"},
        {base + " --target max:6", "--target"},
        {base + " --target min:", "--target"},
        {base + " --target best:1", "--target"},
        {base + " --target max:1 --radius 0", "--radius"},
        {base + " --target max:1 --seed x", "--seed"},
        {base + " --target max:1 --balls 0", "--balls"},
        {base + " --target max:1 --budget 0", "--budget"},
        {base + " --target max:1 --time 0", "--time"},
        {base + " --target max:1 --phases 5..1", "--phases"},
        {"tune --layout /nonexistent/a.dat --target max:1" + out, "--layout"},
        {"tune --layout " + kSplitter + " --target max:1", "--out"},
    });
    // Refused before any flight with status 1: an --out that cannot be written, an --out that
    // is the start itself (by another name too), a --png that cannot be written.
    const std::string copy = tempPath("start.dat");
    ASSERT_EQ(
        sim("tune --layout " + kSplitter + " --target max:1 --budget 1 --phases 100..100 --out '" + copy + "'").status,
        0);
    const std::string before = simrun::readFile(copy);
    const std::string dotted = tempPath("./start.dat");
    for (const auto& [args, flag] : std::vector<std::pair<std::string, std::string>>{
             {" --out /nonexistent/dir/b.dat", "--out"},
             {" --out '" + copy + "'", "--out"},
             {" --out '" + dotted + "'", "--out"},
             {" --out '" + tempPath("b.dat") + "' --png /nonexistent/dir/b.png", "--png"}}) {
        Result r = sim("tune --layout '" + copy + "' --target max:1" + args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find(flag), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(r.err.find("flights"), std::string::npos) << "refused before the search: " << r.err;
    }
    EXPECT_EQ(simrun::readFile(copy), before);
    std::remove(copy.c_str());
}

}  // namespace
