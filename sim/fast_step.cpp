// The ball step as the game runs it. It gives bit for bit the frame of stepBallLinear, which
// tests every slot in every substep, by testing only what could possibly be touched.
//
// From the ball's state it plans a span of substeps: how far the ball can get in them (gravity
// included), which nails, walls and pockets lie within that distance, and for each of those, from
// the ball's motion relative to it, how many substeps surely pass before it could be touched.
// The substeps in which nothing is due are bare gravity and motion. At a substep where something
// is due it is tested with the plain step's own test, and its count is worked out again from
// there. A substep in which something is touched is resolved by the game's own bounce, wall and
// pocket code, and a new span is planned from where that left the ball. A span outlives its frame
// when the next frame starts from the same ball over the same tables. Why a skipped test would
// have found nothing is told with the bounds, in sim/clear_runs.h.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sim/fast_step.h"

namespace pel {

namespace {

constexpr double kMaxCoordinate = 1e5;  // beyond these the bounds of a span no longer hold
constexpr double kMaxSpeed = 1e4;
constexpr double kCaptureRadius = 25.65;
// A span may run on into later frames: its path does not care where frames begin, as long as
// the tables and the ball are still those it was planned for.
constexpr int kPlanAhead = 400;

// Where the substeps' centres go: counts to add weight to, a box to widen, either or none.
struct Heat {
    uint64_t* counts;
    uint64_t weight;
    CentreBox* centres;
};

void record(const Heat& heat, double x, double y) {
    if (heat.counts == nullptr) return;
    if (x >= 0.0 && x < kBoardWidth && y >= 0.0 && y < kBoardHeight) {
        heat.counts[static_cast<int>(y) * kBoardWidth + static_cast<int>(x)] += heat.weight;
    }
}

bool inFastRange(const Ball& b) {
    return std::fabs(b.x) <= kMaxCoordinate && std::fabs(b.y) <= kMaxCoordinate && std::fabs(b.vx) <= kMaxSpeed &&
           std::fabs(b.vy) <= kMaxSpeed;
}

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The ball's motion from where it is now.
Motion motionOf(const Ball& b) { return Motion{b.x, b.y, b.vx / 100.0, b.vy / 100.0}; }

// Whether collideWalls would act on this wall: its own tests, in its own arithmetic, gathered
// without a branch (the due substep asks it of a wall that is nearly never in reach).
bool wallInReach(const Wall& w, double x, double y) {
    bool level = !(y < w.top) & !(y > w.bottom);
    return level &
           ((std::fabs(w.x - w.halfWidth - x) <= kBallRadius) | (std::fabs(w.halfWidth + w.x - x) <= kBallRadius));
}

// Whether no wall can act on a ball centred at (x, y).
bool outsideWalls(const WallReach& box, double x, double y) {
    return box.finite && (x < box.left - kMargin || x > box.right + kMargin || y < box.top || y > box.bottom);
}

PocketPlaces placesOf(const PocketTable& pockets) {
    PocketPlaces p{};
    for (int i = 0; i < kPocketRecords; ++i) {
        const Pocket& q = pockets.pocket[i];
        p.enabled[i] = q.enabled;
        std::memcpy(&p.centre[i], &q.x, sizeof p.centre[i]);
        if (q.enabled != 1 || !std::isfinite(q.x) || !std::isfinite(q.y)) continue;
        p.left = p.any ? std::min(p.left, q.x) : q.x;
        p.right = p.any ? std::max(p.right, q.x) : q.x;
        p.top = p.any ? std::min(p.top, q.y) : q.y;
        p.bottom = p.any ? std::max(p.bottom, q.y) : q.y;
        p.any = true;
    }
    return p;
}

// Asked every frame of every flight: the differences are gathered without a branch, a
// centre's two coordinates at a time.
bool samePlaces(const PocketPlaces& a, const PocketTable& pockets) {
    CentreBits diff = {0, 0};
    uint32_t enabled = 0;
#pragma GCC unroll 10
    for (int i = 0; i < kPocketRecords; ++i) {
        const Pocket& p = pockets.pocket[i];
        static_assert(offsetof(Pocket, y) == offsetof(Pocket, x) + sizeof(double));
        CentreBits now;
        std::memcpy(&now, &p.x, sizeof now);
        diff |= now ^ a.centre[i];
        enabled |= static_cast<uint32_t>(a.enabled[i] ^ p.enabled);
    }
    return (diff[0] | diff[1] | enabled) == 0;
}

// Whether no pocket can note a ball centred at (x, y): detection would find nothing.
bool outsidePockets(const PocketPlaces& box, double x, double y) {
    constexpr double kReach = kCaptureRadius + kMargin;
    return !box.any || x < box.left - kReach || x > box.right + kReach || y < box.top - kReach ||
           y > box.bottom + kReach;
}

// What a span is planned over and tested against, and where its bounces are noted.
struct World {
    const NailGrid& grid;
    const WallReach& wallBox;
    const WallTable& walls;
    PocketTable& pockets;
    const PocketPlaces& places;
    BounceLog* bounces;
    WatchList* watch;
    CentreBox* centres;
};

// The watched places within contact of the ball's tested centre, at a substep tested in full.
void noteWatched(WatchList* watch, double x, double y) {
    if (watch == nullptr) return;
    for (int k = 0; k < watch->count; ++k) {
        if (watchedNear(*watch, k, x, y)) watch->near |= uint32_t{1} << k;
    }
}

constexpr int kNeverDue = 1 << 30;

// The bounce off a nail that the ball touches, noted when the caller watches for bounces.
void bounce(Ball& b, double nx, double ny, const World& w) {
    if (w.bounces != nullptr) noteBounce(*w.bounces, nx, ny);
    bounceOffNail(b, nx, ny);
}

int firstDue(const Span& s) {
    int due = s.length + 1;
    for (int i = 0; i < s.nails + s.walls + s.pockets; ++i) due = std::min(due, s.ob[i].clear + 1);
    for (int i = 0; i < s.watches; ++i) due = std::min(due, s.wob[i].clear + 1);
    return due;
}

// The pockets the span must watch, from the ball's state now. A pocket entered in this frame
// notes nothing until it is settled, so it is not watched until the next frame looks again.
void watchPockets(Span& s, const Motion& now, const World& w) {
    int base = s.nails + s.walls;
    s.pockets = 0;
    s.reopen = false;
    double limit = kCaptureRadius + kMargin + s.reach;
    double limit2 = limit * limit;
    int left = s.length - s.pos;
    const PocketPlaces& box = w.places;
    bool near = box.any && s.start.x >= box.left - limit && s.start.x <= box.right + limit &&
                s.start.y >= box.top - limit && s.start.y <= box.bottom + limit;
    for (int i = 0; near && i < kPocketRecords; ++i) {
        const Pocket& p = w.pockets.pocket[i];
        if (p.enabled != 1) continue;
        double ry = s.start.y - p.y;
        if (!(std::fabs(ry) <= limit)) continue;
        double rx = s.start.x - p.x;
        if (!(rx * rx + ry * ry <= limit2)) continue;
        if (p.inside != 0) {
            s.reopen = true;
            continue;
        }
        int clear = clearOfPoint(now, p.x, p.y, kCaptureRadius, left);
        if (clear >= left) continue;
        s.ob[base + s.pockets] = Obstacle{p.x, p.y, i, s.pos + clear};
        ++s.pockets;
    }
    s.due = firstDue(s);
}

// Plans from the ball's state a span of at most limit substeps.
void planSpan(const Ball& b, int limit, const World& w, Span& s) {
    Motion m = motionOf(b);
    double speed = std::sqrt(m.dx * m.dx + m.uy * m.uy);
    // Stay within the cell's reach: nails the cell does not list are then out of contact.
    int length = positiveRun(kSpanHorizon, -speed, -kGravityPull, limit);
    s.length = length;
    s.pos = 0;
    s.start = m;
    s.nails = 0;
    s.walls = 0;
    s.pockets = 0;
    s.watches = 0;
    if (length == 0) return;
    double jd = length;
    s.reach = speed * jd + kGravityPull * (jd * (jd + 1.0) * 0.5) + kMargin;

    // The nails within the horizon's reach, whatever this span's length: the work on each is a
    // long chain of roots and quotients, and the append takes no branch on its result, so that
    // the chains of several nails run side by side.
    const NailGrid& g = w.grid;
    int cell = gridRow(b.y) * kGridCols + gridColumn(b.x);
    constexpr double kNailLimit = kNailContact + kMargin + kSpanHorizon + kMargin;
    // First the entries near enough, gathered without a branch (which of a cell's nails pass
    // changes from span to span, and no predictor could follow it), then their clear runs.
    uint16_t near[kNailSlots];
    int nearCount = 0;
    for (int e = g.start[cell]; e < g.start[cell + 1]; ++e) {
        const GridNail& n = g.entry[e];
        double rx = b.x - n.x;
        double ry = b.y - n.y;
        near[nearCount] = static_cast<uint16_t>(e);
        nearCount += rx * rx + ry * ry > kNailLimit * kNailLimit ? 0 : 1;
    }
    for (int k = 0; k < nearCount; ++k) {
        const GridNail& n = g.entry[near[k]];
        int clear = clearOfPoint(m, n.x, n.y, kNailContact, length);
        s.ob[s.nails] = Obstacle{n.x, n.y, n.slot, clear};
        s.nails += clear < length ? 1 : 0;
    }
    // A watched place is a nail that is never touched: the same reach, the same clear runs, of
    // its own radius.
    s.watches = 0;
    uint32_t open = w.watch != nullptr ? w.watch->cells[cell] & ~w.watch->near : 0;
    for (; open != 0; open &= open - 1) {
        const int k = std::countr_zero(open);
        const double radius = watchRadius(*w.watch, k);
        const double within = watchWithin(radius);
        double rx = b.x - w.watch->x[k];
        double ry = b.y - w.watch->y[k];
        if (rx * rx + ry * ry > within * within) continue;
        int clear = clearOfPoint(m, w.watch->x[k], w.watch->y[k], radius, length);
        if (clear < length) s.wob[s.watches++] = Obstacle{w.watch->x[k], w.watch->y[k], k, clear};
    }

    const WallReach& box = w.wallBox;
    double wallGap = s.reach + kMargin;
    if (!box.finite || (b.x >= box.left - wallGap && b.x <= box.right + wallGap && b.y >= box.top - wallGap &&
                        b.y <= box.bottom + wallGap)) {
        for (int i = 0; i < kWallCount; ++i) {
            // Both faces farther across than the span reaches: idle throughout.
            const Wall& wall = w.walls.wall[i];
            if (std::fabs(wall.x - b.x) - std::fabs(wall.halfWidth) - kBallRadius - kMargin > s.reach) continue;
            int clear = clearOfWall(m, wall, length);
            if (clear < length) s.ob[s.nails + s.walls++] = Obstacle{0.0, 0.0, i, clear};
        }
    }
    watchPockets(s, m, w);
}

int insideCount(const PocketTable& pockets) {
    int n = 0;
    for (const Pocket& p : pockets.pocket) n += p.inside != 0 ? 1 : 0;
    return n;
}

// Gravity and motion alone, the substep's own arithmetic, for substeps in which nothing can be
// touched. Each of their centres is still one at which the nails were tested (and missed), yet
// the box of them needs only the first and the last: x moves by the same dx every substep, and
// y never turns back upwards once the ball falls (vy only grows, and a rounded sum with a
// quotient of one sign never goes the other way). Only a ball that rises at the start has its
// lowest y in between, and has every centre added.
template <bool kRecord>
void glide(Ball& b, int substeps, const Heat& heat) {
    const double dx = b.vx / 100.0;
    CentreBox* box = kRecord ? heat.centres : nullptr;
    const bool rising = box != nullptr && b.vy + kGravity < 0.0;
    if (box != nullptr) addCentre(*box, b.x + dx, b.y + (b.vy + kGravity) / 100.0);
    if (kRecord && (heat.counts != nullptr || rising)) {
        substepRun(b.x, b.y, b.vy, dx, substeps, [&heat, box, rising](double x, double y) {
            record(heat, x, y);
            if (rising) addCentre(*box, x, y);
        });
    } else {
        substepRun(b.x, b.y, b.vy, dx, substeps, SkipVisit{});
    }
    if (box != nullptr) addCentre(*box, b.x, b.y);
}

// The substep at which some obstacle is due: the move, then the due obstacles' tests in the
// order of the plain substep (nails, walls, pockets). Returns true when the ball was touched
// and the span no longer holds.
template <bool kRecord>
bool dueSubstep(Ball& b, Span& s, const World& w) {
    substepMotion(b);
    if (kRecord && w.centres != nullptr) addCentre(*w.centres, b.x, b.y);
    ++s.pos;
    const int at = s.pos;
    // Watched places first: they are asked about the centre tested here, before a bounce moves it.
    for (int i = 0; i < s.watches; ++i) {
        Obstacle& o = s.wob[i];
        if (o.clear >= at) continue;
        if (watchedNear(*w.watch, o.index, b.x, b.y)) {
            w.watch->near |= uint32_t{1} << o.index;
            o.clear = kNeverDue;
        } else {
            o.clear = at + clearOfPoint(motionOf(b), o.x, o.y, watchRadius(*w.watch, o.index), s.length - at);
        }
    }
    // Nails not due are not touched, so the first due one that touches is the highest slot. Both
    // tests are made and joined without a branch: which nails are due changes from substep to
    // substep, while a touch is rare.
    for (int i = 0; i < s.nails; ++i) {
        Obstacle& o = s.ob[i];
        if ((o.clear < at) & touchesNail(b.x, b.y, o.x, o.y)) {
            bounce(b, o.x, o.y, w);
            // The bounce left the planned path: walls and pockets are tested in full.
            if (!outsideWalls(w.wallBox, b.x, b.y)) b.collideWalls(w.walls);
            if (!outsidePockets(w.places, b.x, b.y)) detectPockets(w.pockets, b);
            return true;
        }
    }
    for (int i = s.nails; i < s.nails + s.walls; ++i) {
        Obstacle& o = s.ob[i];
        if ((o.clear < at) & wallInReach(w.walls.wall[o.index], b.x, b.y)) {
            b.collideWalls(w.walls);
            detectPockets(w.pockets, b);
            return true;
        }
    }
    bool pocketDue = false;
    for (int i = s.nails + s.walls; i < s.nails + s.walls + s.pockets; ++i) pocketDue = pocketDue || s.ob[i].clear < at;
    if (pocketDue) {
        int before = insideCount(w.pockets);
        detectPockets(w.pockets, b);
        // An entry noted: that pocket is not watched for the rest of the frame.
        if (insideCount(w.pockets) != before) watchPockets(s, motionOf(b), w);
    }
    // Nothing touched: the obstacles that were due get their clear run from here, and the next
    // due substep is found in the same pass (firstDue's rule).
    Motion now = motionOf(b);
    int left = s.length - at;
    int due = s.length + 1;
    for (int i = 0; i < s.watches; ++i) due = std::min(due, s.wob[i].clear + 1);
    const int walls = s.nails + s.walls;
    const int all = walls + s.pockets;
    for (int i = 0; i < s.nails; ++i) {
        Obstacle& o = s.ob[i];
        if (o.clear < at) o.clear = at + clearOfPoint(now, o.x, o.y, kNailContact, left);
        due = std::min(due, o.clear + 1);
    }
    for (int i = s.nails; i < walls; ++i) {
        Obstacle& o = s.ob[i];
        if (o.clear < at) o.clear = at + clearOfWall(now, w.walls.wall[o.index], left);
        due = std::min(due, o.clear + 1);
    }
    for (int i = walls; i < all; ++i) {
        Obstacle& o = s.ob[i];
        if (o.clear < at) o.clear = at + clearOfPoint(now, o.x, o.y, kCaptureRadius, left);
        due = std::min(due, o.clear + 1);
    }
    s.due = due;
    return false;
}

// Runs up to n substeps of the span. Returns the substeps run; touched is set when the last of
// them touched something, and the next span must be planned from there.
template <bool kRecord>
int runSpan(Ball& b, Span& s, int n, const World& w, const Heat& heat, bool& touched) {
    const int end = s.pos + n;
    const int begin = s.pos;
    while (s.pos < end) {
        int bare = std::min(s.due - 1, end) - s.pos;
        if (bare > 0) {
            glide<kRecord>(b, bare, heat);
            s.pos += bare;
            if (s.pos == end) break;
        }
        touched = dueSubstep<kRecord>(b, s, w);
        if (kRecord) record(heat, b.x, b.y);
        if (touched) break;
    }
    return s.pos - begin;
}

// One substep tested in full, with the nails of the grid cell the ball has moved into.
template <bool kRecord>
void gridSubstep(Ball& b, const World& w) {
    substepMotion(b);
    noteWatched(w.watch, b.x, b.y);
    if (kRecord && w.centres != nullptr) addCentre(*w.centres, b.x, b.y);
    const NailGrid& g = w.grid;
    int cell = gridRow(b.y) * kGridCols + gridColumn(b.x);
    for (int e = g.start[cell]; e < g.start[cell + 1]; ++e) {
        const GridNail& n = g.entry[e];
        if (touchesNail(b.x, b.y, n.x, n.y)) {
            bounce(b, n.x, n.y, w);
            break;
        }
    }
    b.collideWalls(w.walls);
    if (!outsidePockets(w.places, b.x, b.y)) detectPockets(w.pockets, b);
}

bool sameMotion(const Ball& a, const Ball& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.vx, b.vx) && sameBits(a.vy, b.vy);
}

}  // namespace

