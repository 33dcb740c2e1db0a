// The window program's command line: with no arguments it plays in the working directory; the
// few options ask for its help, its version, a per-user folder to play in, another layout file,
// a larger window, the editing extras, the live figures, a recording of the session, or the
// playback of one.
#pragma once

#include <cstdint>
#include <string>

namespace pel {

enum class Launch {
    Play,     // open the window and play
    Help,     // print helpText() on stdout, exit 0
    Version,  // print versionText() on stdout, exit 0
    Misused,  // print error on stderr, exit 2, open no window
};

enum class LiveMode {
    Off,      // the game alone
    Figures,  // --live: the predicted pocket shares drawn with the board
    Heat,     // --live heat: the figures and the density of the balls' paths
};

inline constexpr uint64_t kDefaultLiveBalls = 20000;
inline constexpr uint64_t kMaxLiveBalls = 10000000;
inline constexpr int kMaxScale = 4;
inline constexpr int kScaleAuto = 0;  // --scale auto: the largest that fits the screen

struct Options {
    Launch launch = Launch::Play;
    bool userFolder = false;  // --user-dir: play in userFolderPath() rather than where started
    bool edit = false;        // --edit: undo and redo, moving, nudging, mirror editing, Ctrl+S
    LiveMode live = LiveMode::Off;
    uint64_t liveBalls = kDefaultLiveBalls;  // --live-balls N: balls per measurement
    std::string record;                      // --record FILE: the session written there as a replay script
    std::string play;                        // --play FILE: that recording shown instead of a session
    std::string layout;                      // --layout FILE: played and saved in place of nailData.dat
    int scale = 1;                           // --scale N: 1 to kMaxScale, or kScaleAuto
    std::string error;                       // Misused only: what was wrong, naming the argument
};

Options parseOptions(int argc, const char* const* argv);

const char* helpText();
const char* versionText();
// "pelmora VERSION", as a recording names the program that wrote it.
const char* versionName();

// Prints what the launch asks for (help, version or the error) and gives the exit status; for
// Launch::Play it prints nothing.
int reportLaunch(const Options& options);

}  // namespace pel
