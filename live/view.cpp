// The figures sit where the board leaves room: each pocket's share and change between the
// partition walls below the pocket counts, the balls that reach no pocket to the right of the
// walls with the progress bar under them. The walls, the counts and the nails stay clear.
#include "live/view.h"

#include <algorithm>
#include <cstring>

#include "live/tune_view.h"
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
constexpr uint32_t kTextBack = 0x000000;
constexpr int kLegendLeft = 2;
constexpr int kProgressLeft = kAsideLeft + 92;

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

void LiveView::editing(SearchDesk* desk) {
    editing_ = true;
    desk_ = desk;
}

// With --edit a text stands on black, so that the heat under it never runs through it.
void LiveView::text(Canvas& canvas, int x, int top, const char* text, int len, uint32_t colour, bool centre) {
    const int w = canvas.stringWidth(text, len, font_);
    if (w < 0) return;
    const int left = centre ? x - w / 2 : x;
    if (editing_) canvas.drawBox(left - 1, top, left + w + 1, top + kFontSize + 2, kTextBack, true);
    canvas.drawTextWithFont(left, top, text, colour, font_);
}

// Left of the first wall, what each row between the walls is.
void LiveView::drawLegend(Canvas& canvas, bool exact) {
    const bool search = desk_ != nullptr && desk_->shown() != nullptr;
    const char* share = exact ? "share, exact" : "share, sampled";
    text(canvas, kLegendLeft, kShareTop, share, static_cast<int>(std::strlen(share)), kDim, false);
    const char* second = search ? "target" : "change";
    text(canvas, kLegendLeft, kDiffTop, second, static_cast<int>(std::strlen(second)), kDim, false);
    if (search) text(canvas, kLegendLeft, kDiffTop + 14, "best found", 10, kDim, false);
}

// The exact figures on their way: the part of the launches flown.
void LiveView::drawExactProgress(Canvas& canvas) {
    const uint64_t total = worker_.exactTotal();
    if (total == 0) return;
    const uint64_t done = std::min(worker_.done(), total);
    char line[32];
    const int len = std::snprintf(line, sizeof line, "exact %d%%", static_cast<int>(done * 100 / total));
    text(canvas, kProgressLeft, kDiffTop, line, len, kDim, false);
}

void LiveView::follow(const NailTable& nails) {
    if (!everOffered_ || !sameTable(nails, offered_)) {
        offered_ = nails;
        everOffered_ = true;
        offerDue_ = true;
    }
    if (offerDue_ && worker_.offer(offered_)) offerDue_ = false;
    worker_.take();
    if (desk_ != nullptr && desk_->follow() && report_ != nullptr) writeSearchLine(*desk_->shown(), report_);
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
    const TuneShown* search = desk_ != nullptr ? desk_->shown() : nullptr;
    char line[32];
    if (f.valid) {
        const uint32_t colour = current_ ? kBright : kDim;
        // Exact shares have no noise to hide: two decimals, as many as fit between the walls.
        const char* shareFormat = f.exact ? "%.2f%%" : "%.1f%%";
        for (int p = 0; p < kPocketCount; ++p) {
            const int cx = static_cast<int>(game.pockets.pocket[p].x);
            int len = std::snprintf(line, sizeof line, shareFormat, f.share[p] * 100.0);
            text(canvas, cx, kShareTop, line, len, colour, true);
            len = f.paired && search == nullptr ? changeText(line, sizeof line, f.diff[p], f.exact) : 0;
            if (len > 0) {
                const uint32_t sign = f.diff[p].mean > 0 ? kUp : kDown;
                text(canvas, cx, kDiffTop, line, len, current_ ? sign : kDim, true);
            }
        }
        int len =
            std::snprintf(line, sizeof line, f.exact ? "none %.2f%%  exact" : "none %.1f%%", f.noPocketShare * 100.0);
        text(canvas, kAsideLeft, kShareTop, line, len, colour, false);
        len = f.paired && search == nullptr ? changeText(line, sizeof line, f.noPocketDiff, f.exact) : 0;
        if (len > 0) {
            const uint32_t sign = f.noPocketDiff.mean > 0 ? kUp : kDown;
            text(canvas, kAsideLeft, kDiffTop, line, len, current_ ? sign : kDim, false);
        }
    }
    if (editing_) {
        drawLegend(canvas, f.valid && f.exact && current_);
        if (search == nullptr && !(current_ && f.exact)) drawExactProgress(canvas);
    }
    if (search != nullptr) drawSearch(*search, desk_->target(), game, canvas, font_);
    if (!current_ && search == nullptr) {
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
