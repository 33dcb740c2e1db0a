// The by-phase chart. Every share is of the bin's own balls, so every bar is as high as its
// balls' visits per ball, 100 % when no ball visits two pockets.
#include "tools/picture/phase_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/launch.h"
#include "analysis/phases.h"
#include "analysis/statistics.h"
#include "tools/picture/picture.h"
#include "tools/report/format.h"
#include "tools/report/numfmt.h"

namespace pel {

namespace {

// The chart's frame: the plot area inside the canvas.
constexpr int kLeft = 58;
constexpr int kRight = 520;
constexpr int kTop = 40;
constexpr int kBottom = 410;
constexpr uint32_t kInk = 0x202020;
constexpr uint32_t kGrid = 0xDDDDDD;
constexpr uint32_t kPaper = 0xFFFFFF;

std::string percent(double share) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.0f", share * 100.0);
    return buf;
}

// Ink that reads on a segment of colour c.
uint32_t inkOn(uint32_t c) {
    double luma = 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
    return luma > 140.0 ? 0x000000 : 0xFFFFFF;
}

// Where a share and a launch position fall on the chart: most is the top of the share axis.
struct ChartScale {
    double most;
    LaunchLine sweep;
    int yOf(double s) const { return kBottom - static_cast<int>(std::lround(s / most * (kBottom - kTop))); }
    int xOf(double x) const {
        return kLeft + static_cast<int>(std::lround((x - sweep.left) / (sweep.right - sweep.left) * (kRight - kLeft)));
    }
};

// The vertical scale: whole tenths, at least 100 % (more only when balls visit several pockets).
ChartScale chartScale(const StatsRun& run) {
    double most = 1.0;
    for (const StatsTotals& t : run.phases) {
        if (t.balls == 0) continue;
        double stack = share(t.noPocket, t.balls);
        for (int i = 0; i < kPocketCount; ++i) stack += share(t.visits[i], t.balls);
        most = std::max(most, std::ceil(stack * 10.0 - 1e-9) / 10.0);
    }
    return ChartScale{most, launchLine()};
}

// Grid lines and the share axis, every 10 % (every 20 % above 100 %).
void drawShareAxis(Picture& pic, const ChartScale& scale) {
    Canvas& canvas = pic.kit().canvas();
    const int h = pic.textHeight();
    int step = scale.most > 1.0 ? 2 : 1;
    for (int tenth = 0; tenth <= static_cast<int>(std::lround(scale.most * 10.0)); tenth += step) {
        int y = scale.yOf(tenth / 10.0);
        canvas.drawLine(kLeft, y, kRight, y, kGrid, 1);
        canvas.drawLine(kLeft - 4, y, kLeft, y, kInk, 1);
        std::string label = std::to_string(tenth * 10) + " %";
        pic.text(kLeft - 8 - pic.textWidth(label), y - h / 2, label, kInk);
    }
}

// One bin's stacked bar between x0 and x1: the pockets from the bottom up, then no pocket, each
// segment labelled with its percent where the label fits.
void drawBar(Picture& pic, const ChartScale& scale, const StatsTotals& t, int x0, int x1) {
    Canvas& canvas = pic.kit().canvas();
    const int h = pic.textHeight();
    double below = 0.0;
    for (int part = 0; part <= kPocketCount; ++part) {
        bool none = part == kPocketCount;
        double s = share(none ? t.noPocket : t.visits[part], t.balls);
        if (s <= 0.0) continue;
        uint32_t colour = none ? kNoPocketColour : pocketColour(part);
        int yTop = scale.yOf(below + s);
        int yBottom = scale.yOf(below);
        canvas.drawBox(x0, yTop, x1, yBottom, colour, true);
        std::string label = percent(s);
        if (yBottom - yTop >= h + 2 && x1 - x0 >= pic.textWidth(label) + 4) {
            pic.text((x0 + x1 - pic.textWidth(label)) / 2, (yTop + yBottom - h) / 2, label, inkOn(colour));
        }
        below += s;
    }
}

// The position axis under bins bars each slot pixels wide: the bins' edges, as many as fit without
// touching, and each bin's ball count where it fits between them or else in the caption.
void drawPositionAxis(Picture& pic, const StatsRun& run, const ChartScale& scale, double slot) {
    Canvas& canvas = pic.kit().canvas();
    const int h = pic.textHeight();
    const int bins = static_cast<int>(run.phases.size());
    const LaunchLine& sweep = scale.sweep;
    canvas.drawLine(kLeft, kBottom, kRight, kBottom, kInk, 1);
    canvas.drawLine(kLeft, kTop, kLeft, kBottom, kInk, 1);
    // An edge label is the x of the edge to a tenth: the right end with a tenth is as wide as any.
    const std::string widest = fmtDouble(sweep.right) + ".5";
    int every = 1;
    while (every < bins && pic.textWidth(widest) + 8 > slot * every) ++every;
    for (int e = 0; e <= bins; e += every) {
        double x = e == bins ? sweep.right : binLeft(e, bins);
        int px = scale.xOf(x);
        canvas.drawLine(px, kBottom, px, kBottom + 4, kInk, 1);
        std::string label = fmtDouble(std::round(x * 10.0) / 10.0);
        pic.text(px - pic.textWidth(label) / 2, kBottom + 7, label, kInk);
    }
    // Each bin's ball count at its centre, where it fits between the edge labels; the caption
    // gives them otherwise.
    const bool countsFit =
        every == 1 && std::all_of(run.phases.begin(), run.phases.end(), [&](const StatsTotals& t) {
            return pic.textWidth("n " + std::to_string(t.balls)) + pic.textWidth(widest) + 10 <= slot;
        });
    uint64_t fewestInBin = UINT64_MAX;
    uint64_t mostInBin = 0;
    for (int b = 0; b < bins; ++b) {
        const uint64_t n = run.phases[static_cast<size_t>(b)].balls;
        fewestInBin = std::min(fewestInBin, n);
        mostInBin = std::max(mostInBin, n);
        if (!countsFit) continue;
        std::string count = "n " + std::to_string(n);
        int px = (scale.xOf(binLeft(b, bins)) + scale.xOf(binRight(b, bins))) / 2;
        pic.text(px - pic.textWidth(count) / 2, kBottom + 7, count, 0x808080);
    }
    std::string axis = "shooter x at launch (px): left end of the sweep " + fmtDouble(sweep.left) + ", right end " +
                       fmtDouble(sweep.right);
    pic.text((kLeft + kRight - pic.textWidth(axis)) / 2, kBottom + 12 + h, axis, kInk);
    const char* unit = run.exact ? "draws" : "balls";
    std::string counts = countsFit ? std::string("n under each bar")
                         : fewestInBin == mostInBin
                             ? groupedCount(static_cast<int64_t>(mostInBin)) + " " + unit + " each"
                             : groupedCount(static_cast<int64_t>(fewestInBin)) + " to " +
                                   groupedCount(static_cast<int64_t>(mostInBin)) + " " + unit + " a bin";
    std::string note =
        std::string("shares of each bin's own ") + unit + " (" + counts + "); the numbers on the bars are percent";
    pic.text((kLeft + kRight - pic.textWidth(note)) / 2, kBottom + 16 + 2 * h, note, 0x606060);
}

// The legend, in the order of the stack from its top down.
void drawLegend(Picture& pic) {
    Canvas& canvas = pic.kit().canvas();
    const int h = pic.textHeight();
    int ly = kTop;
    pic.text(kRight + 18, ly, "top of the bar", 0x606060);
    ly += h + 6;
    for (int part = kPocketCount; part >= 0; --part) {
        bool none = part == kPocketCount;
        canvas.drawBox(kRight + 18, ly, kRight + 32, ly + 14, none ? kNoPocketColour : pocketColour(part), true);
        pic.text(kRight + 38, ly + (14 - h) / 2, none ? "no pocket" : "pocket " + std::to_string(part), kInk);
        ly += 22;
    }
    pic.text(kRight + 18, ly, "bottom", 0x606060);
}

}  // namespace

