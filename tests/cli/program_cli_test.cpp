// pelmora-sim as a whole and its headless game: the sub-command required and named when wrong,
// trace and replay's bad input and unwritable output, and the help of each.
#include <gtest/gtest.h>

#include <string>

#include "support/sim_run.h"

namespace {

using simrun::Result;
using simrun::sim;
using simrun::source;
using simrun::tempPath;

// Each pair holds the arguments and the text the error must name. The layout given is a real one,
// so that the other argument is what fails. "nan,2,3,4" has the right number of fields, so
// counting them is not enough to reject it.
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
    // /dev/null reads as an empty script, which leaves the missing directory as the cause of the
    // failure.
    Result png = sim("replay /dev/null --png '" + dir + "/last.png'");
    EXPECT_EQ(png.status, 1);
    EXPECT_NE(png.err.find(dir + "/last.png"), std::string::npos) << png.err;
    // On Linux /dev/full opens normally but fails every write with ENOSPC, so exit status 1
    // depends on the program checking its writes to stdout.
    EXPECT_EQ(sim("trace --ball 320,40,0,5 --layout " + source("layouts/sparse.dat") + " >/dev/full").status, 1);
}

TEST(SimCli, HelpOnTheProgramAndEverySubCommand) {
    simrun::expectHelp("", {"stats", "sensitivity", "check", "trace", "replay"});
    for (const char* cmd : {"stats", "trace", "replay", "sensitivity", "check"}) simrun::expectHelp(cmd);
}

}  // namespace
