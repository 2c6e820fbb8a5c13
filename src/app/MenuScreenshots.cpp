// kestrix-menu-screenshots: writes the pictures of the solo loop that the README
// shows — the main menu (an open city, a locked one, a later city), the card
// selection and the results at each of their panels — for the phone and the tablet
// layout. No display is needed (SDL draws offscreen with its software renderer).
//
//   kestrix-menu-screenshots [--out DIR] [--phone | --tablet]
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "results/PostGame.h"
#include "ui/CityCarousel.h"

namespace Kestrix {
namespace {

constexpr float FRAME = 1.0f / 60.0f;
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
             }
             f(4.0f);
         }},
        {"results_chests", [](WindowGame& g, const Frames& f) { Results(g, f, 2, {}, 5.6f); }},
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

int Run(const std::filesystem::path& out, bool phone, bool tablet) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    std::filesystem::create_directories(out);
    Log::SetEnabled(false);
    for (bool isTablet : {false, true}) {
        if ((isTablet && !tablet) || (!isTablet && !phone)) continue;
        SdlWindow::Options shape;
        shape.width = 1136;
        shape.height = isTablet ? 852 : 640;
        shape.software = true;
        shape.hidden = true;
        std::string error;
        auto window = SdlWindow::Open(shape, error);
        if (!window) {
            std::cerr << "kestrix-menu-screenshots: no offscreen window (" << error << ")\n";
            return 1;
        }
        SdlRenderer::Options look;
        look.artDir = Paths::ContentDirectory() / "art";
        look.fontFile = FontFileFor("en");
        look.rasterBudgetMs = 1e6f;
        SdlRenderer renderer(window->Renderer(), look);
        for (const Shot& shot : Shots()) {
            WindowGame::Options options;
            options.debugBuild = false;  // the pictures show what a player sees: no error console
            options.tablet = isTablet;
            options.contentDir = Paths::ContentDirectory();
            options.contentFile = (options.contentDir / "static_data.json").string();
            options.language = "en";
            WindowGame game(options, std::make_unique<HeadlessAudioOutput>());
            game.device.SetScreen(window->Screen());
            Frames frames = [&](float seconds) {
                for (float t = 0; t < seconds; t += FRAME) game.loop.Tick(FRAME);
            };
            game.ShowMainMenu();
            shot.show(game, frames);
            renderer.Draw(
                game.scene.BuildDrawList(),
                CanvasView::Fit(game.CanvasSize(), window->OutputWidth(), window->OutputHeight()));
            const std::string file = (isTablet ? "tablet_" : "phone_") + shot.name + ".png";
            if (!window->SaveScreenshot(out / file)) return 1;
            std::cout << "wrote " << (out / file).string() << "\n";
        }
    }
    return 0;
}

}  // namespace
}  // namespace Kestrix

int main(int argc, char** argv) {
    std::filesystem::path out = "docs/screenshots";
    bool phone = true, tablet = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--phone") {
            tablet = false;
        } else if (a == "--tablet") {
            phone = false;
        } else {
            std::cerr << "usage: kestrix-menu-screenshots [--out DIR] [--phone | --tablet]\n";
            return 2;
        }
    }
    return Kestrix::Run(out, phone, tablet);
}
