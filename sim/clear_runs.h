// How long a ball surely stays clear of a point or a wall: the bounds by which the fast step
// skips the tests of a span's substeps.
//
// Why the skipped tests would have found nothing: in a span without a contact, the ball's
// position after j substeps is, to within 1e-8 px, p + j*(vx/100, vy/100) + (0, g/100*j(j+1)/2),
// because the substeps are the same additions in the same order. Its distance from a point n is
// at least the projection of that on the unit vector from n to p, d + j*v_r + e_y*g/100*j(j+1)/2:
// a concave quadratic in j once the gravity term is dropped where it only pulls away. A nail is
// skipped only while that bound stays above 22.65 + 1e-6 px, a wall only while the ball's centre
// stays 1e-6 px beyond the reach of its faces or outside its height, a pocket only while the
// centre stays 1e-6 px outside its circle. States too large or not finite take the plain path.
// The bound is also taken across the line of motion: the distance from n to the line, less what
// the fall can move the ball across it, where the fall moves it towards n at all.
#pragma once

#include <algorithm>
#include <cmath>

#include "sim/ball.h"
#include "sim/walls.h"

namespace pel {

inline constexpr double kMargin = 1e-6;                   // px, a hundred times the rounding of a span's motion
inline constexpr double kGravityPull = kGravity / 100.0;  // the j(j+1)/2 coefficient of the fall

// The ball's motion from the point a span starts at.
struct Motion {
    double x, y;
    double dx;  // per substep, as the substep computes it
    double uy;  // vy / 100 at the start; gravity adds the rest
};

// Whether f(j) = c + b*j + a*j*(j+1)/2, with a <= 0, stays positive for j = 0..n. f is concave,
// so it does exactly when it is positive at both ends.
inline bool staysPositive(double c, double b, double a, int n) {
    double jd = n;
    // Both ends asked at once: one branch for the caller, not two.
    return (c > 0.0) & (c + b * jd + a * (jd * (jd + 1.0) * 0.5) > 0.0);
}

// The largest j in 0..limit up to which f stays positive (see staysPositive): the root, in the
// form without cancellation, then checked.
[[gnu::always_inline]] inline int positiveRun(double c, double b, double a, int limit) {
    if (!(c > 0.0)) return 0;
    if (staysPositive(c, b, a, limit)) return limit;
    double root = 0.0;
    if (a == 0.0) {
        root = c / -b;
    } else {
        double qa = 0.5 * a;
        double qb = b + qa;
        double disc = std::sqrt(qb * qb - 4.0 * qa * c);
        root = qb < 0.0 ? 2.0 * c / (disc - qb) : (qb + disc) / (-2.0 * qa);
    }
    int j = root >= limit ? limit : root > 0.0 ? static_cast<int>(root) : 0;
    while (j > 0 && !staysPositive(c, b, a, j)) --j;
    return j;
}

// Substeps, up to limit, for which the ball's centre surely stays farther than radius from
// (px, py): the projection bound, multiplied through by the distance d so that no division is
// needed (d * f(j) = d * (d - radius) + (r . u) * j + g/100 * min(ry, 0) * j(j+1)/2).
[[gnu::always_inline]] inline int clearOfPoint(const Motion& m, double px, double py, double radius, int limit) {
    double rx = m.x - px;
    double ry = m.y - py;
    double d2 = rx * rx + ry * ry;
    double r = radius + kMargin;
    if (!(d2 > r * r)) return 0;
    double away = rx * m.dx + ry * m.uy;
    // Moving away, and gravity pulling away too: the bound never shrinks.
    bool receding = (away >= 0.0) & (ry >= 0.0);
    // The distance across the line of motion is cross / |v|, and the fall moves the ball across
    // it by G(j) * dx / |v|, where G(j) = g/100 * j(j+1)/2. When the fall only widens it, a line
    // that misses the circle stays clear of it; otherwise it stays clear while the fall has not
    // closed the gap.
    double cross = ry * m.dx - rx * m.uy;
    double v2 = m.dx * m.dx + m.uy * m.uy;
    bool misses = cross * cross > v2 * (r * r);
    // Both answers are worked out and asked as one: the one branch is far easier to foresee
    // than the two, whose outcomes change from one obstacle to the next.
    if (receding | (misses & (cross * m.dx >= 0.0))) return limit;
    // d * (d - r) >= (d2 - r * r) / 2: when the bound holds over the whole run with that in
    // place of its first term, no root is needed.
    double fall = kGravityPull * std::min(ry, 0.0);
    if (staysPositive(0.5 * (d2 - r * r), away, fall, limit)) return limit;
    double d = std::sqrt(d2);
    int along = positiveRun(d2 - r * d, away, fall, limit);
    if (along >= limit || !misses) return along;
    int across = positiveRun(std::fabs(cross) - r * std::sqrt(v2), 0.0, -kGravityPull * std::fabs(m.dx), limit);
    return std::max(along, across);
}

// Substeps, up to limit, for which a wall surely stays idle: the centre stays above or below
// the height at which it acts, or out of reach of both faces (x moves by exactly dx a substep).
inline int clearOfWall(const Motion& m, const Wall& w, int limit) {
    int level = 0;
    if (m.y < w.top) {
        level = positiveRun(w.top - m.y - kMargin, -m.uy, -kGravityPull, limit);
    } else if (m.y > w.bottom) {
        level = positiveRun(m.y - w.bottom - kMargin, m.uy, 0.0, limit);
    }
    if (level >= limit) return limit;
    auto clearOfFace = [&](double f) {
        double gap = std::fabs(f - m.x) - kBallRadius - kMargin;
        return positiveRun(gap, m.x < f ? -m.dx : m.dx, 0.0, limit);
    };
    return std::max(level, std::min(clearOfFace(w.x - w.halfWidth), clearOfFace(w.halfWidth + w.x)));
}

}  // namespace pel
