#include "platform/sdl/Renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"
#include "platform/sdl/FontSet.h"
#include "platform/sdl/Pictures.h"
#include "platform/sdl/TextLayout.h"

namespace Kestrix {
namespace {

// Textures not used for this many frames are freed.
constexpr int64_t PICTURE_MAX_AGE = 600;
constexpr int64_t TEXT_MAX_AGE = 120;

struct Texture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool opaque = false;
    int64_t lastFrame = 0;
    size_t Bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};

void Free(Texture& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t.texture = nullptr;
}

// An `opaque` surface becomes a texture without an alpha channel: the software
// renderer blends such a texture at an opacity (a fade) many times faster.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, SDL_Surface* surface, bool opaque = false) {
    SDL_Surface* rgb =
        opaque ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, rgb ? rgb : surface);
    if (rgb) SDL_FreeSurface(rgb);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

bool SameTransform(const Affine& x, const Affine& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// The same picture from two draw items (the node they came from does not matter).
bool SameItem(const DrawItem& x, const DrawItem& y) {
    return x.kind == y.kind && x.sprite == y.sprite && x.text == y.text &&
           x.fontSize == y.fontSize && x.align == y.align && x.wrap == y.wrap &&
           x.outlineWidth == y.outlineWidth &&
           (x.outlineWidth == 0 || x.outlineColor == y.outlineColor) && x.rectMin == y.rectMin &&
           x.rectMax == y.rectMax && SameTransform(x.transform, y.transform) && x.tint == y.tint &&
           x.opacity == y.opacity && x.clipped == y.clipped &&
           (!x.clipped || (x.clipMin == y.clipMin && x.clipMax == y.clipMax)) &&
           x.decorative == y.decorative;
}

// Whether `x` and `y` hold the same items once decorative ones are left out.
bool SameBesidesDecoration(const DrawList& x, const DrawList& y) {
    size_t i = 0, j = 0;
    for (;;) {
        while (i < x.size() && x[i].decorative) ++i;
        while (j < y.size() && y[j].decorative) ++j;
        if (i == x.size() || j == y.size()) return i == x.size() && j == y.size();
        if (!SameItem(x[i++], y[j++])) return false;
    }
}

bool SameView(const CanvasView& x, const CanvasView& y) {
    return x.canvas == y.canvas && x.outputWidth == y.outputWidth &&
           x.outputHeight == y.outputHeight && x.scale == y.scale && x.offset == y.offset;
}

uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// "#RRGGBB" as a colour with `base`'s alpha.
Color HexColor(const std::string& hex, Color base) {
    if (hex.size() != 7) return base;
    const unsigned long v = std::strtoul(hex.c_str() + 1, nullptr, 16);
    return {static_cast<float>((v >> 16) & 0xFF) / 255.0f,
            static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f,
            base.a};
}

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Whether `m` neither rotates nor shears: rectangles stay upright, drawn as rectangles.
bool Unrotated(const Affine& m) {
    return std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f;
}

// A black fill at opacity a darkens by (1 - a): the share of each channel it keeps; none
// for any other colour, or an opaque one.
std::optional<Uint8> Darkening(Color tint) {
    if (Channel(tint.r) != 0 || Channel(tint.g) != 0 || Channel(tint.b) != 0 ||
        Channel(tint.a) == 255)
        return std::nullopt;
    return static_cast<Uint8>(255 - Channel(tint.a));
}

// The pixels between two corners, each edge rounded on its own: rectangles that meet on
// the canvas meet in pixels too, with neither a gap nor a doubled row between them.
SDL_Rect EdgeRect(Vec2 p0, Vec2 p1) {
    const int x0 = static_cast<int>(std::lround(std::min(p0.x, p1.x)));
    const int y0 = static_cast<int>(std::lround(std::min(p0.y, p1.y)));
    const int x1 = static_cast<int>(std::lround(std::max(p0.x, p1.x)));
    const int y1 = static_cast<int>(std::lround(std::max(p0.y, p1.y)));
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// A quad of `texture` over the local rectangle [lo, hi], through `m` (local to pixels).
void DrawQuad(SDL_Renderer* r, const Texture& t, Vec2 lo, Vec2 hi, const Affine& m, Color c,
              bool additive = false) {
    const SDL_Color color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
    if (color.a == 0) return;
    SDL_SetTextureBlendMode(t.texture, additive                     ? SDL_BLENDMODE_ADD
                                       : t.opaque && color.a == 255 ? SDL_BLENDMODE_NONE
                                                                    : SDL_BLENDMODE_BLEND);
    if (Unrotated(m)) {
        const Vec2 p0 = m.Apply(lo), p1 = m.Apply(hi);
        const float w = std::fabs(p1.x - p0.x), h = std::fabs(p1.y - p0.y);
        SDL_Rect dst = EdgeRect(p0, p1);
        // Within half a pixel of the texture's own size: copy it 1:1, crisp.
        if (std::fabs(w - static_cast<float>(t.width)) < 0.5f) dst.w = t.width;
        if (std::fabs(h - static_cast<float>(t.height)) < 0.5f) dst.h = t.height;
        if (dst.w <= 0 || dst.h <= 0) return;
        SDL_SetTextureColorMod(t.texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(t.texture, color.a);
        const int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d < 0 ? SDL_FLIP_VERTICAL : 0);
        if (flip) {
            SDL_RenderCopyEx(r, t.texture, nullptr, &dst, 0, nullptr,
                             static_cast<SDL_RendererFlip>(flip));
        } else {
            SDL_RenderCopy(r, t.texture, nullptr, &dst);
        }
        return;
    }
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.texture, 255);
    const Vec2 corners[4] = {m.Apply(lo), m.Apply({hi.x, lo.y}), m.Apply(hi),
                             m.Apply({lo.x, hi.y})};
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) vertices[i] = {{corners[i].x, corners[i].y}, color, uv[i]};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, t.texture, vertices, 4, indices, 6);
}

}  // namespace

