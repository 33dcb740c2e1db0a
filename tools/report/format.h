// How the text reports write their figures for a reader: shares in percent with as many
// decimals as their interval supports, paired differences in signed points, counts with their
// thousands grouped, times and rates rounded, and a table whose columns line up. The JSON
// reports never go through here: they keep every figure at full precision.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pel {

// Decimals for a percentage whose 95 % interval is [low, high] (as fractions): the last digit
// shown is about a tenth of the interval's width, so no digit is printed that the sample cannot
// support, between 0 and 3 decimals.
int percentDecimals(double low, double high);

// A fraction as a percentage with that many decimals and no unit: 0.36190 -> "36.2".
std::string percentText(double fraction, int decimals);

// "36.2 %" and "[35.5, 36.9]" of a share and its interval, to the decimals the interval supports.
struct ShareText {
    std::string share;
    std::string interval;
};
ShareText shareText(double share, double low, double high);

// A paired difference in percentage points, signed, with its interval: "+2.8 pt", "[+1.9, +3.7]".
// Exactly zero (no ball changed) reads "0 pt" and "[0, 0]". An interval that excludes zero
// never shows an end of zero: "[+0.004, +0.396]", not "[0.00, +0.40]".
ShareText pointsText(double diff, double low, double high);

// Exact figures have no interval to size their decimals by. A share shows kExactDecimals (a
// millionth of the draws); a difference shows as many as make every non-zero one of a report
// read as non-zero, at least kExactDecimals: exactDecimals(the smallest such |difference|).
inline constexpr int kExactDecimals = 4;
int exactDecimals(double smallestDifference);

// A fraction as a signed difference in points with that many decimals: "+0.0123 pt", "0 pt".
std::string exactPointsText(double diff, int decimals);

// v with that many decimals; a value that rounds to zero carries no minus sign.
std::string fixedText(double v, int decimals);

// A positive value to three significant digits, trailing zeros kept: 4.2426 -> "4.24",
// 45 -> "45.0", 60.155 -> "60.2"; from 1000 on, whole numbers.
std::string roundedText(double v);

// 1234567 -> "1,234,567"; negative numbers keep their sign.
std::string groupedCount(int64_t n);

// A duration rounded to three significant digits: "0.228 s", "1.11 s", "12.3 s", "123 s".
std::string secondsText(double seconds);

// A rate rounded to three significant digits with a k or M prefix: "950 balls/s",
// "18.0 k balls/s", "1.20 M balls/s".
std::string rateText(double perSecond, const char* unit);

// A table of text cells whose columns are as wide as their widest cell, two blanks apart.
// Columns whose alignment is Right (numbers) are padded on the left; the last column of a row
// is never padded on the right.
enum class Align { Left, Right };
struct TextTable {
    std::vector<Align> align;                    // per column; missing columns are Left
    std::vector<std::vector<std::string>> rows;  // the first row is usually the heading
};
std::string tableText(const TextTable& table);

}  // namespace pel
