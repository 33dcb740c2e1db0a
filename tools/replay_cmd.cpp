// The replay sub-command's options: the script is read and parsed before the game starts, so
// bad input writes nothing.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/input_file.h"
#include "platform/headless_kit.h"
#include "tools/commands.h"
#include "tools/replay.h"
#include "tools/report/replay_json.h"

namespace pel {

namespace {

std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? path : (cwd / path).string();
}

// A script is parsed whole before the game starts, and its directives take up to some 25 times
// its size in memory (a script of nothing but "frame" lines). 4 MiB is over an hour of play with
// a line or two every frame, and keeps that memory near 100 MiB.
constexpr size_t kMaxScriptBytes = size_t{4} << 20;

int replay(const std::string& scriptPath, const std::string& dir, const std::string& pngOption) {
    if (!aloneOnRankZero()) return 0;
    std::string text;
    std::string why;
    if (!readWholeInput(scriptPath.c_str(), kMaxScriptBytes, text, why))
        return usageError("cannot read script '" + scriptPath + "': " + why);
    std::vector<Directive> script;
    try {
        script = parseScript(text);
    } catch (const ScriptError& e) {
        return usageError(scriptPath + ": " + e.what());
    }
    std::string png = absolute(pngOption);
    std::error_code entered;
    if (!dir.empty()) std::filesystem::current_path(dir, entered);
    if (entered) return usageError("--dir: cannot enter '" + dir + "'");

    HeadlessKit kit;
    if (!kit.ok()) {
        std::fprintf(stderr, "pelmora-sim: cannot start the headless kit: %s\n", kit.error().c_str());
        return 1;
    }
    static Game game;
    ReplayOutcome outcome;
    try {
        outcome = runReplay(script, game, kit);
    } catch (const ScriptError& e) {
        return usageError(scriptPath + ": " + e.what());
    }
    int status = 0;
    if ((outcome.end == "escape" && !outcome.saved) || (outcome.end == "close" && !outcome.saveError.empty())) {
        std::fprintf(stderr, "pelmora-sim: %s\n", outcome.saveError.c_str());
        status = 1;
    }
    if (!png.empty() && !kit.savePng(png.c_str(), &why)) {
        std::fprintf(stderr, "pelmora-sim: --png: %s\n", why.c_str());
        status = 1;
    }
    return printReport(replayJson(game, outcome).dump() + "\n") ? status : 1;
}

}  // namespace

void addReplayCommand(CLI::App& app, Command& run) {
    struct Options {
        std::string script;
        std::string dir;
        std::string png;
    };
    auto o = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand("replay", "Replay a scripted session through the game's frame loop.");
    cmd->add_option("SCRIPT", o->script, "Script file, one directive a line")->required();
    cmd->add_option("--dir", o->dir, "Working directory of the game (layout file, sprites)");
    cmd->add_option("--png", o->png, "Write the last frame drawn as a PNG");
    cmd->callback([o, &run] { run = [o] { return replay(o->script, o->dir, o->png); }; });
}

}  // namespace pel
