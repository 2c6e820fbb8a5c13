#pragma once
// What the interface benches share: a canvas in memory that the game's renderer draws
// into through SDL's software renderer, and the headless game they draw (shipped
// content and English texts, log off).
#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "autoplay/HeadlessGame.h"
#include "platform/Log.h"
#include "platform/scene/Scene.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/Renderer.h"

namespace Kestrix::InterfaceBench {

constexpr int CANVAS_WIDTH = 1136;
constexpr int CanvasHeight(bool tablet) {
    return tablet ? 852 : 640;
}

inline HeadlessGame::Options GameOptions(bool tablet) {
    Log::SetEnabled(false);  // before the game is made: it logs its content loading
    HeadlessGame::Options options;
    options.platform.tablet = tablet;
    options.contentFile = KESTRIX_SOURCE_DIR "/content/static_data.json";
    options.stringsDir = KESTRIX_SOURCE_DIR "/content/strings";
    return options;
}

class SoftwareCanvas {
  public:
    explicit SoftwareCanvas(bool tablet) : _height(CanvasHeight(tablet)) {
        _surface =
            SDL_CreateRGBSurfaceWithFormat(0, CANVAS_WIDTH, _height, 32, SDL_PIXELFORMAT_ARGB8888);
        _target = SDL_CreateSoftwareRenderer(_surface);
        FreshRenderer();
    }
    ~SoftwareCanvas() {
        renderer.reset();
        SDL_DestroyRenderer(_target);
        SDL_FreeSurface(_surface);
    }
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    // A renderer with empty caches (BENCH_TEXTURE_MB sets its texture budget).
    void FreshRenderer() {
        renderer.reset();
        SdlRenderer::Options look;
        look.artDir = KESTRIX_SOURCE_DIR "/content/art";
        look.fontFile = KESTRIX_FONT_FILE;
        if (const char* mb = std::getenv("BENCH_TEXTURE_MB"))
            look.textureBudgetBytes = std::stoul(mb) << 20;
        renderer = std::make_unique<SdlRenderer>(_target, look);
    }
    void Draw(const Scene& scene) {
        renderer->Draw(
            scene.BuildDrawList(),
            CanvasView::Fit({CANVAS_WIDTH, static_cast<float>(_height)}, CANVAS_WIDTH, _height));
    }

    std::unique_ptr<SdlRenderer> renderer;

  private:
    int _height;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _target = nullptr;
};

}  // namespace Kestrix::InterfaceBench
