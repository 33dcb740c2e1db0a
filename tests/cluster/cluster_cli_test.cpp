// pelmora-sim-mpi from the outside, under mpirun on more ranks than this machine has cores: the
// same reports (but for the threads, the ranks and the times) and the same files, byte for
// byte, as pelmora-sim; one message and exit status 2 on every rank for bad input; a word when
// the ranks leave cores idle; and a rank killed in the middle of a run fails the run without
// touching the output it was to replace.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/sim_run.h"

namespace {

using nlohmann::json;
using simrun::readFile;
using simrun::Result;
using simrun::source;
using simrun::tempPath;

// mpirun runs as root (where the tests do) only when told it may. One machine: shared memory
// between the ranks, no network layer to look for.
std::string mpirun(int ranks, const std::string& options = "") {
    return std::string("env OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 ") + PELMORA_MPIRUN +
           " --oversubscribe --mca pml ob1 --mca btl self,vader " + options + " -np " + std::to_string(ranks) + " " +
           PELMORA_SIM_MPI;
}

// The report without what depends on the machine and the ranks, at any depth (tune's search
// and check carry their own seconds).
json machineFree(json j) {
    if (j.is_object()) {
        for (const char* k : {"threads", "seconds", "confirm_seconds", "balls_per_second", "ranks"}) j.erase(k);
        for (auto& [key, value] : j.items()) value = machineFree(value);
    } else if (j.is_array()) {
        for (json& value : j) value = machineFree(value);
    }
    return j;
}

// One sub-command: its arguments, the files it writes (each as the flag that names it and the
// file's ending), its exit status, and the rank counts it runs on.
struct Command {
    std::string name;
    std::string args;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::vector<int> ranks;
};

struct Outputs {
    json report;
    std::vector<std::string> files;
};

Outputs runCommand(const Command& c, const std::string& program, const std::string& tag) {
    std::string args = c.args + " --json";
    std::vector<std::string> paths;
    for (const auto& [flag, ending] : c.files) {
        paths.push_back(tempPath(c.name + "_" + tag + "_" + flag.substr(2) + ending));
        args += " " + flag + " '" + paths.back() + "'";
    }
    // tune names its --out in the report: every run writes the same path.
    Result r = simrun::run(program + " " + args);
    EXPECT_EQ(r.status, c.status) << program << " " << args << "\n" << r.err;
    Outputs out;
    out.report = machineFree(json::parse(r.out, nullptr, false));
    for (const std::string& p : paths) {
        out.files.push_back(readFile(p));
        std::remove(p.c_str());
    }
    return out;
}

TEST(ClusterCli, ReportsAndFilesAsPelmoraSimOnOneTwoAndThreeRanks) {
    const std::string lattice = source("tests/data/lattice.dat");
    const Command commands[] = {
        {"stats",
         "stats --balls 600 --seed 5 --by-phase 7 --layout " + lattice,
         {{"--heatmap", ".png"}, {"--plot", ".png"}, {"--launches", ".csv"}},
         0,
         {1, 2, 3}},
        // Exact, and B flown only where the moved nail can change a flight.
        {"compare",
         "stats --exact --phases 100..100 --layout " + source("tests/data/splitter.dat") + " --compare " +
             source("tests/data/splitter_moved.dat"),
         {{"--heatmap", ".png"}, {"--launches", ".csv"}},
         0,
         {2, 3}},
        {"sensitivity",
         "sensitivity --exact --phases 100..100 --layout " + source("layouts/sparse.dat"),
         {{"--png", ".png"}},
         0,
         {2, 3}},
        // Findings make check exit 1: the trap holds balls.
        {"check", "check --balls 200 --frames 300 --layout " + source("tests/data/check_trap.dat"), {}, 1, {3}},
        {"tune",
         "tune --layout " + source("layouts/sparse.dat") +
             " --target 7.8,10.7,7.5,11,8.4,12.2 --balls 300 --budget 150000 "
             "--phases 100..102 --moves 1 --out '" +
             tempPath("tuned.dat") + "'",
         {{"--png", ".png"}},
         0,
         {2}},
    };
    for (const Command& c : commands) {
        Outputs alone = runCommand(c, PELMORA_SIM, "alone");
        std::string tuned = readFile(tempPath("tuned.dat"));
        ASSERT_FALSE(alone.report.is_discarded()) << c.name;
        for (const std::string& f : alone.files) EXPECT_FALSE(f.empty()) << c.name;
        for (int ranks : c.ranks) {
            Outputs shared = runCommand(c, mpirun(ranks), std::to_string(ranks));
            // Doubles are printed to the last bit, so equal JSON is equal figures.
            EXPECT_EQ(shared.report, alone.report) << c.name << " on " << ranks << " ranks";
            for (size_t i = 0; i < c.files.size(); ++i) {
                EXPECT_TRUE(shared.files[i] == alone.files[i])
                    << c.name << " on " << ranks << " ranks: " << c.files[i].first << " differs";
            }
            if (c.name == "tune") {
                EXPECT_EQ(readFile(tempPath("tuned.dat")), tuned);
            }
        }
    }
    std::remove(tempPath("tuned.dat").c_str());
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Bad input is found once, by rank 0, and every rank leaves with its exit status: one message
// of ours on stderr (mpirun adds its own lines about the status), nothing on stdout.
TEST(ClusterCli, BadInputGivesOneMessageAndTheSameStatusOnEveryRank) {
    struct Case {
        std::string args;
        std::string message;
        int status;
    };
    const Case cases[] = {
        {"stats --layout /nonexistent/board.dat", "pelmora-sim: --layout: cannot read '/nonexistent/board.dat'", 2},
        {"stats --exact --balls 10 --layout " + source("layouts/sparse.dat"), "pelmora-sim: --exact:", 2},
        {"stats --layout " + source("layouts/sparse.dat") + " --launches /nonexistent/l.csv",
         "pelmora-sim: --launches: '/nonexistent/l.csv'", 1},
    };
    for (const Case& c : cases) {
        Result r = simrun::run(mpirun(3) + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(occurrences(r.err, "pelmora-sim: "), 1u) << c.args << "\n" << r.err;
        EXPECT_EQ(occurrences(r.err, c.message), 1u) << c.args << "\n" << r.err;
    }
}

// mpirun binds each of two ranks to a core of its own: on a machine with more cores that leaves
// cores idle, which the program says once; unbound, the two ranks share the cores and nothing is
// said. A run uses no more threads than it has blocks of balls: there are enough balls here for
// a thread on each core of a large machine.
TEST(ClusterCli, TwoRanksBoundToACoreEachAreWarnedOfTheIdleCores) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
    const int cores = CPU_COUNT(&mask);
    const std::string args = " stats --balls 20000 --json --layout " + source("layouts/sparse.dat");
    Result bound = simrun::run(mpirun(2, "--bind-to core") + args);
    ASSERT_EQ(bound.status, 0) << bound.err;
    EXPECT_EQ(occurrences(bound.err, "pelmora-sim-mpi: on "), cores > 2 ? 1u : 0u) << bound.err;
    if (cores > 2) {
        EXPECT_NE(bound.err.find("stay idle"), std::string::npos) << bound.err;
    }
    Result shared = simrun::run(mpirun(2, "--bind-to none") + args);
    ASSERT_EQ(shared.status, 0) << shared.err;
    EXPECT_EQ(occurrences(shared.err, "pelmora-sim-mpi: on "), 0u) << shared.err;
    EXPECT_EQ(json::parse(shared.out)["threads"], (cores + 1) / 2);
}

// The children of parent that are rank rank of their job.
pid_t rankProcess(pid_t parent, int rank) {
    const std::string wanted = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return -1;
    pid_t found = -1;
    while (dirent* e = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid != parent) continue;
        std::string env = readFile("/proc/" + std::to_string(pid) + "/environ");
        std::replace(env.begin(), env.end(), '\0', '\n');
        if (("\n" + env).find("\n" + wanted + "\n") != std::string::npos) found = pid;
    }
    ::closedir(proc);
    return found;
}

// CPU seconds that process has used so far.
double cpuSeconds(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    long user = 0;
    long system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return names;
}

// Rank 1 killed while the ranks fly: mpirun ends the run with a failure, and the launches file
// that the run was to replace is still the old one, with nothing left beside it.
TEST(ClusterCli, RankKilledMidRunFailsTheRunAndKeepsTheOldOutput) {
    std::string dir = tempPath("killed");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string out = dir + "/launches.csv";
    const std::string old = "the old launches\n";
    std::ofstream(out) << old;

    // Some ten seconds of flights on each of the two ranks, so that the kill comes well before
    // the end.
    const std::string command = "exec " + mpirun(2) + " stats --balls 400000 --threads 1 --layout " +
                                source("tests/data/lattice.dat") + " --launches '" + out + "' --json";
    pid_t job = ::fork();
    ASSERT_GE(job, 0);
    // On a failed assertion below, mpirun is told to end the job (it ends its ranks) and reaped.
    struct JobGuard {
        pid_t pid;
        ~JobGuard() {
            if (pid <= 0) return;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } guard{job};
    if (job == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_t victim = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (victim < 0) victim = rankProcess(job, 1);
        // Past its start-up: flying its share.
        if (victim > 0 && cpuSeconds(victim) >= 0.5) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GT(victim, 0) << "rank 1 never showed up";
    int raw = 0;
    EXPECT_EQ(::waitpid(job, &raw, WNOHANG), 0) << "the run ended before the kill";
    ::kill(victim, SIGKILL);
    ASSERT_EQ(::waitpid(job, &raw, 0), job);
    guard.pid = -1;
    EXPECT_FALSE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "mpirun reported success";
    EXPECT_EQ(readFile(out), old);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"launches.csv"});
    std::remove(out.c_str());
    ::rmdir(dir.c_str());
}

}  // namespace
