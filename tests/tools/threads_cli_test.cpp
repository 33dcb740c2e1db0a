// pelmora-sim's threaded sub-commands on a board where the balls bounce a long time, run on 1,
// 2, 7 and 16 threads (more than the cores): the JSON reports equal but for the threads and the
// time, and the pictures byte for byte the same.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace {

using nlohmann::json;
using simrun::machineFree;
using simrun::pngSize;
using simrun::readFile;
using simrun::runJson;
using simrun::source;
using simrun::tempPath;

const std::string kLattice = source("tests/data/lattice.dat");
// One sub-command: its arguments, the pictures it is asked to write (each given as the flag
// that names its file), its exit status, and the thread counts it runs on (the first is the
// reference). The slower ones, kept short under ThreadSanitizer, stop at 7 threads.
struct Command {
    std::string name;
    std::string args;
    std::vector<std::string> pictures;
    int status;
    std::vector<int> threads;
};

TEST(ThreadCountCli, ReportsAndPicturesTheSameOnAnyNumberOfThreads) {
    const Command commands[] = {
        {"stats",
         "stats --balls 1000 --seed 5 --by-phase 7 --layout " + kLattice,
         {"--heatmap", "--plot"},
         0,
         {1, 2, 7, 16}},
        {"compare",
         "stats --balls 500 --seed 6 --layout " + kLattice + " --compare " + source("layouts/classic.dat"),
         {"--heatmap"},
         0,
         {1, 2, 7}},
        {"sensitivity", "sensitivity --balls 120 --seed 7 --layout " + kLattice, {"--png"}, 0, {1, 2, 7}},
        // Findings make check exit 1; the lattice's walls of nails are findings.
        {"check", "check --balls 500 --seed 8 --frames 180 --layout " + kLattice, {}, 1, {1, 2, 7}},
    };
    for (const Command& c : commands) {
        json first;
        std::vector<std::string> firstPictures;
        for (int threads : c.threads) {
            std::string args = c.args + " --threads " + std::to_string(threads);
            std::vector<std::string> paths;
            for (size_t i = 0; i < c.pictures.size(); ++i) {
                paths.push_back(tempPath(c.name + std::to_string(threads) + "_" + std::to_string(i) + ".png"));
                args += " " + c.pictures[i] + " '" + paths.back() + "'";
            }
            json j = runJson(args, c.status);
            if (j.contains("threads")) {
                EXPECT_EQ(j["threads"], threads) << args;
            }
            std::vector<std::string> pictures;
            for (const std::string& p : paths) {
                EXPECT_EQ(pngSize(p), (std::pair<uint32_t, uint32_t>{640, 480})) << p;
                pictures.push_back(readFile(p));
                std::remove(p.c_str());
            }
            if (threads == c.threads.front()) {
                first = machineFree(j);
                firstPictures = pictures;
                continue;
            }
            // Doubles are printed to the last bit, so equal JSON is equal figures.
            EXPECT_EQ(machineFree(j), first) << args;
            for (size_t i = 0; i < pictures.size(); ++i) {
                EXPECT_TRUE(pictures[i] == firstPictures[i]) << args << ": " << c.pictures[i] << " differs";
            }
        }
        if (c.name == "check") {
            bool stuck = false;
            for (const json& f : first["findings"]) stuck = stuck || f["kind"] == "stuck";
            EXPECT_TRUE(stuck) << "the frame cap should leave stuck balls";
        }
    }
}

// Without --threads a run takes the cores it may run on, not the machine's: under taskset the
// cores taskset leaves it (when the machine has them).
TEST(ThreadCountCli, DefaultIsTheCoresTheProcessMayRunOn) {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (int cores : {1, 2, 3}) {
        if (cores > online) continue;
        const std::string cpus = cores == 1 ? "0" : "0-" + std::to_string(cores - 1);
        // Enough blocks of balls for every thread.
        simrun::Result r = simrun::run("taskset -c " + cpus + " " + std::string(PELMORA_SIM) +
                                       " stats --balls 1000 --json --layout " + source("layouts/sparse.dat"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json::parse(r.out)["threads"], cores) << "taskset -c " << cpus;
    }
}

}  // namespace
