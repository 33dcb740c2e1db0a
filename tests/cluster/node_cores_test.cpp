// The cores of a node's ranks as plain sets: each rank's share, and the warning when the ranks
// leave cores of the job idle, which a scheduler's binding within the job's cores never gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluster/node_cores.h"

namespace pel {
namespace {

CoreSet cores(int first, int last) {
    CoreSet s;
    for (int c = first; c <= last; ++c) s.set(static_cast<size_t>(c));
    return s;
}

TEST(NodeCores, EachRankGetsItsShareOfTheCoresItMayRunOn) {
    struct Case {
        std::vector<CoreSet> masks;
        std::vector<int> shares;
    };
    const Case cases[] = {
        {{cores(0, 7), cores(0, 7)}, {4, 4}},                  // unbound: the cores divided
        {{cores(0, 7), cores(0, 7), cores(0, 7)}, {3, 3, 2}},  // the first ones take one more
        {{cores(0, 0), cores(1, 1)}, {1, 1}},                  // bound a core each
        {{cores(0, 3), cores(4, 7)}, {4, 4}},                  // mapped four cores each
        {{CoreSet{}}, {1}},                                    // the system could not say
    };
    for (const Case& c : cases) {
        for (size_t r = 0; r < c.masks.size(); ++r) {
            EXPECT_EQ(shareOfCores(c.masks, static_cast<int>(r)), c.shares[r]) << "rank " << r;
        }
    }
}

TEST(NodeCores, RanksThatLeaveCoresOfTheJobIdleAreWarned) {
    struct Case {
        const char* what;
        std::vector<CoreSet> masks;
        CoreSet allowed;
        std::vector<std::string> says;  // empty: no warning
    };
    const Case cases[] = {
        {"mpirun's default on 8 cores",
         {cores(0, 0), cores(1, 1)},
         cores(0, 7),
         {"on node7 the 2 ranks run on 2 of the 8 cores", "the other 6 stay idle", "--bind-to none",
          "--map-by slot:PE=4"}},
        {"bound outside a taskset of 2-7",
         {cores(0, 0), cores(1, 1)},
         cores(2, 7),
         {"run on 0 of the 6 cores", "--bind-to none"}},
        {"unbound", {cores(0, 7), cores(0, 7)}, cores(0, 7), {}},
        {"mapped four cores each", {cores(0, 3), cores(4, 7)}, cores(0, 7), {}},
        {"a scheduler's binding within the job's cores", {cores(2, 2), cores(3, 3)}, cores(2, 3), {}},
        {"as many ranks as cores, a core each", {cores(0, 0), cores(1, 1)}, cores(0, 1), {}},
        {"the launcher's cores unknown", {cores(0, 0)}, CoreSet{}, {}},
    };
    for (const Case& c : cases) {
        const std::string w = idleCoresWarning(c.masks, c.allowed, "node7");
        if (c.says.empty()) {
            EXPECT_EQ(w, "") << c.what;
            continue;
        }
        for (const std::string& part : c.says) EXPECT_NE(w.find(part), std::string::npos) << c.what << ": " << w;
        EXPECT_EQ(w.back(), '\n') << c.what;
    }
    // A mapping by cores is no help where mpirun bound the ranks outside the job's cores.
    EXPECT_EQ(idleCoresWarning({cores(0, 0), cores(1, 1)}, cores(2, 7), "n").find("--map-by"), std::string::npos);
}

}  // namespace
}  // namespace pel
