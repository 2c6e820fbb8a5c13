// The round's screen drawn offscreen, phones and tablets with 1, 2, 5 and 8 cards:
// each picture is kept as an artifact, and a few facts are checked on its pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Offscreen.h"
#include "autoplay/HeadlessGame.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sdl/Renderer.h"
#include "profile/UserData.h"
#include "round/BingoCardSlot.h"
#include "round/GamePowerUpMeter.h"
#include "round/GameTimer.h"
#include "tutorial/HintArrowOverlay.h"

namespace Kestrix {
namespace {

using Testing::Offscreen;

// Plays a headless game up to its first ball, draws the scene into an offscreen surface and checks
// it by geometry and by pixel counts. The surface has the size of the game's canvas, so the node
// boxes worked out by BoxOf serve directly as pixel coordinates. The ink checks draw the same
// moment twice, with and without one element, and count what changed inside its rectangle.
// StartRound has to run before a test reads the current ball, the cards or the clock, and the
// fixture's destructor resets the process-wide state for the next case.
struct ScreenCase {
    const char* name;
    bool tablet;
    int cards;
    int visible;  // cards the layout shows at once
};

struct Box {
    int x0, y0, x1, y1;
    // Edges are half-open, so boxes that merely touch do not overlap: with x ranges 0 to 10 and 10
    // to 20, the test 10 < 10 fails.
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The canvas box of a node's rectangle (no rotation on the round's screen).
Box BoxOf(const Node& node) {
    const Affine m = node.WorldTransform();
    // Taking the minimum and maximum of both corners keeps x0 <= x1 and y0 <= y1 even under a
    // mirroring scale. The casts drop fractions toward zero, so edges are exact to within a pixel.
    const Vec2 a = m.Apply(node.RectMin()), b = m.Apply(node.RectMax());
    return {static_cast<int>(std::min(a.x, b.x)), static_cast<int>(std::min(a.y, b.y)),
            static_cast<int>(std::max(a.x, b.x)), static_cast<int>(std::max(a.y, b.y))};
}

class RoundScreenRender : public ::testing::TestWithParam<ScreenCase> {
  protected:
    RoundScreenRender()
        : game(Options()), target(Canvas().x, Canvas().y), renderer(target.Renderer(), Look()) {}

    HeadlessGame::Options Options() {
        Log::SetSink(&log);
        HeadlessGame::Options options;
        options.platform.tablet = GetParam().tablet;
        options.contentFile = KESTRIX_SOURCE_DIR "/content/static_data.json";
        // The texts: without them every missing one is an error on the debug console.
        options.stringsDir = KESTRIX_SOURCE_DIR "/content/strings";
        return options;
    }
    ~RoundScreenRender() override { ProcessState::ResetAll(); }

    Vec2 Canvas() const { return GetParam().tablet ? Vec2{1136, 852} : Vec2{1136, 640}; }

    static SdlRenderer::Options Look() {
        SdlRenderer::Options options;
        options.artDir = KESTRIX_SOURCE_DIR "/content/art";
        options.fontFile = KESTRIX_FONT_FILE;
        options.rasterBudgetMs = 1e6f;  // every picture at its exact size, every frame
        return options;
    }

    // `into` supplies just the size for the view. The pixels go to the surface `with` was
    // constructed for, so the two have to belong together.
    void Draw(Offscreen& into, SdlRenderer& with) {
        with.Draw(game.platform.scene.BuildDrawList(),
                  CanvasView::Fit(Canvas(), into.Width(), into.Height()));
    }

    // Plays into the round: the intro, the first ball and its intro animation.
    void StartRound() {
        Global::CurrentUserData().SetSeenFlag("finishedFTUI");
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
        game.StartSoloRound(GetParam().cards);
        while (!game.Controller().CurBingoBall()) game.platform.Step();
        game.platform.Advance(1.0f);
    }

