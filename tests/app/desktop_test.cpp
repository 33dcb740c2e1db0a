// The window program's shell, without a window: its options, the per-user folder it plays in
// when the desktop starts it, and how it tells a real display from SDL's memory-only drivers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/user_folder.h"
#include "platform/display.h"
#include "support/session_folder.h"
#include "support/sim_run.h"

namespace pel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Checks how arguments become Options, how the user folder is found and filled, how drivers and
// missing displays are judged, and what the built program prints and returns. The option tests go
// through parse(), which puts a program name in front, so their tables list just what a user would
// type. The Folders tests share a fixture that lays out a small installed tree; prepare() fills
// the user folder from it and leaves the reason for a failure in error. The path tests swap
// environment variables through EnvVar, and the last group runs the program as a child process and
// looks at its status and both output streams.
Options parse(std::vector<const char*> args) {
    // The vector is a copy, so the caller's table row stays as it was. With the name added,
    // {"--live", "heat"} is passed with a count of 3; no null pointer follows the last argument,
    // so parseOptions has to stop by the count.
    args.insert(args.begin(), "/some/where/pelmora");
    return parseOptions(static_cast<int>(args.size()), args.data());
}

TEST(WindowProgramOptions, EachArgumentAsksForOneThing) {
    struct Case {
        std::vector<const char*> args;
        Launch launch;
        bool userFolder;
        const char* named;  // in the error, for Launch::Misused
    };
    // The refused rows sit at the edges of what is accepted: 0 and 10000001 lie just outside 1 to
    // 10000000, and "22" starts with a valid digit but is not a valid scale. "--help" followed by
    // "--user" is misuse, so help does not end the parsing and a shortened option is not
    // completed. After "--live" only "heat" is taken as its word; "cold" counts as a stray
    // argument.
    const Case cases[] = {
        {{}, Launch::Play, false, ""},
        {{"--user-dir"}, Launch::Play, true, ""},
        {{"--help"}, Launch::Help, false, ""},
        {{"-h"}, Launch::Help, false, ""},
        {{"--version"}, Launch::Version, false, ""},
        {{"--user-dir", "--help"}, Launch::Help, true, ""},
        {{"--bogus"}, Launch::Misused, false, "unknown option '--bogus'"},
        {{"-x"}, Launch::Misused, false, "unknown option '-x'"},
        {{"--help", "--user"}, Launch::Misused, false, "unknown option '--user'"},
        {{"nailData.dat"}, Launch::Misused, false, "unexpected argument 'nailData.dat'"},
        {{"--user-dir", ""}, Launch::Misused, true, "unexpected argument ''"},
        {{"--live"}, Launch::Play, false, ""},
        {{"--live", "heat"}, Launch::Play, false, ""},
        {{"--live", "--live-balls", "500"}, Launch::Play, false, ""},
        {{"--live", "cold"}, Launch::Misused, false, "unexpected argument 'cold'"},
        {{"--live-balls", "500"}, Launch::Misused, false, "--live-balls: only with --live"},
        {{"--live", "--live-balls"}, Launch::Misused, false, "--live-balls: expected a number"},
        {{"--live", "--live-balls", "0"}, Launch::Misused, false, "from 1 to 10000000, got '0'"},
        {{"--live", "--live-balls", "10000001"}, Launch::Misused, false, "got '10000001'"},
        {{"--live", "--live-balls", "12x"}, Launch::Misused, false, "got '12x'"},
        {{"--live", "--live-balls", "-5"}, Launch::Misused, false, "got '-5'"},
        {{"--live", "--live-balls", ""}, Launch::Misused, false, "got ''"},
        {{"--record", "s.txt", "--live"}, Launch::Play, false, ""},
        {{"--play", "s.txt", "--user-dir"}, Launch::Play, true, ""},
        {{"--record"}, Launch::Misused, false, "--record: expected the file of the recording"},
        {{"--play", ""}, Launch::Misused, false, "--play: expected the file of the recording"},
        {{"--record", "a.txt", "--play", "b.txt"}, Launch::Misused, false, "--record and --play: one or the other"},
        {{"--layout", "b.dat", "--user-dir"}, Launch::Play, true, ""},
        {{"--layout"}, Launch::Misused, false, "--layout: expected the layout file"},
        {{"--layout", ""}, Launch::Misused, false, "--layout: expected the layout file"},
        {{"--scale", "4"}, Launch::Play, false, ""},
        {{"--scale"}, Launch::Misused, false, "--scale: expected 1 to 4 or auto, got ''"},
        {{"--scale", "0"}, Launch::Misused, false, "got '0'"},
        {{"--scale", "5"}, Launch::Misused, false, "got '5'"},
        {{"--scale", "22"}, Launch::Misused, false, "got '22'"},
        {{"--scale", "Auto"}, Launch::Misused, false, "got 'Auto'"},
    };
    for (const Case& c : cases) {
        const Options o = parse(c.args);
        // Indexing an empty vector is undefined, hence the test first. Rows that begin with the
        // same option share a label.
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(o.launch, c.launch) << what;
        // Checked for refused rows as well: "--user-dir" followed by a bad argument still expects
        // true, so what was read before the mistake stays set.
        EXPECT_EQ(o.userFolder, c.userFolder) << what;
        // A substring search, so a row pins down only the part of the message it lists, and it
        // cannot prove that an accepted command line leaves the error empty.
        EXPECT_NE(o.error.find(c.named), std::string::npos) << what << ": " << o.error;
    }
}

