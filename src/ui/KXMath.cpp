/*
 * Puts point1 + t * d into the circle's equation and solves the quadratic for t, whose
 * discriminant decides the number of hits.
 */
#include "ui/KXMath.h"

#include <cmath>

namespace Kestrix {

int KXMath::IntersectLineAndCircle(Vec2 circleCenter, float circleRadius, Vec2 point1, Vec2 point2,
                                   Vec2& intersection1, Vec2& intersection2) {
    intersection1 = intersection2 = {0, 0};
    const Vec2 d = point2 - point1;
    const float a = d.x * d.x + d.y * d.y;
    // Coinciding points define no line, and a is a divisor below.
    if (a <= 1e-7f) return 0;
    const Vec2 f = point1 - circleCenter;
    const float b = 2 * (f.x * d.x + f.y * d.y);
    const float c = f.x * f.x + f.y * f.y - circleRadius * circleRadius;
    const float disc = b * b - 4 * a * c;
    if (disc < -1e-7f) return 0;
    if (std::fabs(disc) < 1e-7f) {
        intersection1 = point1 + d * (-b / (2 * a));
        return 1;
    }
    const float root = std::sqrt(disc);
    // Radius 5 at the origin, points (-10, 0) and (10, 0): t is 0.75, then 0.25, giving x = 5,
    // then -5.
    intersection1 = point1 + d * ((-b + root) / (2 * a));
    intersection2 = point1 + d * ((-b - root) / (2 * a));
    return 2;
}

}  // namespace Kestrix
