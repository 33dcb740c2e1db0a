// The files pelmora-sim is given, when they are not plain files: endless streams, FIFOs that no
// one writes, directories, devices. Each command says what is wrong with exit status 2 and never
// hangs; a layout that arrives through a pipe reads as the file does; and the game itself
// (replay) treats an unusable layout file as an empty board, silently.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/sim_run.h"

namespace {

namespace fs = std::filesystem;
using simrun::Result;
using simrun::sim;
using simrun::source;

class SimInputs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = simrun::tempPath("inputs");
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Through /dev/stdin: a pipe that a writer keeps filling with what the reader skips.
TEST_F(SimInputs, AnEndlessStreamIsUnusableForEveryCommand) {
    const std::string sparse = source("layouts/sparse.dat");
    struct Case {
        std::string feed;
        std::string args;
        std::string message;
    };
    const std::string stream = ": cannot read '/dev/stdin': not a regular file, and still going after 16 MiB";
    const Case cases[] = {
        {"yes ' '", "stats --layout /dev/stdin", "--layout" + stream},
        // One number of endless leading zeros.
        {"tr '\\0' 0 </dev/zero", "stats --layout " + sparse + " --compare /dev/stdin", "--compare" + stream},
        {"yes ' '", "trace --ball 320,40,0,5 --layout /dev/stdin", "--layout" + stream},
        {"yes ' '", "sensitivity --balls 10 --layout /dev/stdin", "--layout" + stream},
        {"yes ' '", "check --balls 10 --layout /dev/stdin", "--layout" + stream},
        {"yes frame", "replay /dev/stdin --dir '" + dir.string() + "'",
         "cannot read script '/dev/stdin': larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        Result r = simrun::run(c.feed + " | " + PELMORA_SIM + " " + c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST_F(SimInputs, AFifoThatNoOneWritesOrADirectoryIsUnusable) {
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"stats --layout '" + fifo.string() + "'",
         "--layout: cannot read '" + fifo.string() + "': a FIFO that no one opened for writing within 2 s"},
        {"replay '" + fifo.string() + "'",
         "cannot read script '" + fifo.string() + "': a FIFO that no one opened for writing within 2 s"},
        {"check --layout '" + dir.string() + "'", "--layout: cannot read '" + dir.string() + "': Is a directory"},
    };
    for (const Case& c : cases) {
        Result r = sim(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(SimInputs, ALayoutThroughAPipeReadsAsTheFile) {
    const std::string args = "stats --json --balls 200 --seed 5 --threads 1 --layout ";
    Result file = sim(args + source("layouts/classic.dat"));
    Result pipe = simrun::run("cat " + source("layouts/classic.dat") + " | " + PELMORA_SIM + " " + args + "/dev/stdin");
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    nlohmann::json a = nlohmann::json::parse(file.out);
    nlohmann::json b = nlohmann::json::parse(pipe.out);
    for (nlohmann::json* j : {&a, &b}) {
        for (const char* key : {"layout", "seconds", "balls_per_second"}) j->erase(key);
    }
    EXPECT_EQ(a, b);
    // Endless NUL bytes end the reading at the first one: an empty board.
    Result zero = sim("stats --json --balls 20 --layout /dev/zero");
    EXPECT_EQ(zero.status, 0) << zero.err;
}

// The game's start-up reads DIR/nailData.dat; whatever stands there, the game starts, with an
// empty board when it cannot be used, and says nothing.
TEST_F(SimInputs, TheGameStartsEmptyBesideAnUnusableLayout) {
    struct Case {
        const char* what;
        std::string setUp;  // shell commands run in the game's directory first
        std::string said;   // on stderr: where a reading stopped, for a file read
    };
    const Case cases[] = {
        {"a FIFO that no one writes", "mkfifo nailData.dat", ""},
        // The writer lets go of the test's pipe before it waits for a reader.
        {"a FIFO of endless blanks", "mkfifo nailData.dat; (exec >/dev/null 2>&1; yes ' ' > nailData.dat) &", ""},
        {"a device of endless NULs", "ln -s /dev/zero nailData.dat",
         "pelmora-sim: nailData.dat: reading stopped at line 1, column 1 (byte 0x00): 0 records read whole, the "
         "rest of the file is not in the board\n"},
        {"a directory", "mkdir nailData.dat", ""},
    };
    const fs::path script = dir / "script.txt";
    simrun::run("printf 'frame 2\\n' > '" + script.string() + "'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path game = dir / "game";
        fs::create_directories(game);
        simrun::run("cd '" + game.string() + "' && " + c.setUp);
        Result r = sim("replay '" + script.string() + "' --dir '" + game.string() + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.said);
        nlohmann::json j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["frames"], 2);
        for (const auto& n : j["nails"]) EXPECT_EQ(n, nlohmann::json::parse("[0,0,0]"));
        fs::remove_all(game);
    }
}

}  // namespace
