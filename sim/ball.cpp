// Ball motion and the nail and wall collisions. Every sum is written in the order that defines
// the trajectory; reordering any of them changes the last bits and, over a flight, the path.
#include "sim/ball.h"

#include <cmath>

#include "sim/pockets.h"

namespace pel {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
}  // namespace

// The latest centres first: a ball that bounces on one nail again and again finds it at once.
void noteBounce(BounceLog& log, double nx, double ny) {
    for (int i = log.count - 1; i >= 0; --i) {
        if (log.x[i] == nx && log.y[i] == ny) return;
    }
    if (log.count == kNailSlots) {
        log.full = true;
        return;
    }
    log.x[log.count] = nx;
    log.y[log.count] = ny;
    ++log.count;
}

void bounceOffNail(Ball& b, double nx, double ny) {
    double s = std::sqrt(b.vx * b.vx + b.vy * b.vy);

    double ex = b.x - nx;
    double ey = b.y - ny;
    // Straight above or below: the angle is set, not computed, so coinciding centres put the ball
    // below the nail.
    double thetaC = 0.0;
    if (ex == 0.0) {
        thetaC = b.y < ny ? kHalfPi : -kHalfPi;
    } else {
        thetaC = std::atan2(-ey, ex);
    }
    double thetaV = 0.0;
    if (b.vx == 0.0) {
        thetaV = b.vy < 0.0 ? kHalfPi : -kHalfPi;
    } else {
        thetaV = std::atan2(-b.vy, b.vx);
    }
    double thetaR = (2.0 * thetaC + kPi) - thetaV;

    double u = 1.0;
    if (s > kLosslessSpeed) u = std::pow(s - 2.0, 1.5) + 1.0;
    double e = 0.30000000000000004 / u + 0.7;

    b.vx = std::cos(thetaR) * (e * s);
    b.vy = -(std::sin(thetaR) * (e * s));
    b.x = std::cos(thetaC) * kNailContact + nx;
    b.y = ny - std::sin(thetaC) * kNailContact;
    b.x = b.x + b.vx / 100.0;
    b.y = b.y + b.vy / 100.0;
}

int Ball::collideNails(const NailTable& nails) {
    int chosen = -1;
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = nails.slot[i];
        if (n.active != 1) continue;
        if (touchesNail(x, y, n.x, n.y)) chosen = i;
    }
    if (chosen >= 0) bounceOffNail(*this, nails.slot[chosen].x, nails.slot[chosen].y);
    return chosen;
}

void Ball::collideWalls(const WallTable& walls) {
    const double by = y;
    for (const Wall& w : walls.wall) {
        if (by < w.top || by > w.bottom) continue;
        // The left face is tested first and wins when both are in reach, so a ball near the
        // centre line always goes out on the left, whichever side it came from.
        double left = w.x - w.halfWidth;
        if (std::fabs(left - x) <= kBallRadius) {
            vx = vx * -0.9;
            x = left - kBallRadius;
            continue;
        }
        double right = w.halfWidth + w.x;
        if (std::fabs(right - x) <= kBallRadius) {
            vx = vx * -0.9;
            x = right + kBallRadius;
        }
    }
}

void moveBall(Ball& ball, const NailTable& nails, const WallTable& walls, BounceLog* bounces) {
    substepMotion(ball);
    int hit = ball.collideNails(nails);
    if (hit >= 0 && bounces != nullptr) noteBounce(*bounces, nails.slot[hit].x, nails.slot[hit].y);
    ball.collideWalls(walls);
}

bool outOfArea(const Ball& b) {
    return b.x < kRemoveLeft || b.x > kRemoveRight || b.y < kRemoveTop || b.y > kRemoveBottom;
}

void stepBallLinear(Ball& ball, const NailTable& nails, const WallTable& walls, PocketTable& pockets) {
    // All 100 substeps always run; the bounds are looked at only once the frame is done.
    for (int i = 0; i < kSubsteps; ++i) {
        moveBall(ball, nails, walls, nullptr);
        detectPockets(pockets, ball);
    }
}

bool removeBall(Ball& ball, const KeyCounters& keys) {
    if (!outOfArea(ball) && keys.count[kKeyD] != 1) return false;
    ball.active = 0;
    return true;
}

}  // namespace pel
