// The target's text and the search's defaults, in the one place the command line and the
// window both read them from.
#include "live/tune_request.h"

#include <cmath>
#include <cstdlib>

namespace pel {

namespace {

// Turns a target's text into a TuneTarget, and a target with a layout into a TuneRequest holding
// the shared defaults. readTuneTarget takes either one pocket to push up or down, or a list of
// shares that readNumber checks one by one; on failure why says what was wrong. tuneRequestFor
// does not check the target again.
bool readNumber(const std::string& text, double& v) {
    // Keeps out signs, exponents, spaces and "inf", which strtod would accept. "1.2.3" gets past
    // here but fails below, as strtod stops at the second point.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(v);
}

}  // namespace

bool readTuneTarget(const std::string& text, TuneTarget& t, std::string& why) {
    t = TuneTarget{};
    if (text.rfind("max:", 0) == 0 || text.rfind("min:", 0) == 0) {
        std::string k = text.substr(4);
        if (k.size() != 1 || k[0] < '0' || k[0] > '5') {
            why = "the pocket of " + text.substr(0, 4) + "K must be 0 to 5, got '" + k + "'";
            return false;
        }
        t.shares = false;
        t.maximise = text[1] == 'a';
        t.pocket = k[0] - '0';
        return true;
    }
    t.shares = true;
    size_t at = 0;
    double sum = 0.0;
    for (int p = 0; p < kPocketCount; ++p) {
        size_t comma = text.find(',', at);
        bool last = p == kPocketCount - 1;
        // One test refuses both too few and too many shares: a comma must follow every share but
        // the last.
        if (last != (comma == std::string::npos)) {
            why = "expected six shares in percent separated by commas (or max:K / min:K), got '" + text + "'";
            return false;
        }
        std::string part = text.substr(at, last ? std::string::npos : comma - at);
        double v = 0.0;
        if (!readNumber(part, v) || v > 100.0) {
            why = "share " + std::to_string(p) + " must be a number from 0 to 100, got '" + part + "'";
            return false;
        }
        t.share[p] = v;
        sum += v;
        // After the last share comma is npos and this wraps to 0, but the loop ends before at is
        // used again.
        at = comma + 1;
    }
    // The small margin forgives rounding in sums of decimal fractions; a total below 100 is
    // accepted.
    if (sum > 100.0 + 1e-9) {
        why = "the shares sum to more than 100 ('" + text + "')";
        return false;
    }
    return true;
}

TuneRequest tuneRequestFor(const NailTable& layout, const TuneTarget& target, int threads, const LaunchSet* exact) {
    TuneRequest req{};
    req.layout = layout;
    // Culls the request's own copy; the caller's layout stays as it is.
    cullNails(req.layout);
    req.target = target;
    req.radius = kTuneRadius;
    req.maxMoves = -1;
    req.balls = kTuneSearchBalls;
    req.seed = kTuneSeed;
    req.threads = threads;
    req.exact = exact;
    return req;
}

}  // namespace pel
