// kestrix-screenshots: writes the pictures of the interface shell that the README
// shows — the intro screen and one dialog of every kind over a round, and the house
// advertisement — for the phone and the tablet layout, in one language. No display is
// needed (SDL draws offscreen with its software renderer, so the pictures are the same
// on every machine).
//
//   kestrix-screenshots [--out DIR] [--language CODE] [--phone | --tablet] [--only NAME]
//                       [--seed S]
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/ScreenshotRig.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "economy/AdController.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "profile/UserData.h"
#include "ui/DialogScreenManager.h"
#include "ui/ToastNotification.h"

namespace Kestrix {
namespace {

using ScreenshotRig::FRAME;

struct Shot {
    std::string name;
    std::function<void(WindowGame&)> show;  // empty: the intro screen
};

void Show(WindowGame& game, DialogScreenType type, DialogScreenManager::Replacements replace = {},
          std::any data = {}) {
    game.dialogs.ShowDialog(type, {}, {}, std::move(replace), std::move(data));
}

std::vector<Shot> Shots() {
    using T = DialogScreenType;
    return {
        {"intro", nullptr},
        {"dialog_message", [](WindowGame& g) { Show(g, T::MessageGameExit); }},
        {"dialog_message_no_scrim", [](WindowGame& g) { Show(g, T::TutorialCardWheel); }},
        {"dialog_message_image", [](WindowGame& g) { Show(g, T::FreeElitePower2Bingos); }},
        {"dialog_image", [](WindowGame& g) { Show(g, T::TutorialHowToBingo); }},
        {"dialog_simple_message",
         [](WindowGame& g) {
             Show(g, T::MessageChests, {{"{numChests}", "3"}});
         }},
        {"dialog_new_social_game",
         [](WindowGame& g) {
             SocialOpponent opponent{"Marguerite", "", DateUtil::GetUTCTimeStampInSeconds() - 7300};
             Show(g, T::NewSocialGame, {{"{cost}", "2"}}, opponent);
         }},
        {"dialog_options", [](WindowGame& g) { Show(g, T::Options); }},
        {"dialog_legal", [](WindowGame& g) { Show(g, T::Legal); }},
        {"dialog_item_types", [](WindowGame& g) { Show(g, T::ItemTypes); }},
        {"dialog_loading", [](WindowGame& g) { Show(g, T::Loading); }},
        {"dialog_spin_for_chips",
         [](WindowGame& g) { Show(g, T::SpinForChips, {}, std::string("Free spin!")); }},
        {"dialog_shop", [](WindowGame& g) { Show(g, T::NeedMoreChips); }},
        {"toast",
         [](WindowGame&) { ToastNotification::CreateToaster("+1 key from the chest!", 999); }},
        {"house_interstitial", [](WindowGame&) { InterstitialAdController().Show(nullptr); }},
    };
}

bool Shoot(const ScreenshotRig::Args& args, const ScreenshotRig::Layout& layout) {
    for (const Shot& shot : Shots()) {
        if (!args.Wants(shot.name)) continue;
        auto owned = ScreenshotRig::NewGame(args, layout);
        WindowGame& game = *owned;
        if (shot.show) {
            // Only the dialog of the shot: not the card wheel's first-round hint.
            Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
            game.StartSoloRound(layout.tablet ? 4 : 2);
            ScreenshotRig::Frames(game, 3.5f);  // the slide, "Ready", "Go" and the first balls
            shot.show(game);
            ScreenshotRig::Frames(game, 0.6f);
        } else {
            ScreenshotRig::Frames(game, 1.6f);  // the intro's balls have risen a little
        }
        if (!ScreenshotRig::Save(args, layout, game, shot.name)) return false;
    }
    return true;
}

}  // namespace
}  // namespace Kestrix

int main(int argc, char** argv) {
    return Kestrix::ScreenshotRig::Main("kestrix-screenshots", argc, argv, Kestrix::Shoot);
}
