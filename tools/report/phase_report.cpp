// The by-phase report. The sweep is a cosine, so equal bins of x hold unequal numbers of balls:
// the shooter lingers at the ends of its path, and the outer bins get the most launches. Every
// share is of the bin's own balls; a bin that no launch fell into has none.
#include "tools/report/phase_report.h"

#include "analysis/launch.h"
#include "analysis/phases.h"
#include "tools/report/format.h"
#include "tools/report/numfmt.h"
#include "tools/report/parts.h"

namespace pel {

// Walks run.phases bin by bin and lays out each StatsTotals with its kPocketCount pockets and its
// balls that reached none, as a text table or a JSON array. The number of bins is the vector's
// size, and binLeft and binRight turn a bin's number and that count into its edges. Both forms
// test t.balls before they ask for a share, since an empty bin has no denominator for one.
std::string phaseText(const StatsRun& run) {
    int bins = static_cast<int>(run.phases.size());
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("by launch position: " + std::to_string(bins) + " equal bins of the shooter's x over [" +
         fmtDouble(launchLine().left) + ", " + fmtDouble(launchLine().right) + "];");
    line("each share is of the balls launched from that bin (the outer bins get the most: the sweep");
    line("is slowest at its ends)");
    line("");
    TextTable table{{Align::Right, Align::Right, Align::Right, Align::Right, Align::Left, Align::Right, Align::Right,
                     Align::Right, Align::Left},
                    {{"bin", "x from", "x to", run.exact ? "draws" : "balls", "pocket", "count", "share",
                      run.exact ? "" : "95 % interval", ""}}};
    // Set once some cell of the whole table used the normal interval, so the legend under it
    // explains that method just when it appears.
    bool normal = false;
    for (int b = 0; b < bins; ++b) {
        const StatsTotals& t = run.phases[static_cast<size_t>(b)];
        if (b > 0) table.rows.emplace_back();
        std::vector<std::string> head{std::to_string(b), fixedText(binLeft(b, bins), 1),
                                      fixedText(binRight(b, bins), 1), groupedCount(static_cast<int64_t>(t.balls))};
        const std::vector<std::string> blank(head.size());
        for (int i = 0; i < kPocketCount; ++i) {
            // Only the first row of a bin shows its number, edges and balls; the others carry four
            // blanks to keep the pocket in the fifth column.
            std::vector<std::string> row = i == 0 ? head : blank;
            row.push_back(std::to_string(i));
            if (t.balls == 0) {
                row.insert(row.end(), {"0", "-"});
            } else {
                std::vector<std::string> cells = pocketCells(t.visits[i], t.visitSquares[i], t.balls, run.exact);
                // Has to come before the resize, which cuts off the method that back() reads.
                normal = normal || cells.back() == "normal";
                // An exact row keeps count and share; the header has blanked the interval titles.
                if (run.exact) cells.resize(2);
                row.insert(row.end(), cells.begin(), cells.end());
            }
            table.rows.push_back(row);
        }
        std::vector<std::string> none = blank;
        none.insert(none.end(), {"none", groupedCount(static_cast<int64_t>(t.noPocket))});
        table.rows.push_back(none);
    }
    out += tableText(table);
    if (!run.exact) line(methodLegend(normal));
    return out;
}

nlohmann::ordered_json phaseJson(const StatsRun& run) {
    using J = nlohmann::ordered_json;
    int bins = static_cast<int>(run.phases.size());
    J out = J::array();
    for (int b = 0; b < bins; ++b) {
        const StatsTotals& t = run.phases[static_cast<size_t>(b)];
        J pockets = J::array();
        for (int i = 0; i < kPocketCount; ++i) {
            if (t.balls == 0) {
                // Nulls, not 0: a share of 0 would read as a measured result.
                pockets.push_back(J{{"count", 0}, {"share", nullptr}, {"ci95", nullptr}, {"interval", nullptr}});
                continue;
            }
            pockets.push_back(pocketJson(t.visits[i], t.visitSquares[i], t.balls, "", run.exact));
        }
        out.push_back(J{{"bin", b},
                        {"x", J::array({binLeft(b, bins), binRight(b, bins)})},
                        {"balls", t.balls},
                        {"pockets", pockets},
                        {"no_pocket", t.noPocket}});
    }
    return out;
}

}  // namespace pel
