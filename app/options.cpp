// The window program's options, parsed by hand: there are only a few, and the game itself stays
// free of a parsing library.
#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace pel {

namespace {

// Turns the command line into an Options value, holds the help and version texts, and prints what
// was asked for with an exit status. Parsing itself prints nothing and never exits: a bad argument
// comes back as Launch::Misused with its message in error, and reportLaunch later acts on launch.
// The message is put on a copy of the options read so far. Checks that involve two options wait
// until the whole line has been read, so --live-balls may come before --live.
Options misused(Options o, std::string why) {
    o.launch = Launch::Misused;
    o.error = std::move(why);
    return o;
}

}  // namespace

// Walks the arguments once, left to right, from the one after the program name; a repeated option
// overwrites what the earlier one set. An option that takes a value moves i onto that value
// itself, so the loop goes on with the argument after it. The first bad argument ends the walk.
Options parseOptions(int argc, const char* const* argv) {
    Options o;
    // Needed because liveBalls has a default: "--live-balls 20000" leaves the same value as no
    // option at all, and only this flag tells the two apart for the check after the loop.
    bool ballsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            // The walk goes on after help or version. Of the two, the last one given wins, and a
            // bad argument further on still replaces either with Misused: "--help --bogus" reports
            // the unknown option.
            o.launch = Launch::Help;
        } else if (std::strcmp(a, "--version") == 0) {
            o.launch = Launch::Version;
        } else if (std::strcmp(a, "--user-dir") == 0) {
            o.userFolder = true;
        } else if (std::strcmp(a, "--edit") == 0) {
            o.edit = true;
        } else if (std::strcmp(a, "--live") == 0) {
            // Figures is set first and raised to Heat only by the word after it, so a later plain
            // --live takes an earlier "--live heat" back to Figures.
            o.live = LiveMode::Figures;
            // The word is optional, so the next argument is used up only when it is exactly
            // "heat". Anything else is left for the next turn of the loop: in "--live --edit" the
            // second argument is still read as an option.
            if (i + 1 < argc && std::strcmp(argv[i + 1], "heat") == 0) {
                o.live = LiveMode::Heat;
                ++i;
            }
        } else if (std::strcmp(a, "--record") == 0 || std::strcmp(a, "--play") == 0) {
            // The comparison above leaves just two possible strings, and the character after the
            // two dashes tells them apart: 'r' for --record, 'p' for --play.
            const bool record = a[2] == 'r';
            // The count is tested first because argv[argc] is a null pointer and must not be
            // indexed. An empty name is refused since an empty string in Options means the option
            // was not given; the check of --record against --play relies on that. Any other text
            // is taken as the name, even one that starts with a dash.
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return misused(o, std::string(a) + ": expected the file of the recording");
            (record ? o.record : o.play) = argv[++i];
        } else if (std::strcmp(a, "--layout") == 0) {
            // Same rule as for the recording's file: a missing or empty name is misuse, so an
            // empty o.layout keeps meaning that no layout was named.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return misused(o, "--layout: expected the layout file");
            o.layout = argv[++i];
        } else if (std::strcmp(a, "--scale") == 0) {
            // A missing value becomes an empty string, which fails both tests below and so ends in
            // the same message as a bad one, with nothing between the quotes.
            const char* n = i + 1 < argc ? argv[++i] : "";
            if (std::strcmp(n, "auto") == 0) {
                o.scale = kScaleAuto;
            } else if (std::strlen(n) == 1 && n[0] >= '1' && n[0] <= '0' + kMaxScale) {
                // Exactly one character from '1' to kMaxScale is accepted, so "3" gives 3, while
                // "0", "03" and "+3" are refused. "0" must not pass, because 0 is kScaleAuto. The
                // single-digit test works only while kMaxScale is at most 9.
                o.scale = n[0] - '0';
            } else {
                // The limit is spelled out in this text and in the help, so both have to change
                // along with kMaxScale. The same goes for kMaxLiveBalls and the message of
                // --live-balls.
                return misused(o, std::string("--scale: expected 1 to 4 or auto, got '") + n + "'");
            }
        } else if (std::strcmp(a, "--live-balls") == 0) {
            if (i + 1 >= argc) return misused(o, "--live-balls: expected a number of balls");
            const char* n = argv[++i];
            const char* end = n + std::strlen(n);
            uint64_t balls = 0;
            // from_chars skips no blanks and takes no plus sign, nor a minus for an unsigned type.
            // It stops at the first character that is not a digit, which the test of p against end
            // catches: "20k" stops at the k and is refused. A number too large for 64 bits comes
            // back as an error in ec.
            auto [p, ec] = std::from_chars(n, end, balls);
            if (ec != std::errc() || p != end || *n == '\0' || balls < 1 || balls > kMaxLiveBalls) {
                return misused(
                    o, std::string("--live-balls: expected a whole number from 1 to 10000000, got '") + n + "'");
            }
            o.liveBalls = balls;
            ballsGiven = true;
        } else {
            // A leading dash decides only the wording. An empty argument also lands here and is
            // reported as unexpected, since its first character is the terminator.
            o.launch = Launch::Misused;
            o.error = std::string(a[0] == '-' ? "unknown option '" : "unexpected argument '") + a +
                      "' (pelmora --help lists the options)";
            return o;
        }
    }
    // Tested after the loop because --live may follow --live-balls. It applies whatever the launch
    // is, so --help with --live-balls but no --live is misuse too.
    if (o.live == LiveMode::Off && ballsGiven) {
        return misused(o, "--live-balls: only with --live");
    }
    if (!o.record.empty() && !o.play.empty()) return misused(o, "--record and --play: one or the other");
    return o;
}

