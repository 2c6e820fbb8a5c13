#pragma once
// UIAnimator: the curve-driven driver behind every screen switch, dialog and
// interface effect. An intro runs its curves forward from a start time; an outro
// runs the outro curves, or (by default) the intro curves backwards. Each tick
// sets Position, Rotation, Scale and Alpha from the curves and calls the progress
// callback; the owner applies them to whatever it moves. The animator itself moves
// nothing.
//
// Callbacks are single slots (assigning replaces). A completion callback may
// trigger the next animation on the same animator.
//
// Time is the frame loop's game time, advanced by the animator's own Update.
// Thread safety: main thread only.
#include <functional>
#include <memory>

#include "platform/scene/Node.h"
#include "ui/AnimationCurve.h"

namespace Kestrix {

enum class UIAnimatorState { None = 0, PlayingIntro = 1, PlayingOutro = 2 };

// Eight curves of time 0..1; a new set is flat (position 0, rotation 0, scale 1, alpha 1).
struct UIAnimatorCurves {
    AnimationCurve IntroCurvePosition = AnimationCurve::Constant(0);
    AnimationCurve IntroCurveRotation = AnimationCurve::Constant(0);
    AnimationCurve IntroCurveScale = AnimationCurve::Constant(1);
    AnimationCurve IntroCurveAlpha = AnimationCurve::Constant(1);
    AnimationCurve OutroCurvePosition = AnimationCurve::Constant(0);
    AnimationCurve OutroCurveRotation = AnimationCurve::Constant(0);
    AnimationCurve OutroCurveScale = AnimationCurve::Constant(1);
    AnimationCurve OutroCurveAlpha = AnimationCurve::Constant(1);

    // The interface's authored sets, shared by every animator that uses them.
    // Screen switches: position eases out 0 -> 1 (slides land softly), alpha 0 -> 1.
    static std::shared_ptr<const UIAnimatorCurves> ScreenTransition();
    // A dialog's panel pops in: scale 0.7 -> 1 with a small overshoot.
    static std::shared_ptr<const UIAnimatorCurves> DialogWindow();
    // Dimming behind a dialog and other short fades: alpha 0 -> 1, eased out.
    static std::shared_ptr<const UIAnimatorCurves> Fade();
    // The loading overlay's content: scale 1/3 -> 0 (it shrinks from 1.5 to 1), alpha 0 -> 1.
    static std::shared_ptr<const UIAnimatorCurves> LoadingContent();
    // A steady sweep 0 -> 1 on every curve, for cycles (the loading overlay's balls).
    static std::shared_ptr<const UIAnimatorCurves> Sweep();
    // A toast drops in from off screen: position 1 -> 0 with a small overshoot.
    static std::shared_ptr<const UIAnimatorCurves> Toast();
};

class UIAnimator : public Component {
  public:
    static constexpr const char* LOG_TAG = "UIAnimator";
    static constexpr float UPDATE_INTERVAL = 0.01f;

    using ProgressDelegate = std::function<void(UIAnimator&)>;
    using IntroCompleteDelegate = std::function<void(UIAnimator&)>;
    using OutroCompleteDelegate = std::function<void(UIAnimator&)>;

    std::shared_ptr<const UIAnimatorCurves> Curves = std::make_shared<UIAnimatorCurves>();
    float IntroSpeed = 1.0f;  // curve time per second
    float OutroSpeed = 1.0f;
    bool UseIntroForOutro = true;
    bool IntroReversedForOutro = true;

    // Current curve values.
    float Position = 0, Rotation = 0, Scale = 1, Alpha = 1;

    ProgressDelegate OnUpdateProgress;
    IntroCompleteDelegate OnNotifyIntroComplete;
    OutroCompleteDelegate OnNotifyOutroComplete;

    void TriggerIntro(float atTime = 0);
    void TriggerOutro();
    void StopRunningAnimations();

    UIAnimatorState State() const { return _curState; }
    bool Running() const { return _running; }
    float CurTime() const { return _curTime; }

  protected:
    void Update(float dt) override;

  private:
    void StartTicking();
    void Tick();
    void UpdateProperties();
    void Complete();

    UIAnimatorState _curState = UIAnimatorState::None;
    float _curTime = 0;
    double _now = 0;  // this animator's game time
    double _animStartTime = 0;
    float _advanceStartTime = 0;
    bool _isIntroTriggered = false;
    bool _isOutroTriggered = false;
    bool _running = false;
    int _generation = 0;  // bumps on every start and stop; a stale tick stops
};

}  // namespace Kestrix