    // The declaration order matters: Options() hands out the address of log while game is being
    // initialised, and renderer is built from target.Renderer(), so log must precede game and
    // target must precede renderer.
    MemoryLogSink log;
    HeadlessGame game;
    Offscreen target;
    SdlRenderer renderer;
};

TEST_P(RoundScreenRender, CardsAreDrawnWhereTheLayoutPutsThem) {
    StartRound();
    Draw(target, renderer);
    target.Save(std::string("round_") + GetParam().name);
    const std::vector<BingoCard*> cards = game.Controller().AllCards();
    ASSERT_EQ(static_cast<int>(cards.size()), GetParam().cards);
    std::vector<Box> shown;
    const Box canvas{0, 0, static_cast<int>(Canvas().x), static_cast<int>(Canvas().y)};
    const Box nextBall = BoxOf(*game.Screen().NextBallButton.Get());
    for (BingoCard* card : cards) {
        if (!card->IsVisible) continue;
        // Every square shows the card's cream paper at its top-left corner.
        for (BingoCardSlot* slot : card->GetAllCardSlots()) {
            const Vec2 corner = slot->GetNode().WorldTransform().Apply({-28, -28});
            const Testing::Rgb p =
                target.Pixel(static_cast<int>(corner.x), static_cast<int>(corner.y));
            EXPECT_GT(p.Luma(), 200) << slot->GetNode().Name() << " of " << card->GetNode().Name();
        }
        // This is the node that the first square hangs on, so the bounds and overlap checks below
        // concern its rectangle and not the card's own node.
        const Box box = BoxOf(*card->GetAllCardSlots().front()->GetNode().Parent());
        EXPECT_TRUE(box.x0 >= canvas.x0 && box.y0 >= canvas.y0 && box.x1 <= canvas.x1 &&
                    box.y1 <= canvas.y1)
            << card->GetNode().Name() << " leaves the screen";
        EXPECT_FALSE(box.Overlaps(nextBall))
            << card->GetNode().Name() << " lies under the next-ball button";
        // The box is added after this loop, so a card is not compared with itself and each pair is
        // checked once: four visible cards give 0 + 1 + 2 + 3 = 6 comparisons.
        for (const Box& other : shown) EXPECT_FALSE(box.Overlaps(other)) << card->GetNode().Name();
        shown.push_back(box);
    }
    EXPECT_EQ(static_cast<int>(shown.size()), GetParam().visible);
}

// Pixels of `text`'s rectangle that change when the text is taken away.
int InkOf(Text& text, HeadlessGame& game, Offscreen& before, Offscreen& after,
          SdlRenderer& renderer, const CanvasView& view) {
    renderer.Draw(game.platform.scene.BuildDrawList(), view);
    // The renderer must draw into `after`, and the next Draw overwrites it, so the first picture
    // is copied out here. The game is not advanced between the two draws, which leaves the text as
    // the one difference.
    before.CopyFrom(after);
    const std::string kept = text.text;
    text.text.clear();
    renderer.Draw(game.platform.scene.BuildDrawList(), view);
    // Restored because the scene is used again for further measurements; `after` keeps the picture
    // without the text.
    text.text = kept;
    const Box box = BoxOf(text.GetNode());
    return before.CountDifferent(after, box.x0, box.y0, box.x1, box.y1);
}

TEST_P(RoundScreenRender, TheCurrentBallsNumberAndTheClockAreDrawn) {
    StartRound();
    Offscreen copy(target.Width(), target.Height());
    const CanvasView view = CanvasView::Fit(Canvas(), target.Width(), target.Height());
    BingoBall* ball = game.Controller().CurBingoBall();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->NumberText->text, std::to_string(ball->Number()));
    EXPECT_GT(InkOf(*ball->NumberText.Get(), game, copy, target, renderer, view), 120);
    Text& clock = *game.Screen().Timer->TimerText.Get();
    EXPECT_EQ(clock.text, GameTimer::Format(game.Controller().TimeLeft()));
    EXPECT_GT(InkOf(clock, game, copy, target, renderer, view), 150);
}

// Pixels of `node`'s rectangle that change when the node is switched off.
int InkOfNode(Node& node, HeadlessGame& game, Offscreen& before, Offscreen& after,
              SdlRenderer& renderer, const CanvasView& view) {
    renderer.Draw(game.platform.scene.BuildDrawList(), view);
    before.CopyFrom(after);
    node.SetActive(false);
    renderer.Draw(game.platform.scene.BuildDrawList(), view);
    // Switched on again so that the next measurement starts from the full picture: the meter test
    // measures glow, arrow and icon in turn on the same scene.
    node.SetActive(true);
    const Box box = BoxOf(node);
    return before.CountDifferent(after, box.x0, box.y0, box.x1, box.y1);
}

TEST_P(RoundScreenRender, AFullMeterGlowsShowsItsPowerUpAndPointsTheHintAtItself) {
    Global::CurrentUserData().AddItem("freeze", 3, false);
    StartRound();
    GamePowerUpMeter& meter =
        *game.platform.scene.Root().GetComponentsInChildren<GamePowerUpMeter>().front();
    game.Controller().PowerUpMeter = 1;
    meter.SetPowerUpProgress(1);
    // The hint comes after a delay, so time has to pass before HintShown is asserted; the extra
    // half second keeps the check off the boundary.
    game.platform.Advance(GamePowerUpMeter::HINT_DELAY + 0.5f);
    ASSERT_TRUE(meter.HintShown());
    Draw(target, renderer);
    target.Save(std::string("meter_full_") + GetParam().name);
    Offscreen copy(target.Width(), target.Height());
    const CanvasView view = CanvasView::Fit(Canvas(), target.Width(), target.Height());
    EXPECT_GT(InkOfNode(*meter.Particles.Get(), game, copy, target, renderer, view), 300) << "glow";
    ASSERT_NE(meter.HintOverlay(), nullptr);
    Node& arrow = meter.HintOverlay()->Arrow->GetNode();
    EXPECT_GT(InkOfNode(arrow, game, copy, target, renderer, view), 300) << "arrow";
    EXPECT_GT(InkOfNode(meter.IncomingIcon->GetNode(), game, copy, target, renderer, view), 300)
        << "icon";
}

// The names become test suffixes and part of the artifacts' file names, so they must be unique and
// use just letters, digits and underscores. A phone shows one card however many are dealt; a
// tablet shows up to four, so 5 and 8 cards both expect 4.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RoundScreenRender,
    ::testing::Values(ScreenCase{"phone_1", false, 1, 1}, ScreenCase{"phone_2", false, 2, 1},
                      ScreenCase{"phone_5", false, 5, 1}, ScreenCase{"phone_8", false, 8, 1},
                      ScreenCase{"tablet_1", true, 1, 1}, ScreenCase{"tablet_2", true, 2, 2},
                      ScreenCase{"tablet_5", true, 5, 4}, ScreenCase{"tablet_8", true, 8, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kestrix
