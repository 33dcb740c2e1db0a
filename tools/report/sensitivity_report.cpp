// The sensitivity report: the nails ranked by their effect, as text and as the JSON object that
// --json prints.
#include "tools/report/sensitivity_report.h"

#include "tools/report/numfmt.h"
#include "tools/report/parts.h"

namespace pel {

std::string sensitivityText(const std::string& layoutPath, uint64_t seed, const SensitivityRun& run) {
    const uint64_t n = run.base.balls;
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout     " + layoutPath);
    line("balls      " + std::to_string(n) + " per layout   seed " + std::to_string(seed) + "   threads " +
         std::to_string(run.threads));
    line("nails      " + std::to_string(run.nails.size()) +
         ", each taken away in turn; the same balls as the full layout (paired)");
    line("");
    line("rank  slot  x     y     touched   changed   pocket  change                 95% interval");
    for (size_t r = 0; r < run.nails.size(); ++r) {
        const NailEffect& e = run.nails[r];
        Difference d = nailEffect(e, n);
        std::string row = padTo(std::to_string(r + 1), 6) + padTo(std::to_string(e.slot), 6) +
                          padTo(std::to_string(e.x), 6) + padTo(std::to_string(e.y), 6) +
                          padTo(std::to_string(e.touched), 10) + padTo(std::to_string(e.changed), 10);
        if (e.pocket < 0) {
            row += "-       0";
        } else {
            row += padTo(std::to_string(e.pocket), 8) + padTo(fmtDouble(d.mean), 23) + fmtInterval(d.low, d.high) +
                   (d.significant ? "  *" : "");
        }
        line(row);
    }
    line("touched: balls that bounced off the nail in the full layout; only they can fly otherwise");
    line("without it. changed: balls whose pocket visits differ without it. change: the largest");
    line("change of a pocket's share, without the nail - with it, with mean +- 1.96 sd / sqrt(balls)");
    line("of the per-ball differences; *: the interval excludes zero");
    line("");
    line("pockets    full layout:");
    for (int p = 0; p < kPocketCount; ++p) {
        line("  " + std::to_string(p) + "        " + fmtDouble(share(run.base.visits[p], n)));
    }
    line("no_pocket  " + std::to_string(run.base.noPocket));
    line("stuck      " + std::to_string(run.base.stuck));
    line("flights    " + std::to_string(run.flights) + " (" + std::to_string(n) + " of the full layout)");
    line("seconds    " + fmtDouble(run.seconds));
    return out;
}

nlohmann::ordered_json sensitivityJson(const std::string& layoutPath, uint64_t seed, const SensitivityRun& run) {
    using J = nlohmann::ordered_json;
    const uint64_t n = run.base.balls;
    J basePockets = J::array();
    for (int p = 0; p < kPocketCount; ++p) {
        basePockets.push_back(pocketJson(run.base.visits[p], run.base.visitSquares[p], n));
    }
    J nails = J::array();
    for (size_t r = 0; r < run.nails.size(); ++r) {
        const NailEffect& e = run.nails[r];
        J pockets = J::array();
        for (int p = 0; p < kPocketCount; ++p)
            pockets.push_back(differenceJson(pairedDifference(e.diff.pockets[p], n)));
        J item{{"rank", r + 1}, {"slot", e.slot},       {"x", e.x},
               {"y", e.y},      {"touched", e.touched}, {"changed", e.changed}};
        item["pocket"] = e.pocket < 0 ? J(nullptr) : J(e.pocket);
        item.update(differenceJson(nailEffect(e, n)));
        item["pockets"] = pockets;
        item["no_pocket"] = differenceJson(pairedDifference(e.diff.noPocket, n));
        nails.push_back(item);
    }
    return J{{"layout", layoutPath},
             {"balls", n},
             {"seed", seed},
             {"threads", run.threads},
             {"base", J{{"pockets", basePockets}, {"no_pocket", run.base.noPocket}, {"stuck", run.base.stuck}}},
             {"nails", nails},
             {"flights", run.flights},
             {"seconds", run.seconds}};
}

}  // namespace pel