bool writePhasePlot(const StatsRun& run, uint64_t seed, const std::string& path, std::string& error) {
    Picture pic;
    if (!pic.ok(error)) return false;
    Canvas& canvas = pic.kit().canvas();
    const int bins = static_cast<int>(run.phases.size());
    canvas.drawBox(0, 0, kBoardWidth, kBoardHeight, kPaper, true);
    const ChartScale scale = chartScale(run);

    std::string title = "Pocket shares by launch position: " + std::to_string(run.tally.totals.balls) +
                        (run.exact ? " draws, exact" : " balls, seed " + std::to_string(seed));
    pic.text((kBoardWidth - pic.textWidth(title)) / 2, 12, title, kInk);
    drawShareAxis(pic, scale);

    const double slot = static_cast<double>(kRight - kLeft) / bins;
    // Narrow bars touch: a gap would leave nothing of them.
    const int gap = slot >= 6.0 ? std::max(1, static_cast<int>(slot * 0.12)) : 0;
    for (int b = 0; b < bins; ++b) {
        const StatsTotals& t = run.phases[static_cast<size_t>(b)];
        int x0 = scale.xOf(binLeft(b, bins)) + gap;
        int x1 = scale.xOf(binRight(b, bins)) - gap;
        if (x1 <= x0) x1 = x0 + 1;
        if (t.balls == 0) continue;
        drawBar(pic, scale, t, x0, x1);
    }
    drawPositionAxis(pic, run, scale, slot);
    drawLegend(pic);
    return pic.save(path, error);
}

}  // namespace pel
