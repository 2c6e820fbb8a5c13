/*
 * Evaluates keyed curves by cubic Hermite interpolation and holds the end values outside the keys'
 * range. The constructor sorts the keys, which Evaluate's binary search relies on, and the
 * factories build common easings from two or three keys.
 */
#include "ui/AnimationCurve.h"

#include <algorithm>

namespace Kestrix {

AnimationCurve::AnimationCurve(std::vector<Key> keys) : _keys(std::move(keys)) {
    // Keys with equal times keep their given order, which makes a step.
    std::stable_sort(_keys.begin(), _keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float time) const {
    if (_keys.empty()) return 0;
    if (time <= _keys.front().time) return _keys.front().value;
    if (time >= _keys.back().time) return _keys.back().value;
    // The end checks leave `time` strictly inside the range, so `next` has a key before it and is
    // never the end.
    auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                                 [](float t, const Key& key) { return t < key.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float s = (time - a.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per unit of time, hence the factor `span`.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

AnimationCurve AnimationCurve::Constant(float value) {
    return AnimationCurve({{0, value, 0, 0}, {1, value, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float from, float to) {
    const float slope = to - from;
    return AnimationCurve({{0, from, slope, slope}, {1, to, slope, slope}});
}

// From 0 to 1 this is 1 - (1 - t)^3, so 0.875 at half time; EaseIn gives 0.125 there.
AnimationCurve AnimationCurve::EaseOut(float from, float to) {
    const float d = to - from;
    return AnimationCurve({{0, from, 3 * d, 3 * d}, {1, to, 0, 0}});
}

AnimationCurve AnimationCurve::EaseIn(float from, float to) {
    const float d = to - from;
    return AnimationCurve({{0, from, 0, 0}, {1, to, 3 * d, 3 * d}});
}

AnimationCurve AnimationCurve::EaseOutBack(float from, float to, float overshoot) {
    const float d = to - from;
    return AnimationCurve(
        {{0, from, 2.6f * d, 2.6f * d}, {0.7f, to + overshoot * d, 0, 0}, {1, to, 0, 0}});
}

AnimationCurve AnimationCurve::DelayedRamp(float from, float to, float delay, float end) {
    // An `end` not after `delay` gets slope 0, avoiding a division by zero.
    const float slope = end > delay ? (to - from) / (end - delay) : 0;
    return AnimationCurve({{0, from, 0, 0}, {delay, from, 0, slope}, {end, to, slope, 0}});
}

}  // namespace Kestrix
