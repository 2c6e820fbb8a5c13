// The interface's animation driver and the screen-switch controller: curves, intro
// and outro timing, completion callbacks, slide offsets and the fade arithmetic.
#include <gtest/gtest.h>

#include "support/HeadlessWorld.h"
#include "ui/UIAnimator.h"
#include "ui/UITransitionController.h"

namespace Kestrix::Testing {
namespace {

// Checks every shape at both ends and one unit outside them. The time axis runs from 0 to 1, and
// outside it Evaluate holds the nearest end value instead of extrapolating, so Linear(2, 4) gives
// 2 at -1 and 4 at 2.
TEST(AnimationCurve, AuthoredShapesStartAndLandWhereTheySay) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        float start, end;
    };
    const Case cases[] = {
        {"ease out", AnimationCurve::EaseOut(0, 1), 0, 1},
        {"ease in", AnimationCurve::EaseIn(0, 1), 0, 1},
        {"linear", AnimationCurve::Linear(2, 4), 2, 4},
        {"overshoot", AnimationCurve::EaseOutBack(0, 1, 0.1f), 0, 1},
        {"delayed ramp", AnimationCurve::DelayedRamp(1, 0, 0.5f), 1, 0},
        {"constant", AnimationCurve::Constant(0.3f), 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.curve.Evaluate(0), c.start) << c.name;
        EXPECT_FLOAT_EQ(c.curve.Evaluate(1), c.end) << c.name;
        EXPECT_FLOAT_EQ(c.curve.Evaluate(-1), c.start) << c.name << " holds before its first key";
        EXPECT_FLOAT_EQ(c.curve.Evaluate(2), c.end) << c.name << " holds after its last key";
    }
    // A straight line would give 0.5 here, so these two bounds tell the easing shapes apart from
    // linear and from each other. The end checks above could not.
    EXPECT_GT(AnimationCurve::EaseOut(0, 1).Evaluate(0.5f), 0.75f)
        << "most of the way by half time";
    EXPECT_LT(AnimationCurve::EaseIn(0, 1).Evaluate(0.5f), 0.5f);
    // The overshoot peaks at 0.7 with the end value plus its third argument, 1 + 0.1, and still
    // lands on exactly 1.
    EXPECT_NEAR(AnimationCurve::EaseOutBack(0, 1, 0.1f).Evaluate(0.7f), 1.1f, 1e-4f);
    // 0.4 lies before the 0.5 delay, so the start value is still held.
    EXPECT_FLOAT_EQ(AnimationCurve::DelayedRamp(1, 0, 0.5f).Evaluate(0.4f), 1);
}

class AnimatorTest : public HeadlessWorldTest {
  protected:
    // Both curves are linear from 0 to 1, so Position equals the curve time and expected values
    // can be worked out from seconds times speed.
    AnimatorTest() {
        Node& node = platform.scene.Root().CreateChild("Animated");
        animator = &node.AddComponent<UIAnimator>();
        auto curves = std::make_shared<UIAnimatorCurves>();
        curves->IntroCurvePosition = AnimationCurve::Linear(0, 1);
        curves->IntroCurveAlpha = AnimationCurve::Linear(0, 1);
        animator->Curves = curves;
        // The counters show how often a completion ran, not just that it did. A test may replace a
        // handler, but must then count for itself.
        animator->OnNotifyIntroComplete = [this](UIAnimator&) { ++intros; };
        animator->OnNotifyOutroComplete = [this](UIAnimator&) { ++outros; };
        platform.Step();  // the component starts
    }
    UIAnimator* animator = nullptr;
    int intros = 0, outros = 0;
};

TEST_F(AnimatorTest, AnIntroRunsItsCurvesForwardAtItsSpeedAndCompletesOnce) {
    // Speed divides the duration: at 2 the unit curve takes 0.5 s, so 0.25 s is the middle, and
    // 0.25 + 0.3 = 0.55 s is past the end.
    animator->IntroSpeed = 2;  // half a second
    animator->TriggerIntro();
    EXPECT_FLOAT_EQ(animator->Position, 0);
    platform.Advance(0.25f);
    EXPECT_NEAR(animator->Position, 0.5f, 0.04f);
    EXPECT_EQ(intros, 0);
    platform.Advance(0.3f);
    EXPECT_FLOAT_EQ(animator->Position, 1);
    EXPECT_EQ(intros, 1);
    // Another second with nothing running must not fire the completion again.
    platform.Advance(1);
    EXPECT_EQ(intros, 1);
    EXPECT_FALSE(animator->Running());
}

