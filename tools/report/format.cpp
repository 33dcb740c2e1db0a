// The reader's figures of the text reports. Rounding goes through the C library's decimal
// conversion, so a share prints the same digits on every machine.
#include "tools/report/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pel {

namespace {

constexpr int kMaxDecimals = 3;

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // A value that rounds to zero is written without a minus sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string signedFixed(double v, int decimals) {
    std::string s = fixed(v, decimals);
    if (s.find_first_not_of("0.") != std::string::npos && s[0] != '-') s.insert(0, "+");
    return s;
}

// Three significant digits of a positive value, trailing zeros kept ("18.0"), no exponent.
std::string threeDigits(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%#.3g", v);
    std::string s = buf;
    if (s.find('e') != std::string::npos) return fixed(v, 0);
    if (s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

std::string fixedText(double v, int decimals) { return fixed(v, decimals); }

std::string roundedText(double v) { return v >= 999.5 ? fixed(v, 0) : threeDigits(v); }

int percentDecimals(double low, double high) {
    double width = (high - low) * 100.0;
    if (!(width > 0.0) || !std::isfinite(width)) return 1;
    int d = static_cast<int>(std::ceil(-std::log10(width / 10.0)));
    return std::clamp(d, 0, kMaxDecimals);
}

std::string percentText(double fraction, int decimals) { return fixed(fraction * 100.0, decimals); }

ShareText shareText(double share, double low, double high) {
    int d = percentDecimals(low, high);
    return {percentText(share, d) + " %", "[" + percentText(low, d) + ", " + percentText(high, d) + "]"};
}

ShareText pointsText(double diff, double low, double high) {
    if (diff == 0.0 && low == 0.0 && high == 0.0) return {"0 pt", "[0, 0]"};
    int d = percentDecimals(low, high);
    // An interval that excludes zero must not read as touching it: an end that would round to
    // zero gets the decimals that show it apart from zero.
    bool excludesZero = low > 0.0 || high < 0.0;
    while (excludesZero && d < kMaxDecimals &&
           (fixed(low * 100.0, d).find_first_not_of("-0.") == std::string::npos ||
            fixed(high * 100.0, d).find_first_not_of("-0.") == std::string::npos)) {
        ++d;
    }
    return {signedFixed(diff * 100.0, d) + " pt",
            "[" + signedFixed(low * 100.0, d) + ", " + signedFixed(high * 100.0, d) + "]"};
}

int exactDecimals(double smallest) {
    constexpr int kMost = 8;  // one draw in 38 million is 2.6e-6 points
    int d = kExactDecimals;
    while (d < kMost && smallest > 0.0 && fixed(smallest * 100.0, d).find_first_not_of("0.") == std::string::npos) ++d;
    return d;
}

std::string exactPointsText(double diff, int decimals) {
    if (diff == 0.0) return "0 pt";
    return signedFixed(diff * 100.0, decimals) + " pt";
}

std::string groupedCount(int64_t n) {
    std::string digits = std::to_string(n < 0 ? -static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string secondsText(double seconds) {
    if (!(seconds > 0.0)) return "0 s";
    if (seconds >= 1000.0) return fixed(seconds, 0) + " s";
    return threeDigits(seconds) + " s";
}

std::string rateText(double perSecond, const char* unit) {
    if (!(perSecond > 0.0)) return std::string("0 ") + unit;
    if (perSecond >= 999.5e3) return threeDigits(perSecond / 1e6) + " M " + unit;
    if (perSecond >= 999.5) return threeDigits(perSecond / 1e3) + " k " + unit;
    return fixed(perSecond, 0) + " " + unit;
}

std::string tableText(const TextTable& table) {
    std::vector<size_t> width;
    for (const auto& row : table.rows) {
        if (row.size() > width.size()) width.resize(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
    }
    std::string out;
    for (const auto& row : table.rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            bool right = c < table.align.size() && table.align[c] == Align::Right;
            size_t pad = width[c] - row[c].size();
            if (c > 0) line += "  ";
            if (right) line.append(pad, ' ');
            line += row[c];
            if (!right && c + 1 < row.size()) line.append(pad, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

}  // namespace pel
