// pelmora-sim: the board without a window. trace one ball, replay a session, measure a layout,
// compare two, find the nails that matter, check a layout for what a designer should know.
#include <cstdio>

#include "tools/commands.h"

namespace {
constexpr const char* kCommands = "trace, replay, stats, sensitivity or check";
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"pelmora-sim: the PELMORA board run headless, by the game's own code."};
    app.require_subcommand(1);
    pel::Command run;
    pel::addTraceCommand(app, run);
    pel::addReplayCommand(app, run);
    pel::addStatsCommand(app, run);
    pel::addSensitivityCommand(app, run);
    pel::addCheckCommand(app, run);
    // CLI11 would only say that a sub-command is required; name what was given instead.
    if (argc < 2) return pel::usageError("a sub-command is required: " + std::string(kCommands) + " (--help for more)");
    {
        std::string first = argv[1];
        bool known = first == "-h" || first == "--help";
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
    } catch (const CLI::ParseError& e) {
        return pel::usageError(e.what());
    }
    return run ? run() : 2;
}
