/*
 * Turns floating-point colours and geometry into SDL's bytes and whole pixels, and draws one
 * texture through a transform. DrawQuad brings the helpers together: an upright transform becomes
 * a rectangle copy with rounded edges, any other becomes two triangles. Nothing is stored here,
 * but blend mode and modulation stay on the texture, so each draw sets them afresh.
 */
#include "platform/sdl/SdlDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestrix::SdlDrawing {

// Clearing the pointer makes a second call do nothing. The size fields stay, so Bytes() still
// reports the old size.
void Free(Texture& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t.texture = nullptr;
}

// The caller keeps `surface`; only the converted copy is freed here. If the conversion fails, the
// original surface is used, and a failed texture creation returns null.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, SDL_Surface* surface, bool opaque) {
    SDL_Surface* rgb =
        opaque ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, rgb ? rgb : surface);
    if (rgb) SDL_FreeSurface(rgb);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Color HexColor(const std::string& hex, Color base) {
    // Only the length is checked, and the first character is skipped unread. "#FF8000" gives 1,
    // 128 / 255 and 0.
    if (hex.size() != 7) return base;
    const unsigned long v = std::strtoul(hex.c_str() + 1, nullptr, 16);
    return {static_cast<float>((v >> 16) & 0xFF) / 255.0f,
            static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f,
            base.a};
}

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Scaling and mirroring pass. The tolerance shifts a point by less than 0.1 pixel over a length of
// 1000.
bool Unrotated(const Affine& m) {
    return std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f;
}

std::optional<Uint8> Darkening(Color tint) {
    // Compared as bytes, so a red of 0.001 still counts as black.
    if (Channel(tint.r) != 0 || Channel(tint.g) != 0 || Channel(tint.b) != 0 ||
        Channel(tint.a) == 255)
        return std::nullopt;
    return static_cast<Uint8>(255 - Channel(tint.a));
}

// Spans 0 to 10.4 and 10.4 to 20.6 become 0 to 10 and 10 to 21: the widths differ, but the shared
// edge does not.
SDL_Rect EdgeRect(Vec2 p0, Vec2 p1) {
    const int x0 = static_cast<int>(std::lround(std::min(p0.x, p1.x)));
    const int y0 = static_cast<int>(std::lround(std::min(p0.y, p1.y)));
    const int x1 = static_cast<int>(std::lround(std::max(p0.x, p1.x)));
    const int y1 = static_cast<int>(std::lround(std::max(p0.y, p1.y)));
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

void DrawQuad(SDL_Renderer* r, const Texture& t, Vec2 lo, Vec2 hi, const Affine& m, Color c,
              bool additive) {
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
        // Edges at 10.4 and 110.6 round to a width of 101, yet the true width of 100.2 matches a
        // texture of 100, so 100 is used.
        if (std::fabs(h - static_cast<float>(t.height)) < 0.5f) dst.h = t.height;
        if (dst.w <= 0 || dst.h <= 0) return;
        SDL_SetTextureColorMod(t.texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(t.texture, color.a);
        // EdgeRect sorts the corners and so loses any mirroring; the signs of the scales bring it
        // back.
        const int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d < 0 ? SDL_FLIP_VERTICAL : 0);
        if (flip) {
            SDL_RenderCopyEx(r, t.texture, nullptr, &dst, 0, nullptr,
                             static_cast<SDL_RendererFlip>(flip));
        } else {
            SDL_RenderCopy(r, t.texture, nullptr, &dst);
        }
        return;
    }
    // On this path the vertices carry the tint, so the texture's own modulation goes back to
    // neutral.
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

}  // namespace Kestrix::SdlDrawing
