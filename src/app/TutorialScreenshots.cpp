// kestrix-tutorial-screenshots: writes the pictures of the first-time tutorial at each
// of its steps, of the card-wheel hint, of the achievements, collectables and settings
// sub-menus and of a freeze's snow, for the phone and the tablet layout. The tutorial is played by
// taps, as a new player plays it. No display is needed (SDL draws offscreen with its software
// renderer).
//
//   kestrix-tutorial-screenshots [--out DIR] [--language CODE] [--phone | --tablet] [--only NAME]
//                                [--seed S]
#include <functional>
#include <string>
#include <vector>

#include "app/ScreenshotRig.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "backend/Login.h"
#include "gamedata/GameDataManager.h"
#include "platform/Audio.h"
#include "profile/UserData.h"
#include "round/BingoCardSlot.h"
#include "round/GamePowerUpMeter.h"
#include "tutorial/Tutorial.h"

namespace Kestrix {
namespace {

using ScreenshotRig::FRAME;
using Frames = std::function<void(float)>;

struct Shot {
    std::string name;
    std::function<void(WindowGame&, const Frames&)> show;
};

// ---- the tutorial, played by taps ---------------------------------------------------------

int Current(WindowGame& g) {
    BingoBall* ball = g.Controller().CurBingoBall();
    return ball ? ball->Number() : -1;
}

void Tap(WindowGame& g, const Node* node) {
    if (node) g.scene.TapNode(*node);
}

// The new-player start: the welcome, then the tutorial round up to its first call.
void StartTutorial(WindowGame& g, const Frames& f) {
    Global::CurrentUserData().ResetSeenFlag(Tutorial::FINISHED_FLAG);
    Login::ConditionallyShowTutorial();
    f(0.6f);
    g.dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    for (int i = 0; i < 60 * 8 && !g.Controller().CurBingoBall(); ++i) f(FRAME);
    f(0.8f);
}

// Plays as a careful new player until `number` is called: daubs the matches, asks for
// the next ball otherwise, fires a full meter.
void PlayUntil(WindowGame& g, const Frames& f, int number) {
    for (int i = 0; i < 80 && Current(g) != number; ++i) {
        GameController& c = g.Controller();
        if (c.IsPowerUpReady()) {
            Tap(g, &g.scene.Root().GetComponentsInChildren<GamePowerUpMeter>().front()->GetNode());
            f(0.4f);
        }
        BingoCard* card = c.CardAt(0);
        BingoCardSlot* slot = card ? card->HasNumber(Current(g), false) : nullptr;
        Tap(g, slot ? &slot->GetNode() : g.Screen().NextBallButton.Get());
        f(0.5f);
    }
    f(0.8f);  // the ball's intro and the step's toast
}

void GiveProgress() {
    UserData& profile = Global::CurrentUserData();
    profile.IncrementStat("daub", 260);
    profile.GetAchievementProgress("first_daubs").Unlocked = true;
    profile.GetAchievementProgress("first_bingo").Unlocked = true;
    profile.GetAchievementProgress("daub_master").Value = 260;
    profile.GetAchievementProgress("bingo_10").Value = 7;
    for (const char* item : {"san_francisco_cable_car", "san_francisco_golden_gate_bridge",
                             "san_francisco_sea_lion", "new_york_pretzel", "new_york_yellow_cab"})
        profile.AddItem(item, 1, false);
    profile.AddItem("key", 3, false);
    profile.AddItem("time_extender", 2, false);
    profile.GetPendingUnlocks().clear();
}

void OpenSubMenu(WindowGame& g, const Frames& f, MainMenuSelect select) {
    GiveProgress();
    g.ShowMainMenu();
    f(1.5f);
    Global::MainMenuSelectEvent().Raise(select);
    f(1.5f);
}

std::vector<Shot> Shots() {
    return {
        {"tutorial_welcome",
         [](WindowGame&, const Frames& f) {
             Global::CurrentUserData().ResetSeenFlag(Tutorial::FINISHED_FLAG);
             Login::ConditionallyShowTutorial();
             f(0.8f);
         }},
        {"tutorial_1_first_match", [](WindowGame& g, const Frames& f) { StartTutorial(g, f); }},
        {"tutorial_2_another_match",
         [](WindowGame& g, const Frames& f) {
             StartTutorial(g, f);
             PlayUntil(g, f, 56);
         }},
        {"tutorial_3_no_match",
         [](WindowGame& g, const Frames& f) {
             StartTutorial(g, f);
             PlayUntil(g, f, 75);
         }},
        {"tutorial_4_try_your_own",
         [](WindowGame& g, const Frames& f) {
             StartTutorial(g, f);
             PlayUntil(g, f, 1);
         }},
        {"tutorial_5_power_ready",
         [](WindowGame& g, const Frames& f) {
             StartTutorial(g, f);
             PlayUntil(g, f, 54);
             // Up to the 12th call without firing the meter, as the tutorial expects.
             for (int i = 0; i < 10 && Current(g) != 12; ++i) {
                 BingoCardSlot* slot = g.Controller().CardAt(0)->HasNumber(Current(g), false);
                 Tap(g, slot ? &slot->GetNode() : g.Screen().NextBallButton.Get());
                 f(0.5f);
             }
             f(3.6f);
         }},
        {"tutorial_6_how_to_bingo",
         [](WindowGame& g, const Frames& f) {
             StartTutorial(g, f);
             PlayUntil(g, f, 28);
         }},
        {"tutorial_7_claim_the_bingo",
         [](WindowGame& g, const Frames& f) {
             StartTutorial(g, f);
             PlayUntil(g, f, 28);
             g.dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
             f(0.8f);
         }},
        {"tutorial_mistake",
         [](WindowGame& g, const Frames& f) {
             StartTutorial(g, f);
             PlayUntil(g, f, 56);
             Tap(g, g.Screen().NextBallButton.Get());  // 56 is on the card
             f(0.8f);
         }},
        {"achievements",
         [](WindowGame& g, const Frames& f) { OpenSubMenu(g, f, MainMenuSelect::Achievements); }},
        {"collectables",
         [](WindowGame& g, const Frames& f) { OpenSubMenu(g, f, MainMenuSelect::Collectables); }},
        {"settings",
         [](WindowGame& g, const Frames& f) { OpenSubMenu(g, f, MainMenuSelect::Settings); }},
        {"card_wheel_hint",
         [](WindowGame& g, const Frames& f) {
             Global::CurrentUserData().ResetSeenFlag("card_wheel_tutorial_dialog");
             g.StartSoloRound(g.Tablet() ? 8 : 2);
             f(1.5f);
         }},
        {"freeze_snow",
         [](WindowGame& g, const Frames& f) {
             Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
             g.StartSoloRound(g.Tablet() ? 4 : 2);
             f(3.5f);
             g.Controller().AddFreezeTime(10);
             f(2.5f);
         }},
    };
}

bool Shoot(const ScreenshotRig::Args& args, const ScreenshotRig::Layout& layout) {
    for (const Shot& shot : Shots()) {
        if (!args.Wants(shot.name)) continue;
        GameController::ResetClassState();  // every shot is a first run of the app
        auto owned = ScreenshotRig::NewGame(args, layout);
        WindowGame& game = *owned;
        Frames frames = [&](float seconds) { ScreenshotRig::Frames(game, seconds); };
        shot.show(game, frames);
        if (!ScreenshotRig::Save(args, layout, game, shot.name)) return false;
    }
    return true;
}

}  // namespace
}  // namespace Kestrix

int main(int argc, char** argv) {
    return Kestrix::ScreenshotRig::Main("kestrix-tutorial-screenshots", argc, argv, Kestrix::Shoot);
}
