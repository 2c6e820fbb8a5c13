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
#include "app/WindowSession.h"
#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/sdl/AudioOutput.h"
#include "results/PostGame.h"
#include "round/BingoCardSlot.h"
#include "ui/CardSelection.h"
#include "ui/CityCarousel.h"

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
        session =
            std::make_unique<WindowSession>(*window, *game, *renderer, false, FollowWindowShape());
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
    bool ShowingResults() const {
        return game->screens.CurrentScreenType() == KestrixScreenType::PostGame;
    }
    Subscription penalties;
    int penalized = 0;
};

TEST_F(WindowPlay, APersonPlaysARoundFromReadyToTimeUpAndClosesTheWindow) {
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
class WindowLoop : public WindowPlay {
  protected:
    // Frames until `done` (at most `seconds` of game time); screenshots named `shot`.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (float t = 0; t < seconds; t += FRAME) {
            if (done()) return true;
            if (!session->Frame(FRAME)) return false;
        }
        return done();
    }
    bool ClickAndSettle(const Node* node, float settle = 1.0f) {
        if (!node || !node->ActiveInHierarchy()) return false;
        Click(*node);
        return RunUntil([] { return false; }, settle) || true;
    }
    template <class T>
    T* Find() const {
        auto found = game->scene.Root().GetComponentsInChildren<T>();
        return found.empty() ? nullptr : found.front();
    }
    bool On(KestrixScreenType type) const {
        return game->screens.CurrentScreenType() == type && !game->screens.Transitioning();
    }
    // From the main menu into a round of `cards` cards in the first city.
    void EnterRound(int cards, const std::string& shot) {
        ASSERT_TRUE(RunUntil([&] { return On(KestrixScreenType::MainMenu); }, 10));
        while (DialogScreen* top = game->dialogs.GetActiveDialog()) {  // the menu's popups
            RunUntil([] { return false; }, 0.5f);
            Node* close = top->ButtonNode(KestrixButtonType::DialogClose);
            if (!close) close = top->ButtonNode(KestrixButtonType::DialogCancel);
            if (!close) close = top->ButtonNode(KestrixButtonType::DialogAccept);
            ASSERT_TRUE(ClickAndSettle(close)) << ToString(top->Type);
        }
        Shoot(shot + "_main_menu");
        // Back from the card selection the menu kept, to the cities.
        if (Find<MainMenu>()->ActiveSubMenu() == MainMenuSelect::Solo_SelectCard) {
            ASSERT_TRUE(ClickAndSettle(
                Find<SubMenu_Solo_SelectCard>()->GetNode().FindDescendant("BackButton")));
        }
        ASSERT_EQ(Find<MainMenu>()->ActiveSubMenu(), MainMenuSelect::Solo);
        SubMenu_Solo& carousel = *Find<SubMenu_Solo>();
        ASSERT_TRUE(ClickAndSettle(carousel.NextCityButton.Get()));
        ASSERT_EQ(carousel.CurrentCity()->DisplayIndex, 2);
        EXPECT_TRUE(carousel.IsCurrentCityLocked()) << "the second city opens at a later level";
        Shoot(shot + "_locked_city");
        ASSERT_TRUE(ClickAndSettle(carousel.PreviousCityButton.Get()));
        ASSERT_EQ(carousel.CurrentCity()->DisplayIndex, 1);
        ASSERT_TRUE(ClickAndSettle(carousel.IncomingContainer()->Find("Card")));
        auto& selection = *Find<SubMenu_Solo_SelectCard>();
        ASSERT_EQ(Find<MainMenu>()->ActiveSubMenu(), MainMenuSelect::Solo_SelectCard);
        Shoot(shot + "_card_selection");
        ASSERT_TRUE(ClickAndSettle(&selection.CardButton(cards - 1)->GetNode(), 0.1f));
        ASSERT_TRUE(RunUntil([&] { return On(KestrixScreenType::Game); }, 10));
    }
    // What a person does on the results screen after a look; false when nothing.
    bool ActOnResults() {
        if (DialogScreen* top = game->dialogs.GetActiveDialog(); top && top->Shown()) {
            Node* leave = top->ButtonNode(KestrixButtonType::DialogDestructive);
            if (!leave) leave = top->ButtonNode(KestrixButtonType::DialogClose);
            if (leave) Click(*leave);
            return leave != nullptr;
        }
        PostGame* results = Find<PostGame>();
        PostGameContent* shown = results ? results->ShownContent() : nullptr;
        if (!shown || !shown->IntroFinished()) return false;
        auto* chests = dynamic_cast<PostGameChests*>(shown);
        if (chests && chests->Chests() > 0 && Global::CurrentUserData().HasItem("key")) {
            Click(*chests->OpenButton.Get());
            ++chestsOpened;
        } else {
            Click(*results->DismissButton.Get());
        }
        return true;
    }
    int chestsOpened = 0;
};

TEST_F(WindowLoop, APersonGoesFromTheMainMenuThroughARoundAndItsResultsToASecondRound) {
    UserData& profile = Global::CurrentUserData();
    profile.SetSeenFlag("card_wheel_tutorial_dialog");
    const City& first = *GameDataManager::GetCityByDisplayIndex(1);
    const int chips = profile.GetChips(), xp = profile.GetXp();
    game->ShowMainMenu();
    EnterRound(CARDS, "window_loop_1");
    EXPECT_EQ(profile.GetChips(), chips - SubMenu_Solo_SelectCard::Cost(first, CARDS));
    // The round, to its end.
    float wait = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if ((wait -= FRAME) <= 0 && Act()) wait = THINK_TIME;
            return ShowingResults();
        },
        300));
    game->Controller().AddChest();  // a chest to open, whatever the round found
    const int keys = profile.GetItemCount("key");
    ASSERT_GT(keys, 0) << "a new player has keys";
    Shoot("window_loop_results");
    wait = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if ((wait -= FRAME) <= 0 && ActOnResults()) wait = THINK_TIME;
            return On(KestrixScreenType::MainMenu);
        },
        120));
    EXPECT_GT(chestsOpened, 0);
    EXPECT_LT(profile.GetItemCount("key"), keys) << "a key for every chest opened";
    EXPECT_GT(profile.GetXp(), xp) << "the round's XP in the profile";
    const int before = profile.GetChips();
    EnterRound(1, "window_loop_2");
    EXPECT_EQ(profile.GetChips(), before - SubMenu_Solo_SelectCard::Cost(first, 1));
    ASSERT_TRUE(RunUntil([&] { return game->Controller().IsPlaying(); }, 10));
    EXPECT_EQ(game->Controller().ActiveCards(), 1);
    EXPECT_EQ(penalized, 0);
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
    session.reset();
    game.reset();
    MakeGame(true);
    session = std::make_unique<WindowSession>(*window, *game, *renderer, false, true);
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
