/*
 * Main turns the command line into Args, then gives the tool's callback one hidden,
 * software-rendered window and its renderer for each layout asked for. The callback builds a game
 * with NewGame, advances it with Frames and writes the picture with Save. Layout holds only
 * references to a window and renderer that live for one pass of Main's loop, so nothing that uses
 * them may outlast the callback.
 */
#include "app/ScreenshotRig.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

namespace Kestrix::ScreenshotRig {
namespace {

// A whole number from 0 to 4294967295, digits only.
bool ParseSeed(const std::string& text, uint32_t& seed) {
    // For an unsigned target from_chars takes no sign, space or prefix, and a number too large
    // sets ec and leaves seed unchanged.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // The end check rejects trailing characters: "12x" parses as 12 but stops at the x.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool Parse(int argc, char** argv, Args& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" || a == "--language" || a == "--only" || a == "--seed") {
            if (i + 1 >= argc) return false;
            // Advancing i here consumes the value, so the loop does not read it as an option of
            // its own.
            const char* v = argv[++i];
            if (a == "--out") args.out = v;
            if (a == "--language") args.language = v;
            if (a == "--only") args.only = v;
            if (a == "--seed" && !ParseSeed(v, args.seed)) return false;
        } else if (a == "--phone") {
            // A layout flag works by switching the other layout off, as both start on.
            args.tablet = false;
        } else if (a == "--tablet") {
            args.phone = false;
        } else {
            return false;
        }
    }
    return true;
}

WindowGame::Options GameOptions(const Args& args, const Layout& layout) {
    WindowGame::Options options;
    options.debugBuild = false;
    options.tablet = layout.tablet;
    options.contentDir = Paths::ContentDirectory();
    options.contentFile = (options.contentDir / "static_data.json").string();
    options.language = args.language;
    options.seed = args.seed;
    return options;
}

}  // namespace

std::unique_ptr<WindowGame> NewGame(const Args& args, const Layout& layout) {
    auto game = std::make_unique<WindowGame>(GameOptions(args, layout),
                                             std::make_unique<HeadlessAudioOutput>());
    game->device.SetScreen(layout.window.Screen());
    return game;
}

void Frames(WindowGame& game, float seconds) {
    // A part of a frame counts as a whole one: 0.02 s ticks at t = 0 and t = 0.0167, so twice.
    // Zero seconds tick nothing.
    for (float t = 0; t < seconds; t += FRAME) game.loop.Tick(FRAME);
}

bool Save(const Args& args, const Layout& layout, WindowGame& game, const std::string& name) {
    layout.renderer.Draw(game.scene.BuildDrawList(),
                         CanvasView::Fit(game.CanvasSize(), layout.window.OutputWidth(),
                                         layout.window.OutputHeight()));
    // English gets no suffix: the shot "intro" on the tablet is tablet_intro.png, and with
    // language "de" tablet_intro_de.png.
    const std::string file = (layout.tablet ? "tablet_" : "phone_") + name +
                             (args.language == "en" ? "" : "_" + args.language) + ".png";
    if (!layout.window.SaveScreenshot(args.out / file)) return false;
    std::cout << "wrote " << (args.out / file).string() << "\n";
    return true;
}

int Main(const char* tool, int argc, char** argv,
         const std::function<bool(const Args&, const Layout&)>& shoot, uint32_t defaultSeed) {
    Args args;
    // Set before parsing, so that --seed can replace it.
    args.seed = defaultSeed;
    if (!Parse(argc, argv, args)) {
        std::cerr << "usage: " << tool
                  << " [--out DIR] [--language CODE] [--phone | --tablet] [--only NAME]"
                     " [--seed S]\n";
        return 2;
    }
    // The last argument, 0, keeps a value already in the environment. These must be set before
    // SdlWindow::Open, since SDL picks its drivers when it initializes.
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
            std::cerr << tool << ": no offscreen window (" << error << ")\n";
            return 1;
        }
        SdlRenderer::Options look;
        look.artDir = Paths::ContentDirectory() / "art";
        look.fontFile = FontFileFor(args.language);
        look.numeralFontFile = NumeralFontFileFor(args.language);
        look.rasterBudgetMs = 1e6f;  // every picture at its own size, however long it takes
        SdlRenderer renderer(window->Renderer(), look);
        // A failure ends the run with 1, without trying the next layout; pictures already written
        // stay.
        if (!shoot(args, Layout{tablet, *window, renderer})) return 1;
    }
    return 0;
}

}  // namespace Kestrix::ScreenshotRig
