#pragma once
// Backdrop: what lies under a flat colour over the whole canvas (a dialog's dim), kept
// as a picture. The fill hides it behind one colour; while the items under it stay as
// they were, their picture is kept in a texture and copied instead of drawn again. A
// black fill is then applied by the copy itself, and once the fill too stays as it was,
// the texture keeps it as well. Inside kestrix_sdl only: it includes SDL.
//
// Thread safety: main thread only, on the thread that owns the SDL renderer.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/scene/Scene.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/FrameDiff.h"
#include "platform/sdl/Renderer.h"

namespace Kestrix {

class Backdrop {
  public:
    // Draws the items [from, to) of a list into the renderer's current target.
    using ItemPainter = std::function<void(const DrawList& list, size_t from, size_t to,
                                           const CanvasView& view, SdlRenderer::Stats& stats)>;
    // Fewer items than this under the fill are cheaper to draw than to copy.
    static constexpr size_t MIN_ITEMS = 16;
    // Frames without a fill after which the texture is freed.
    static constexpr int64_t MAX_AGE = 120;

    // Does not take ownership of `renderer`, which must outlive this object. `clear`
    // clears the renderer's current target to the letterbox colour.
    Backdrop(SDL_Renderer* renderer, ItemPainter draw, std::function<void()> clear);
    ~Backdrop() { Release(); }
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    // Puts on the output what lies under the topmost full-canvas fill, from the
    // backdrop where it can (`diff` tells what stayed as in the last frame), else a
    // cleared output; the index of the first item still to draw.
    size_t Draw(const DrawList& list, const CanvasView& view, const FrameDiff& diff, int64_t frame,
                SdlRenderer::Stats& stats);
    // Frees the texture once no fill has been drawn for MAX_AGE frames.
    void Sweep(int64_t frame);
    size_t Bytes() const;

  private:
    bool Holds(const DrawList& list, size_t end, const CanvasView& v) const;
    void Release();
    static size_t TopmostFullCanvasFill(const DrawList& list, const CanvasView& view);
    bool Capture(const DrawList& list, size_t end, const CanvasView& view,
                 SdlRenderer::Stats& stats);
    size_t Copy(size_t first, Uint8 keep);
    bool Black();

    SDL_Renderer* _renderer;
    ItemPainter _draw;
    std::function<void()> _clear;
    SDL_Texture* _texture = nullptr;
    SDL_Texture* _black = nullptr;  // for darkening copies, made on first use
    int _width = 0, _height = 0;
    DrawList _items;  // what the texture shows, drawn in `_view`
    CanvasView _view;
    int64_t _lastFrame = 0;
};

}  // namespace Kestrix
