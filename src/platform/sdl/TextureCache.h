#pragma once
// TextureCache: the renderer's textures, kept between frames — every picture at each
// pixel size it is drawn at (SVG drawn by librsvg), every text run at a size, outline and
// colour (SDL_ttf), and the placeholder drawn for a missing picture. A picture asked for
// at a new size once the frame has spent its raster budget is stood in for by the
// nearest size it has. Textures not used for a while are freed; past the budget, the
// least recently used pictures go too. Inside kestrix_sdl only: it includes SDL.
//
// Thread safety: main thread only, on the thread that owns the SDL renderer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sdl/FontSet.h"
#include "platform/sdl/Pictures.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/SdlDrawing.h"

namespace Kestrix {

class TextureCache {
  public:
    using Texture = SdlDrawing::Texture;
    // Text runs, and fonts at a size, not used for this many frames go.
    static constexpr int64_t TEXT_MAX_AGE = 120;

    // Does not take ownership of `renderer`, `pictures` or `fonts`, which must outlive it.
    TextureCache(SDL_Renderer* renderer, Pictures& pictures, FontSet& fonts,
                 const SdlRenderer::Options& options);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Starts frame `frame`: the raster budget counts from now.
    void BeginFrame(int64_t frame);
    // The picture at pw x ph pixels, drawn if needed; nullptr when it is missing.
    const Texture* Picture(const std::string& name, int pw, int ph, SdlRenderer::Stats& stats);
    // A run at `px` pixels in `color`; with `outline` > 0, the run's outline that many
    // pixels wide (letters and outline in one colour).
    const Texture* TextRun(const std::string& run, int px, int outline, SDL_Color color,
                           SdlRenderer::Stats& stats);
    // A magenta and black checkerboard: a picture that is not there is seen at once.
    const Texture& Placeholder() const { return _placeholder; }
    // Frees what has not been used for a while (the frame's end).
    void Sweep();

    size_t PictureCount() const;
    size_t TextCount() const { return _textTextures.size(); }
    size_t Bytes() const { return _pictureBytes + _textBytes; }

  private:
    bool OverRasterBudget() const;
    void MakePlaceholder();
    void SweepTexts();
    void SweepPictures();

    SDL_Renderer* _renderer;
    Pictures& _pictures;
    FontSet& _fonts;
    size_t _budgetBytes;
    float _rasterBudgetMs;
    std::unordered_map<std::string, std::vector<Texture>> _pictureTextures;
    std::unordered_map<std::string, Texture> _textTextures;
    std::set<std::string> _missing;
    Texture _placeholder;
    size_t _pictureBytes = 0, _textBytes = 0;
    int64_t _frame = 0;
    std::chrono::steady_clock::time_point _frameStart;
};

}  // namespace Kestrix
