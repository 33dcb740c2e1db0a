// The replay sub-command's options: the script is read and parsed before the game starts, so
// bad input writes nothing. Without --dir the game runs in a copy of the calling folder.
#include <cstdio>
#include <memory>

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/system.h"
#include "platform/headless_kit.h"
#include "tools/commands.h"
#include "tools/replay.h"
#include "tools/report/replay_json.h"

namespace pel {

namespace {

// What the game reads from its working directory, copied when there.
constexpr const char* kCopied[] = {kLayoutFile, "Graph/function/ball.png", "Graph/function/shooter.png"};
// Far beyond a layout or a sprite; a file larger than this is not copied but refused.
constexpr size_t kMaxCopiedBytes = size_t{64} << 20;

// A new temporary folder holding copies of the game's files of the working directory, which
// becomes the working directory: the replay's save goes there, never over the caller's layout.
// The folder is left for the user to look at. false with why.
bool enterCopy(std::string& folder, std::string& why) {
    if (!makeTemporaryDirectory("pelmora-replay-", folder, why)) {
        why = "cannot make a folder for the copy: " + why;
        return false;
    }
    for (const char* dir : {"/Graph", "/Graph/function"}) {
        const std::string path = folder + dir;
        if (!makeDirectory(path, why)) {
            why.insert(0, path + ": ");
            return false;
        }
    }
    for (const char* name : kCopied) {
        if (pathKind(name) == PathKind::Missing) continue;
        std::string bytes;
        if (!readWholeInput(name, kMaxCopiedBytes, bytes, why)) {
            why.insert(0, std::string("cannot copy '").append(name).append("': "));
            return false;
        }
        WriteResult w = replaceFile((folder + "/" + name).c_str(), bytes, "the copy");
        if (!w.ok) {
            why = w.error;
            return false;
        }
    }
    if (changeDirectory(folder, why)) return true;
    why = "cannot enter " + folder + ": " + why;
    return false;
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
    std::string png = absolutePath(pngOption);
    if (!dir.empty() && !changeDirectory(dir, why)) return usageError("--dir: cannot enter '" + dir + "'");
    if (dir.empty()) {
        std::string folder;
        if (!enterCopy(folder, why)) {
            std::fprintf(stderr, "pelmora-sim: %s\n", why.c_str());
            return 1;
        }
        std::fprintf(stderr, "pelmora-sim: replay: no --dir: the game runs in a copy of this folder's files, in %s\n",
                     folder.c_str());
    }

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
    warnIncompleteRead(kLayoutFile, outcome.layoutRead);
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
    cmd->add_option("--dir", o->dir,
                    "Working directory of the game (layout file, sprites); without it, a copy of this folder's "
                    "in a new temporary folder named on stderr");
    cmd->add_option("--png", o->png, "Write the last frame drawn as a PNG");
    cmd->callback([o, &run] { run = [o] { return replay(o->script, o->dir, o->png); }; });
}

}  // namespace pel
