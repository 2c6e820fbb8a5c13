#pragma once
// TextPainter: draws a text item — laid out at the largest size up to its own that fits
// its rectangle (the layouts kept while they are drawn), aligned in it and centred
// vertically, each run from the texture cache with its outline under it, inline sprite
// tags drawn as pictures. Inside kestrix_sdl only: it includes SDL.
//
// Thread safety: main thread only, on the thread that owns the SDL renderer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/scene/Scene.h"
#include "platform/sdl/FontSet.h"
#include "platform/sdl/Pictures.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/TextLayout.h"
#include "platform/sdl/TextureCache.h"

namespace Kestrix {

class TextPainter {
  public:
    // Draws the picture `sprite` over the local rectangle [lo, hi] through `m`.
    using SpritePainter =
        std::function<void(const std::string& sprite, Vec2 lo, Vec2 hi, const Affine& m, Color tint,
                           SdlRenderer::Stats& stats)>;

    // Does not take ownership; everything passed must outlive this object.
    TextPainter(SDL_Renderer* renderer, TextureCache& textures, Pictures& pictures, FontSet& fonts,
                SpritePainter sprites);

    // Starts frame `frame` (the age of the layouts counts in frames).
    void BeginFrame(int64_t frame) { _frame = frame; }
    // Draws the text `item` through `m` (its local space to pixels) in `tint`.
    void Draw(const DrawItem& item, const Affine& m, Color tint, SdlRenderer::Stats& stats);
    // Lets layouts not drawn for a while go (the frame's end).
    void Sweep();
    size_t LayoutCount() const { return _layouts.size(); }

  private:
    // A text laid out at a size for a rectangle, kept while it is drawn.
    struct LaidOut {
        TextBlock block;
        int px = 0;  // the size it fits at
        int64_t lastFrame = 0;
    };

    TextBlock Layout(const DrawItem& item, int& px, float maxW, float maxH);
    const LaidOut* LayoutFor(const DrawItem& item, int px, float rectW, float rectH);

    SDL_Renderer* _renderer;
    TextureCache& _textures;
    Pictures& _pictures;
    FontSet& _fonts;
    SpritePainter _sprites;
    std::unordered_map<std::string, LaidOut> _layouts;
    int64_t _frame = 0;
};

}  // namespace Kestrix
