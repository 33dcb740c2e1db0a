// The rail rule on small tables: which close pairs are links of a chain along a line or a
// smooth curve, and which are not.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "analysis/check.h"
#include "analysis/rails.h"

namespace pel {
namespace {

NailTable table(const std::vector<std::pair<int, int>>& at) {
    NailTable t{};
    for (size_t i = 0; i < at.size(); ++i) t.slot[i] = Nail{1, at[i].first, at[i].second};
    return t;
}

// The close pairs that are rail links, and those that are not, as slot pairs.
using Pairs = std::set<std::pair<int, int>>;
std::pair<Pairs, Pairs> split(const NailTable& t) {
    const std::vector<NailPair> pairs = closePairs(t);
    const std::vector<bool> links = railLinks(t, pairs);
    Pairs rail, fault;
    for (size_t k = 0; k < pairs.size(); ++k) (links[k] ? rail : fault).insert({pairs[k].a, pairs[k].b});
    return {rail, fault};
}

TEST(Rails, ChainsAlongALineOrASmoothCurveAreRailsAndOtherClosePairsAreNot) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> nails;
        Pairs rail, fault;
    };
    // Nails on a circle of radius 100, 30 px apart: a turn of 17 degrees at each.
    std::vector<std::pair<int, int>> arc;
    for (int k = 0; k < 4; ++k) {
        arc.push_back({static_cast<int>(std::lround(300 + 100 * std::cos(0.3 * k))),
                       static_cast<int>(std::lround(200 + 100 * std::sin(0.3 * k)))});
    }
    const Case cases[] = {
        {"a pair alone", {{100, 100}, {130, 100}}, {}, {{0, 1}}},
        {"three in a line", {{100, 100}, {130, 100}, {160, 100}}, {{0, 1}, {1, 2}}, {}},
        {"three in a slanted line, rounded to pixels", {{40, 80}, {51, 105}, {62, 130}}, {{0, 1}, {1, 2}}, {}},
        {"an arc", arc, {{0, 1}, {1, 2}, {2, 3}}, {}},
        {"a right angle", {{100, 100}, {130, 100}, {130, 130}}, {}, {{0, 1}, {0, 2}, {1, 2}}},
        // The turn at the middle nail: 29.98 degrees, then 32.6.
        {"a bend just inside the bound", {{0, 100}, {30, 100}, {56, 115}}, {{0, 1}, {1, 2}}, {}},
        {"a bend just outside it", {{0, 100}, {30, 100}, {55, 116}}, {}, {{0, 1}, {1, 2}}},
        // A line of three and a nail close to its middle, across it.
        {"a stray nail beside a rail", {{100, 100}, {130, 100}, {160, 100}, {130, 135}}, {{0, 1}, {1, 2}}, {{1, 3}}},
        // Two nails 46 px apart are no pair at all, so no link of a chain either.
        {"a gap a ball passes", {{100, 100}, {130, 100}, {176, 100}}, {}, {{0, 1}}},
    };
    for (const Case& c : cases) {
        auto [rail, fault] = split(table(c.nails));
        EXPECT_EQ(rail, c.rail) << c.what;
        EXPECT_EQ(fault, c.fault) << c.what;
    }
}

// check tells a rail for information and a close pair that is no link of one as a finding.
TEST(Rails, CheckTellsRailsApartFromFindings) {
    const NailTable t = table({{100, 100}, {130, 100}, {160, 100}, {130, 135}, {400, 300}, {430, 300}});
    const std::vector<Finding> findings = tableFindings(t);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].kind, "too_close");
    EXPECT_EQ(findings[0].slots, (std::vector<int>{1, 3}));
    EXPECT_EQ(findings[1].slots, (std::vector<int>{4, 5}));
    const std::vector<Finding> rails = tableRails(t);
    ASSERT_EQ(rails.size(), 1u);
    EXPECT_EQ(rails[0].kind, "rail");
    EXPECT_EQ(rails[0].slots, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rails[0].pairs.size(), 2u);
}

}  // namespace
}  // namespace pel
