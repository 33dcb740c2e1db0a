// Texts are formatted into fixed buffers and the moves read from the published status: drawing
// the search allocates nothing.
#include "live/tune_view.h"

#include <cmath>

#include "sim/pockets.h"

namespace pel {

namespace {

constexpr int kTargetTop = 452;  // the row of the changes, which give way to the search
// Fourteen pixels under the target, as is the "best found" label that LiveView::drawLegend sets at
// kDiffTop + 14; the two files' rows have to move together.
constexpr int kBestTop = 466;
constexpr int kAsideLeft = 476;
constexpr int kAsideTop = 452;
constexpr int kBudgetTop = 478;
constexpr int kBudgetWidth = 150;
constexpr uint32_t kTargetColour = 0xFFD050;
constexpr uint32_t kBestColour = 0x90D0FF;
constexpr uint32_t kArrowColour = 0xFFD050;
constexpr uint32_t kBarBack = 0x303030;
constexpr uint32_t kTextBack = 0x000000;

// The black box keeps the heat from running through the text. It ends 13 below top, so a text at
// 452 reaches 465 and stays clear of the row at 466. A negative width draws nothing.
void centred(Canvas& canvas, FontHandle font, int cx, int top, const char* text, int len, uint32_t colour) {
    const int w = canvas.stringWidth(text, len, font);
    if (w < 0) return;
    canvas.drawBox(cx - w / 2 - 1, top, cx - w / 2 + w + 1, top + 13, kTextBack, true);
    canvas.drawTextWithFont(cx - w / 2, top, text, colour, font);
}

// From the nail's place towards its new one, kArrowScale times the move, with a head of two
// strokes.
void drawArrow(Canvas& canvas, const NailMove& m) {
    // A nail going from (100, 200) to (102, 199) gets its tip at (110, 195), well past the place
    // it really moves to.
    const int x2 = m.fromX + kArrowScale * (m.toX - m.fromX);
    const int y2 = m.fromY + kArrowScale * (m.toY - m.fromY);
    canvas.drawLine(m.fromX, m.fromY, x2, y2, kArrowColour, 1);
    const double a = std::atan2(static_cast<double>(y2 - m.fromY), static_cast<double>(x2 - m.fromX));
    // 2.6 radians is about 149 degrees, so both strokes run back from the tip. For an arrow
    // pointing right they end 4 pixels behind it, 3 above and 3 below.
    for (const double side : {2.6, -2.6}) {
        const int hx = x2 + static_cast<int>(std::lround(5.0 * std::cos(a + side)));
        const int hy = y2 + static_cast<int>(std::lround(5.0 * std::sin(a + side)));
        canvas.drawLine(x2, y2, hx, hy, kArrowColour, 1);
    }
}

// Flights as people read them: 3.2M, 120k.
int flightsText(char* out, size_t size, uint64_t n) {
    if (n >= 1000000) return std::snprintf(out, size, "%.1fM", static_cast<double>(n) / 1e6);
    if (n >= 1000) return std::snprintf(out, size, "%.0fk", static_cast<double>(n) / 1e3);
    return std::snprintf(out, size, "%llu", static_cast<unsigned long long>(n));
}

}  // namespace

void drawSearch(const TuneShown& shown, const TuneTarget& target, const Game& game, Canvas& canvas, FontHandle font) {
    const TuneStatus& st = shown.status;
    for (const NailMove& m : st.confirmed) drawArrow(canvas, m);
    char text[64];
    for (int p = 0; p < kPocketCount; ++p) {
        const int cx = static_cast<int>(game.pockets.pocket[p].x);
        // Stays 0 for the pockets a max or min target does not name, and their target row is left
        // empty.
        int len = 0;
        if (target.shares) {
            len = std::snprintf(text, sizeof text, "%.1f", target.share[p]);
        } else if (target.pocket == p) {
            len = std::snprintf(text, sizeof text, target.maximise ? "max" : "min");
        }
        if (len > 0) centred(canvas, font, cx, kTargetTop, text, len, kTargetColour);
        // Until the search's start has been flown over every launch there are no shares to show,
        // and the row stays empty rather than reading as zeros.
        if (shown.sharesKnown) {
            // Already in percent, unlike the shares of LiveFigures, which are fractions and are
            // multiplied by 100 when drawn.
            len = std::snprintf(text, sizeof text, "%.2f", st.shares[p]);
            centred(canvas, font, cx, kBestTop, text, len, kBestColour);
        }
    }
    char spent[16];
    char budget[16];
    flightsText(spent, sizeof spent, st.flights);
    flightsText(budget, sizeof budget, st.budget);
    // Asked before the time left: the worker sets secondsLeft to 0 at the end, which would
    // otherwise read as "0 s left". A negative value means there is no time to show.
    if (shown.ended) {
        std::snprintf(text, sizeof text, "d %.2f  done: %s", st.distance, tuneStopName(shown.stop));
    } else if (st.secondsLeft >= 0) {
        std::snprintf(text, sizeof text, "d %.2f  %.0f s left", st.distance, st.secondsLeft);
    } else {
        std::snprintf(text, sizeof text, "d %.2f  searching", st.distance);
    }
    canvas.drawBox(kAsideLeft, kAsideTop, kAsideLeft + kBudgetWidth + 14, kBudgetTop, kTextBack, true);
    canvas.drawTextWithFont(kAsideLeft, kAsideTop, text, kBestColour, font);
    std::snprintf(text, sizeof text, "%s of %s flights", spent, budget);
    canvas.drawTextWithFont(kAsideLeft, kAsideTop + 12, text, kBestColour, font);
    // Capped so that flights beyond the budget cannot push the bar past its full width.
    // Multiplying before dividing keeps the fraction: 2500000 of 10000000 fills 37 of 150 pixels.
    // A budget of 0 leaves the bar empty.
    const uint64_t done = st.flights < st.budget ? st.flights : st.budget;
    const int filled = st.budget > 0 ? static_cast<int>(done * kBudgetWidth / st.budget) : 0;
    canvas.drawBox(kAsideLeft, kBudgetTop, kAsideLeft + kBudgetWidth, kBudgetTop + 2, kBarBack, true);
    canvas.drawBox(kAsideLeft, kBudgetTop, kAsideLeft + filled, kBudgetTop + 2, kTargetColour, true);
}

// The shares go out in percent, while writeFiguresLine writes fractions to the same report.
// Seventeen significant digits let a reader recover each double exactly.
void writeSearchLine(const TuneShown& shown, std::FILE* out) {
    const TuneStatus& st = shown.status;
    std::fprintf(out, "{\"search\":%llu,\"ended\":%s,\"distance\":%.17g,\"shares\":",
                 static_cast<unsigned long long>(shown.serial), shown.ended ? "true" : "false", st.distance);
    if (shown.sharesKnown) {
        for (int p = 0; p < kPocketCount; ++p) std::fprintf(out, "%s%.17g", p == 0 ? "[" : ",", st.shares[p]);
        std::fputs("]", out);
    } else {
        std::fputs("null", out);
    }
    std::fputs(",\"moves\":[", out);
    for (size_t i = 0; i < st.confirmed.size(); ++i) {
        const NailMove& m = st.confirmed[i];
        std::fprintf(out, "%s[%d,%d,%d]", i > 0 ? "," : "", m.slot, m.toX, m.toY);
    }
    std::fprintf(out, "],\"flights\":%llu,\"budget\":%llu}\n", static_cast<unsigned long long>(st.flights),
                 static_cast<unsigned long long>(st.budget));
    // Flushed per line, so that a program reading the report sees each status as it comes.
    std::fflush(out);
}

}  // namespace pel
