// The complete launch set against the player's launch worked out here from the rules of the
// sweep and the launch: every draw once, equal launches merged, the launch the game makes of
// each entry the one it stands for.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "analysis/launch_set.h"

namespace pel {
namespace {

using Key = std::tuple<uint64_t, uint64_t, uint64_t>;

Key keyOf(double x, double vx, double vy) {
    return {std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(vx), std::bit_cast<uint64_t>(vy)};
}

double sweptX(int phase) { return std::cos((6.283185307179586 / 240) * phase) * 75.0 + 320.0; }

// What an entry of the set launches, from its phase and draws by the rules.
Key ruleLaunch(const CompleteLaunch& l) {
    double x = sweptX(l.phase);
    double vx = l.draws[0] / 100.0 - l.draws[1] / 100.0;
    double vy = l.draws[2] / 10.0 + 4.0;
    return keyOf(x, vx, vy);
}

struct KeyHash {
    size_t operator()(const Key& k) const {
        auto [x, vx, vy] = k;
        return std::hash<uint64_t>()(x * 0x9E3779B97F4A7C15ULL ^ vx * 0xBF58476D1CE4E5B9ULL ^ vy);
    }
};

// Every draw of the player: the phases, a and b by the side (the pairs counted per vx they
// give), c.
std::unordered_map<Key, uint64_t, KeyHash> countedByTheRules(int first, int last) {
    std::unordered_map<Key, uint64_t, KeyHash> weights;
    for (int phase = first; phase <= last; ++phase) {
        double x = sweptX(phase);
        int aMax = x < 320.0 ? 50 : 100;
        int bMax = x < 320.0 ? 100 : 50;
        std::map<double, uint64_t> pairs;
        for (int a = 0; a <= aMax; ++a)
            for (int b = 0; b <= bMax; ++b) ++pairs[a / 100.0 - b / 100.0];
        for (const auto& [vx, n] : pairs)
            for (int c = 0; c <= 30; ++c) weights[keyOf(x, vx, c / 10.0 + 4.0)] += n;
    }
    return weights;
}

TEST(CompleteLaunches, CountEveryDrawOnceAsTheRulesGiveThem) {
    const LaunchSet& set = completeLaunches();
    EXPECT_TRUE(set.complete);
    EXPECT_EQ(set.firstPhase, 61);
    EXPECT_EQ(set.lastPhase, 300);
    EXPECT_EQ(set.size(), 2750940u);
    EXPECT_EQ(set.draws, 38323440u);

    const auto rules = countedByTheRules(61, 300);
    ASSERT_EQ(rules.size(), set.size());
    std::unordered_map<Key, int, KeyHash> seen;
    uint64_t total = 0;
    for (const CompleteLaunch& l : set.launches) {
        ASSERT_EQ(l.drawCount, 3);
        const Key k = ruleLaunch(l);
        auto it = rules.find(k);
        ASSERT_NE(it, rules.end()) << "phase " << l.phase;
        EXPECT_EQ(l.weight, it->second) << "phase " << l.phase;
        EXPECT_EQ(++seen[k], 1) << "a launch listed twice, phase " << l.phase;
        total += l.weight;
    }
    EXPECT_EQ(total, set.draws);
    // The set of the phases up to one is the whole set's beginning, in the same order.
    const LaunchSet upTo = completeLaunches(61, 70);
    ASSERT_LT(upTo.size(), set.size());
    for (size_t i = 0; i < upTo.size(); ++i) ASSERT_EQ(ruleLaunch(upTo.launches[i]), ruleLaunch(set.launches[i])) << i;
}

TEST(CompleteLaunches, APartOfThePeriodIsThoseLaunchesInTheSameOrder) {
    const LaunchSet part = completeLaunches(100, 103);
    const auto rules = countedByTheRules(100, 103);
    ASSERT_EQ(part.size(), rules.size());
    uint64_t total = 0;
    for (const CompleteLaunch& l : part.launches) {
        EXPECT_EQ(l.weight, rules.at(ruleLaunch(l)));
        total += l.weight;
    }
    EXPECT_EQ(total, 4u * 5151u * 31u);
    // The order is fixed: by the first phase that reaches a launch, then by the draws.
    for (size_t i = 1; i < part.size(); ++i) EXPECT_LE(part.launches[i - 1].phase, part.launches[i].phase);
    const LaunchSet again = completeLaunches(100, 103);
    for (size_t i = 0; i < part.size(); ++i) EXPECT_EQ(ruleLaunch(part.launches[i]), ruleLaunch(again.launches[i]));
}

TEST(CompleteLaunches, TheGameLaunchesEachEntryAsItStands) {
    const LaunchSet part = completeLaunches(178, 183);  // both sides of the centre
    auto game = std::make_unique<Game>();
    auto step = std::make_unique<StepContext>();
    const NailTable empty{};
    for (size_t i = 0; i < part.size(); i += 97) {
        ScriptedRandom rng = launchFromSet(*game, *step, empty, part, i);
        EXPECT_EQ(rng.pending(), 0u);
        EXPECT_EQ(game->ball.active, 1);
        EXPECT_EQ(game->ball.y, 40.0);
        EXPECT_EQ(keyOf(game->ball.x, game->ball.vx, game->ball.vy), ruleLaunch(part.launches[i]));
        EXPECT_EQ(game->shooter.moving, 0);
    }
}

// A part's launches are found at the beginning of the whole period's set that runs up to the
// part's last phase: the entry there that launches the same ball, each a different one; a part
// from the period's first phase is that beginning itself.
TEST(CompleteLaunches, APartsIndicesInTheWholeSetLaunchTheSameBalls) {
    const LaunchSet upTo = completeLaunches(61, 71);
    for (auto [first, last] : {std::pair{70, 71}, std::pair{61, 62}}) {
        const LaunchSet part = completeLaunches(first, last);
        const std::vector<uint64_t> index = indicesInCompleteSet(part);
        ASSERT_EQ(index.size(), part.size());
        std::set<uint64_t> seen;
        for (size_t i = 0; i < part.size(); ++i) {
            ASSERT_LT(index[i], upTo.size()) << first << ".." << last << " launch " << i;
            EXPECT_EQ(ruleLaunch(upTo.launches[index[i]]), ruleLaunch(part.launches[i])) << first << " " << i;
            EXPECT_TRUE(seen.insert(index[i]).second) << first << " " << i;
            if (first == 61) {
                EXPECT_EQ(index[i], i);
            }
        }
    }
}

TEST(SampledLaunches, WeighOneBallEach) {
    const LaunchSet set = sampledLaunches(7, 3);
    EXPECT_FALSE(set.complete);
    EXPECT_EQ(set.size(), 7u);
    EXPECT_EQ(set.draws, 7u);
    EXPECT_EQ(set.weight(5), 1u);
}

}  // namespace
}  // namespace pel
