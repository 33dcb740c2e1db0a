// The JSON object is the stats object of layout A with layout B's members beside each of A's
// (suffix _b) and the differences after them, so that a reader of stats reads it as well.
#include "tools/report/compare_report.h"

#include "tools/report/numfmt.h"
#include "tools/report/parts.h"

namespace pel {

std::string compareText(const std::string& pathA, const std::string& pathB, uint64_t seed, const CompareRun& run) {
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout A   " + pathA);
    line("layout B   " + pathB);
    line("balls      " + std::to_string(a.balls) + "   seed " + std::to_string(seed) + "   threads " +
         std::to_string(run.threads) + "   the same balls under both layouts (paired)");
    line("");
    line("pocket  share A                share B                diff B - A             95% interval of the diff");
    auto row = [&](const std::string& name, double shareA, double shareB, const Difference& d) {
        line(padTo(name, 8) + padTo(fmtDouble(shareA), 23) + padTo(fmtDouble(shareB), 23) +
             padTo(fmtDouble(d.mean), 23) +
             (d.significant ? padTo(fmtInterval(d.low, d.high), 46) + " *" : fmtInterval(d.low, d.high)));
    };
    for (int i = 0; i < kPocketCount; ++i) {
        row(std::to_string(i), share(a.visits[i], a.balls), share(b.visits[i], b.balls),
            pairedDifference(run.diff.pockets[i], a.balls));
    }
    row("none", share(a.noPocket, a.balls), share(b.noPocket, b.balls), pairedDifference(run.diff.noPocket, a.balls));
    line("shares are visits per ball; none: balls that reached no pocket");
    line("diff: the mean over the balls of (under B - under A), with mean +- 1.96 sd / sqrt(balls)");
    line("*: the interval excludes zero; the difference is not the noise of this sample");
    line("");
    line("stuck      A " + std::to_string(a.stuck) + "   B " + std::to_string(b.stuck));
    line("frames     mean A " + fmtDouble(meanFrames(a)) + "   B " + fmtDouble(meanFrames(b)) + "   max A " +
         std::to_string(a.frameMax) + "   B " + std::to_string(b.frameMax));
    line("seconds    " + fmtDouble(run.seconds));
    line("balls/s    " + fmtDouble(ballsPerSecond(a.balls, run.seconds)) + "   (each ball flown under both layouts)");
    return out;
}

nlohmann::ordered_json compareJson(const std::string& pathA, const std::string& pathB, uint64_t seed,
                                   const CompareRun& run) {
    using J = nlohmann::ordered_json;
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    J pockets = J::array();
    for (int i = 0; i < kPocketCount; ++i) {
        J p = pocketJson(a.visits[i], a.visitSquares[i], a.balls);
        p.update(pocketJson(b.visits[i], b.visitSquares[i], b.balls, "_b"));
        p.update(differenceJson(pairedDifference(run.diff.pockets[i], a.balls)));
        pockets.push_back(p);
    }
    return J{
        {"layout", pathA},
        {"layout_b", pathB},
        {"balls", a.balls},
        {"seed", seed},
        {"threads", run.threads},
        {"pockets", pockets},
        {"no_pocket", a.noPocket},
        {"no_pocket_b", b.noPocket},
        {"no_pocket_diff", differenceJson(pairedDifference(run.diff.noPocket, a.balls))},
        {"stuck", a.stuck},
        {"stuck_b", b.stuck},
        {"frames", framesJson(a)},
        {"frames_b", framesJson(b)},
        {"seconds", run.seconds},
        {"balls_per_second", ballsPerSecond(a.balls, run.seconds)},
    };
}

}  // namespace pel
