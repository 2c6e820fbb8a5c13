/*
 * Plays intro and outro animations by evaluating curves over a normalised time and reporting each
 * step through callbacks. A trigger stops what is running, sets the state and ticks once
 * immediately; after that Update advances a private clock and ticks until the time leaves the
 * range 0 to 1. The last tick settles on the end values and then notifies completion. _generation
 * changes with every start or stop, which lets a tick notice that a callback has replaced its
 * animation. The preset curve sets are each built once and shared by their callers.
 */
#include "ui/UIAnimator.h"

namespace Kestrix {

std::shared_ptr<const UIAnimatorCurves> UIAnimatorCurves::ScreenTransition() {
    static const auto curves = [] {
        auto c = std::make_shared<UIAnimatorCurves>();
        c->IntroCurvePosition = AnimationCurve::EaseOut(0, 1);
        c->IntroCurveAlpha = AnimationCurve::Linear(0, 1);
        return c;
    }();
    return curves;
}

std::shared_ptr<const UIAnimatorCurves> UIAnimatorCurves::DialogWindow() {
    static const auto curves = [] {
        auto c = std::make_shared<UIAnimatorCurves>();
        // From 70 % to a touch over full size and back: a pop, not a zoom from nothing
        // (every distinct size is drawn anew, so the range is kept short).
        c->IntroCurveScale = AnimationCurve::EaseOutBack(0.7f, 1, 0.2f);
        c->IntroCurveAlpha = AnimationCurve::EaseOut(0, 1);
        return c;
    }();
    return curves;
}

std::shared_ptr<const UIAnimatorCurves> UIAnimatorCurves::Fade() {
    static const auto curves = [] {
        auto c = std::make_shared<UIAnimatorCurves>();
        c->IntroCurveAlpha = AnimationCurve::EaseOut(0, 1);
        return c;
    }();
    return curves;
}

std::shared_ptr<const UIAnimatorCurves> UIAnimatorCurves::LoadingContent() {
    static const auto curves = [] {
        auto c = std::make_shared<UIAnimatorCurves>();
        c->IntroCurveScale = AnimationCurve::EaseOut(1.0f / 3.0f, 0);
        c->IntroCurveAlpha = AnimationCurve::EaseOut(0, 1);
        return c;
    }();
    return curves;
}

std::shared_ptr<const UIAnimatorCurves> UIAnimatorCurves::Sweep() {
    static const auto curves = [] {
        auto c = std::make_shared<UIAnimatorCurves>();
        c->IntroCurvePosition = AnimationCurve::Linear(0, 1);
        c->IntroCurveScale = AnimationCurve::Linear(0, 1);
        c->IntroCurveAlpha = AnimationCurve::Linear(0, 1);
        return c;
    }();
    return curves;
}

std::shared_ptr<const UIAnimatorCurves> UIAnimatorCurves::Toast() {
    static const auto curves = [] {
        auto c = std::make_shared<UIAnimatorCurves>();
        // The position runs from 1 to 0 because the toast treats 1 as off screen and 0 as its
        // resting place.
        c->IntroCurvePosition = AnimationCurve::EaseOutBack(1, 0, 0.06f);
        c->IntroCurveAlpha = AnimationCurve::EaseOut(0, 1);
        return c;
    }();
    return curves;
}

void UIAnimator::TriggerIntro(float atTime) {
    StopRunningAnimations();
    // The flag is set after the stop, which clears both trigger flags.
    _isIntroTriggered = true;
    _advanceStartTime = atTime;
    _curState = UIAnimatorState::PlayingIntro;
    StartTicking();
}

void UIAnimator::TriggerOutro() {
    StopRunningAnimations();
    _isOutroTriggered = true;
    _curState = UIAnimatorState::PlayingOutro;
    StartTicking();
}

void UIAnimator::StopRunningAnimations() {
    _running = false;
    ++_generation;
    SetWantsUpdate(false);
    _isIntroTriggered = false;
    _isOutroTriggered = false;
    _curTime = 0;
    // The values are recomputed at time 0 with the state of the old animation, but
    // OnUpdateProgress is not called, so listeners hear nothing until the next tick.
    UpdateProperties();
}

void UIAnimator::StartTicking() {
    _running = true;
    ++_generation;
    _curTime = 0;
    _animStartTime = _now;
    SetWantsUpdate(true);
    Tick();  // the first values show on the frame that started the animation
}

void UIAnimator::Update(float dt) {
    // The clock moves only by the dt passed in here, so time without updates does not count
    // towards an animation.
    _now += dt;
    if (_running) Tick();
}

void UIAnimator::Tick() {
    const bool intro = _curState == UIAnimatorState::PlayingIntro;
    const bool reversed =
        _curState == UIAnimatorState::PlayingOutro && UseIntroForOutro && IntroReversedForOutro;
    // Speed is the inverse of duration: at speed 2 an animation lasts half a second, and 0.3 s
    // after the start t is 0.6, or 0.4 when reversed.
    float t = static_cast<float>(_now - _animStartTime + _advanceStartTime) *
              (intro ? IntroSpeed : OutroSpeed);
    if (reversed) t = 1 - t;
    const int generation = _generation;
    // The bounds are strict, so the first tick at 0, or at 1 when reversed, does not end the
    // animation. A start time beyond the end makes it complete inside TriggerIntro itself.
    if (t > 1 || t < 0) {
        // Running is switched off before the callbacks, so an animation they start is not stopped
        // again here.
        _running = false;
        SetWantsUpdate(false);
        // The time is pinned to the exact end, so an overshoot such as 1.03 still yields the final
        // curve values.
        _curTime = reversed ? 0.0f : 1.0f;
        UpdateProperties();
        if (OnUpdateProgress) OnUpdateProgress(*this);
        // If the progress callback triggered or stopped an animation, this one no longer counts as
        // completed.
        if (generation == _generation) Complete();
        return;
    }
    _curTime = t;
    UpdateProperties();
    if (OnUpdateProgress) OnUpdateProgress(*this);
}

void UIAnimator::UpdateProperties() {
    // Without curves the values stay as they are, yet timing and callbacks go on.
    if (!Curves) return;
    // An outro may borrow the intro curves; Tick decides whether they run backwards. Any state
    // other than these two cases reads the outro curves.
    const bool intro = _curState == UIAnimatorState::PlayingIntro ||
                       (_curState == UIAnimatorState::PlayingOutro && UseIntroForOutro);
    const UIAnimatorCurves& c = *Curves;
    Position = (intro ? c.IntroCurvePosition : c.OutroCurvePosition).Evaluate(_curTime);
    Rotation = (intro ? c.IntroCurveRotation : c.OutroCurveRotation).Evaluate(_curTime);
    Scale = (intro ? c.IntroCurveScale : c.OutroCurveScale).Evaluate(_curTime);
    Alpha = (intro ? c.IntroCurveAlpha : c.OutroCurveAlpha).Evaluate(_curTime);
}

void UIAnimator::Complete() {
    // The callbacks may destroy this animator's node; keep what is needed first.
    Ref<UIAnimator> self = this;
    if (_curState == UIAnimatorState::PlayingOutro) {
        _isOutroTriggered = false;
        // The callback is copied first, so it may replace or clear the member while it runs.
        if (auto done = OnNotifyOutroComplete) done(*this);
        // An intro triggered by the callback is started again from time 0, so a start time given
        // there is not kept.
        if (UIAnimator* a = self.Get(); a && a->_isIntroTriggered) {
            a->_isIntroTriggered = false;
            a->TriggerIntro(0);
        }
    } else if (_curState == UIAnimatorState::PlayingIntro) {
        _isIntroTriggered = false;
        if (auto done = OnNotifyIntroComplete) done(*this);
        if (UIAnimator* a = self.Get(); a && a->_isOutroTriggered) {
            a->_isOutroTriggered = false;
            a->TriggerOutro();
        }
    }
}

}  // namespace Kestrix