class SdlRenderer::Impl {
  public:
    using Change = SdlRenderer::Change;
    using Caches = SdlRenderer::Caches;

    Impl(SDL_Renderer* renderer, Options options)
        : _renderer(renderer),
          _options(std::move(options)),
          _pictures(_options.artDir),
          _fonts(_options.fontFile, _options.numeralFontFile) {
        MakePlaceholder();
    }

    ~Impl() {
        for (auto& [name, sizes] : _pictureTextures) {
            for (Texture& t : sizes) Free(t);
        }
        for (auto& [key, t] : _textTextures) Free(t);
        Free(_placeholder);
        _backdrop.Release();
    }

    bool FontLoaded() { return _fonts.Available(); }

    void Draw(const DrawList& list, const CanvasView& view, Stats& stats) {
        ++_frame;
        _fonts.BeginFrame(_frame);
        stats = {};
        _frameStart = std::chrono::steady_clock::now();
        const size_t first = DrawBackdrop(list, view, stats);
        DrawItems(list, first, list.size(), view, stats);
        SDL_RenderSetClipRect(_renderer, nullptr);
        Sweep();
        stats.textureBytes = _pictureBytes + _textBytes + _backdrop.Bytes();
        _lastList = list;
        _lastView = view;
        _lastComplete = stats.standIns == 0;
    }

    Change ChangeSinceLastFrame(const DrawList& list, const CanvasView& view) const {
        if (!_lastComplete || !SameView(view, _lastView)) return Change::Picture;
        if (list.size() == _lastList.size() && SamePrefix(list, _lastList, list.size()))
            return Change::None;
        return SameBesidesDecoration(list, _lastList) ? Change::Decoration : Change::Picture;
    }

