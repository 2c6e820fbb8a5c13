#pragma once
// SdlRenderer: executes the scene's draw list on an SDL renderer, every frame.
//
// It draws nothing of its own choosing: pictures by asset name (SVG drawn by librsvg
// at the pixel size the item covers, cached as textures), texts with inline sprite
// tags (SDL_ttf, cached per size and run), each with its tint, opacity, transform
// (rotation and scale included), drawing order and mask rectangle, into the
// letterboxed canvas. A missing picture is drawn as a visible placeholder. What lies
// under a flat fill over the whole canvas (a dialog's dim) is kept as a picture while
// it stays the same, and copied instead of drawn again.
//
// Thread safety: main thread only, on the thread that owns the SDL renderer.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/scene/Scene.h"
#include "platform/sdl/CanvasView.h"

struct SDL_Renderer;

namespace Kestrix {

class SdlRenderer {
  public:
    static constexpr const char* LOG_TAG = "SdlRenderer";

    struct Options {
        std::filesystem::path artDir;    // content/art
        std::filesystem::path fontFile;  // the font of every text
        // The font of runs made only of ASCII (numbers above all) where the text font
        // draws them too thin (the CJK font has no bold); empty: the text font.
        std::filesystem::path numeralFontFile;
        // Pictures' textures kept at most (a frame's own need fits many times over);
        // past it, those not drawn in the last frame go.
        size_t textureBudgetBytes = 24u << 20;
        Color letterbox{0.03f, 0.02f, 0.08f, 1};
        // Time a frame may spend drawing pictures at new sizes once a picture already
        // has a texture of another size (animations then reuse the nearest one).
        float rasterBudgetMs = 6;
    };

    struct Stats {
        int items = 0;          // draw items executed
        int pictures = 0;       // pictures drawn at a new size this frame
        int texts = 0;          // text runs rendered this frame
        int standIns = 0;       // pictures drawn from a texture of another size this frame
        int backdropItems = 0;  // items under a full-canvas fill copied from earlier frames
        size_t textureBytes = 0;
    };

    // Does not take ownership of `renderer`, which must outlive this object.
    SdlRenderer(SDL_Renderer* renderer, Options options);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    bool FontLoaded() const;
    // Clears the output, draws `list` into the canvas of `view` and frees textures
    // that have not been used for a while. Does not present.
    void Draw(const DrawList& list, const CanvasView& view);
    const Stats& LastFrame() const { return _stats; }

    // What the renderer keeps between frames, in entries and bytes.
    struct Caches {
        size_t pictureTextures = 0;  // pictures at a size each
        size_t textTextures = 0;     // text runs at a size and colour each
        size_t layouts = 0;          // texts laid out in a rectangle
        size_t fonts = 0;            // open fonts, at a pixel size and outline each
        size_t parsedPictures = 0;   // picture files held parsed
        size_t textureBytes = 0;     // of every texture held
    };
    Caches CacheSizes() const;
    // What drawing `list` into `view` would change in the picture of the last Draw.
    // None: the same items in the same places, and no picture of the last frame stood
    // in for one still to be drawn at its size; the frame need not be drawn again.
    // Decoration: only items of decorative nodes differ (Node::decorative).
    enum class Change { None, Decoration, Picture };
    Change ChangeSinceLastFrame(const DrawList& list, const CanvasView& view) const;
    bool SameAsLastFrame(const DrawList& list, const CanvasView& view) const {
        return ChangeSinceLastFrame(list, view) == Change::None;
    }

  private:
    class Impl;
    std::unique_ptr<Impl> _impl;
    Stats _stats;
};

}  // namespace Kestrix
