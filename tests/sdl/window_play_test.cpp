// A round played in the real window (offscreen) as a person plays it: looking at the
// ball, clicking the square that shows its number, pressing B for a bingo, a digit
// for the card that has the number, Space when no card has it, clicking a dialog's
// button — all as SDL mouse and key events through the window's session —
// from "Ready" to time up and the round's results, then closing the window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Offscreen.h"
#include "WindowPlayer.h"
#include "app/WindowSession.h"
#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/scene/Controls.h"
#include "platform/sdl/AudioOutput.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "round/BingoCardSlot.h"
#include "ui/CardSelection.h"
#include "ui/CityCarousel.h"
#include "ui/MainMenu.h"

namespace Kestrix {
namespace {

constexpr float FRAME = Testing::WindowPlayer::FRAME;
constexpr float THINK_TIME = Testing::WindowPlayer::THINK_TIME;
// Two cards are not blacked out at a person's pace before the clock runs out.
constexpr int CARDS = 2;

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
        session =
            std::make_unique<WindowSession>(*window, *game, *renderer, false, FollowWindowShape());
        player = std::make_unique<Testing::WindowPlayer>(*window, *session, *game);
        penalties = game->Controller().TimePenalized.Subscribe([this](int) { ++penalized; });
    }
    void TearDown() override {
        player.reset();
        session.reset();
        renderer.reset();
        game.reset();
        window.reset();
        ProcessState::ResetAll();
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

    void Click(const Node& node) { player->Click(node); }
    bool Act() { return player->ActInRound(); }

    void Shoot(const std::string& name) {
        window->SaveScreenshot(Testing::ArtifactDirectory() / "render" / (name + ".png"));
    }

    MemoryLogSink log;
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<WindowGame> game;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<WindowSession> session;
    std::unique_ptr<Testing::WindowPlayer> player;
    bool ShowingResults() const {
        return game->screens.CurrentScreenType() == KestrixScreenType::PostGame;
    }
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
        if (ShowingResults()) {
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

// The whole loop as a person plays it, every step a click in the window: the main
// menu, a look at the next (locked) city and back, the open city, two cards, the
// round, the results (chests opened with the keys, every panel moved on), the main
// menu again and a second round, paid for the same way.
TEST_F(WindowPlay, APersonGoesFromTheMainMenuThroughARoundAndItsResultsToASecondRound) {
    UserData& profile = Global::CurrentUserData();
    profile.SetSeenFlag("card_wheel_tutorial_dialog");
    const City& first = *GameDataManager::GetCityByDisplayIndex(1);
    const int chips = profile.GetChips(), xp = profile.GetXp();
    game->ShowMainMenu();
    ASSERT_TRUE(player->EnterRound(CARDS, "window_loop_1")) << player->failure;
    EXPECT_TRUE(GameDataManager::GetCityByDisplayIndex(2)->LevelNeeded > profile.GetLevel())
        << "the city looked at was a locked one";
    EXPECT_EQ(profile.GetChips(), chips - SubMenu_Solo_SelectCard::Cost(first, CARDS));
    game->Controller().AddChest();  // a chest to open, whatever the round finds
    const int keys = profile.GetItemCount("key");
    ASSERT_GT(keys, 0) << "a new player has keys";
    ASSERT_TRUE(player->PlayRoundAndResults()) << player->failure;
    EXPECT_GT(player->chestsOpened, 0);
    EXPECT_LT(profile.GetItemCount("key"), keys) << "a key for every chest opened";
    EXPECT_GT(profile.GetXp(), xp) << "the round's XP in the profile";
    const int before = profile.GetChips();
    ASSERT_TRUE(player->EnterRound(1, "window_loop_2")) << player->failure;
    EXPECT_EQ(profile.GetChips(), before - SubMenu_Solo_SelectCard::Cost(first, 1));
    ASSERT_TRUE(player->RunUntil([&] { return game->Controller().IsPlaying(); }, 10));
    EXPECT_EQ(game->Controller().ActiveCards(), 1);
    EXPECT_EQ(penalized, 0);
}

TEST_F(WindowPlay, TheMouseWheelScrollsTheListUnderThePointer) {
    game->ShowMainMenu();
    ASSERT_TRUE(player->RunUntil([&] { return player->On(KestrixScreenType::MainMenu); }, 20));
    Global::MainMenuSelectEvent().Raise(MainMenuSelect::Achievements);
    player->RunUntil([] { return false; }, 1);
    MainMenu* menu = game->scene.Root().GetComponentsInChildren<MainMenu>().front();
    SubMenu* achievements = menu->GetSubMenuContentByType(MainMenuSelect::Achievements);
    ScrollView* list = achievements->GetNode().GetComponentsInChildren<ScrollView>().front();
    const Vec2 pixel = session->View().ToPixels(list->GetNode().WorldCenter());
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;  // two notches towards the player
    wheel.wheel.preciseY = -2;
    wheel.wheel.mouseX = static_cast<int>(pixel.x);
    wheel.wheel.mouseY = static_cast<int>(pixel.y);
    SDL_PushEvent(&wheel);
    player->RunUntil([] { return false; }, 0.2f);
    EXPECT_FLOAT_EQ(list->Offset(), 2 * Scene::WHEEL_STEP);
}

// The window follows its shape from round to round: "play again" after the player
// resized a phone-shaped window into a tablet's shape asks for the game anew.
class WindowRelayout : public WindowPlay, public ::testing::WithParamInterface<bool> {
  protected:
    bool FollowWindowShape() const override { return true; }
};

TEST_P(WindowRelayout, BackAtTheMainMenuAfterAResizeIntoTheOtherShapeAsksForTheOtherLayout) {
    const bool resize = GetParam();
    ASSERT_FALSE(game->Tablet());
    Global::CurrentUserData().SetSeenFlag("finishedFTUI");
    Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    game->StartSoloRound(CARDS);
    for (int i = 0; i < 100; ++i) session->Frame(FRAME);
    game->Controller().FinishGame();
    for (int i = 0; i < 200 && !ShowingResults(); ++i) session->Frame(FRAME);
    ASSERT_TRUE(ShowingResults());
    if (resize) window->SetSize(1136, 852);
    bool running = true;
    for (int i = 0; i < 40 * 20 && running && ShowingResults(); ++i) {
        if (i % 20 == 0) Act();
        if (i % 20 == 10) Click(*game->scene.Root().FindDescendant("DismissButton"));
        running = session->Frame(FRAME);
    }
    for (int i = 0; i < 20 && running; ++i) running = session->Frame(FRAME);
    EXPECT_EQ(session->RelayoutRequested(), resize);
    EXPECT_EQ(running, !resize);
    if (!resize) {
        EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu)
            << "the main menu came back in the same layout";
        return;
    }
    // The game built anew for the tablet's shape, in the same window and renderer.
    player.reset();
    session.reset();
    game.reset();
    MakeGame(true);
    session = std::make_unique<WindowSession>(*window, *game, *renderer, false, true);
    player = std::make_unique<Testing::WindowPlayer>(*window, *session, *game);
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
