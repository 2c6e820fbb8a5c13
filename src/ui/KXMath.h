#pragma once
// Small geometry the interface's effects need.
#include "platform/scene/Math.h"

namespace Kestrix {

class KXMath {
  public:
    // The intersections of the infinite line through point1 and point2 with the
    // circle: 0, 1 or 2 (the "+" root first). Missing intersections are (0, 0).
    static int IntersectLineAndCircle(Vec2 circleCenter, float circleRadius, Vec2 point1,
                                      Vec2 point2, Vec2& intersection1, Vec2& intersection2);
};

}  // namespace Kestrix
