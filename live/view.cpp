// The figures sit where the board leaves room: each pocket's share and change between the
// partition walls below the pocket counts, the balls that reach no pocket to the right of the
// walls with the progress bar under them. The walls, the counts and the nails stay clear.
#include "live/view.h"

#include <algorithm>

#include "sim/pockets.h"

namespace pel {

namespace {

constexpr int kShareTop = 436;   // first line, between the walls (they start at y = 432)
constexpr int kDiffTop = 452;    // second line
constexpr int kAsideLeft = 476;  // right of the last wall (x = 464)
constexpr int kBarTop = 472;
constexpr int kBarWidth = 150;
constexpr int kFontSize = 12;

constexpr uint32_t kBright = 0xe8e8e8;
constexpr uint32_t kDim = 0x5c5c5c;
constexpr uint32_t kUp = 0x50e070;
constexpr uint32_t kDown = 0xff7050;
constexpr uint32_t kBarBack = 0x303030;
constexpr uint32_t kBarFill = 0x7090ff;

void centred(Canvas& canvas, FontHandle font, int cx, int top, const char* text, int len, uint32_t colour) {
    const int w = canvas.stringWidth(text, len, font);
    if (w < 0) return;
    canvas.drawTextWithFont(cx - w / 2, top, text, colour, font);
}

// A change in percentage points, drawn only where its interval excludes zero; an exact one, to
// the decimals of the exact shares, only where it does not read as zero at those decimals.
// 0 when it is not drawn.
int changeText(char* text, size_t size, const Difference& d, bool exact) {
    if (!d.significant) return 0;
    const int len = std::snprintf(text, size, exact ? "%+.2f" : "%+.1f", d.mean * 100.0);
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c >= '1' && *c <= '9') return len;
    }
    return 0;
}

}  // namespace

LiveView::LiveView(LiveWorker& worker, std::FILE* report) : worker_(worker), report_(report) {}

void LiveView::start(Canvas& canvas, bool heat) {
    font_ = canvas.createFont("DejaVu Sans", kFontSize, 1, 2);
    if (heat) heatImage_ = canvas.createImage(kBoardWidth, kBoardHeight);
}

void LiveView::follow(const NailTable& nails) {
    if (!everOffered_ || !sameTable(nails, offered_)) {
        offered_ = nails;
        everOffered_ = true;
        offerDue_ = true;
    }
    if (offerDue_ && worker_.offer(offered_)) offerDue_ = false;
    worker_.take();
    const LiveFigures& f = worker_.front();
    current_ = f.valid && sameTable(f.table, nails);
    if (current_ && report_ != nullptr && f.serial != reportedSerial_) {
        writeFiguresLine(f, report_);
        reportedSerial_ = f.serial;
    }
}

void LiveView::drawUnder(const Game& game, Canvas& canvas) {
    follow(game.nails);
    const LiveFigures& f = worker_.front();
    if (heatImage_ < 0 || !current_ || !f.hasHeat) return;
    if (f.serial != uploadedSerial_ && canvas.updateImage(heatImage_, f.heat.data())) uploadedSerial_ = f.serial;
    canvas.drawImage(0, 0, heatImage_, true);
}

void LiveView::drawOver(const Game& game, Canvas& canvas) {
    const LiveFigures& f = worker_.front();
    char text[32];
    if (f.valid) {
        const uint32_t colour = current_ ? kBright : kDim;
        // Exact shares have no noise to hide: two decimals, as many as fit between the walls.
        const char* shareFormat = f.exact ? "%.2f%%" : "%.1f%%";
        for (int p = 0; p < kPocketCount; ++p) {
            const int cx = static_cast<int>(game.pockets.pocket[p].x);
            int len = std::snprintf(text, sizeof text, shareFormat, f.share[p] * 100.0);
            centred(canvas, font_, cx, kShareTop, text, len, colour);
            len = f.paired ? changeText(text, sizeof text, f.diff[p], f.exact) : 0;
            if (len > 0) {
                const uint32_t sign = f.diff[p].mean > 0 ? kUp : kDown;
                centred(canvas, font_, cx, kDiffTop, text, len, current_ ? sign : kDim);
            }
        }
        std::snprintf(text, sizeof text, f.exact ? "none %.2f%%  exact" : "none %.1f%%", f.noPocketShare * 100.0);
        canvas.drawTextWithFont(kAsideLeft, kShareTop, text, colour, font_);
        if (f.paired && changeText(text, sizeof text, f.noPocketDiff, f.exact) > 0) {
            const uint32_t sign = f.noPocketDiff.mean > 0 ? kUp : kDown;
            canvas.drawTextWithFont(kAsideLeft, kDiffTop, text, current_ ? sign : kDim, font_);
        }
    }
    if (!current_) {
        const uint64_t balls = worker_.balls();
        const uint64_t done = std::min(worker_.done(), balls);
        const int filled = balls > 0 ? static_cast<int>(done * kBarWidth / balls) : 0;
        canvas.drawBox(kAsideLeft, kBarTop, kAsideLeft + kBarWidth, kBarTop + 2, kBarBack, true);
        canvas.drawBox(kAsideLeft, kBarTop, kAsideLeft + filled, kBarTop + 2, kBarFill, true);
    }
}

void writeFiguresLine(const LiveFigures& f, std::FILE* out) {
    // An exact set has no seed, as pelmora-sim stats --exact says it.
    std::fprintf(out, "{\"exact\":%s,\"balls\":%llu,\"seed\":", f.exact ? "true" : "false",
                 static_cast<unsigned long long>(f.balls));
    if (f.exact) {
        std::fputs("null", out);
    } else {
        std::fprintf(out, "%llu", static_cast<unsigned long long>(kLiveSeed));
    }
    std::fputs(",\"pockets\":[", out);
    for (int p = 0; p < kPocketCount; ++p) {
        std::fprintf(out, "%s{\"pocket\":%d,\"count\":%llu,\"share\":%.17g}", p > 0 ? "," : "", p,
                     static_cast<unsigned long long>(f.count[p]), f.share[p]);
    }
    std::fprintf(out, "],\"no_pocket\":%llu}\n", static_cast<unsigned long long>(f.noPocket));
    std::fflush(out);
}

}  // namespace pel
