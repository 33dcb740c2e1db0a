// pelmora-sim as a whole and its headless game: the sub-command required and named when wrong,
// trace and replay's bad input and unwritable output, and the help of each.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/sim_run.h"

namespace {

using simrun::Result;
using simrun::sim;
using simrun::source;
using simrun::tempPath;

TEST(SimCli, BadInputExitsTwoNamingTheFlagOrFile) {
    std::string layout = " --layout " + source("layouts/sparse.dat");
    std::string missing = tempPath("no-such-layout.dat");
    simrun::expectBadInput({
        {"", "sub-command"},
        {"frobnicate", "frobnicate"},
        {"--bogus", "--bogus"},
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
    });
}

TEST(SimCli, UnwritableOutputExitsOne) {
    std::string dir = tempPath("missing-dir");
    Result png = sim("replay /dev/null --png '" + dir + "/last.png'");
    EXPECT_EQ(png.status, 1);
    EXPECT_NE(png.err.find(dir + "/last.png"), std::string::npos) << png.err;
    EXPECT_EQ(sim("trace --ball 320,40,0,5 --layout " + source("layouts/sparse.dat") + " >/dev/full").status, 1);
}

// A layout with a typo, as a new user makes it: a ';' for the first comma of line 30.
std::string typoLayout() {
    std::string bytes = simrun::readFile(source("layouts/default.dat"));
    bytes[bytes.find("\n1,291,100") + 2] = ';';
    return bytes;
}

using pel::test::writeFile;

// trace and replay say where a reading stopped on stderr alone: their stdout is what the same
// table read to its end gives.
TEST(SimCli, TraceAndReplaySayAnIncompleteReadOnStderrOnly) {
    const std::string typo = typoLayout();
    const std::string whole = tempPath("whole.dat");
    const std::string cut = tempPath("typo.dat");
    writeFile(cut, typo);
    writeFile(whole, typo.substr(0, typo.find(';')));  // the same table, read to its end
    const std::string ball = " --ball 320,40,0.5,5 --frames 300";
    Result a = sim("trace --layout '" + cut + "'" + ball);
    Result b = sim("trace --layout '" + whole + "'" + ball);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(b.err, "");
    EXPECT_NE(a.err.find("reading stopped at line 30, column 2 (';')"), std::string::npos) << a.err;
    std::remove(cut.c_str());
    std::remove(whole.c_str());
}

// Without --dir, replay works on a copy of the calling folder's files in a new temporary folder
// that stderr names: the caller's layout is never written, and the report is the one a --dir
// run on the same files gives.
TEST(SimCli, ReplayWithoutDirLeavesTheCallingFolderAlone) {
    const std::string here = tempPath("caller");
    const std::string other = tempPath("other");
    ASSERT_EQ(std::system(("rm -rf '" + here + "' '" + other + "' && mkdir -p '" + here + "' '" + other + "'").c_str()),
              0);
    const std::string typo = typoLayout();
    writeFile(here + "/nailData.dat", typo);
    writeFile(other + "/nailData.dat", typo);
    const std::string script = tempPath("escape.txt");
    writeFile(script, "mouse 100 100\ndown lmb\nframe\nup lmb\ndown esc\nframe\n");
    Result copy = simrun::run("cd '" + here + "' && " + std::string(PELMORA_SIM) + " replay '" + script + "'");
    Result inDir = sim("replay '" + script + "' --dir '" + other + "'");
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, inDir.out);
    EXPECT_NE(copy.out.find("\"saved\":true"), std::string::npos) << copy.out;
    EXPECT_EQ(simrun::readFile(here + "/nailData.dat"), typo);
    Result listing = simrun::run("ls -A '" + here + "'");
    EXPECT_EQ(listing.out, "nailData.dat\n");
    const size_t tag = copy.err.find("pelmora-replay-");
    ASSERT_NE(tag, std::string::npos) << copy.err;
    const size_t at = copy.err.rfind(' ', tag) + 1;
    const std::string folder = copy.err.substr(at, copy.err.find('\n', tag) - at);
    EXPECT_EQ(simrun::readFile(folder + "/nailData.dat"), simrun::readFile(other + "/nailData.dat"));
    EXPECT_NE(copy.err.find("reading stopped at line 30"), std::string::npos) << copy.err;
    std::system(("rm -rf '" + folder + "' '" + here + "' '" + other + "' '" + script + "'").c_str());
}

TEST(SimCli, HelpOnTheProgramAndEverySubCommand) {
    simrun::expectHelp("", {"stats", "sensitivity", "check", "trace", "replay"});
    for (const char* cmd : {"stats", "trace", "replay", "sensitivity", "check"}) simrun::expectHelp(cmd);
}

TEST(SimCli, VersionAndUsageNameTheProgramNotItsPath) {
    Result version = sim("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("pelmora-sim ") + PELMORA_VERSION + "\n");
    EXPECT_NE(sim("--help").out.find("Usage: pelmora-sim [OPTIONS] SUBCOMMAND"), std::string::npos);
    EXPECT_NE(sim("stats --help").out.find("Usage: pelmora-sim stats [OPTIONS]"), std::string::npos);
    EXPECT_EQ(sim("--help").out.find(PELMORA_SIM), std::string::npos);
}

// Every sub-command's help ends with a worked example, and every example runs as printed, from
// a directory that has the example boards under layouts/.
TEST(SimCli, EveryHelpShowsAnExampleThatWorks) {
    std::string dir = tempPath("examples");
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && ln -s '" + source("layouts") + "' '" +
                           dir + "/layouts'")
                              .c_str()),
              0);
    for (std::string command : {"trace", "replay", "stats", "sensitivity", "check", "tune"}) {
        Result help = sim(command + " --help");
        size_t at = help.out.find("\nExample");
        ASSERT_NE(at, std::string::npos) << command;
        std::istringstream lines(help.out.substr(at));
        std::string line;
        int ran = 0;
        std::string script;
        while (std::getline(lines, line)) {
            if (line.rfind("  ", 0) != 0) continue;
            line = line.substr(2);
            if (line.rfind("pelmora-sim ", 0) == 0) {
                line = std::string(PELMORA_SIM) + line.substr(11);
                ++ran;
            }
            script += line + " && ";
        }
        EXPECT_GE(ran, 1) << command;
        Result r = simrun::run("cd '" + dir + "' && " + script + "true >/dev/null");
        // The default board passes check: its rails are told for information.
        EXPECT_EQ(r.status, 0) << command << ": " << script << "\n" << r.err;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
