#pragma once
// AnimationCurve: a value over time 0..1, authored as keys with tangents and
// evaluated as piecewise cubic Hermite segments (the form an animation editor
// writes). Outside the first and last key the curve holds their values.
//
// The factory functions are the shapes the interface uses: an ease-out that starts
// fast and settles, a rise with a small overshoot for things that pop into place,
// and straight ramps for short fades.
#include <vector>

namespace Kestrix {

class AnimationCurve {
  public:
    struct Key {
        float time = 0;
        float value = 0;
        float inTangent = 0;   // slope arriving at the key
        float outTangent = 0;  // slope leaving the key
    };

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Key> keys);

    float Evaluate(float time) const;
    const std::vector<Key>& Keys() const { return _keys; }

    // The same value at every time.
    static AnimationCurve Constant(float value);
    // A straight ramp from `from` to `to`.
    static AnimationCurve Linear(float from, float to);
    // Fast start, gentle landing (slope 3 at the start, 0 at the end, like a cubic ease-out).
    static AnimationCurve EaseOut(float from, float to);
    // Slow start, fast finish.
    static AnimationCurve EaseIn(float from, float to);
    // Rises past `to` by `overshoot` (a fraction of the distance) at 70 % of the time,
    // then settles on `to`.
    static AnimationCurve EaseOutBack(float from, float to, float overshoot = 0.08f);
    // Holds `from` until `delay`, then ramps linearly to `to` by `end`.
    static AnimationCurve DelayedRamp(float from, float to, float delay, float end = 1);

  private:
    std::vector<Key> _keys;
};

}  // namespace Kestrix