TEST(WindowProgramOptions, LiveAsksForTheFiguresAndHowManyBalls) {
    struct Case {
        std::vector<const char*> args;
        LiveMode live;
        uint64_t balls;
    };
    // "--live-balls" may come before "--live", so whether the two belong together can be judged
    // only once all arguments are read. 10000000 is the largest count accepted, the limit itself
    // included.
    const Case cases[] = {
        {{}, LiveMode::Off, kDefaultLiveBalls},
        {{"--live"}, LiveMode::Figures, kDefaultLiveBalls},
        {{"--live", "heat"}, LiveMode::Heat, kDefaultLiveBalls},
        {{"--live-balls", "1", "--live"}, LiveMode::Figures, 1},
        {{"--live", "heat", "--live-balls", "10000000", "--user-dir"}, LiveMode::Heat, 10000000},
    };
    for (const Case& c : cases) {
        const Options o = parse(c.args);
        EXPECT_EQ(o.launch, Launch::Play) << o.error;
        EXPECT_EQ(o.live, c.live);
        EXPECT_EQ(o.liveBalls, c.balls);
    }
}

TEST(WindowProgramOptions, EditIsOffUnlessAskedForAndCombinesWithTheOthers) {
    EXPECT_FALSE(parse({}).edit);
    const Options o = parse({"--edit", "--live", "--record", "s.txt"});
    EXPECT_EQ(o.launch, Launch::Play) << o.error;
    EXPECT_TRUE(o.edit);
    // "--record" follows "--live" here and must be read as the next option, not as the word that
    // picks a live mode.
    EXPECT_EQ(o.live, LiveMode::Figures);
}

TEST(WindowProgramOptions, LayoutAndScaleAreKeptAsGiven) {
    struct Case {
        std::vector<const char*> args;
        std::string layout;
        int scale;
    };
    // The last "--scale" wins: 2 followed by auto gives kScaleAuto. Without the option the scale
    // is 1.
    const Case cases[] = {
        {{}, "", 1},
        {{"--layout", "boards/a.dat"}, "boards/a.dat", 1},
        {{"--scale", "1"}, "", 1},
        {{"--scale", "3", "--layout", "/tmp/x.dat", "--live"}, "/tmp/x.dat", 3},
        {{"--scale", "auto"}, "", kScaleAuto},
        {{"--scale", "2", "--scale", "auto"}, "", kScaleAuto},
    };
    for (const Case& c : cases) {
        const Options o = parse(c.args);
        EXPECT_EQ(o.launch, Launch::Play) << o.error;
        EXPECT_EQ(o.layout, c.layout);
        EXPECT_EQ(o.scale, c.scale);
    }
}