TEST_F(AnimatorTest, AnOutroRunsTheIntroCurvesBackwards) {
    animator->TriggerOutro();
    // An outro has no curves of its own here. It reads the intro curve from its end, so Position
    // is already 1 on triggering, before any frame has run.
    EXPECT_FLOAT_EQ(animator->Position, 1);
    platform.Advance(0.5f);
    EXPECT_NEAR(animator->Position, 0.5f, 0.04f);
    platform.Advance(0.6f);
    EXPECT_FLOAT_EQ(animator->Position, 0);
    EXPECT_EQ(outros, 1);
    EXPECT_EQ(intros, 0);
}

TEST_F(AnimatorTest, AnIntroStartedLaterOnTheCurveFinishesSooner) {
    // The argument is a start time on the curve. With 0.5 s already behind it, the remaining half
    // second fits into 0.55 s, where a full intro would need 1 s.
    animator->TriggerIntro(0.5f);
    EXPECT_NEAR(animator->CurTime(), 0.5f, 1e-4f);
    platform.Advance(0.55f);
    EXPECT_EQ(intros, 1);
}

TEST_F(AnimatorTest, StoppingRunsNoCompletion) {
    animator->TriggerIntro();
    platform.Advance(0.3f);
    // Stopping also rewinds CurTime to 0. The two seconds that follow are longer than the 0.7 s
    // that was left, so a completion that was merely delayed would show up.
    animator->StopRunningAnimations();
    platform.Advance(2);
    EXPECT_EQ(intros, 0);
    EXPECT_FLOAT_EQ(animator->CurTime(), 0);
}

TEST_F(AnimatorTest, ACompletionMayStartTheNextCycle) {
    animator->OutroSpeed = 4;
    animator->OnNotifyOutroComplete = [this](UIAnimator& a) {
        ++outros;
        // Restarts the animator from inside its own callback. The driver must not clear its
        // running state after the callback returns, or this new outro would be lost.
        a.TriggerOutro();
    };
    animator->TriggerOutro();
    // At speed 4 a cycle lasts 0.25 s, so 1.05 s has room for four. Asking for three leaves slack
    // for time lost where a cycle ends between frames.
    platform.Advance(1.05f);
    EXPECT_GE(outros, 3);
    EXPECT_TRUE(animator->Running());
}

// Both screens are children of the animator's node, so moving that node carries them together, and
// a screen's place is the node's position plus its own offset.
class TransitionTest : public AnimatorTest {
  protected:
    TransitionTest() {
        Node& holder = animator->GetNode();
        incoming = &holder.CreateChild("Incoming");
        outgoing = &holder.CreateChild("Outgoing");
        incoming->AddComponent<CanvasGroup>();
        outgoing->AddComponent<CanvasGroup>();
        platform.Step();
    }
    // Dereferences the group unchecked, so it is only for nodes that were given a CanvasGroup.
    float Opacity(Node* node) { return node->GetComponent<CanvasGroup>()->alpha; }

    std::shared_ptr<UITransitionController> controller = std::make_shared<UITransitionController>();
    Node* incoming = nullptr;
    Node* outgoing = nullptr;
    int completed = 0;
};

TEST_F(TransitionTest, ASlideBringsTheIncomingObjectToTheCentreFromItsSide) {
    struct Case {
        TransitionSlideDirection direction;
        Vec2 start;
    };
    // The offset is one full screen along the slide axis, 1136 wide or 640 high. Y grows upwards,
    // so coming from the top starts at +640.
    const Case cases[] = {{TransitionSlideDirection::FromLeft, {-1136, 0}},
                          {TransitionSlideDirection::FromRight, {1136, 0}},
                          {TransitionSlideDirection::FromTop, {0, 640}},
                          {TransitionSlideDirection::FromBottom, {0, -640}}};
    // The same nodes serve all four directions, so each start must set positions afresh and not
    // build on where the last slide ended.
    for (const Case& c : cases) {
        completed = 0;
        controller->StartTransition(
            animator, incoming, outgoing, TransitionType::Slide,
            [this](UIAnimator&) { ++completed; }, c.direction, 1136, 640, 0);
        EXPECT_EQ(incoming->position, c.start) << static_cast<int>(c.direction);
        platform.Advance(1.1f);
        EXPECT_EQ(completed, 1);
        // The slide moves the animator's node, so the sum has to reach zero: an incoming offset of
        // 1136 is cancelled by a node at -1136.
        const Vec2 world = animator->GetNode().position + incoming->position;
        EXPECT_NEAR(world.x, 0, 1e-3f) << static_cast<int>(c.direction);
        EXPECT_NEAR(world.y, 0, 1e-3f) << static_cast<int>(c.direction);
    }
}