    Caches CacheSizes() const {
        Caches caches;
        for (const auto& [name, sizes] : _pictureTextures) caches.pictureTextures += sizes.size();
        caches.textTextures = _textTextures.size();
        caches.layouts = _layouts.size();
        caches.fonts = _fonts.OpenCount();
        caches.parsedPictures = _pictures.ParsedCount();
        caches.textureBytes = _pictureBytes + _textBytes + _backdrop.Bytes();
        return caches;
    }

  private:
    void ClearOutput() {
        const Color bars = _options.letterbox;
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, Channel(bars.r), Channel(bars.g), Channel(bars.b), 255);
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_RenderClear(_renderer);
    }

    void DrawItems(const DrawList& list, size_t from, size_t to, const CanvasView& view,
                   Stats& stats) {
        const SDL_Rect canvas = PixelRect({0, 0}, view.canvas, view, nullptr);
        const Affine toPixels = view.Transform();
        SDL_Rect currentClip{-1, -1, -1, -1};
        for (size_t i = from; i < to; ++i) {
            const DrawItem& item = list[i];
            const SDL_Rect clip =
                item.clipped ? PixelRect(item.clipMin, item.clipMax, view, &canvas) : canvas;
            if (clip.w <= 0 || clip.h <= 0) continue;
            if (!SDL_RectEquals(&clip, &currentClip)) {
                SDL_RenderSetClipRect(_renderer, &clip);
                currentClip = clip;
            }
            const Affine m = toPixels * item.transform;
            Color tint = item.tint;
            tint.a *= item.opacity;
            if (item.kind == DrawItem::Kind::Image && item.sprite == Image::FLAT_COLOR) {
                FillFlat(item.rectMin, item.rectMax, m, tint);
            } else if (item.kind == DrawItem::Kind::Image) {
                DrawPicture(item, m, tint, stats);
            } else {
                DrawText(item, m, tint, stats);
            }
            ++stats.items;
        }
    }

    // ---- the backdrop -------------------------------------------------------------
    //
    // A flat colour over the whole canvas (a dialog's dim) hides what lies under it
    // behind one colour. While the items under it stay as they were, their picture is
    // kept in a texture and copied; a black fill is then applied by the copy itself,
    // and once the fill too stays as it was, the texture keeps it as well.

    struct Backdrop {
        SDL_Texture* texture = nullptr;
        SDL_Texture* black = nullptr;  // for darkening copies, made on first use
        int width = 0, height = 0;
        DrawList items;  // what the texture shows, drawn in `view`
        CanvasView view;
        int64_t lastFrame = 0;
        size_t Bytes() const {
            const size_t one = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
            return (texture ? one : 0) + (black ? one : 0);
        }
        bool Holds(const DrawList& list, size_t end, const CanvasView& v) const {
            return texture && items.size() == end && SameView(v, view) &&
                   SamePrefix(list, items, end);
        }
        void Release() {
            if (texture) SDL_DestroyTexture(texture);
            if (black) SDL_DestroyTexture(black);
            *this = {};
        }
    };
    // Fewer items than this under the fill are cheaper to draw than to copy.
    static constexpr size_t MIN_BACKDROP_ITEMS = 16;
    // Frames without a fill after which the backdrop's texture is freed.
    static constexpr int64_t BACKDROP_MAX_AGE = 120;

    static bool SamePrefix(const DrawList& x, const DrawList& y, size_t end) {
        if (x.size() < end || y.size() < end) return false;
        for (size_t i = 0; i < end; ++i) {
            if (!SameItem(x[i], y[i])) return false;
        }
        return true;
    }

    // Puts on the output what lies under the topmost full-canvas fill, from the
    // backdrop where it can; the index of the first item still to draw.
    size_t DrawBackdrop(const DrawList& list, const CanvasView& view, Stats& stats) {
        const size_t fill = TopmostFullCanvasFill(list, view);
        if (fill == 0) {
            ClearOutput();
            return 0;
        }
        const bool underAsBefore = SameView(view, _lastView) && SamePrefix(list, _lastList, fill);
        const bool fillAsBefore = underAsBefore && SamePrefix(list, _lastList, fill + 1);
        size_t first = 0;
        if (_backdrop.Holds(list, fill + 1, view)) {
            first = CopyBackdrop(fill + 1, 255);
        } else if (fillAsBefore && CaptureBackdrop(list, fill + 1, view, stats)) {
            first = CopyBackdrop(fill + 1, 255);
        } else if (_backdrop.Holds(list, fill, view)) {
            Color tint = list[fill].tint;
            tint.a *= list[fill].opacity;
            const std::optional<Uint8> keep = Darkening(tint);
            first = keep ? CopyBackdrop(fill + 1, *keep) : CopyBackdrop(fill, 255);
        } else if (underAsBefore && CaptureBackdrop(list, fill, view, stats)) {
            first = CopyBackdrop(fill, 255);
        } else {
            ClearOutput();
        }
        _backdrop.lastFrame = _frame;
        stats.backdropItems = static_cast<int>(first);
        return first;
    }

    // The index of the topmost flat fill over the whole canvas, when enough lies under
    // it; 0 otherwise.
    static size_t TopmostFullCanvasFill(const DrawList& list, const CanvasView& view) {
        const Affine toPixels = view.Transform();
        const Vec2 lo = view.ToPixels({0, 0}), hi = view.ToPixels(view.canvas);
        for (size_t i = list.size(); i-- > MIN_BACKDROP_ITEMS;) {
            const DrawItem& item = list[i];
            if (item.kind != DrawItem::Kind::Image || item.sprite != Image::FLAT_COLOR) continue;
            if (item.clipped) continue;
            const Affine m = toPixels * item.transform;
            if (!Unrotated(m)) continue;
            const Vec2 p0 = m.Apply(item.rectMin), p1 = m.Apply(item.rectMax);
            if (std::min(p0.x, p1.x) <= lo.x + 0.5f && std::min(p0.y, p1.y) <= lo.y + 0.5f &&
                std::max(p0.x, p1.x) >= hi.x - 0.5f && std::max(p0.y, p1.y) >= hi.y - 0.5f)
                return i;
        }
        return 0;
    }

    // Brings the backdrop's texture to the items [0, end) of `list`, drawing only those
    // it does not show yet; false (nothing drawn) where the renderer cannot draw into
    // textures.
    bool CaptureBackdrop(const DrawList& list, size_t end, const CanvasView& view, Stats& stats) {
        int w = 0, h = 0;
        if (!SDL_RenderTargetSupported(_renderer) ||
            SDL_GetRendererOutputSize(_renderer, &w, &h) != 0)
            return false;
        if (!_backdrop.texture || _backdrop.width != w || _backdrop.height != h) {
            _backdrop.Release();
            _backdrop.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888,
                                                  SDL_TEXTUREACCESS_TARGET, w, h);
            if (!_backdrop.texture) return false;
            _backdrop.width = w;
            _backdrop.height = h;
            SDL_SetTextureBlendMode(_backdrop.texture, SDL_BLENDMODE_NONE);
        }
        const size_t from = _backdrop.Holds(list, end - 1, view) ? end - 1 : 0;
        if (SDL_SetRenderTarget(_renderer, _backdrop.texture) != 0) return false;
        const int standIns = stats.standIns;
        if (from == 0) ClearOutput();
        DrawItems(list, from, end, view, stats);
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_SetRenderTarget(_renderer, nullptr);
        _backdrop.items.assign(list.begin(), list.begin() + static_cast<ptrdiff_t>(end));
        for (DrawItem& item : _backdrop.items) item.node = nullptr;
        _backdrop.view = view;
        // A picture that stood in for one still to be drawn at its size is not kept.
        if (stats.standIns != standIns) _backdrop.items.clear();
        return true;
    }

    // Copies the backdrop onto the whole output, each channel scaled by keep / 255;
    // returns `first`. The darkening is black blended at an opacity, from a texture
    // without an alpha channel: the software renderer's fast path.
    size_t CopyBackdrop(size_t first, Uint8 keep) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_RenderCopy(_renderer, _backdrop.texture, nullptr, nullptr);
        if (keep < 255 && Black()) {
            SDL_SetTextureAlphaMod(_backdrop.black, static_cast<Uint8>(255 - keep));
            SDL_RenderCopy(_renderer, _backdrop.black, nullptr, nullptr);
        }
        return first;
    }

    // An opaque black texture of the backdrop's size, made on first use.
    bool Black() {
        if (_backdrop.black) return true;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, _backdrop.width, _backdrop.height,
                                                              32, SDL_PIXELFORMAT_RGB888);
        if (!surface) return false;
        SDL_FillRect(surface, nullptr, 0);
        _backdrop.black = SDL_CreateTextureFromSurface(_renderer, surface);
        SDL_FreeSurface(surface);
        if (_backdrop.black) SDL_SetTextureBlendMode(_backdrop.black, SDL_BLENDMODE_BLEND);
        return _backdrop.black != nullptr;
    }

    // The pixel rectangle of canvas rectangle [lo, hi], cut to `within` if given.
    static SDL_Rect PixelRect(Vec2 lo, Vec2 hi, const CanvasView& view, const SDL_Rect* within) {
        const Vec2 a = view.ToPixels(lo), b = view.ToPixels(hi);
        SDL_Rect rect{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), 0, 0};
        rect.w = static_cast<int>(std::ceil(b.x)) - rect.x;
        rect.h = static_cast<int>(std::ceil(b.y)) - rect.y;
        if (within) {
            SDL_Rect cut{};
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

    void DrawPicture(const DrawItem& item, const Affine& m, Color tint, Stats& stats) {
        if (item.border > 0 && Unrotated(m) && DrawBordered(item, m, tint, stats)) return;
        DrawPicture(item.sprite, item.rectMin, item.rectMax, m, tint, stats, item.resizes,
                    item.blend == Image::Blend::Additive);
    }

    void DrawPicture(const std::string& sprite, Vec2 lo, Vec2 hi, const Affine& m, Color tint,
                     Stats& stats, bool resizes = false, bool additive = false) {
        const float w = std::fabs(hi.x - lo.x) * Length(m.a, m.b);
        const float h = std::fabs(hi.y - lo.y) * Length(m.c, m.d);
        int pw = std::max(1, static_cast<int>(std::lround(w)));
        int ph = std::max(1, static_cast<int>(std::lround(h)));
        if (w < 0.5f || h < 0.5f) return;
        // A picture that resizes every frame is made at sizes rounded up to a step, and
        // scaled from there: a few pictures for its whole life, not one per frame.
        if (resizes) {
            pw = (pw + RESIZE_STEP - 1) / RESIZE_STEP * RESIZE_STEP;
            ph = (ph + RESIZE_STEP - 1) / RESIZE_STEP * RESIZE_STEP;
        }
        const Texture* t = PictureTexture(sprite, pw, ph, stats);
        DrawQuad(_renderer, t ? *t : _placeholder, lo, hi, m, t ? tint : Color::White(), additive);
    }
    static constexpr int RESIZE_STEP = 8;  // pixels

    // An unrotated picture with a kept border: made square at 3 x border pixels and drawn
    // as nine pieces, corners 1:1, edges stretched along themselves, the middle both ways.
    bool DrawBordered(const DrawItem& item, const Affine& m, Color tint, Stats& stats) {
        const Vec2 p0 = m.Apply(item.rectMin), p1 = m.Apply(item.rectMax);
        const float x0 = std::min(p0.x, p1.x), x3 = std::max(p0.x, p1.x);
        const float y0 = std::min(p0.y, p1.y), y3 = std::max(p0.y, p1.y);
        const SDL_Color c{Channel(tint.r), Channel(tint.g), Channel(tint.b), Channel(tint.a)};
        if (c.a == 0) return true;
        const int b = std::max(1, static_cast<int>(std::lround(item.border * std::fabs(m.a))));
        const Texture* t = PictureTexture(item.sprite, 3 * b, 3 * b, stats);
        if (!t) return false;
        SDL_SetTextureBlendMode(t->texture, item.blend == Image::Blend::Additive
                                                ? SDL_BLENDMODE_ADD
                                                : SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t->texture, c.a);
        const float bx = std::min<float>(b, (x3 - x0) / 2), by = std::min<float>(b, (y3 - y0) / 2);
        const float xs[4] = {x0, x0 + bx, x3 - bx, x3}, ys[4] = {y0, y0 + by, y3 - by, y3};
        const int src[4] = {0, b, 2 * b, 3 * b};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                const SDL_Rect from{src[i], src[j], b, b};
                const SDL_Rect to = EdgeRect({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]});
                if (to.w > 0 && to.h > 0) SDL_RenderCopy(_renderer, t->texture, &from, &to);
            }
        }
        return true;
    }

    bool OverRasterBudget() const {
        const auto spent = std::chrono::steady_clock::now() - _frameStart;
        return std::chrono::duration<float, std::milli>(spent).count() > _options.rasterBudgetMs;
    }

    // The picture at pw x ph pixels, drawn if needed; nullptr when it is missing.
    const Texture* PictureTexture(const std::string& name, int pw, int ph, Stats& stats) {
        auto& sizes = _pictureTextures[name];
        Texture* nearest = nullptr;
        for (Texture& t : sizes) {
            if (t.width == pw && t.height == ph) {
                t.lastFrame = _frame;
                return &t;
            }
            if (!nearest || std::abs(t.width - pw) < std::abs(nearest->width - pw)) nearest = &t;
        }
        if (_missing.contains(name)) return nullptr;
        if (nearest && OverRasterBudget()) {
            nearest->lastFrame = _frame;
            ++stats.standIns;
            return nearest;
        }
        SDL_Surface* surface = _pictures.Rasterize(name, pw, ph);
        if (!surface) {
            if (!_pictures.NaturalSize(name)) _missing.insert(name);
            return nearest;
        }
        Texture t;
        t.opaque = Pictures::IsOpaque(surface);
        t.texture = MakeTexture(_renderer, surface, t.opaque);
        t.width = pw;
        t.height = ph;
        t.lastFrame = _frame;
        SDL_FreeSurface(surface);
        if (!t.texture) return nearest;
        ++stats.pictures;
        _pictureBytes += t.Bytes();
        sizes.push_back(t);
        return &sizes.back();
    }

    // A magenta and black checkerboard: a picture that is not there is seen at once.
    void MakePlaceholder() {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        for (int y = 0; y < 16; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < 16; ++x) row[x] = ((x / 4 + y / 4) % 2) ? 0xFFFF00FFu : 0xFF200020u;
        }
        _placeholder.texture = MakeTexture(_renderer, s);
        _placeholder.width = _placeholder.height = 16;
        _placeholder.opaque = true;
        SDL_FreeSurface(s);
    }

    // ---- text -------------------------------------------------------------------

    // The item's text laid out at the largest size up to `px` that fits the rectangle.
    TextBlock Layout(const DrawItem& item, int& px, float maxW, float maxH) {
        auto aspect = [this](const std::string& name) {
            auto size = _pictures.NaturalSize(name);
            return size && size->y > 0 ? size->x / size->y : 1.0f;
        };
        return FitText(
            ParseTextTokens(item.text),
            [this, &aspect](int size) { return _fonts.MetricsAt(size, aspect); }, px, maxW, maxH,
            item.align, item.wrap);
    }

    // A text laid out at a size for a rectangle, kept while it is drawn.
    struct LaidOut {
        TextBlock block;
        int px = 0;  // the size it fits at
        int64_t lastFrame = 0;
    };

    const LaidOut* LayoutFor(const DrawItem& item, int px, float rectW, float rectH) {
        std::string key = item.text;
        key += '\x1f';
        key += std::to_string(px) + ',' + std::to_string(std::lround(rectW)) + ',' +
               std::to_string(std::lround(rectH)) + ',' +
               std::to_string(static_cast<int>(item.align)) + (item.wrap ? "" : ",1");
        auto it = _layouts.find(key);
        if (it == _layouts.end()) {
            LaidOut laid;
            laid.px = px;
            laid.block = Layout(item, laid.px, rectW, rectH);
            it = _layouts.emplace(std::move(key), std::move(laid)).first;
        }
        it->second.lastFrame = _frame;
        return &it->second;
    }

    void DrawText(const DrawItem& item, const Affine& m, Color tint, Stats& stats) {
        const float k = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
        if (k <= 1e-4f) return;
        const int size = static_cast<int>(std::lround(item.fontSize * k));
        if (size < 2) return;
        const float rectW = (item.rectMax.x - item.rectMin.x) * k;
        const float rectH = (item.rectMax.y - item.rectMin.y) * k;
        const LaidOut* laid = LayoutFor(item, size, rectW, rectH);
        const TextBlock& block = laid->block;
        if (block.runs.empty()) return;
        // The block in the rectangle: aligned horizontally, centred vertically (pixels).
        float x0 = (rectW - block.width) / 2;
        if (item.align == Text::Align::Left) x0 = 0;
        if (item.align == Text::Align::Right) x0 = rectW - block.width;
        const float y0 = (rectH - block.height) / 2;
        const int outline = static_cast<int>(std::lround(item.outlineWidth * k));
        for (const TextRun& run : block.runs) {
            const Vec2 lo{item.rectMin.x + (x0 + run.x) / k, item.rectMin.y + (y0 + run.y) / k};
            if (run.kind == TextRun::Kind::Sprite) {
                Color white{1, 1, 1, tint.a};
                DrawPicture(run.content, lo, {lo.x + run.width / k, lo.y + run.height / k}, m,
                            white, stats);
                continue;
            }
            // The outline first, under the letters: the same run drawn `outline` pixels
            // bolder, so it starts that much further up and left.
            if (outline > 0) {
                const Color o = item.outlineColor;
                const SDL_Color oc{Channel(o.r), Channel(o.g), Channel(o.b), 255};
                if (const Texture* t = TextTexture(run.content, laid->px, outline, oc, stats)) {
                    const Vec2 olo{lo.x - static_cast<float>(outline) / k,
                                   lo.y - static_cast<float>(outline) / k};
                    const Vec2 ohi{olo.x + static_cast<float>(t->width) / k,
                                   olo.y + static_cast<float>(t->height) / k};
                    DrawQuad(_renderer, *t, olo, ohi, m, {1, 1, 1, tint.a * o.a});
                }
            }
            // The colour is in the texture: blits without colour modulation are much faster.
            const Color own = run.color.empty() ? tint : HexColor(run.color, tint);
            const SDL_Color color{Channel(own.r), Channel(own.g), Channel(own.b), 255};
            const Texture* t = TextTexture(run.content, laid->px, 0, color, stats);
            if (!t) continue;
            const Vec2 hi{lo.x + static_cast<float>(t->width) / k,
                          lo.y + static_cast<float>(t->height) / k};
            DrawQuad(_renderer, *t, lo, hi, m, {1, 1, 1, tint.a});
        }
    }

    // A run at `px` pixels in `color`; with `outline` > 0, the run's outline that many
    // pixels wide (letters and outline in one colour).
    const Texture* TextTexture(const std::string& run, int px, int outline, SDL_Color color,
                               Stats& stats) {
        std::string key = std::to_string(px) + '/' + std::to_string(outline) + '\x1f' +
                          std::to_string(color.r) + ',' + std::to_string(color.g) + ',' +
                          std::to_string(color.b) + '\x1f' + run;
        auto it = _textTextures.find(key);
        if (it != _textTextures.end()) {
            it->second.lastFrame = _frame;
            return &it->second;
        }
        TTF_Font* font = _fonts.ForRun(run, px, outline);
        if (!font) return nullptr;
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, run.c_str(), color);
        if (!surface) return nullptr;
        Texture t;
        t.texture = MakeTexture(_renderer, surface);
        t.width = surface->w;
        t.height = surface->h;
        t.lastFrame = _frame;
        SDL_FreeSurface(surface);
        if (!t.texture) return nullptr;
        ++stats.texts;
        _textBytes += t.Bytes();
        return &_textTextures.emplace(std::move(key), t).first->second;
    }

    // ---- cache upkeep -----------------------------------------------------------

    void Sweep() {
        if (_backdrop.texture && _frame - _backdrop.lastFrame > BACKDROP_MAX_AGE)
            _backdrop.Release();
        std::erase_if(_layouts, [this](const auto& entry) {
            return _frame - entry.second.lastFrame > TEXT_MAX_AGE;
        });
        for (auto it = _textTextures.begin(); it != _textTextures.end();) {
            if (_frame - it->second.lastFrame > TEXT_MAX_AGE) {
                _textBytes -= it->second.Bytes();
                Free(it->second);
                it = _textTextures.erase(it);
            } else {
                ++it;
            }
        }
        if (_frame % 30 != 0 && _pictureBytes <= _options.textureBudgetBytes) return;
        // A font at a size no text has asked for in a while is closed: each holds its
        // face, its glyphs and its shaping tables, and animated texts pass through many
        // sizes.
        _fonts.CloseUnusedSince(_frame - TEXT_MAX_AGE);
        // Old sizes go first; over budget, the least recently used go too. A picture
        // left at no size lets its parsed file go as well.
        const int64_t maxAge = _pictureBytes > _options.textureBudgetBytes ? 1 : PICTURE_MAX_AGE;
        for (auto it = _pictureTextures.begin(); it != _pictureTextures.end();) {
            std::erase_if(it->second, [&](Texture& t) {
                if (_frame - t.lastFrame <= maxAge) return false;
                _pictureBytes -= t.Bytes();
                Free(t);
                return true;
            });
            if (it->second.empty()) {
                _pictures.Forget(it->first);
                it = _pictureTextures.erase(it);
            } else {
                ++it;
            }
        }
    }

    SDL_Renderer* _renderer;
    Options _options;
    Pictures _pictures;
    FontSet _fonts;
    std::unordered_map<std::string, std::vector<Texture>> _pictureTextures;
    std::unordered_map<std::string, Texture> _textTextures;
    std::unordered_map<std::string, LaidOut> _layouts;
    std::set<std::string> _missing;
    Texture _placeholder;
    size_t _pictureBytes = 0, _textBytes = 0;
    int64_t _frame = 0;
    std::chrono::steady_clock::time_point _frameStart;
    DrawList _lastList;
    CanvasView _lastView;
    bool _lastComplete = false;
    Backdrop _backdrop;
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, Options options)
    : _impl(std::make_unique<Impl>(renderer, std::move(options))) {}

SdlRenderer::~SdlRenderer() = default;

SdlRenderer::Caches SdlRenderer::CacheSizes() const {
    return _impl->CacheSizes();
}

bool SdlRenderer::FontLoaded() const {
    return _impl->FontLoaded();
}

void SdlRenderer::Draw(const DrawList& list, const CanvasView& view) {
    _impl->Draw(list, view, _stats);
}

SdlRenderer::Change SdlRenderer::ChangeSinceLastFrame(const DrawList& list,
                                                      const CanvasView& view) const {
    return _impl->ChangeSinceLastFrame(list, view);
}

}  // namespace Kestrix