TEST(WindowProgramOptions, HelpAndVersionNameTheProgram) {
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(std::string(helpText()).rfind("Usage: pelmora ", 0), 0u);
    EXPECT_NE(std::string(helpText()).find("--user-dir"), std::string::npos);
    // The editing keys are listed, each by the name the user presses.
    for (const char* key : {"--edit", "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "middle button", "arrow keys", "Shift",
                            "  M ", "Ctrl+S", "nailData.dat.unsaved"}) {
        // The M key is searched for with its surrounding spaces, since a bare letter would also be
        // found inside other words.
        EXPECT_NE(std::string(helpText()).find(key), std::string::npos) << key;
    }
    EXPECT_EQ(std::string(versionText()), std::string("pelmora ") + PELMORA_VERSION + "\n");
}

// Fixture with two trees under one temporary folder: data stands for the installed files, folder
// for the player's own. Tests change either one between calls of prepare() to play a later start
// of the program.
class Folders : public test::SessionFolder {
protected:
    Folders() : SessionFolder("pel_folder") {}
    void SetUp() override {
        SessionFolder::SetUp();
        data = dir_ / "share" / "pelmora";
        fs::create_directories(data / "Graph" / "function");
        fs::create_directories(data / "layouts");
        writeFile(data / "Graph/function/ball.png", "ball");
        writeFile(data / "Graph/function/shooter.png", "shooter");
        writeFile(data / "layouts/default.dat", "1,100,100\r\n");
        // Only the path is set, nothing is made, so prepare() has to create the missing levels
        // itself.
        folder = dir_ / "home" / ".local" / "share" / "pelmora";
    }
    void TearDown() override {
        std::error_code ec;
        // Gives back the write permission one test takes away, before the base class tears down:
        // entries cannot be deleted from a folder that is not writable. The error_code form keeps
        // a missing home, as when that test is skipped, from throwing.
        fs::permissions(dir_ / "home", fs::perms::owner_all, ec);
        SessionFolder::TearDown();
    }
    bool prepare() {
        // Cleared so that a message found afterwards belongs to this call and not to an earlier
        // one in the same test.
        error.clear();
        return prepareUserFolder(data, folder, error);
    }
    fs::path data, folder;
    std::string error;
};

TEST_F(Folders, FirstStartLinksTheSpritesAndCopiesTheDefaultBoard) {
    ASSERT_TRUE(prepare()) << error;
    for (const char* sprite : {"ball.png", "shooter.png"}) {
        const fs::path p = folder / "Graph/function" / sprite;
        EXPECT_TRUE(fs::is_symlink(p)) << p;
        // Compares the target stored in the link, not the picture behind it: it must be the path
        // under data itself.
        EXPECT_EQ(fs::read_symlink(p), data / "Graph/function" / sprite);
    }
    EXPECT_FALSE(fs::is_symlink(folder / "nailData.dat"));  // the player's own, to save over
    EXPECT_EQ(readFile(folder / "nailData.dat"), "1,100,100\r\n");
    EXPECT_FALSE(fs::exists(folder / "nailData.dat.new"));
}

TEST_F(Folders, WhatThePlayerKeepsThereIsNeverReplaced) {
    ASSERT_TRUE(prepare()) << error;
    writeFile(folder / "nailData.dat", "1,320,150\r\n");  // saved with Escape
    // At this point ball.png is a link. Writing without removing it first would follow the link
    // and change the installed sprite instead of making a file of the player's own.
    fs::remove(folder / "Graph/function/ball.png");
    writeFile(folder / "Graph/function/ball.png", "my own ball");
    writeFile(data / "layouts/default.dat", "1,200,200\r\n");  // a newer installation
    ASSERT_TRUE(prepare()) << error;
    EXPECT_EQ(readFile(folder / "nailData.dat"), "1,320,150\r\n");
    EXPECT_EQ(readFile(folder / "Graph/function/ball.png"), "my own ball");
    // Even an empty or broken layout is the player's: the game reads it as it stands.
    writeFile(folder / "nailData.dat", "");
    ASSERT_TRUE(prepare()) << error;
    EXPECT_EQ(readFile(folder / "nailData.dat"), "");
}

