// The distance and the objective are sums in pocket order, so that the same shares always give
// the same figure to the last bit.
#include "analysis/tune_objective.h"

#include <cmath>

#include "analysis/statistics.h"

namespace pel {

double distanceOf(const TuneTarget& t, const Shares& s) {
    if (!t.shares) return s[static_cast<size_t>(t.pocket)];
    double d = 0.0;
    for (size_t p = 0; p < kPocketCount; ++p) d += std::fabs(s[p] - t.share[p]);
    return d;
}

double objectiveOf(const TuneTarget& t, const Shares& s) {
    double d = distanceOf(t, s);
    return !t.shares && t.maximise ? -d : d;
}

Shares sharesOf(const VisitCounts& counts, uint64_t draws) {
    Shares s{};
    for (size_t p = 0; p < kPocketCount; ++p) s[p] = 100.0 * share(counts[p], draws);
    return s;
}

Shares withChange(const Shares& s, const VisitChange& change, uint64_t n) {
    Shares out = s;
    for (size_t p = 0; p < kPocketCount; ++p) out[p] += 100.0 * static_cast<double>(change[p]) / static_cast<double>(n);
    return out;
}

PocketSigns slopes(const TuneTarget& t, const Shares& s) {
    PocketSigns g{};
    if (!t.shares) {
        g[static_cast<size_t>(t.pocket)] = t.maximise ? -1 : 1;
        return g;
    }
    for (size_t p = 0; p < kPocketCount; ++p) g[p] = s[p] > t.share[p] ? 1 : (s[p] < t.share[p] ? -1 : 0);
    return g;
}

}  // namespace pel
