// One copy of each member that several reports share, so that their names and order stay alike.
#include "tools/report/parts.h"

namespace pel {

nlohmann::ordered_json pocketJson(uint64_t count, uint64_t squares, uint64_t balls, const std::string& suffix) {
    using J = nlohmann::ordered_json;
    Interval ci = shareInterval(count, squares, balls);
    return J{{"count" + suffix, count},
             {"share" + suffix, share(count, balls)},
             {"ci95" + suffix, J::array({ci.low, ci.high})},
             {"interval" + suffix, ci.method}};
}

nlohmann::ordered_json differenceJson(const Difference& d) {
    using J = nlohmann::ordered_json;
    return J{{"diff", d.mean}, {"diff_ci95", J::array({d.low, d.high})}, {"significant", d.significant}};
}

nlohmann::ordered_json framesJson(const StatsTotals& t) {
    return nlohmann::ordered_json{{"mean", meanFrames(t)}, {"max", t.frameMax}};
}

double ballsPerSecond(uint64_t balls, double seconds) {
    return seconds > 0.0 ? static_cast<double>(balls) / seconds : 0.0;
}

}  // namespace pel
