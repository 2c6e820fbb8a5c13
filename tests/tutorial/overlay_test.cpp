// The hint arrow and the highlighter: where they put themselves, and their users
// outside the tutorial (the power-up meter and the card-wheel hint).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "backend/Global.h"
#include "profile/UserData.h"
#include "round/BingoCardControls.h"
#include "round/GamePowerUpMeter.h"
#include "round/GameScreen.h"
#include "support/RoundWorld.h"
#include "tutorial/HighlighterOverlay.h"
#include "tutorial/HintArrowOverlay.h"
#include "tutorial/TutorialTemplates.h"
#include "ui/RootCanvas.h"

namespace Kestrix::Testing {
namespace {

using Hint = HintArrowOverlay::Hint;
using Dir = HintArrow::ArrowDir;

// An upright rectangle on the canvas. Since y runs down, y0 is the top edge and y1 the bottom one.
struct Box {
    float x0, y0, x1, y1;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

// Transforms two opposite corners and sorts them on each axis, so a flipped node still gives x0 <=
// x1. Two corners are enough for nodes that are upright or turned by a multiple of 90 degrees; at
// other angles the box would come out too small.
Box CanvasBox(const Node& n) {
    const Affine w = n.WorldTransform();
    const Vec2 a = w.Apply(n.RectMin()), b = w.Apply(n.RectMax());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

class Overlay : public RoundTest {
  protected:
    explicit Overlay(const HeadlessPlatform::Options& options = {}) : RoundTest(options) {}

    HintArrowOverlay& LoadArrow() {
        // Instantiate hands the overlay over through a callback. The local is captured by
        // reference, so it must outlive the Step that gives the callback a frame to arrive in.
        HintArrowOverlay* loaded = nullptr;
        HintArrowOverlay::Instantiate([&](HintArrowOverlay* o) { loaded = o; });
        Step();
        EXPECT_NE(loaded, nullptr);
        return *loaded;
    }
    HighlighterOverlay& LoadHighlighter() {
        HighlighterOverlay* loaded = nullptr;
        HighlighterOverlay::Instantiate([&](HighlighterOverlay* o) { loaded = o; });
        Step();
        EXPECT_NE(loaded, nullptr);
        return *loaded;
    }
    // A control of `size` centred at `at` on the canvas.
    Node& Control(Vec2 at, Vec2 size) {
        Node& node = game->platform.scene.Root().CreateChild("Control");
        node.position = at;
        node.size = size;
        return node;
    }
    Vec2 CanvasSize() { return game->platform.scene.Root().size; }
};

// ---- the arrow ----------------------------------------------------------------------------

TEST_F(Overlay, EachOverlayStartsHidden) {
    HintArrowOverlay& arrow = LoadArrow();
    EXPECT_FALSE(arrow.Arrow->Visible());
    HighlighterOverlay& highlighter = LoadHighlighter();
    EXPECT_FALSE(highlighter.Showing());
    // The colour is read before anything has been highlighted, so it has to come with the overlay
    // and not from the first target.
    EXPECT_EQ(highlighter.ScrimTop->GetComponent<Image>()->color, HighlighterOverlay::SCRIM_COLOR);
}

struct DirectionCase {
    Dir dir;
    // In degrees. Up is 90 although canvas y runs down, which is why its pointing vector is {0,
    // -1}. The arrow sits on the side opposite to where it points, half the control's size away:
    // 100 across or 50 down.
    float angle;
    Vec2 pointing;  // canvas, y down
    Vec2 from;      // where the arrow sits relative to a 200 x 100 control's centre
};

class ArrowDirections : public Overlay, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(ArrowDirections, SetArrowPointsFromTheSideItComesFrom) {
    HintArrowOverlay& overlay = LoadArrow();
    // Replaces the overlay's list with one entry, so the Chips hint takes the direction under test
    // instead of its usual one.
    overlay.HintObjects = {{Hint::Chips, GetParam().dir, {}}};
    const Vec2 centre{500, 300};
    Node& control = Control(centre, {200, 100});
    // The last argument is an offset added to the place beside the control. For Dir::Right the
    // arrow ends at x = 500 - 100 + 3 = 403 and y = 300 + 0 + 4 = 304.
    overlay.SetArrow(control, Hint::Chips, {3, 4});
    HintArrow& arrow = *overlay.Arrow.Get();
    EXPECT_FLOAT_EQ(HintArrow::AngleFor(GetParam().dir), GetParam().angle);
    EXPECT_EQ(arrow.PointingVector(), GetParam().pointing);
    const Vec2 at = arrow.GetNode().WorldPosition();
    EXPECT_NEAR(at.x, centre.x + GetParam().from.x + 3, 0.01f);
    EXPECT_NEAR(at.y, centre.y + GetParam().from.y + 4, 0.01f);
    EXPECT_FLOAT_EQ(arrow.GetNode().scale.x, HintArrowOverlay::SMALL_SCALE);
    // The picture (pointing down unrotated) turns to point the arrow's way.
    const Affine w = arrow.GetNode().WorldTransform();
    // Subtracting two transformed points cancels the arrow's position and leaves rotation and
    // scale. A unit step down in the picture must come out 0.75 long in the pointing direction,
    // {0.75, 0} for Dir::Right.
    const Vec2 tip = w.Apply({0, 1});
    const Vec2 base = w.Apply({0, 0});
    EXPECT_NEAR(tip.x - base.x, GetParam().pointing.x * 0.75f, 0.01f);
    EXPECT_NEAR(tip.y - base.y, GetParam().pointing.y * 0.75f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Overlay, ArrowDirections,
                         ::testing::Values(DirectionCase{Dir::Right, 0, {1, 0}, {-100, 0}},
                                           DirectionCase{Dir::Left, 180, {-1, 0}, {100, 0}},
                                           DirectionCase{Dir::Up, 90, {0, -1}, {0, 50}},
                                           DirectionCase{Dir::Down, 270, {0, 1}, {0, -50}}));

struct ScaleCase {
    Hint hint;
    float scale;
};

class ArrowScales : public Overlay, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ArrowScales, ShowArrowGoesToItsMarkerAtItsHintsSize) {
    HintArrowOverlay& overlay = LoadArrow();
    overlay.ShowArrow(GetParam().hint);
    HintArrow& arrow = *overlay.Arrow.Get();
    EXPECT_TRUE(arrow.Visible());
    EXPECT_FLOAT_EQ(arrow.GetNode().scale.x, GetParam().scale);
    // The marker is looked up by hint in the overlay's own list, so the expected position follows
    // the template and is not repeated here.
    const auto entry = std::find_if(overlay.HintObjects.begin(), overlay.HintObjects.end(),
                                    [&](const auto& o) { return o.hint == GetParam().hint; });
    ASSERT_NE(entry, overlay.HintObjects.end());
    EXPECT_EQ(arrow.GetNode().position, entry->HintLocation->position);
    // The extra 0.05 s is three frames, enough that rounding to whole frames cannot end the wait
    // before the fade does.
    Advance(HintArrow::FADE_SECONDS + 0.05f);
    EXPECT_FLOAT_EQ(arrow.Alpha(), 1) << "faded in";
}

// Two full-size hints and two small ones, so an arrow with one fixed scale could not pass them
// all.
INSTANTIATE_TEST_SUITE_P(Overlay, ArrowScales,
                         ::testing::Values(ScaleCase{Hint::PowerUp, 0.75f},
                                           ScaleCase{Hint::TutorialNextButton, 1.0f},
                                           ScaleCase{Hint::TutorialFirstBall, 1.0f},
                                           ScaleCase{Hint::Chips, 0.75f}));

TEST_F(Overlay, AHintMissingFromTheListWarnsAndLeavesTheArrowAsItWas) {
    HintArrowOverlay& overlay = LoadArrow();
    // Puts the arrow at full scale first. PowerUp would shrink it to 0.75, so a scale still at 1
    // afterwards shows that nothing of the missing hint was applied.
    overlay.ShowArrow(Hint::TutorialNextButton);
    std::erase_if(overlay.HintObjects, [](const auto& o) { return o.hint == Hint::PowerUp; });
    const Vec2 before = overlay.Arrow->GetNode().position;
    overlay.ShowArrow(Hint::PowerUp);
    EXPECT_TRUE(log.Contains("[HintArrowOverlay]::SetArrow(PowerUp): Hint not found!"));
    EXPECT_EQ(overlay.Arrow->GetNode().position, before);
    EXPECT_FLOAT_EQ(overlay.Arrow->GetNode().scale.x, 1);
}

TEST_F(Overlay, HideArrowFadesOutThenHidesThePicture) {
    HintArrowOverlay& overlay = LoadArrow();
    overlay.ShowArrow(Hint::TutorialNextButton);
    Advance(0.5f);
    overlay.HideArrow();
    // Visible() stays true during the fade and turns false when it ends, so the arrow is checked
    // one frame into the fade and again after it.
    Step();
    EXPECT_TRUE(overlay.Arrow->Visible()) << "still fading";
    Advance(HintArrow::FADE_SECONDS + 0.05f);
    EXPECT_FALSE(overlay.Arrow->Visible());
}

TEST_F(Overlay, WithoutARootCanvasNothingIsPlaced) {
    Node::Destroy(&Scene::FindFirst<RootCanvas>()->GetNode());
    Step();
    // Tells a callback that received null from one that never ran; the EXPECT inside the lambda
    // alone would pass in the second case.
    bool called = false;
    HintArrowOverlay::Instantiate([&](HintArrowOverlay* o) {
        called = true;
        EXPECT_EQ(o, nullptr);
    });
    Step();
    EXPECT_TRUE(called);
    EXPECT_TRUE(log.Contains("[HintArrowOverlay] Error: Unable to find RoodCanvas"));
}

// ---- the round's places ------------------------------------------------------------------

struct PlaceCase {
    // Becomes the suffix of the generated test's name, so it must be unique within the suite and
    // hold only letters, digits and underscores.
    const char* name;
    bool tablet;
    Hint hint;
    const char* control;  // the node's name on the game screen
};

class RoundPlaces : public Overlay, public ::testing::WithParamInterface<PlaceCase> {
  protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() works here. It
    // has to be read this early because the base constructor already builds the game as a phone or
    // a tablet.
    RoundPlaces() : Overlay(HeadlessPlatform::Options{.tablet = GetParam().tablet}) {}
};

TEST_P(RoundPlaces, APredefinedArrowTouchesItsControlFromOutside) {
    StartRound(1);
    HintArrowOverlay& overlay = LoadArrow();
    overlay.ShowArrow(GetParam().hint);
    const Node* control = game->Screen().GetNode().Find(GetParam().control);
    ASSERT_NE(control, nullptr);
    const Box box = CanvasBox(*control);
    HintArrow& arrow = *overlay.Arrow.Get();
    const Vec2 way = arrow.PointingVector();
    // The arrow's node sits at the middle of the picture, so the tip lies half the scaled length
    // further along the pointing direction.
    const float half = TutorialTemplates::ARROW_LENGTH * arrow.GetNode().scale.x / 2;
    const Vec2 tip = arrow.GetNode().WorldPosition() + way * half;
    // The tip is just outside the control's edge it points at, within its span.
    if (way.x != 0) {
        // An arrow pointing right touches the control's left edge, and one pointing left its right
        // edge.
        const float edge = way.x > 0 ? box.x0 : box.x1;
        // Aims for a tip 8 units outside the edge, give or take 12. With a left edge at x = 300
        // the tip may lie from 280 to 304, so a small overlap of 4 is accepted.
        EXPECT_NEAR(tip.x, edge - way.x * 8, 12) << "x";
        EXPECT_GE(tip.y, box.y0);
        EXPECT_LE(tip.y, box.y1);
    } else {
        // The same test on the other axis: an arrow pointing down touches the top edge, which is
        // y0.
        const float edge = way.y > 0 ? box.y0 : box.y1;
        EXPECT_NEAR(tip.y, edge - way.y * 8, 12) << "y";
        EXPECT_GE(tip.x, box.x0);
        EXPECT_LE(tip.x, box.x1);
    }
}

// The two layouts use separate hints. On the tablet the bingo button is looked up on the card
// instead of the button container, and the power-up arrow is measured against the meter's icon
// instead of the whole meter.
INSTANTIATE_TEST_SUITE_P(
    Overlay, RoundPlaces,
    ::testing::Values(PlaceCase{"PhoneBall", false, Hint::TutorialFirstBall, "BallHolder"},
                      PlaceCase{"PhoneNext", false, Hint::TutorialNextButton,
                                "GameButtonContainer/NextBallButton"},
                      PlaceCase{"PhoneBingo", false, Hint::TutorialBingoButton,
                                "GameButtonContainer/BingoButton"},
                      PlaceCase{"PhoneMeter", false, Hint::PowerUp,
                                "GameButtonContainer/PowerUpMeter"},
                      PlaceCase{"TabletBall", true, Hint::TutorialFirstBallTablet, "BallHolder"},
                      PlaceCase{"TabletNext", true, Hint::TutorialNextButtonTablet,
                                "GameButtonContainer/NextBallButton"},
                      PlaceCase{"TabletMeterIcon", true, Hint::PowerUpTablet,
                                "GameButtonContainer/PowerUpMeter/Icon"},
                      PlaceCase{"TabletBingo", true, Hint::TutorialBingoButtonTablet,
                                "GameCardContainer/Card 1/BingoButton"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overlay, AFullMeterPointsTheArrowOverlayAtItself) {
    // The record goes in before the player is given the item and before the round starts, so
    // "daub1" is already part of the game data at both steps.
    SetRecords("Powerups", {{"daub1",
                             {{"name", "daub1"},
                              {"premium", false},
                              {"weight", 10},
                              {"weight_2", 10},
                              {"weight_3", 10},
                              {"friendly_name", "Daub 1"},
                              {"description", ""},
                              {"icon", "powerups/daub1.png"}}}});
    Global::CurrentUserData().AddItem("daub1", 3, false);
    StartRound(1);
    auto& meter = *Scene::FindFirst<GamePowerUpMeter>();
    // Fills the meter without daubing: the controller's value and the progress of the meter on
    // screen are set separately, and both must say full.
    Controller().PowerUpMeter = 1;
    meter.SetPowerUpProgress(1);
    Advance(GamePowerUpMeter::HINT_DELAY + 0.1f);
    ASSERT_NE(meter.HintOverlay(), nullptr);
    HintArrow& arrow = *meter.HintOverlay()->Arrow.Get();
    EXPECT_TRUE(arrow.Visible());
    EXPECT_FLOAT_EQ(arrow.GetNode().scale.x, HintArrowOverlay::SMALL_SCALE);
    // The first wait ended 0.1 s after the delay, so this one covers the whole time the hint stays
    // up, its fade-out and a few spare frames.
    Advance(GamePowerUpMeter::HINT_DURATION + HintArrow::FADE_SECONDS + 0.1f);
    EXPECT_FALSE(arrow.Visible());
}

// ---- the highlighter -------------------------------------------------------------------------

TEST_F(Overlay, AControlAtTheCentreLeavesEqualScrimsAndThePiecesFillTheScreen) {
    HighlighterOverlay& h = LoadHighlighter();
    const Vec2 screen = CanvasSize();
    Node& control = Control(screen * 0.5f, {120, 80});
    // With the control in the exact middle, the scrims to its left and right must be equally wide,
    // which makes a one-sided error in the layout show up.
    h.SetHighlightTarget(control);
    EXPECT_TRUE(h.Showing());
    const Box left = CanvasBox(*h.ScrimMiddleLeft.Get()),
              right = CanvasBox(*h.ScrimMiddleRight.Get());
    const Box hole = CanvasBox(*h.Highlight.Get());
    // The middle row is the left scrim, the hole and the right scrim, and their widths must add up
    // to the screen's.
    EXPECT_NEAR(left.Width(), right.Width(), 0.01f);
    EXPECT_NEAR(left.Width() + hole.Width() + right.Width(), screen.x, 0.01f);
    // HIGHLIGHT_MARGIN is the total added to the control's width or height, half of it on each
    // side.
    EXPECT_NEAR(hole.Width(), 120 + HighlighterOverlay::HIGHLIGHT_MARGIN, 0.01f);
    // The rows add up the same way: top scrim, middle container and bottom scrim together make the
    // screen's height.
    const float top = CanvasBox(*h.ScrimTop.Get()).Height();
    const float middle = CanvasBox(*h.MiddleContainer.Get()).Height();
    const float bottom = CanvasBox(*h.ScrimBottom.Get()).Height();
    EXPECT_NEAR(top + middle + bottom, screen.y, 0.01f);
    EXPECT_NEAR(middle, 80 + HighlighterOverlay::HIGHLIGHT_MARGIN, 0.01f);
}

struct HoleCase {
    const char* name;
    // A fraction of the control's size, with {0, 0} the top left corner and {1, 1} the bottom
    // right. The position below is where this point lands, not the centre.
    Vec2 pivot;
    Vec2 at;
};

class HighlightHoles : public Overlay, public ::testing::WithParamInterface<HoleCase> {};

TEST_P(HighlightHoles, TheHoleSurroundsTheControlWhateverItsPivot) {
    HighlighterOverlay& h = LoadHighlighter();
    Node& control = Control(GetParam().at, {200, 90});
    control.pivot = GetParam().pivot;
    // Scaling makes the 200 x 90 control 300 x 135 on the canvas, so the hole must follow the
    // transformed size. With its pivot at the top left and at {300, 200}, the control spans x 300
    // to 600 and y 200 to 335.
    control.scale = {1.5f, 1.5f};
    h.SetHighlightTarget(control);
    const Box target = CanvasBox(control), hole = CanvasBox(*h.Highlight.Get());
    const Vec2 screen = CanvasSize();
    const float m = HighlighterOverlay::HIGHLIGHT_MARGIN / 2;
    // The hole is cut off at the screen's edges. In the TopCentrePivot case the control starts at
    // x = 100 - 150 = -50, so the hole must start at 0.
    EXPECT_NEAR(hole.x0, std::max(0.0f, target.x0 - m), 0.01f);
    EXPECT_NEAR(hole.x1, std::min(screen.x, target.x1 + m), 0.01f);
    EXPECT_NEAR(hole.y0, std::max(0.0f, target.y0 - m), 0.01f);
    EXPECT_NEAR(hole.y1, std::min(screen.y, target.y1 + m), 0.01f);
    // Where the hole reaches an edge of the screen, the scrim on that side may shrink to nothing,
    // but its area must not turn negative.
    for (const Ref<Node>& piece :
         {h.ScrimTop, h.ScrimMiddleLeft, h.ScrimMiddleRight, h.ScrimBottom})
        EXPECT_GE(piece->size.x * piece->size.y, 0) << piece->Name();
}

INSTANTIATE_TEST_SUITE_P(Overlay, HighlightHoles,
                         ::testing::Values(HoleCase{"Centre", {0.5f, 0.5f}, {400, 300}},
                                           HoleCase{"TopLeftPivot", {0, 0}, {300, 200}},
                                           HoleCase{"BottomRightPivot", {1, 1}, {900, 500}},
                                           HoleCase{"TopCentrePivot", {0.5f, 0}, {100, 80}},
                                           HoleCase{"PastTheRightEdge", {0.5f, 0.5f}, {1120, 620}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overlay, SeveralTargetsShareOneHoleAroundThemAll) {
    HighlighterOverlay& h = LoadHighlighter();
    Node& a = Control({300, 200}, {100, 60});
    Node& b = Control({420, 360}, {40, 40});
    b.pivot = {0, 0};
    // The null in the middle must be skipped without ending the list, or b would be left out of
    // the hole.
    const std::vector<const Node*> targets = {&a, nullptr, &b};
    h.SetHighlightTargets(targets);
    EXPECT_TRUE(h.Showing());
    const Box hole = CanvasBox(*h.Highlight.Get());
    const float m = HighlighterOverlay::HIGHLIGHT_MARGIN / 2;
    // The first control spans x 250 to 350 and y 170 to 230. The second hangs from its top left
    // corner and spans x 420 to 460 and y 360 to 400. The union is 250 to 460 by 170 to 400,
    // widened by half the margin on each side.
    EXPECT_NEAR(hole.x0, 250 - m, 0.01f);
    EXPECT_NEAR(hole.y0, 170 - m, 0.01f);
    EXPECT_NEAR(hole.x1, 460 + m, 0.01f);
    EXPECT_NEAR(hole.y1, 400 + m, 0.01f);
}

struct WheelCase {
    const char* name;
    bool tablet;
    int cards;
};

class CardWheelHint : public Overlay, public ::testing::WithParamInterface<WheelCase> {
  protected:
    CardWheelHint() : Overlay(HeadlessPlatform::Options{.tablet = GetParam().tablet}) {}
};

// The hole holds the selector's panel and every button on it, the first button
// included although it reaches past the panel's top edge.
TEST_P(CardWheelHint, TheHighlightSurroundsTheSelectorAndItsButtonsUntilTheDialogCloses) {
    // The fixture marks this dialog as seen, so the flag is cleared again before the round starts.
    Global::CurrentUserData().ResetSeenFlag("card_wheel_tutorial_dialog");
    // Calls the game directly because StartRound would go on stepping until the first ball, while
    // this test needs the moment when the dialog is open.
    game->StartSoloRound(GetParam().cards);
    Advance(1);
    HighlighterOverlay* h = game->Screen().CardWheelHighlight();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->Showing());
    const BingoCardControls& selector = *game->Screen().CardSelector.Get();
    // With no buttons the loop below would check nothing but the panel, so an empty selector fails
    // here.
    ASSERT_GT(selector.ButtonCount(), 0);
    std::vector<const Node*> shown = {selector.Panel.Get()};
    for (int i = 0; i < selector.ButtonCount(); ++i)
        shown.push_back(&selector.ButtonAt(i)->GetNode());
    const Box hole = CanvasBox(*h->Highlight.Get());
    for (const Node* node : shown) {
        // Takes a copy because the bottom edge is trimmed to the screen before the comparison; the
        // hole itself cannot reach further down than that.
        Box box = CanvasBox(*node);
        box.y1 = std::min(box.y1, CanvasSize().y);  // the selector runs off the bottom
        EXPECT_LE(hole.x0, box.x0) << node->Name();
        EXPECT_GE(hole.x1, box.x1) << node->Name();
        EXPECT_LE(hole.y0, box.y0) << node->Name();
        EXPECT_GE(hole.y1, box.y1) << node->Name();
    }
    // Accepts through the dialog manager without a tap, so the result does not depend on where the
    // button is.
    game->dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    Advance(1);
    // The screen must let go of the overlay and the scene must hold none, so an overlay that was
    // merely hidden would fail.
    EXPECT_EQ(game->Screen().CardWheelHighlight(), nullptr);
    EXPECT_EQ(Scene::FindFirst<HighlighterOverlay>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Overlay, CardWheelHint,
                         ::testing::Values(WheelCase{"PhoneTwoCards", false, 2},
                                           WheelCase{"PhoneFourCards", false, 4},
                                           WheelCase{"TabletEightCards", true, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kestrix::Testing
