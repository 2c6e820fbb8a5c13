// A round played in the real window (offscreen) as a person plays it: looking at the
// ball, clicking the square that shows its number, pressing B for a bingo, a digit
// for the card that has the number, Space when no card has it, clicking a dialog's
// button — all as SDL mouse and key events through the window's session —
// from "Ready" to time up and the round's summary, then closing the window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Offscreen.h"
#include "app/WindowSession.h"
#include "app/window/RoundSummary.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/sdl/AudioOutput.h"
#include "round/BingoCardSlot.h"

namespace Kestrix {
namespace {

// Frames of game time: coarser than the screen's, so that the round's minute and a
// half draws in a few seconds.
constexpr float FRAME = 1.0f / 20;
// A person's pace: one look and one action this often. Two cards are not blacked
// out at that pace before the clock runs out.
constexpr float THINK_TIME = 1.2f;
constexpr int CARDS = 2;

void Push(Uint32 type, Vec2 pixel) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(pixel.x);
    e.button.y = static_cast<int>(pixel.y);
    SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

class WindowPlay : public ::testing::Test {
  protected:
    virtual bool FollowWindowShape() const { return false; }
    void SetUp() override {
        Log::SetSink(&log);
        SdlWindow::Options shape;
        shape.software = true;
        shape.hidden = true;
        std::string error;
        window = SdlWindow::Open(shape, error);
        ASSERT_NE(window, nullptr) << error;
        MakeGame(false);
        SdlRenderer::Options look;
        look.artDir = KESTRIX_SOURCE_DIR "/content/art";
        look.fontFile = KESTRIX_FONT_FILE;
        renderer = std::make_unique<SdlRenderer>(window->Renderer(), look);
        session = std::make_unique<WindowSession>(*window, *game, *renderer, CARDS, false,
                                                  FollowWindowShape());
        summary = game->scene.Root().GetComponentsInChildren<RoundSummary>().front();
        penalties = game->Controller().TimePenalized.Subscribe([this](int) { ++penalized; });
    }
    void TearDown() override {
        session.reset();
        renderer.reset();
        game.reset();
        window.reset();
        Log::Reset();
    }

    // The game in the window, built for the tablet layout or the phone's.
    void MakeGame(bool tablet) {
        WindowGame::Options options;
        options.tablet = tablet;
        options.contentDir = KESTRIX_SOURCE_DIR "/content";
        options.contentFile = KESTRIX_SOURCE_DIR "/content/static_data.json";
        game = std::make_unique<WindowGame>(options,
                                            std::make_unique<SdlAudioOutput>(KESTRIX_SOUND_DIR));
        game->device.SetScreen(window->Screen());
    }

    void Click(const Node& node) {
        const Vec2 pixel = session->View().ToPixels(node.WorldCenter());
        Push(SDL_MOUSEBUTTONDOWN, pixel);
        Push(SDL_MOUSEBUTTONUP, pixel);
    }

    // What a person does after a look at the screen; false when there is nothing to do.
    bool Act() {
        if (DialogScreen* top = game->dialogs.GetActiveDialog(); top && top->Shown()) {
            for (auto type : {KestrixButtonType::DialogAccept, KestrixButtonType::DialogClose}) {
                if (Node* button = top->ButtonNode(type)) {
                    Click(*button);
                    return true;
                }
            }
        }
        GameController& controller = game->Controller();
        BingoBall* ball = controller.CurBingoBall();
        if (!controller.IsPlaying() || !ball) return false;
        BingoCard& shown = *controller.CardAt(controller.SelectedCardIndex());
        if (shown.CheckBingo()) {
            PushKey(SDLK_b);
        } else if (BingoCardSlot* slot = shown.HasNumber(ball->Number(), false)) {
            Click(slot->GetNode());
        } else if (int other = CardShowing(ball->Number()); other >= 0) {
            PushKey(SDLK_1 + other);  // the number is on another card: switch to it
        } else {
            PushKey(SDLK_SPACE);  // on no card: the next ball
        }
        return true;
    }

