// The noted flight. The cells are marked frame by frame around where the ball starts the frame,
// as far as it can get within that frame: every substep moves it by at most its speed / 100
// and a bounce puts it back by no more than about that again, gravity adds at most 100 substeps'
// worth of speed, and a wall's face can set it across by up to two ball radii when it comes
// down onto the wall. The bound is generous on purpose: a cell too many costs a flight, a cell
// too few a wrong result.
#include "analysis/tune_flight.h"

#include <algorithm>
#include <cmath>

namespace pel {

namespace {

void markBox(CellMask& cells, double left, double top, double right, double bottom) {
    auto column = [](double v) {
        double c = std::floor((v - kCellOrigin) / kCellSize);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(kCellColumns - 1)));
    };
    auto row = [](double v) {
        double c = std::floor((v - kCellOrigin) / kCellSize);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(kCellRows - 1)));
    };
    // A box wholly outside the grid can meet no nail's contact cells.
    if (right < kCellOrigin || bottom < kCellOrigin || left >= kCellOrigin + kCellColumns * kCellSize ||
        top >= kCellOrigin + kCellRows * kCellSize)
        return;
    for (int r = row(top); r <= row(bottom); ++r) {
        for (int c = column(left); c <= column(right); ++c) {
            int i = r * kCellColumns + c;
            cells[static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64);
        }
    }
}

void markFrame(CellMask& cells, const Ball& b, const WallTable& walls) {
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.vx) || !std::isfinite(b.vy)) {
        cells.fill(~uint64_t{0});
        return;
    }
    const double reach = frameReach(b, walls);
    markBox(cells, b.x - reach, b.y - reach, b.x + reach, b.y + reach);
}

void markHook(void* cells, const Game& game) { markFrame(*static_cast<CellMask*>(cells), game.ball, game.walls); }

}  // namespace

PathBall flyPath(Flyer& flyer, const NailTable& layout, uint64_t seed, uint64_t index) {
    PathBall out{};
    flyer.frameHook = markHook;
    flyer.frameContext = &out.cells;
    BallOutcome b = flyBall(flyer, layout, seed, index);
    flyer.frameHook = nullptr;
    flyer.frameContext = nullptr;
    std::copy(std::begin(b.visits), std::end(b.visits), out.visits.begin());
    const BounceLog& log = *flyer.bounces;
    if (log.full) {
        out.bounced.fill(~uint64_t{0});
        return out;
    }
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& n = layout.slot[s];
        if (n.active != 1) continue;
        for (int e = 0; e < log.count; ++e) {
            if (static_cast<double>(n.x) == log.x[e] && static_cast<double>(n.y) == log.y[e]) {
                out.bounced[static_cast<size_t>(s / 64)] |= uint64_t{1} << (s % 64);
                break;
            }
        }
    }
    return out;
}

CellMask contactCells(int32_t x, int32_t y) {
    CellMask m{};
    double r = kNailContact + 0.5;
    markBox(m, x - r, y - r, x + r, y + r);
    return m;
}

bool mayChange(const PathBall& ball, int slot, const CellMask& contact) {
    if (hasSlot(ball.bounced, slot)) return true;
    for (size_t i = 0; i < contact.size(); ++i) {
        if ((ball.cells[i] & contact[i]) != 0) return true;
    }
    return false;
}

}  // namespace pel
