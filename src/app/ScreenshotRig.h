#pragma once
// What the screenshot tools share: their arguments, an offscreen window and renderer per
// layout (SDL's software renderer, so the pictures are the same on every machine), the
// options of a game as a player runs it, and writing a picture.
//
//   kestrix-…-screenshots [--out DIR] [--language CODE] [--phone | --tablet] [--only NAME]
//                         [--seed S]
//
// Every shot is a game of its own, started from the same seed (--seed, else the tool's
// own), so a picture comes out the same on every run and with or without --only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/window/WindowGame.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

namespace Kestrix::ScreenshotRig {

constexpr float FRAME = 1.0f / 60.0f;

struct Args {
    std::filesystem::path out = "docs/screenshots";
    std::string language = "en";
    bool phone = true, tablet = true;
    std::string only;   // empty: every shot
    uint32_t seed = 1;  // the random generator's seed in every shot's game
    bool Wants(const std::string& shot) const { return only.empty() || only == shot; }
};

// One layout's offscreen window and the renderer that draws into it.
struct Layout {
    bool tablet = false;
    SdlWindow& window;
    SdlRenderer& renderer;
};

// A shot's game: in this layout on the shipped content, in the arguments' language, as a
// player's build runs it (no error console), silent, on the layout's screen.
std::unique_ptr<WindowGame> NewGame(const Args& args, const Layout& layout);
// Runs the game's clock for `seconds`, a frame at a time.
void Frames(WindowGame& game, float seconds);
// Draws the game's scene and writes it as <out>/<phone|tablet>_<name>[_<language>].png.
bool Save(const Args& args, const Layout& layout, WindowGame& game, const std::string& name);
// Reads the arguments (the seed is `defaultSeed` unless --seed says otherwise) and calls
// `shoot` for each layout they ask for (false stops); the process's exit code.
int Main(const char* tool, int argc, char** argv,
         const std::function<bool(const Args&, const Layout&)>& shoot, uint32_t defaultSeed = 1);

}  // namespace Kestrix::ScreenshotRig