void stepBall(Ball& ball, const NailTable& nails, const WallTable& walls, PocketTable& pockets, StepContext& ctx) {
    StepTables tables = stepTablesFor(ctx.tables, nails, walls);
    const StepObserver& o = ctx.observer;
    const Heat heat{o.heat, o.heatWeight == 0 ? 1 : o.heatWeight, o.centres};
    const bool recording = heat.counts != nullptr || heat.centres != nullptr;
    SpanCarry& c = ctx.carry;
    Span& span = c.span;
    bool placesKept = samePlaces(c.places, pockets);
    if (!placesKept) c.places = placesOf(pockets);
    const World w{*tables.grid, *tables.walls, walls, pockets, c.places, o.bounces, o.watch, o.centres};
    bool planned = placesKept && c.valid && c.generation == tables.generation && sameMotion(ball, c.end);
    // Settling has reopened the pockets entered in the last frame.
    if (planned && span.reopen) watchPockets(span, motionOf(ball), w);
    int done = 0;
    while (done < kSubsteps) {
        if (!planned) {
            if (!inFastRange(ball)) {
                // The plain path: every slot in every substep. Its tested centres are not
                // looked at, so every watched place counts as near, and every place as in the box.
                if (o.watch != nullptr) o.watch->near |= ~uint32_t{0};
                if (o.centres != nullptr) *o.centres = CentreBox{-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
                for (; done < kSubsteps; ++done) {
                    moveBall(ball, nails, walls, o.bounces);
                    detectPockets(pockets, ball);
                    record(heat, ball.x, ball.y);
                }
                break;
            }
            planSpan(ball, kSubsteps - done + kPlanAhead, w, span);
            planned = true;
        }
        if (span.length == 0) {
            if (recording) {
                gridSubstep<true>(ball, w);
                record(heat, ball.x, ball.y);
            } else {
                gridSubstep<false>(ball, w);
            }
            ++done;
            planned = false;
            continue;
        }
        int n = std::min(span.length - span.pos, kSubsteps - done);
        bool touched = false;
        done += recording ? runSpan<true>(ball, span, n, w, heat, touched)
                          : runSpan<false>(ball, span, n, w, heat, touched);
        if (touched || span.pos == span.length) planned = false;
    }
    c.valid = planned;
    c.generation = tables.generation;
    c.end = ball;
}

}  // namespace pel