    // The first card that shows `number` undaubed, or -1.
    int CardShowing(int number) const {
        const std::vector<BingoCard*> cards = game->Controller().AllCards();
        for (size_t i = 0; i < cards.size(); ++i) {
            if (cards[i]->HasNumber(number, false)) return static_cast<int>(i);
        }
        return -1;
    }

    void Shoot(const std::string& name) {
        window->SaveScreenshot(Testing::ArtifactDirectory() / "render" / (name + ".png"));
    }

    MemoryLogSink log;
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<WindowGame> game;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<WindowSession> session;
    RoundSummary* summary = nullptr;
    Subscription penalties;
    int penalized = 0;
};

TEST_F(WindowPlay, APersonPlaysARoundFromReadyToTimeUpAndClosesTheWindow) {
    Global::CurrentUserData().SetSeenFlag("finishedFTUI");
    Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    game->StartSoloRound(CARDS);
    std::vector<std::string> messages;
    float wait = 0, shootIn = 0;
    bool running = true;
    for (int frame = 0; running && frame < 300 * 60; ++frame) {
        running = session->Frame(FRAME);
        const std::string& shown = game->Screen().ShownMessage();
        if (!shown.empty() && (messages.empty() || messages.back() != shown)) {
            messages.push_back(shown);
            shootIn = 1;  // once the message has grown in
        }
        if (shootIn > 0 && (shootIn -= FRAME) <= 0) {
            Shoot("window_play_" + std::to_string(messages.size()));
        }
        if ((wait -= FRAME) <= 0 && Act()) wait = THINK_TIME;
        if (summary->Showing()) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }
    EXPECT_FALSE(running) << "the window did not close";
    EXPECT_EQ(messages, (std::vector<std::string>{"Ready", "Go", "TIME'S UP!"}));
    const GameController& controller = game->Controller();
    EXPECT_GT(controller.GetScore(), 0);
    EXPECT_GT(controller.NumBingosClaimed, 0);
    EXPECT_EQ(penalized, 0) << "every click and key was a right one";
}

// The window follows its shape from round to round: "play again" after the player
// resized a phone-shaped window into a tablet's shape asks for the game anew.
class WindowRelayout : public WindowPlay, public ::testing::WithParamInterface<bool> {
  protected:
    bool FollowWindowShape() const override { return true; }
};

TEST_P(WindowRelayout, PlayAgainAfterAResizeIntoTheOtherShapeAsksForTheOtherLayout) {
    const bool resize = GetParam();
    ASSERT_FALSE(game->Tablet());
    Global::CurrentUserData().SetSeenFlag("finishedFTUI");
    Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    game->StartSoloRound(CARDS);
    for (int i = 0; i < 100; ++i) session->Frame(FRAME);
    game->Controller().FinishGame();
    for (int i = 0; i < 200 && !summary->Showing(); ++i) session->Frame(FRAME);
    ASSERT_TRUE(summary->Showing());
    if (resize) window->SetSize(1136, 852);
    Click(*summary->PlayAgainButton());
    bool running = true;
    for (int i = 0; i < 10 && running; ++i) running = session->Frame(FRAME);
    EXPECT_EQ(session->RelayoutRequested(), resize);
    EXPECT_EQ(running, !resize);
    if (!resize) {
        EXPECT_FALSE(summary->Showing()) << "the next round began in the same layout";
        return;
    }
    // The game built anew for the tablet's shape, in the same window and renderer.
    session.reset();
    game.reset();
    MakeGame(true);
    session = std::make_unique<WindowSession>(*window, *game, *renderer, CARDS, false, true);
    game->StartSoloRound(CARDS);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(session->Frame(FRAME));
    EXPECT_FLOAT_EQ(game->CanvasSize().y, 852);
    EXPECT_TRUE(game->Controller().HasStarted());
    Shoot("window_relayout_tablet");
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowRelayout, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Resized" : "SameShape"; });

}  // namespace
}  // namespace Kestrix
