// A new player end to end, on the real start-up against the real server: the welcome,
// the tutorial round played by taps, and a second start that goes to the main menu;
// the settings' switches kept in the player's files from one start to the next.
#include <gtest/gtest.h>

#include "StartupWorld.h"
#include "autoplay/Career.h"
#include "backend/Global.h"
#include "backend/Main.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "round/BingoCard.h"
#include "round/BingoCardSlot.h"
#include "round/GameBingoButton.h"
#include "round/GameController.h"
#include "round/GamePowerUpMeter.h"
#include "round/GameScreen.h"
#include "social/SocialTurn.h"
#include "tutorial/Tutorial.h"
#include "ui/MainMenu.h"
#include "ui/PopupManager.h"
#include "ui/SubMenu_Settings.h"

namespace Kestrix::Testing {
namespace {

using DT = DialogScreenType;

class NewPlayer : public ::testing::Test {
  protected:
    NewPlayer() : server(serverFolder.Path()) { Log::SetSink(&log); }
    ~NewPlayer() override {
        if (HasFailure()) {
            for (const auto& line : log.Lines()) std::cerr << line.text << "\n";
        }
        ProcessState::ResetAll();
    }

    // Both starts of a test use the same player folder and server, which makes the second one a
    // returning player. A timeout is recorded as a failure but the world is still returned,
    // because a fatal assertion can't be used in a function that returns a value.
    std::unique_ptr<StartupWorld> Start() {
        auto world = std::make_unique<StartupWorld>(player.Path() / "kestrix", server.BaseUrl());
        world->Start();
        EXPECT_TRUE(world->RunUntil([] { return Main::StartGameSent(); }));
        return world;
    }
    // Frames of game time (the network answers between them).
    static void Play(StartupWorld& world, double seconds) {
        // The loop ends by frame count, not by the clock: 0.5 s is 30 ticks, however long they
        // really take.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            world.loop.Tick(1.0f / 60.0f);
            world.http.WaitForActivity(0);
        }
    }
    // A null node counts as a missed tap, so a failed lookup shows up as false instead of a crash.
    static bool Tap(StartupWorld& world, const Node* node) {
        return node && world.scene.TapNode(*node);
    }
    // Plays the tutorial round as a careful new player until a bingo is claimed.
    static void PlayTutorial(StartupWorld& world) {
        GameController& round = *GameController::Instance();
        // One action per pass, in order of urgency: a dialog first, then a bingo, a ready
        // power-up, a number to mark, and the next ball only when nothing else is left. The cap of
        // 200 passes stops a stuck round from hanging the test; the caller checks that a bingo was
        // really claimed.
        for (int i = 0; i < 200 && round.NumBingosClaimed == 0; ++i) {
            if (world.dialogs.GetActiveDialog()) {
                world.Press(KestrixButtonType::DialogAccept);
            } else if (BingoCard* card = round.CardAt(0); card && card->CheckBingo()) {
                Tap(world, &round.Screen()->BingoButton->GetNode());
            } else if (round.IsPowerUpReady()) {
                Tap(world,
                    &world.scene.Root().GetComponentsInChildren<GamePowerUpMeter>()[0]->GetNode());
            } else if (BingoCardSlot* slot =
                           card ? card->HasNumber(round.CurBingoBall()->Number(), false)
                                : nullptr) {
                Tap(world, &slot->GetNode());
            } else {
                Tap(world, round.Screen()->NextBallButton.Get());
            }
            Play(world, 0.4);
        }
    }

