/*
 * Executes a draw list as SDL render calls in output pixels, back to front. A frame starts by
 * giving the caches a new frame number, then the backdrop handles the leading items and returns
 * the index from which the rest are drawn one by one. Sweeping and remembering the list come last,
 * because the backdrop still compares against the previous frame while it draws. SDL keeps its
 * clip rectangle between calls, so the item loop tracks the clip it set and the frame ends by
 * removing it. The public class only forwards to Impl and holds the statistics.
 */
#include "platform/sdl/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/sdl/Backdrop.h"
#include "platform/sdl/FontSet.h"
#include "platform/sdl/FrameDiff.h"
#include "platform/sdl/Pictures.h"
#include "platform/sdl/SdlDrawing.h"
#include "platform/sdl/TextPainter.h"
#include "platform/sdl/TextureCache.h"

namespace Kestrix {

using SdlDrawing::Channel;
using SdlDrawing::Darkening;
using SdlDrawing::DrawQuad;
using SdlDrawing::EdgeRect;
using SdlDrawing::Length;
using SdlDrawing::Texture;
using SdlDrawing::Unrotated;

// The coordinator: each frame the backdrop puts down what lies under a full-canvas fill
// (or a cleared output), then every item is drawn in order with its clip: flat fills and
// pictures here (their textures from the cache), texts through the text painter; the
// frame diff remembers what was drawn.
class SdlRenderer::Impl {
  public:
    using Change = SdlRenderer::Change;
    using Caches = SdlRenderer::Caches;

    // The parts take references to one another, so this list follows the declaration order of the
    // members. The lambdas capture `this`: inline sprites in texts come back through DrawPicture
    // with `resizes` and `additive` at their defaults, and the backdrop draws ranges of items
    // through DrawItems. Impl must therefore stay at one address, which the owning unique_ptr
    // gives it.
    Impl(SDL_Renderer* renderer, Options options)
        : _renderer(renderer),
          _options(std::move(options)),
          _pictures(_options.artDir),
          _fonts(_options.fontFile, _options.numeralFontFile),
          _textures(renderer, _pictures, _fonts, _options),
          _text(renderer, _textures, _pictures, _fonts,
                [this](const std::string& sprite, Vec2 lo, Vec2 hi, const Affine& m, Color tint,
                       Stats& stats) { DrawPicture(sprite, lo, hi, m, tint, stats); }),
          _backdrop(
              renderer,
              [this](const DrawList& list, size_t from, size_t to, const CanvasView& view,
                     Stats& stats) { DrawItems(list, from, to, view, stats); },
              [this] { ClearOutput(); }) {}

    bool FontLoaded() { return _fonts.Available(); }

    // `stats` is reset here, so it describes one frame only. The frame number goes to the caches
    // before anything is drawn, as they are used from the first item on.
    void Draw(const DrawList& list, const CanvasView& view, Stats& stats) {
        ++_frame;
        _fonts.BeginFrame(_frame);
        _textures.BeginFrame(_frame);
        _text.BeginFrame(_frame);
        stats = {};
        // Items before `first` are already on the output when this returns; drawing them again
        // would blend translucent ones twice.
        const size_t first = _backdrop.Draw(list, view, _diff, _frame, stats);
        DrawItems(list, first, list.size(), view, stats);
        SDL_RenderSetClipRect(_renderer, nullptr);
        // Sweeping follows the drawing, and the bytes are summed after it, so the figure is what
        // stays held between frames.
        Sweep();
        stats.textureBytes = _textures.Bytes() + _backdrop.Bytes();
        // Replaces the list that the next comparison uses. The flag is false when a picture was
        // drawn from a texture of another size, so that such a frame is not taken for a finished
        // one.
        _diff.Remember(list, view, stats.standIns == 0);
    }

    Change ChangeSinceLastFrame(const DrawList& list, const CanvasView& view) const {
        return _diff.Since(list, view);
    }

    Caches CacheSizes() const {
        Caches caches;
        caches.pictureTextures = _textures.PictureCount();
        caches.textTextures = _textures.TextCount();
        caches.layouts = _text.LayoutCount();
        caches.fonts = _fonts.OpenCount();
        caches.parsedPictures = _pictures.ParsedCount();
        caches.textureBytes = _textures.Bytes() + _backdrop.Bytes();
        return caches;
    }

  private:
    // Handed to the backdrop, which decides when to call it. It paints the whole output, and as
    // DrawItems clips to the canvas, this colour remains visible in the bars around it. The
    // letterbox alpha is ignored.
    void ClearOutput() {
        const Color bars = _options.letterbox;
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, Channel(bars.r), Channel(bars.g), Channel(bars.b), 255);
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_RenderClear(_renderer);
    }

