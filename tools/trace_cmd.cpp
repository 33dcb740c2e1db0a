// The trace sub-command's options.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "tools/commands.h"
#include "tools/trace.h"

namespace pel {

namespace {

// "X,Y,VX,VY": exactly four finite numbers.
bool parseBall(const std::string& text, TraceStart& s) {
    // Each pass reads one number and moves p to where strtod stopped: for "300,40,0,2" that is a
    // comma three times and the end of the string the fourth. s is written only on success.
    double v[4];
    const char* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        // strtod sets errno on a range error but never clears it, so an old value would fail a
        // good number.
        errno = 0;
        v[i] = std::strtod(p, &end);
        // end equal to p means no number was there; isfinite turns away "inf" and "nan", which
        // strtod accepts.
        if (end == p || errno != 0 || !std::isfinite(v[i])) return false;
        p = end;
        if (i < 3) {
            if (*p != ',') return false;
            ++p;
        }
    }
    if (*p != '\0') return false;
    s = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace

void addTraceCommand(CLI::App& app, Command& run) {
    struct Options {
        std::string layout;
        std::string ball;
        long frames = 100000;
    };
    auto o = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand("trace", "Trace one ball from a given state, frame by frame.");
    cmd->add_option("--layout", o->layout, "Layout file (the game's format)")->required();
    cmd->add_option("--ball", o->ball, "Start state X,Y,VX,VY (pixels, pixels per frame)")->required();
    cmd->add_option("--frames", o->frames, "Frames at most (default 100000)")
        ->check(wholeNumber(0L, std::numeric_limits<long>::max()));
    cmd->callback([o, &run] {
        run = [o] {
            // Where this is false the command returns success without tracing, so those ranks
            // print no lines.
            if (!aloneOnRankZero()) return 0;
            TraceStart start{};
            if (!parseBall(o->ball, start))
                return usageError("--ball: expected four finite numbers X,Y,VX,VY, got '" + o->ball + "'");
            // Static storage keeps the table off the stack.
            static NailTable layout;
            LayoutRead read;
            if (!readLayoutOption(o->layout, layout, "--layout", &read)) return 2;
            warnIncompleteRead(o->layout, read);
            runTrace(layout, start, o->frames, stdout);
            return printReport("") ? 0 : 1;  // the lines went out as they came: only the check is left
        };
    });
}

}  // namespace pel