TEST_F(Folders, StaleSpriteLinksPointAgainAtTheInstalledOnes) {
    fs::create_directories(folder / "Graph/function");
    // The target does not exist, so fs::exists() says false for this link although its name is
    // taken. A new link can be made only after the old one is removed.
    fs::create_symlink(dir_ / "gone/ball.png", folder / "Graph/function/ball.png");
    ASSERT_TRUE(prepare()) << error;
    EXPECT_EQ(fs::read_symlink(folder / "Graph/function/ball.png"), data / "Graph/function/ball.png");
}

TEST_F(Folders, MissingInstalledFilesLeaveThoseOut) {
    fs::remove_all(data);
    ASSERT_TRUE(prepare()) << error;
    EXPECT_TRUE(fs::is_directory(folder / "Graph/function"));
    // A dangling link would still count as an entry, so this also shows that no link is made to a
    // sprite that is not installed.
    EXPECT_TRUE(fs::is_empty(folder / "Graph/function"));
    EXPECT_FALSE(fs::exists(folder / "nailData.dat"));
}

TEST_F(Folders, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    fs::create_directories(dir_ / "home");
    // Without write permission home can still be listed and entered, but .local cannot be created
    // in it. Root is not bound by this, hence the skip above.
    fs::permissions(dir_ / "home", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(prepare());
    // The message names the whole path wanted, down to Graph/function, although the first level
    // below home is already the one that fails.
    EXPECT_NE(error.find((folder / "Graph/function").string()), std::string::npos) << error;
}

TEST_F(Folders, AFileInThePlaceOfTheFolderIsAnErrorNamingIt) {
    fs::create_directories(folder.parent_path());
    writeFile(folder, "not a folder");
    EXPECT_FALSE(prepare());
    // Graph/function below this path contains the same text, so the check holds whichever of the
    // two the message names.
    EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
}

// Sets (or with nullptr unsets) an environment variable for one test, then puts it back.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied into a string at once, because the setenv or unsetenv below may invalidate the
        // pointer getenv returned. A variable that was not set leaves old_ without a value, which
        // is different from one set to empty text.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Unsets the variable if it was absent before, rather than leaving it set to empty text.
    ~EnvVar() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Not copyable, since a second object would restore the same variable again at some later
    // point.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserFolderPath, FollowsTheXdgDataHomeRules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;  // nullptr: an error
    };
    // An empty or relative XDG_DATA_HOME counts as not set and falls back to HOME, while an
    // absolute one is enough without HOME. An error is left only when neither variable gives a
    // folder.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/pelmora"},
        {nullptr, "/home/me", "/home/me/.local/share/pelmora"},
        {"", "/home/me", "/home/me/.local/share/pelmora"},
        {"relative/dir", "/home/me", "/home/me/.local/share/pelmora"},
        {"/data/me", nullptr, "/data/me/pelmora"},
        {nullptr, nullptr, nullptr},
        {nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        // Both objects end with each pass of the loop, so every row starts from the real
        // environment.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        fs::path folder;
        std::string error;
        const bool ok = userFolderPath(folder, error);
        const std::string what = std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)");
        // Ends the test on a mismatch, because the next check would otherwise build a path from a
        // null pointer. The destructors still run and restore both variables.
        ASSERT_EQ(ok, c.folder != nullptr) << what;
        if (ok) {
            EXPECT_EQ(folder, fs::path(c.folder)) << what;
        } else {
            EXPECT_NE(error.find("HOME"), std::string::npos) << error;
        }
    }
}

TEST(UserFolderPath, InstalledDataLiesBesideTheProgram) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // The relative folder is resolved against the program's own directory, not the current one:
    // for a program at /b/t/x it gives /b/share/pelmora. Paths compare by their parts, so a ".."
    // left in the result would fail.
    EXPECT_EQ(installedDataDir("../share/pelmora"), (self.parent_path().parent_path() / "share/pelmora"));
}

TEST(Display, OnlyDriversThatShowAWindowCount) {
    // KMSDRM draws straight to the screen without a desktop, so it counts as showing a window.
    for (const char* driver : {"x11", "wayland", "KMSDRM"}) EXPECT_FALSE(drawsOffscreen(driver)) << driver;
    for (const char* driver : {"offscreen", "dummy", "evdev"}) EXPECT_TRUE(drawsOffscreen(driver)) << driver;
    EXPECT_TRUE(drawsOffscreen(nullptr));  // no driver at all
}

