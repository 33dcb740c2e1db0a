// The sub-commands of pelmora-sim. Each registers its options on the program's parser and
// sets the function that runs it; the function returns the exit status (0 ok, 1 failure while
// running, 2 unusable input).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "board/nails.h"

namespace pel {

using Command = std::function<int()>;

void addTraceCommand(CLI::App& app, Command& run);
void addReplayCommand(CLI::App& app, Command& run);
void addStatsCommand(CLI::App& app, Command& run);

// Reads a --layout file through the game's own reader, culled as the first frame culls it.
// false (with a message on stderr naming the file) when it cannot be read.
bool readLayoutOption(const std::string& path, NailTable& layout);

// A usage error: the message on stderr, exit status 2.
int usageError(const std::string& message);

}  // namespace pel
