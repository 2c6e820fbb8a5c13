// kestrix-menu-screenshots: writes the pictures of the solo loop that the README
// shows — the main menu (an open city, a locked one, a later city), the card
// selection and the results at each of their panels — for the phone and the tablet
// layout. No display is needed (SDL draws offscreen with its software renderer).
//
//   kestrix-menu-screenshots [--out DIR] [--language CODE] [--phone | --tablet] [--only NAME]
//                            [--seed S]
#include <functional>
#include <string>
#include <vector>

#include "app/ScreenshotRig.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Audio.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "ui/CityCarousel.h"

namespace Kestrix {
namespace {

using ScreenshotRig::FRAME;
using Frames = std::function<void(float)>;

struct Shot {
    std::string name;
    std::function<void(WindowGame&, const Frames&)> show;
};

void SetLevel(int level) {
    UserData& profile = Global::CurrentUserData();
    if (const Level* record = GameDataManager::GetLevelById(std::to_string(level)))
        profile.AddXp(record->XpRequired - profile.GetXp());
    profile.GetPendingUnlocks().clear();
}

SubMenu_Solo& Carousel(WindowGame& g) {
    return *g.scene.Root().GetComponentsInChildren<SubMenu_Solo>().front();
}

void Steps(WindowGame& g, const Frames& frames, int steps) {
    for (int i = 0; i < steps; ++i) {
        Carousel(g).OnClickNextCityButton();
        frames(0.6f);
    }
}

// The results of a round in `city`, with `chests` chests and the given unlocks.
void Results(WindowGame& g, const Frames& frames, int chests,
             std::vector<std::pair<std::string, std::string>> unlocks, float wait) {
    g.Controller().SetCity(GameDataManager::GetCityById("new_york"));
    g.Controller().NewGame(1, nullptr);
    for (int i = 0; i < chests; ++i) g.Controller().AddChest();
    for (auto& [type, id] : unlocks) Global::CurrentUserData().AddPendingUnlock(type, id);
    g.screens.ShowScreen(KestrixScreenType::PostGame, TransitionSlideDirection::FromLeft);
    frames(wait);
}

std::vector<Shot> Shots() {
    return {
        {"main_menu", [](WindowGame&, const Frames& f) { f(2.5f); }},
        {"main_menu_locked_city",
         [](WindowGame& g, const Frames& f) {
             f(1.5f);
             Steps(g, f, 2);
             f(1.5f);
         }},
        {"main_menu_later_city",
         [](WindowGame& g, const Frames& f) {
             SetLevel(12);
             f(1.5f);
             Steps(g, f, 5);
             f(1.5f);
         }},
        {"card_selection",
         [](WindowGame& g, const Frames& f) {
             SetLevel(5);
             f(1.5f);
             Steps(g, f, 1);
             Carousel(g).OnClickCityCard();
             f(1.5f);
         }},
        {"results_score",
         [](WindowGame& g, const Frames& f) {
             Results(g, f, 0, {}, 0.5f);
             // A round's figures, as if it had been played, before the panel counts.
             auto* post = g.scene.Root().GetComponentsInChildren<PostGame>().front();
             if (auto* score = dynamic_cast<PostGameScore*>(post->ShownContent())) {
                 score->Fill(12480, 3, 1,
                             {{RewardItemType::Xp, 214},
                              {RewardItemType::Coins, 57},
                              {RewardItemType::Chests, 2}},
                             false);
                 // The card blacked out after an extender gave it 21 seconds more.
                 GameController::RoundEnding ending;
                 ending.reason = GameController::RoundEnding::Reason::Perfect;
                 ending.timeLeft = 8;
                 ending.timeExtended = 21;
                 score->FillRound(ending, 86);
             }
             f(4.0f);
         }},
        {"results_chests", [](WindowGame& g, const Frames& f) { Results(g, f, 2, {}, 5.6f); }},
        {"results_chests_opened",
         [](WindowGame& g, const Frames& f) {
             // The city's collection complete, so the chest gives no item panel.
             for (const auto& [id, item] : GameDataManager::GetCollectionById("new_york")->Items)
                 Global::CurrentUserData().AddItem(id, 1, false);
             Global::CurrentUserData().AddItem("key", 1, false);
             Global::CurrentUserData().GetPendingUnlocks().clear();
             Results(g, f, 1, {}, 5.6f);
             auto* post = g.scene.Root().GetComponentsInChildren<PostGame>().front();
             if (auto* chests = dynamic_cast<PostGameChests*>(post->ShownContent()))
                 chests->OnClickOpen();
             f(0.5f);
         }},
        {"results_level",
         [](WindowGame& g, const Frames& f) {
             Results(g, f, 0, {{"level", "5"}}, 5.8f);
         }},
        {"results_city",
         [](WindowGame& g, const Frames& f) {
             Results(g, f, 0, {{"level", "5"}}, 9.2f);
         }},
        {"results_achievement",
         [](WindowGame& g, const Frames& f) {
             Results(g, f, 0, {{"achievement", "first_bingo"}}, 5.8f);
         }},
        {"results_collection",
         [](WindowGame& g, const Frames& f) {
             Results(g, f, 0, {{"collection", "new_york"}}, 5.8f);
         }},
        {"results_item",
         [](WindowGame& g, const Frames& f) {
             // The player holds the item now, and one more of the city's six.
             UserData& profile = Global::CurrentUserData();
             profile.AddItem("new_york_pretzel", 1, false);
             profile.AddItem("new_york_yellow_cab", 1, false);
             profile.GetPendingUnlocks().clear();
             Results(g, f, 0, {{"item_collected", "new_york_yellow_cab"}}, 5.8f);
         }},
    };
}

bool Shoot(const ScreenshotRig::Args& args, const ScreenshotRig::Layout& layout) {
    for (const Shot& shot : Shots()) {
        if (!args.Wants(shot.name)) continue;
        auto owned = ScreenshotRig::NewGame(args, layout);
        WindowGame& game = *owned;
        Frames frames = [&](float seconds) { ScreenshotRig::Frames(game, seconds); };
        game.ShowMainMenu();
        shot.show(game, frames);
        if (!ScreenshotRig::Save(args, layout, game, shot.name)) return false;
    }
    return true;
}

}  // namespace
}  // namespace Kestrix

int main(int argc, char** argv) {
    return Kestrix::ScreenshotRig::Main("kestrix-menu-screenshots", argc, argv, Kestrix::Shoot);
}