    // Order matters here: the folders exist before the server opens its database in one of them,
    // and are removed only after it has stopped. The log is destroyed last.
    MemoryLogSink log;
    TempFolder serverFolder, player;
    BackendServer server;
};

TEST_F(NewPlayer, PlaysTheTutorialFirstAndIsSentToTheMainMenuNextTime) {
    {
        auto world = Start();
        ASSERT_EQ(world->OpenDialog(), DT::AnalyticsConsent);
        world->Press(KestrixButtonType::DialogAccept);
        ASSERT_EQ(world->OpenDialog(), DT::TutorialWelcome);
        world->Press(KestrixButtonType::DialogAccept);
        GameController& round = *GameController::Instance();
        // The round starts some frames after the welcome is accepted, so the first ball is the
        // sign that it is running.
        ASSERT_TRUE(world->RunUntil([&] { return round.CurBingoBall() != nullptr; }, 10))
            << "the round never started; screen "
            << static_cast<int>(world->screens.CurrentScreenType()) << ", dialog "
            << static_cast<int>(world->OpenDialog());
        ASSERT_NE(round.CurrentTutorial(), nullptr) << "the first round is the tutorial";
        EXPECT_EQ(round.ActiveCards(), 1);
        EXPECT_EQ(round.CurBingoBall()->Number(), 24);
        PlayTutorial(*world);
        ASSERT_GE(round.NumBingosClaimed, 1);
        // The round is ended directly after the first bingo rather than played out; the finished
        // flag must be set by the time this returns.
        round.FinishGame();
        EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag(Tutorial::FINISHED_FLAG));
        Play(*world, 0.5);
        // The save must be through before this world is destroyed, since the next start has to
        // find the flag stored.
        EXPECT_TRUE(world->RunUntil(Career::TransactionsIdle, 10)) << "the profile's save";
    }
    auto again = Start();
    // Two seconds of game time give a wrongly opened welcome the chance to appear before its
    // absence is checked.
    Play(*again, 2);
    EXPECT_NE(again->OpenDialog(), DT::TutorialWelcome);
    EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag(Tutorial::FINISHED_FLAG)) << "stored";
    EXPECT_EQ(again->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

TEST_F(NewPlayer, TheSettingsSwitchesAreKeptFromOneStartToTheNext) {
    {
        auto world = Start();
        // Set before the consent is accepted, because the first test shows that the tutorial
        // welcome follows it directly.
        Global::CurrentUserData().SetSeenFlag(Tutorial::FINISHED_FLAG);  // straight to the menu
        world->Press(KestrixButtonType::DialogAccept);                   // consent
        Play(*world, 1.5);
        ASSERT_EQ(world->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
        Global::MainMenuSelectEvent().Raise(MainMenuSelect::Settings);
        Play(*world, 1.5);
        SubMenu_Settings* settings =
            world->scene.Root().GetComponentsInChildren<SubMenu_Settings>()[0];
        // A tap toggles the switch, so it has to be on beforehand for the tap to prove that it
        // went off.
        ASSERT_TRUE(settings->MusicSwitch->IsOn());
        ASSERT_TRUE(Tap(*world, &settings->MusicSwitch->GetNode()));
        ASSERT_TRUE(Tap(*world, &settings->AnnouncerSwitch->GetNode()));
        EXPECT_FALSE(settings->MusicSwitch->IsOn());
    }
    auto again = Start();
    Play(*again, 1);
    SubMenu_Settings* settings = again->scene.Root().GetComponentsInChildren<SubMenu_Settings>()[0];
    EXPECT_FALSE(settings->MusicSwitch->IsOn());
    EXPECT_FALSE(settings->AnnouncerSwitch->IsOn());
    // The switch nobody tapped is still on, which shows that the two others were stored
    // individually.
    EXPECT_TRUE(settings->SoundEffectsSwitch->IsOn());
}

// The game killed without a quit (no save on the way out) keeps what the player had
// answered: the consent as soon as it is given, the tutorial as soon as its bingo is
// claimed, though its round never ended.
TEST_F(NewPlayer, ConsentAndTheClaimedTutorialSurviveAKill) {
    {
        auto world = Start();
        ASSERT_EQ(world->OpenDialog(), DT::AnalyticsConsent);
        world->Press(KestrixButtonType::DialogAccept);
        ASSERT_TRUE(world->RunUntil(Career::TransactionsIdle, 10));
    }
    {
        auto world = Start();
        Play(*world, 1);
        ASSERT_EQ(world->OpenDialog(), DT::TutorialWelcome) << "consent is not asked again";
        world->Press(KestrixButtonType::DialogAccept);
        GameController& round = *GameController::Instance();
        ASSERT_TRUE(world->RunUntil([&] { return round.CurBingoBall() != nullptr; }, 10));
        PlayTutorial(*world);
        ASSERT_GE(round.NumBingosClaimed, 1);
        ASSERT_FALSE(round.Finished) << "killed in the middle of the round";
        ASSERT_TRUE(world->RunUntil(Career::TransactionsIdle, 10));
    }
    auto again = Start();
    Play(*again, 2);
    EXPECT_EQ(again->OpenDialog(), DT::None);
    EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag(Tutorial::FINISHED_FLAG));
    EXPECT_EQ(again->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

// A change without a save of its own (here a flag set directly) travels with the next
// save, and when the player quits before one, the quit sends it.
TEST_F(NewPlayer, WhatNoSaveHasCarriedYetIsKeptWhenTheGameQuits) {
    const char* flag = "card_wheel_tutorial_dialog";
    {
        auto world = Start();
        world->Press(KestrixButtonType::DialogAccept);  // consent
        // Saves from the start itself are drained first, so the flag set next is the only change
        // still unsent.
        ASSERT_TRUE(world->RunUntil(Career::TransactionsIdle, 10));
        Global::CurrentUserData().SetSeenFlag(flag);
        world->startup->SaveBeforeQuit();
        ASSERT_TRUE(world->RunUntil(Career::TransactionsIdle, 10));
        // The baseline is read once the quit's save has finished, so a repeated save would raise
        // it.
        const int saves = server.Count("object.set");
        world->startup->SaveBeforeQuit();
        EXPECT_EQ(server.Count("object.set"), saves) << "nothing changed since: nothing sent";
    }
    auto again = Start();
    // The new world has reset the session, so the flag can only have come back from what was
    // saved.
    EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag(flag));
}

// One-time marks the player has met (a hint's dialog, a reminder, a popup) are stored
// when they are set: killed before any later save, the game does not show them again.
struct MarkCase {
    const char* name;
    // Makes the mark the way the game does, from the main menu of a returning player,
    // and names its flag.
    std::function<std::string(StartupWorld&)> make;
    friend void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }
};

void PlayRound(StartupWorld& world, int cards) {
    GameController::Instance()->NewGame(cards, nullptr);
    world.screens.ShowScreen(KestrixScreenType::Game, TransitionSlideDirection::FromRight);
}

const MarkCase MARK_CASES[] = {
    {"CardWheel",
     [](StartupWorld& world) {
         PlayRound(world, 2);
         EXPECT_TRUE(world.RunUntil([&] { return world.OpenDialog() == DT::TutorialCardWheel; }));
         world.Press(KestrixButtonType::DialogAccept);
         return std::string("card_wheel_tutorial_dialog");
     }},
    {"Blackout",
     [](StartupWorld& world) {
         PlayRound(world, 1);
         GameController& round = *GameController::Instance();
         EXPECT_TRUE(world.RunUntil([&] { return round.HasStarted(); }));
         round.CardAt(0)->CheckBlackoutMode(3);
         EXPECT_EQ(world.OpenDialog(), DT::TutorialBlackout);
         world.Press(KestrixButtonType::DialogAccept);
         return std::string("blackout_tutorial_dialog");
     }},
    {"OncePopupDeclined",
     [](StartupWorld& world) {
         PopupManager::Options once;
         once.Name = PopupManager::FREE_ELITE_POWER_WITH_2_BINGOS;
         once.Priority = 3;
         once.Once = true;
         PopupManager::QueueWithOptions(PopupManager::PopupGroup::MAIN_MENU, once, [&world] {
             world.dialogs.ShowDialog(DT::FreeElitePower2Bingos, [] {});
         });
         PopupManager::Flush(PopupManager::PopupGroup::MAIN_MENU);
         EXPECT_EQ(world.OpenDialog(), DT::FreeElitePower2Bingos);
         world.Press(KestrixButtonType::DialogCancel);
         return std::string(once.Name) + "_dialog_seen";
     }},
    {"MaxXpPopup",
     [](StartupWorld&) {
         Global::CurrentUserData().AddXp(UserData::GetMaxXP());
         EXPECT_TRUE(MainMenuScreen::ConditionallyQueueMaxXpPopup());
         PopupManager::Flush(PopupManager::PopupGroup::MAIN_MENU);
         return "max_xp_info_popup_" + std::to_string(UserData::GetMaxXP());
     }},
    {"SocialReminder",
     [](StartupWorld&) {
         UserData& profile = Global::CurrentUserData();
         for (const char* item : {"normal_powerup", "elite_powerup"})
             profile.RemoveItem(item, profile.GetItemCount(item));
         EXPECT_EQ(SocialTurn::Pay(profile), SocialTurn::Outcome::NoPowerupsReminder);
         return std::string(SocialTurn::POWERUP_REMINDER_FLAG);
     }},
};

class MarkKilled : public NewPlayer, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkKilled, IsStoredAsItIsMadeSoAKillKeepsIt) {
    std::string flag;
    {
        auto world = Start();
        Global::CurrentUserData().SetSeenFlag(Tutorial::FINISHED_FLAG);  // straight to the menu
        world->Press(KestrixButtonType::DialogAccept);                   // consent
        Play(*world, 1.5);
        ASSERT_EQ(world->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
        ASSERT_TRUE(world->RunUntil(Career::TransactionsIdle, 10));
        flag = GetParam().make(*world);
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(Global::CurrentUserData().HasSeenFlag(flag));
        Play(*world, 0.5);
        ASSERT_TRUE(world->RunUntil(Career::TransactionsIdle, 10));
    }  // killed: no save on the way out
    auto again = Start();
    EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag(flag)) << flag << " was lost";
}

INSTANTIATE_TEST_SUITE_P(NewPlayer, MarkKilled, ::testing::ValuesIn(MARK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kestrix::Testing