    // Draws items [from, to) in list order. It also serves the backdrop as a callback, so it
    // assumes nothing about the clip left by earlier calls.
    void DrawItems(const DrawList& list, size_t from, size_t to, const CanvasView& view,
                   Stats& stats) {
        const SDL_Rect canvas = PixelRect({0, 0}, view.canvas, view, nullptr);
        const Affine toPixels = view.Transform();
        // No clip that gets past the empty test below has a negative width, so the first item
        // drawn always sets its clip.
        SDL_Rect currentClip{-1, -1, -1, -1};
        for (size_t i = from; i < to; ++i) {
            const DrawItem& item = list[i];
            const SDL_Rect clip =
                item.clipped ? PixelRect(item.clipMin, item.clipMax, view, &canvas) : canvas;
            // An item clipped away entirely is skipped before any texture is requested, and is not
            // counted in `stats.items`.
            if (clip.w <= 0 || clip.h <= 0) continue;
            if (!SDL_RectEquals(&clip, &currentClip)) {
                SDL_RenderSetClipRect(_renderer, &clip);
                currentClip = clip;
            }
            // The item's own transform applies first, then the step from canvas to pixels;
            // swapping the factors would move and scale items wrongly.
            const Affine m = toPixels * item.transform;
            Color tint = item.tint;
            tint.a *= item.opacity;
            if (item.kind == DrawItem::Kind::Image && item.sprite == Image::FLAT_COLOR) {
                FillFlat(item.rectMin, item.rectMax, m, tint);
            } else if (item.kind == DrawItem::Kind::Image) {
                DrawPicture(item, m, tint, stats);
            } else {
                _text.Draw(item, m, tint, stats);
            }
            ++stats.items;
        }
    }

