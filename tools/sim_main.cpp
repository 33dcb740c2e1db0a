// pelmora-sim: the board without a window. trace one ball, replay a session, measure a layout.
#include <cstdio>

#include "tools/commands.h"

#include "board/layout_file.h"

namespace pel {

int usageError(const std::string& message) {
    std::fprintf(stderr, "pelmora-sim: %s\n", message.c_str());
    return 2;
}

bool readLayoutOption(const std::string& path, NailTable& layout) {
    layout = NailTable{};
    if (!loadNails(layout, path.c_str())) {
        usageError("--layout: cannot read '" + path + "'");
        return false;
    }
    cullNails(layout);
    return true;
}

}  // namespace pel

int main(int argc, char** argv) {
    CLI::App app{"pelmora-sim: the PELMORA board run headless, by the game's own code."};
    app.require_subcommand(1);
    pel::Command run;
    pel::addTraceCommand(app, run);
    pel::addReplayCommand(app, run);
    pel::addStatsCommand(app, run);
    // CLI11 would only say that a sub-command is required; name what was given instead.
    if (argc < 2) return pel::usageError("a sub-command is required: trace, replay or stats (--help for more)");
    {
        std::string first = argv[1];
        bool known = first == "-h" || first == "--help";
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
            known = known || sub->get_name() == first;
        }
        if (!known) {
            return pel::usageError((first[0] == '-' ? "unknown option '" : "unknown sub-command '") + first +
                                   "' (trace, replay or stats)");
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
