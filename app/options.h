// The window program's command line: with no arguments it plays in the working directory; the
// few options ask for its help, its version, or a per-user folder to play in.
#pragma once

#include <string>

namespace pel {

enum class Launch {
    Play,     // open the window and play
    Help,     // print helpText() on stdout, exit 0
    Version,  // print versionText() on stdout, exit 0
    Misused,  // print error on stderr, exit 2, open no window
};

struct Options {
    Launch launch = Launch::Play;
    bool userFolder = false;  // --user-dir: play in userFolderPath() rather than where started
    std::string error;        // Misused only: what was wrong, naming the argument
};

Options parseOptions(int argc, const char* const* argv);

const char* helpText();
const char* versionText();

// Prints what the launch asks for (help, version or the error) and gives the exit status; for
// Launch::Play it prints nothing.
int reportLaunch(const Options& options);

}  // namespace pel