namespace {

// A text, not code: kept apart so that the function that hands it out stays a line.
constexpr const char* kHelpText =
    "Usage: pelmora [--user-dir] [--layout FILE] [--scale N|auto] [--edit] [--live [heat]]\n"
    "               [--live-balls N] [--record FILE | --play FILE]\n"
    "       pelmora --help | --version\n"
    "\n"
    "Lay out a pachinko-style board of nails and try it out, in one 640 x 480 window.\n"
    "\n"
    "The game plays in the directory it is started in: it reads the layout nailData.dat and the\n"
    "sprites Graph/function/ball.png and Graph/function/shooter.png there, and Escape writes the\n"
    "layout back to nailData.dat.\n"
    "\n"
    "Options:\n"
    "  --user-dir      play in ${XDG_DATA_HOME:-~/.local/share}/pelmora; on the first start it\n"
    "                  gets the installed sprites and a copy of the default board; a board\n"
    "                  saved there is never overwritten (the desktop entry starts the game so)\n"
    "  --layout FILE   play and edit FILE in place of nailData.dat: read and saved the same\n"
    "                  way, a missing FILE starts an empty board; a relative FILE is taken\n"
    "                  from the directory the program was started in, --user-dir or not;\n"
    "                  with --edit, a FILE that no save could write is refused at start\n"
    "  --scale N|auto  a window N times larger (1 to 4), the board enlarged pixel for pixel;\n"
    "                  auto: the largest that fits the screen; a scale that does not fit\n"
    "                  is reduced to one that does\n"
    "  --edit          edit as a designer expects: undo and redo, move and nudge nails,\n"
    "                  mirror editing, Ctrl+S (see the editing keys below)\n"
    "  --live [heat]   beside the game, measure the board's layout as pelmora-sim stats does\n"
    "                  (the same balls and seed every time) whenever the nails change; draw\n"
    "                  each pocket's predicted share under it and, after an edit, its change\n"
    "                  where significant (green up, red down); heat also draws, faintly,\n"
    "                  where the balls went; then it goes on over every launch a player can\n"
    "                  make and replaces the figures with exact ones (marked \"exact\"),\n"
    "                  after an edit flying again only the launches the edit can reach\n"
    "  --live-balls N  balls per measurement, 1 to 10000000 (default 20000)\n"
    "  --record FILE   write the session to FILE as it goes, as a script that\n"
    "                  pelmora-sim replay plays again to the last pixel: the seed of the\n"
    "                  balls, the layout at the start, every key, button, pointer move and\n"
    "                  typed character at its frame (the --live figures are not in it)\n"
    "  --play FILE     show the recording in FILE at its own pace instead of playing; the\n"
    "                  keys do nothing but Escape, which stops it; nothing is saved\n"
    "  -h, --help      print this help and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Keys: Space launches a ball and D removes it; a left click places a nail and the right\n"
    "button, held, removes nails; Left Ctrl held over a nail shows guide lines to snap to;\n"
    "typing x,y and Enter places a nail there; Escape saves and quits; closing the window\n"
    "quits without saving.\n"
    "\n"
    "Editing keys with --edit (none of them acts while x,y is being typed):\n"
    "  Ctrl+Z          undo the last edit: a placement, a right-button stroke, a move, or a\n"
    "                  run of nudges of one nail; as far back as the session goes\n"
    "  Ctrl+Y, Ctrl+Shift+Z  redo it\n"
    "  middle button   press over a nail, hold and let go: the nail moves there, keeping\n"
    "                  its slot (a ring shows where, snapped to the guide lines as a click)\n"
    "  arrow keys      nudge the nail under the pointer by 1 px, with Shift by 10 px; it\n"
    "                  stays the nudged nail until the pointer moves\n"
    "  M               mirror editing on or off (a blue line at x = 320): a placement or a\n"
    "                  removal also places or removes the nail at (640 - x, y), a move or\n"
    "                  a nudge moves that image along; the walls and the launch are not\n"
    "                  quite symmetric, so a mirrored layout need not give mirrored shares\n"
    "  Ctrl+S          save the layout without quitting (\"saved\" shows a moment; the title\n"
    "                  marks unsaved edits with *)\n"
    "  T               the target line under the board: six shares in percent (17,17,17,\n"
    "                  17,16,16) or max:K / min:K; Enter searches for the nail moves that\n"
    "                  give them, as pelmora-sim tune does, beside the game (with --live):\n"
    "                  the confirmed moves are drawn as arrows five times their length;\n"
    "                  T again or Backspace on an empty line closes it; a bad target shows\n"
    "                  in red\n"
    "  Enter           (no line open, nothing typed) take the search's confirmed moves as\n"
    "                  one edit; any other edit stops the search and drops them\n"
    "  H               show these keys over the board until H again\n"
    "  a layout file that was not read to its end (start-up says where the reading\n"
    "  stopped) is kept as it was in FILE.orig (or FILE.orig.N) before the first save;\n"
    "  a save that fails leaves the board in FILE.unsaved (or FILE.unsaved.N), else in\n"
    "  the per-user folder, and says where;\n"
    "  closing the window with unsaved edits leaves them in FILE.unsaved beside the\n"
    "  layout file FILE (nailData.dat.unsaved unless --layout; the layout file stays as\n"
    "  it was); the coordinates of the nail under the pointer also give the distance to\n"
    "  its nearest nail and whether a ball passes between them (as pelmora-sim check's\n"
    "  too_close pairs)\n"
    "\n"
    "Example: play one of the example boards in a directory of its own\n"
    "  mkdir -p board/Graph/function && cd board\n"
    "  cp /usr/share/pelmora/Graph/function/*.png Graph/function/\n"
    "  cp /usr/share/pelmora/layouts/funnel.dat nailData.dat\n"
    "  pelmora\n"
    "\n"
    "Example: record a session there, then watch it again\n"
    "  pelmora --record session.txt\n"
    "  pelmora --play session.txt\n";

}  // namespace