TEST_F(TransitionTest, ASlideBegunByAFingerHalfwayStartsHalfwayThroughTheCurve) {
    // The last argument is how far the finger has already dragged: 500 of 1000 wide gives a curve
    // time of 0.5. No frame runs before the checks, so the position must be applied at once,
    // without a jump back.
    controller->StartTransition(animator, incoming, outgoing, TransitionType::Slide, nullptr,
                                TransitionSlideDirection::FromRight, 1000, 640, -500);
    EXPECT_NEAR(animator->CurTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(animator->GetNode().position.x, -500, 1e-2f);
}

TEST_F(TransitionTest, AFadeTakesTheOldScreenOutFirstAndTheNewOneInAfter) {
    controller->StartTransition(animator, incoming, outgoing, TransitionType::Fade, nullptr,
                                TransitionSlideDirection::FromRight, 1136, 640, 0);
    EXPECT_EQ(incoming->position, (Vec2{0, 0})) << "a fade does not move";
    struct Case {
        float alpha, outgoing, incoming;
    };
    // The first half of alpha fades the old screen out, the second half fades the new one in. At
    // 0.25 the old one is at 1 - 2 * 0.25 = 0.5, and at 0.75 the new one is at 2 * 0.75 - 1 = 0.5.
    for (const Case& c : {Case{0.25f, 0.5f, 0}, Case{0.75f, 0, 0.5f}, Case{1, 0, 1}}) {
        // Alpha is set by hand and the progress handler called directly, so the arithmetic is
        // checked without depending on frame timing.
        animator->Alpha = c.alpha;
        controller->OnAnimatorProgress(*animator);
        EXPECT_FLOAT_EQ(Opacity(outgoing), c.outgoing) << c.alpha;
        EXPECT_FLOAT_EQ(Opacity(incoming), c.incoming) << c.alpha;
    }
}

TEST_F(TransitionTest, ACrossFadeMovesBothOpacitiesTogether) {
    controller->StartTransition(animator, incoming, outgoing, TransitionType::CrossFade, nullptr,
                                TransitionSlideDirection::FromRight, 1136, 640, 0);
    // The incoming opacity is alpha itself and the outgoing one is 1 - alpha, so the two add up to
    // 1.
    animator->Alpha = 0.3f;
    controller->OnAnimatorProgress(*animator);
    EXPECT_FLOAT_EQ(Opacity(incoming), 0.3f);
    EXPECT_FLOAT_EQ(Opacity(outgoing), 0.7f);
}

TEST_F(TransitionTest, NoAnimatorMeansNoSwitchAndNoCompletion) {
    // The callback is dropped, not called early, so a caller waiting for it learns of the failure
    // only from the log.
    controller->StartTransition(
        nullptr, incoming, outgoing, TransitionType::Slide, [this](UIAnimator&) { ++completed; },
        TransitionSlideDirection::FromRight, 1136, 640, 0);
    platform.Advance(2);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(log.Contains("[TransitionController]::StartTransition(): Animator is null!"));
}

TEST_F(TransitionTest, AFadeNeedsOpacityGroupsOnBothScreens) {
    // This node has no CanvasGroup, so there is no opacity to drive. The fade is refused as a
    // whole, and the message names the node at fault.
    Node& bare = animator->GetNode().CreateChild("Bare");
    controller->StartTransition(
        animator, &bare, outgoing, TransitionType::Fade, [this](UIAnimator&) { ++completed; },
        TransitionSlideDirection::FromRight, 1136, 640, 0);
    platform.Advance(2);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(log.Contains("Bare has no opacity group"));
}

TEST_F(TransitionTest, NoTransitionCompletesAtOnce) {
    controller->StartTransition(
        animator, incoming, outgoing, TransitionType::None, [this](UIAnimator&) { ++completed; },
        TransitionSlideDirection::FromRight, 1136, 640, 0);
    // No time is advanced first: the completion runs inside StartTransition, so callers must be
    // ready for it before that call returns.
    EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace Kestrix::Testing
