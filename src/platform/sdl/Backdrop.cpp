#include "platform/sdl/Backdrop.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/sdl/SdlDrawing.h"

namespace Kestrix {

using SdlDrawing::Darkening;
using SdlDrawing::Unrotated;

Backdrop::Backdrop(SDL_Renderer* renderer, ItemPainter draw, std::function<void()> clear)
    : _renderer(renderer), _draw(std::move(draw)), _clear(std::move(clear)) {}

size_t Backdrop::Bytes() const {
    const size_t one = static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4;
    return (_texture ? one : 0) + (_black ? one : 0);
}

bool Backdrop::Holds(const DrawList& list, size_t end, const CanvasView& v) const {
    return _texture && _items.size() == end && FrameDiff::SameView(v, _view) &&
           FrameDiff::SamePrefix(list, _items, end);
}

void Backdrop::Release() {
    if (_texture) SDL_DestroyTexture(_texture);
    if (_black) SDL_DestroyTexture(_black);
    _texture = _black = nullptr;
    _width = _height = 0;
    _items = DrawList();
    _view = {};
    _lastFrame = 0;
}

void Backdrop::Sweep(int64_t frame) {
    if (_texture && frame - _lastFrame > MAX_AGE) Release();
}

// Puts on the output what lies under the topmost full-canvas fill, from the
// backdrop where it can; the index of the first item still to draw.
size_t Backdrop::Draw(const DrawList& list, const CanvasView& view, const FrameDiff& diff,
                      int64_t frame, SdlRenderer::Stats& stats) {
    const size_t fill = TopmostFullCanvasFill(list, view);
    if (fill == 0) {
        _clear();
        return 0;
    }
    const bool underAsBefore = diff.SameStart(list, fill, view);
    const bool fillAsBefore = underAsBefore && diff.SameStart(list, fill + 1, view);
    size_t first = 0;
    if (Holds(list, fill + 1, view)) {
        first = Copy(fill + 1, 255);
    } else if (fillAsBefore && Capture(list, fill + 1, view, stats)) {
        first = Copy(fill + 1, 255);
    } else if (Holds(list, fill, view)) {
        Color tint = list[fill].tint;
        tint.a *= list[fill].opacity;
        const std::optional<Uint8> keep = Darkening(tint);
        first = keep ? Copy(fill + 1, *keep) : Copy(fill, 255);
    } else if (underAsBefore && Capture(list, fill, view, stats)) {
        first = Copy(fill, 255);
    } else {
        _clear();
    }
    _lastFrame = frame;
    stats.backdropItems = static_cast<int>(first);
    return first;
}

// The index of the topmost flat fill over the whole canvas, when enough lies under
// it; 0 otherwise.
size_t Backdrop::TopmostFullCanvasFill(const DrawList& list, const CanvasView& view) {
    const Affine toPixels = view.Transform();
    const Vec2 lo = view.ToPixels({0, 0}), hi = view.ToPixels(view.canvas);
    for (size_t i = list.size(); i-- > MIN_ITEMS;) {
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
bool Backdrop::Capture(const DrawList& list, size_t end, const CanvasView& view,
                       SdlRenderer::Stats& stats) {
    int w = 0, h = 0;
    if (!SDL_RenderTargetSupported(_renderer) || SDL_GetRendererOutputSize(_renderer, &w, &h) != 0)
        return false;
    if (!_texture || _width != w || _height != h) {
        Release();
        _texture =
            SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!_texture) return false;
        _width = w;
        _height = h;
        SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_NONE);
    }
    const size_t from = Holds(list, end - 1, view) ? end - 1 : 0;
    if (SDL_SetRenderTarget(_renderer, _texture) != 0) return false;
    const int standIns = stats.standIns;
    if (from == 0) _clear();
    _draw(list, from, end, view, stats);
    SDL_RenderSetClipRect(_renderer, nullptr);
    SDL_SetRenderTarget(_renderer, nullptr);
    _items.assign(list.begin(), list.begin() + static_cast<ptrdiff_t>(end));
    for (DrawItem& item : _items) item.node = nullptr;
    _view = view;
    // A picture that stood in for one still to be drawn at its size is not kept.
    if (stats.standIns != standIns) _items.clear();
    return true;
}

// Copies the backdrop onto the whole output, each channel scaled by keep / 255;
// returns `first`. The darkening is black blended at an opacity, from a texture
// without an alpha channel: the software renderer's fast path.
size_t Backdrop::Copy(size_t first, Uint8 keep) {
    SDL_RenderSetClipRect(_renderer, nullptr);
    SDL_RenderCopy(_renderer, _texture, nullptr, nullptr);
    if (keep < 255 && Black()) {
        SDL_SetTextureAlphaMod(_black, static_cast<Uint8>(255 - keep));
        SDL_RenderCopy(_renderer, _black, nullptr, nullptr);
    }
    return first;
}

// An opaque black texture of the backdrop's size, made on first use.
bool Backdrop::Black() {
    if (_black) return true;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface) return false;
    SDL_FillRect(surface, nullptr, 0);
    _black = SDL_CreateTextureFromSurface(_renderer, surface);
    SDL_FreeSurface(surface);
    if (_black) SDL_SetTextureBlendMode(_black, SDL_BLENDMODE_BLEND);
    return _black != nullptr;
}

}  // namespace Kestrix