// The texts handed out here and below are string literals: they last as long as the program and
// must not be freed.
const char* helpText() { return kHelpText; }

// The version is joined to the text by the compiler, so PELMORA_VERSION has to be defined as a
// string literal. This form ends in a newline for printing; versionName leaves it out so that it
// can stand inside other text.
const char* versionText() { return "pelmora " PELMORA_VERSION "\n"; }
const char* versionName() { return "pelmora " PELMORA_VERSION; }

// A status of 0 comes back for Play as well as for printed help, so a caller has to look at
// options.launch, not at the status, to know whether to open the window.
int reportLaunch(const Options& options) {
    switch (options.launch) {
        case Launch::Play: return 0;
        case Launch::Help: std::fputs(helpText(), stdout); break;
        case Launch::Version: std::fputs(versionText(), stdout); break;
        // Returns at once, since nothing was written to stdout and the check below concerns only
        // that stream.
        case Launch::Misused: std::fprintf(stderr, "pelmora: %s\n", options.error.c_str()); return 2;
    }
    // Output to stdout may still sit in the buffer when fputs returns, so a full disk or a closed
    // pipe can show up only at the flush. ferror adds a failure that happened during fputs itself.
    // Either one gives status 1, so a script that redirects the help can notice.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

}  // namespace pel
