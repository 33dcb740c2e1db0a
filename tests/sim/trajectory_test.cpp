// Whole flights over a dense board of 150 nails, launched by the frame as a player would launch
// them, compared to the last bit in every frame with the flights of tests/data/make_golden.py, an
// independent implementation of the same rules. Any reordered sum in the sweep, the launch, the
// motion, the bounce, the walls or the pockets changes some bit of some frame.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/layout_file.h"
#include "support/sim_support.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

using test::sameBits;

struct FrameLine {
    int frame;
    double x, y, vx, vy;
    int active;
    int totals[6];
};

struct GoldenFlight {
    int sweeps, a, b, c;
    double x, y, vx, vy;  // at the launch
    std::vector<FrameLine> frames;
};

// The fixture's numbers are written so that they read back to the same bits.
std::vector<GoldenFlight> readGolden(const std::string& path) {
    std::ifstream in(path);
    std::vector<GoldenFlight> flights;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "flight") {
            GoldenFlight& f = flights.emplace_back();
            words >> f.sweeps >> f.a >> f.b >> f.c;
        } else if (word == "launch") {
            GoldenFlight& f = flights.back();
            for (double* v : {&f.x, &f.y, &f.vx, &f.vy}) words >> word, *v = std::stod(word);
        } else if (word != "end") {
            FrameLine fl{};
            fl.frame = std::stoi(line);
            for (double* v : {&fl.x, &fl.y, &fl.vx, &fl.vy}) words >> word, *v = std::stod(word);
            words >> fl.active;
            for (int& t : fl.totals) words >> t;
            flights.back().frames.push_back(fl);
        }
    }
    return flights;
}

TEST(Trajectory, FlightsOverTheDenseBoardMatchTheGoldenRunBitForBit) {
    const std::vector<GoldenFlight> flights = readGolden(PELMORA_TEST_DATA "/golden_classic.txt");
    ASSERT_EQ(flights.size(), 3u);
    auto step = std::make_unique<StepContext>();
    for (const GoldenFlight& f : flights) {
        SCOPED_TRACE(testing::Message() << "flight " << f.sweeps << " " << f.a << " " << f.b << " " << f.c);
        Game g = test::newGame();
        g.nails = examples::layout("layouts/classic.dat");
        test::ScriptedRandom rng({f.a, f.b, f.c});
        for (int i = 0; i < f.sweeps; ++i) simulateFrame(g, *step, rng);
        g.input.keys.count[kKeySpace] = 1;
        simulateFrame(g, *step, rng);
        g.input.keys.count[kKeySpace] = 0;
        ASSERT_EQ(g.ball.active, 1);
        ASSERT_TRUE(sameBits(g.ball.x, f.x));
        ASSERT_TRUE(sameBits(g.ball.y, f.y));
        ASSERT_TRUE(sameBits(g.ball.vx, f.vx));
        ASSERT_TRUE(sameBits(g.ball.vy, f.vy));
        ASSERT_FALSE(f.frames.empty());
        for (const FrameLine& e : f.frames) {
            simulateFrame(g, *step, rng);
            SCOPED_TRACE(testing::Message() << "frame " << e.frame);
            ASSERT_TRUE(sameBits(g.ball.x, e.x));
            ASSERT_TRUE(sameBits(g.ball.y, e.y));
            ASSERT_TRUE(sameBits(g.ball.vx, e.vx));
            ASSERT_TRUE(sameBits(g.ball.vy, e.vy));
            ASSERT_EQ(g.ball.active, e.active);
            for (int i = 0; i < 6; ++i) ASSERT_EQ(g.pockets.pocket[i].total, e.totals[i]) << "pocket " << i;
        }
        EXPECT_EQ(g.ball.active, 0) << "the flight ends with the fixture";
    }
}

}  // namespace
}  // namespace pel
