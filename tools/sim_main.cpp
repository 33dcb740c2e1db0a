// pelmora-sim: the board without a window. trace one ball, replay a session, measure a layout,
// compare two, find the nails that matter, check a layout for what a designer should know. The
// program itself, which pelmora-sim and pelmora-sim-mpi both run (main.cpp is pelmora-sim's).
#include <cstdio>

#include "core/system.h"
#include "tools/commands.h"

namespace {
constexpr const char* kCommands = "trace, replay, stats, sensitivity, check or tune";

// A worked example under each sub-command's help; the boards named are the example layouts.
struct Example {
    const char* command;
    const char* text;
};
constexpr Example kExamples[] = {
    {"trace",
     "Example: one ball from the shooter's centre, 0.5 px/frame to the right and 5 down, for at\n"
     "most 200 frames; the last line gives the pocket counts:\n"
     "  pelmora-sim trace --layout layouts/default.dat --ball 320,40,0.5,5 --frames 200"},
    {"replay",
     "Example: launch one ball on the default board, wait for it, save with Escape, keep the last\n"
     "frame as a picture:\n"
     "  mkdir -p try && cp layouts/default.dat try/nailData.dat\n"
     "  printf 'down space\\nframe\\nup space\\nframe 200\\ndown esc\\nframe\\n' > try/session.txt\n"
     "  pelmora-sim replay try/session.txt --dir try --png try/last.png"},
    {"stats",
     "Examples: the pocket shares of 20,000 balls and where they went; what the default board\n"
     "changes against the classic one, over the same balls; the shares by where the shooter stood:\n"
     "  pelmora-sim stats --layout layouts/default.dat --balls 20000 --heatmap heat.png\n"
     "  pelmora-sim stats --layout layouts/classic.dat --compare layouts/default.dat --balls 5000\n"
     "  pelmora-sim stats --layout layouts/default.dat --by-phase 10 --plot phase.png"},
    {"sensitivity",
     "Example: which nails of the default board matter most, over 2,000 balls, as a picture:\n"
     "  pelmora-sim sensitivity --layout layouts/default.dat --balls 2000 --png nails.png"},
    {"check",
     "Example: what a designer should know of the default board before playing it:\n"
     "  pelmora-sim check --layout layouts/default.dat"},
    {"tune",
     "Example: a quick trial on the funnel board towards shares that a few small moves reach, with\n"
     "few balls and a small budget, confirmed and proved on four phases of the sweep, drawing what\n"
     "moved (drop --balls, --phases and --budget for the whole search, proved over every draw):\n"
     "  pelmora-sim tune --layout layouts/funnel.dat --target 5.4,18.8,48.8,11.7,14.6,0.6 --balls 4000 "
     "--phases 61..64 --budget 150000 --out tuned.dat --png tuned.png"},
};
}  // namespace

int pel::simMain(int argc, char** argv, Ranks& ranks) {
    struct ProgramRanks {
        explicit ProgramRanks(Ranks& r) { setProgramRanks(&r); }
        ~ProgramRanks() { setProgramRanks(nullptr); }
        ProgramRanks(const ProgramRanks&) = delete;
        ProgramRanks& operator=(const ProgramRanks&) = delete;
    } program(ranks);
    // Past the file size limit a write then fails with EFBIG, which every writer reports and
    // survives with the old file intact, instead of the signal killing the program mid-write.
    pel::ignoreFileSizeSignal();
    // Named here, so that the usage line does not show the path the program was started by.
    CLI::App app{"pelmora-sim: the PELMORA board run headless, by the game's own code.", "pelmora-sim"};
    app.set_version_flag("--version", "pelmora-sim " PELMORA_VERSION, "Print the version and exit");
    app.require_subcommand(1);
    pel::Command run;
    pel::addTraceCommand(app, run);
    pel::addReplayCommand(app, run);
    pel::addStatsCommand(app, run);
    pel::addSensitivityCommand(app, run);
    pel::addCheckCommand(app, run);
    pel::addTuneCommand(app, run);
    for (const Example& e : kExamples) app.get_subcommand(e.command)->footer(e.text);
    app.footer(
        "The example boards are in layouts/ of the source tree and in /usr/share/pelmora/layouts once\n"
        "installed. pelmora-sim COMMAND --help shows a command's options and an example.");
    // CLI11 would only say that a sub-command is required; name what was given instead.
    if (argc < 2) return pel::usageError("a sub-command is required: " + std::string(kCommands) + " (--help for more)");
    {
        std::string first = argv[1];
        bool known = first == "-h" || first == "--help" || first == "--version";
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
            known = known || sub->get_name() == first;
        }
        if (!known) {
            return pel::usageError((first[0] == '-' ? "unknown option '" : "unknown sub-command '") + first + "' (" +
                                   std::string(kCommands) + ")");
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return pel::usageError(e.what());
    }
    return run ? run() : 2;
}