    // The pixel rectangle of canvas rectangle [lo, hi], cut to `within` if given.
    static SDL_Rect PixelRect(Vec2 lo, Vec2 hi, const CanvasView& view, const SDL_Rect* within) {
        // Rounds outwards, so a partly covered pixel stays inside the clip: edges 10.3 and 20.2
        // give x = 10 and a width of 21 - 10 = 11.
        const Vec2 a = view.ToPixels(lo), b = view.ToPixels(hi);
        SDL_Rect rect{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), 0, 0};
        rect.w = static_cast<int>(std::ceil(b.x)) - rect.x;
        rect.h = static_cast<int>(std::ceil(b.y)) - rect.y;
        if (within) {
            SDL_Rect cut{};
            // No overlap gives a zero size, which DrawItems reads as nothing to draw.
            if (!SDL_IntersectRect(&rect, within, &cut)) return SDL_Rect{0, 0, 0, 0};
            return cut;
        }
        return rect;
    }

    // ---- pictures ---------------------------------------------------------------

    // A flat rectangle: filled directly (much cheaper than blending a texture over a
    // large area), or as untextured triangles when rotated.
    void FillFlat(Vec2 lo, Vec2 hi, const Affine& m, Color tint) {
        const SDL_Color c{Channel(tint.r), Channel(tint.g), Channel(tint.b), Channel(tint.a)};
        if (c.a == 0) return;
        if (Unrotated(m)) {
            const SDL_Rect dst = EdgeRect(m.Apply(lo), m.Apply(hi));
            // Black at alpha 0.6 has the alpha byte 153, so 102 is kept: a channel of 200 becomes
            // 200 * 102 / 255 = 80, the same as blending black over it.
            if (const std::optional<Uint8> keep = Darkening(tint)) {
                // A darkening is a multiply by the grey it keeps.
                SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_MOD);
                SDL_SetRenderDrawColor(_renderer, *keep, *keep, *keep, 255);
            } else {
                SDL_SetRenderDrawBlendMode(_renderer,
                                           c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
            }
            SDL_RenderFillRect(_renderer, &dst);
            return;
        }
        const Vec2 corners[4] = {m.Apply(lo), m.Apply({hi.x, lo.y}), m.Apply(hi),
                                 m.Apply({lo.x, hi.y})};
        SDL_Vertex vertices[4];
        for (int i = 0; i < 4; ++i) vertices[i] = {{corners[i].x, corners[i].y}, c, {0, 0}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(_renderer, nullptr, vertices, 4, indices, 6);
    }

    // Nine pieces need upright rectangles, so a rotated item is stretched as a whole even if it
    // has a border. The same happens when DrawBordered gets no texture, and the call below then
    // ends in the placeholder.
    void DrawPicture(const DrawItem& item, const Affine& m, Color tint, Stats& stats) {
        if (item.border > 0 && Unrotated(m) && DrawBordered(item, m, tint, stats)) return;
        DrawPicture(item.sprite, item.rectMin, item.rectMax, m, tint, stats, item.resizes,
                    item.blend == Image::Blend::Additive);
    }

    void DrawPicture(const std::string& sprite, Vec2 lo, Vec2 hi, const Affine& m, Color tint,
                     Stats& stats, bool resizes = false, bool additive = false) {
        // The lengths of (a, b) and (c, d) are the scales along the two sides, and rotation does
        // not change them. A side of 100 at scale 1.5 asks for 150 pixels.
        const float w = std::fabs(hi.x - lo.x) * Length(m.a, m.b);
        const float h = std::fabs(hi.y - lo.y) * Length(m.c, m.d);
        int pw = std::max(1, static_cast<int>(std::lround(w)));
        int ph = std::max(1, static_cast<int>(std::lround(h)));
        // Sides under half a pixel draw nothing, and no texture is made for them.
        if (w < 0.5f || h < 0.5f) return;
        // A picture that resizes every frame is made at sizes rounded up to a step, and
        // scaled from there: a few pictures for its whole life, not one per frame.
        if (resizes) {
            // Rounds up to a multiple of the step: 61 becomes 68 / 8 * 8 = 64, 64 stays 64, and 65
            // becomes 72. Rounding up means the texture is scaled down, not enlarged.
            pw = (pw + RESIZE_STEP - 1) / RESIZE_STEP * RESIZE_STEP;
            ph = (ph + RESIZE_STEP - 1) / RESIZE_STEP * RESIZE_STEP;
        }
        const Texture* t = _textures.Picture(sprite, pw, ph, stats);
        // The placeholder does not take the item's tint, so a dark or faded item does not hide
        // that its picture is missing.
        DrawQuad(_renderer, t ? *t : _textures.Placeholder(), lo, hi, m, t ? tint : Color::White(),
                 additive);
    }
    static constexpr int RESIZE_STEP = 8;  // pixels

    // An unrotated picture with a kept border: made square at 3 x border pixels and drawn
    // as nine pieces, corners 1:1, edges stretched along themselves, the middle both ways.
    bool DrawBordered(const DrawItem& item, const Affine& m, Color tint, Stats& stats) {
        // Corners are sorted, since a mirroring transform swaps them and the piece sizes below
        // must not be negative.
        const Vec2 p0 = m.Apply(item.rectMin), p1 = m.Apply(item.rectMax);
        const float x0 = std::min(p0.x, p1.x), x3 = std::max(p0.x, p1.x);
        const float y0 = std::min(p0.y, p1.y), y3 = std::max(p0.y, p1.y);
        const SDL_Color c{Channel(tint.r), Channel(tint.g), Channel(tint.b), Channel(tint.a)};
        // Fully transparent counts as done; returning false would send the caller on to the plain
        // path for nothing.
        if (c.a == 0) return true;
        // The border in whole pixels, at least one. A border of 12 at scale 1.5 gives b = 18, a
        // picture of 54 x 54 and source cuts at 0, 18, 36 and 54.
        const int b = std::max(1, static_cast<int>(std::lround(item.border * std::fabs(m.a))));
        const Texture* t = _textures.Picture(item.sprite, 3 * b, 3 * b, stats);
        if (!t) return false;
        // Blend mode and modulation stay on a cached texture after a draw, so each use sets all of
        // them again.
        SDL_SetTextureBlendMode(t->texture, item.blend == Image::Blend::Additive
                                                ? SDL_BLENDMODE_ADD
                                                : SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t->texture, c.a);
        // A target narrower than two borders gets corners of half its width: at 20 pixels with b =
        // 18, the cuts fall at 0, 10, 10 and 20, and the empty middle column is skipped below.
        const float bx = std::min<float>(b, (x3 - x0) / 2), by = std::min<float>(b, (y3 - y0) / 2);
        const float xs[4] = {x0, x0 + bx, x3 - bx, x3}, ys[4] = {y0, y0 + by, y3 - by, y3};
        const int src[4] = {0, b, 2 * b, 3 * b};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                const SDL_Rect from{src[i], src[j], b, b};
                // Neighbouring pieces pass the same edge value and so round it alike, which leaves
                // no seam between them.
                const SDL_Rect to = EdgeRect({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]});
                if (to.w > 0 && to.h > 0) SDL_RenderCopy(_renderer, t->texture, &from, &to);
            }
        }
        return true;
    }

    void Sweep() {
        _backdrop.Sweep(_frame);
        _text.Sweep();
        _textures.Sweep();
    }

    // Members are built in this order: `_options` comes before the parts that read it, and the
    // pictures and fonts before the cache and text painter that refer to them. Destruction runs
    // the other way round.
    SDL_Renderer* _renderer;
    Options _options;
    Pictures _pictures;
    FontSet _fonts;
    TextureCache _textures;
    TextPainter _text;
    FrameDiff _diff;
    // Draw increments this first, so the first frame is number 1 and a texture's default
    // `lastFrame` of 0 matches no frame.
    int64_t _frame = 0;
    Backdrop _backdrop;
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, Options options)
    : _impl(std::make_unique<Impl>(renderer, std::move(options))) {}

// Defined here because deleting Impl through the unique_ptr needs its complete type, which the
// header lacks.
SdlRenderer::~SdlRenderer() = default;

SdlRenderer::Caches SdlRenderer::CacheSizes() const {
    return _impl->CacheSizes();
}

bool SdlRenderer::FontLoaded() const {
    return _impl->FontLoaded();
}

// Impl writes straight into `_stats`, so LastFrame shows these figures until the next Draw resets
// them.
void SdlRenderer::Draw(const DrawList& list, const CanvasView& view) {
    _impl->Draw(list, view, _stats);
}

SdlRenderer::Change SdlRenderer::ChangeSinceLastFrame(const DrawList& list,
                                                      const CanvasView& view) const {
    return _impl->ChangeSinceLastFrame(list, view);
}

}  // namespace Kestrix