TEST(Display, TheReasonNamesWhatWasTried) {
    EXPECT_EQ(noDisplayReason(nullptr, nullptr), "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    // Variables set to empty text are reported the same way as unset ones.
    EXPECT_EQ(noDisplayReason("", ""), "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    EXPECT_EQ(noDisplayReason(":93", nullptr), "no display found (cannot reach DISPLAY=:93)");
    EXPECT_EQ(noDisplayReason(nullptr, "wayland-1"), "no display found (cannot reach WAYLAND_DISPLAY=wayland-1)");
    EXPECT_EQ(noDisplayReason(":0", "wayland-0"),
              "no display found (cannot reach DISPLAY=:0 or WAYLAND_DISPLAY=wayland-0)");
}

// The program itself: what it prints, its exit status, and that it never opens a window where
// nobody could see it.
TEST(WindowProgram, SaysWhatItIsAndRefusesWhatItDoesNotKnow) {
    const std::string pelmora = PELMORA;
    simrun::Result help = simrun::run(pelmora + " --help");
    EXPECT_EQ(help.status, 0);
    // The whole output is compared with the text the parser's own function returns, so the program
    // may add nothing around it.
    EXPECT_EQ(help.out, helpText());
    simrun::Result version = simrun::run(pelmora + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, versionText());
    for (const char* bad : {"--bogus", "nailData.dat"}) {
        // No display is needed to be told off: the window is never tried.
        simrun::Result r = simrun::run("env -u DISPLAY -u WAYLAND_DISPLAY " + pelmora + " " + bad);
        // Status 2 marks a command line that was refused, as opposed to 1 for a display that
        // cannot be found.
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, "") << bad;
        EXPECT_NE(r.err.find(std::string("pelmora: ")), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("display"), std::string::npos) << r.err;
    }
}

TEST(WindowProgram, ARecordingThatCannotBeWrittenOrReadIsRefusedBeforeTheWindow) {
    const std::string bad = ::testing::TempDir() + "pel_bad_recording.txt";
    std::ofstream(bad) << "frame\nfly 3\n";
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // A recording that cannot be written ends with 1, one that cannot be read or understood with
    // 2.
    const Case cases[] = {
        {"--record /nonexistent/dir/s.txt", 1,
         "pelmora: --record: cannot write '/nonexistent/dir/s.txt': No such file or directory\n"},
        {"--play /nonexistent/s.txt", 2,
         "pelmora: --play: cannot read '/nonexistent/s.txt': No such file or directory\n"},
        {"--play " + bad, 2, "pelmora: --play: " + bad + ": line 2: unknown directive 'fly'\n"},
    };
    for (const Case& c : cases) {
        // Without a display: had the window been tried, the message would say there is none.
        simrun::Result r = simrun::run("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(PELMORA) + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        // Compares all of the error output, so even one extra line fails the test.
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    fs::remove(bad);
}

TEST(WindowProgram, WithoutADisplayItSaysSoAndEnds) {
    // SDL would fall back to drawing into memory and the game would run on unseen: the timeout
    // turns that into status 124.
    const std::string bare =
        "cd '" + ::testing::TempDir() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ";
    // Both ways of choosing the folder to play in must end the same way: the current one, and the
    // per-user one.
    for (const char* args : {"", " --user-dir"}) {
        simrun::Result r =
            simrun::run(bare + "HOME='" + ::testing::TempDir() + "pel_nohome' timeout 20 " + PELMORA + args);
        // The text in args is empty for the first run, so the error output is printed too.
        EXPECT_EQ(r.status, 1) << args << "\n" << r.err;
        EXPECT_NE(r.err.find("pelmora: cannot open the window: no display found"), std::string::npos) << r.err;
    }
    std::error_code ec;
    // Clears away what the "--user-dir" run may have made under its substitute HOME; a removal
    // that fails is ignored and does not throw.
    fs::remove_all(::testing::TempDir() + "pel_nohome", ec);
}

}  // namespace
}  // namespace pel
