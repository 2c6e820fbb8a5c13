// kestrix-screenshots: writes the pictures of the interface shell that the README
// shows — the intro screen and one dialog of every kind over a round, and the house
// advertisement — for the phone and the tablet layout, in one language. No display is
// needed (SDL draws offscreen with its software renderer, so the pictures are the same
// on every machine).
//
//   kestrix-screenshots [--out DIR] [--language CODE] [--phone | --tablet] [--only NAME]
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "economy/AdController.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "ui/DialogScreenManager.h"
#include "ui/ToastNotification.h"

namespace Kestrix {
namespace {

constexpr float FRAME = 1.0f / 60.0f;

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

struct Args {
    std::filesystem::path out = "docs/screenshots";
    std::string language = "en";
    bool phone = true, tablet = true;
    std::string only;
};

bool Parse(int argc, char** argv, Args& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--out" || a == "--language" || a == "--only") {
            const char* v = value();
            if (!v) return false;
            if (a == "--out") args.out = v;
            if (a == "--language") args.language = v;
            if (a == "--only") args.only = v;
        } else if (a == "--phone") {
            args.tablet = false;
        } else if (a == "--tablet") {
            args.phone = false;
        } else {
            return false;
        }
    }
    return true;
}

int Run(const Args& args) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    std::filesystem::create_directories(args.out);
    Log::SetEnabled(false);
    for (bool tablet : {false, true}) {
        if ((tablet && !args.tablet) || (!tablet && !args.phone)) continue;
        SdlWindow::Options shape;
        shape.width = 1136;
        shape.height = tablet ? 852 : 640;
        shape.software = true;
        shape.hidden = true;
        std::string error;
        auto window = SdlWindow::Open(shape, error);
        if (!window) {
            std::cerr << "kestrix-screenshots: no offscreen window (" << error << ")\n";
            return 1;
        }
        SdlRenderer::Options look;
        look.artDir = Paths::ContentDirectory() / "art";
        look.fontFile = FontFileFor(args.language);
        look.rasterBudgetMs = 1e6f;  // every picture at its own size, however long it takes
        SdlRenderer renderer(window->Renderer(), look);
        for (const Shot& shot : Shots()) {
            if (!args.only.empty() && args.only != shot.name) continue;
            WindowGame::Options options;
            options.debugBuild = false;  // the pictures show what a player sees: no error console
            options.tablet = tablet;
            options.contentDir = Paths::ContentDirectory();
            options.contentFile = (options.contentDir / "static_data.json").string();
            options.language = args.language;
            WindowGame game(options, std::make_unique<HeadlessAudioOutput>());
            game.device.SetScreen(window->Screen());
            auto frames = [&](float seconds) {
                for (float t = 0; t < seconds; t += FRAME) game.loop.Tick(FRAME);
            };
            if (shot.show) {
                // Only the dialog of the shot: not the card wheel's first-round hint.
                Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
                game.StartSoloRound(tablet ? 4 : 2);
                frames(3.5f);  // the slide, "Ready", "Go" and the first balls
                shot.show(game);
                frames(0.6f);
            } else {
                frames(1.6f);  // the intro's balls have risen a little
            }
            renderer.Draw(
                game.scene.BuildDrawList(),
                CanvasView::Fit(game.CanvasSize(), window->OutputWidth(), window->OutputHeight()));
            const std::string file = (tablet ? "tablet_" : "phone_") + shot.name +
                                     (args.language == "en" ? "" : "_" + args.language) + ".png";
            if (!window->SaveScreenshot(args.out / file)) return 1;
            std::cout << "wrote " << (args.out / file).string() << "\n";
        }
    }
    return 0;
}

}  // namespace
}  // namespace Kestrix

int main(int argc, char** argv) {
    Kestrix::Args args;
    if (!Kestrix::Parse(argc, argv, args)) {
        std::cerr << "usage: kestrix-screenshots [--out DIR] [--language CODE] [--phone | --tablet]"
                     " [--only NAME]\n";
        return 2;
    }
    return Kestrix::Run(args);
}
