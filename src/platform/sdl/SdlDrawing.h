#pragma once
// The drawing primitives the renderer's parts share: a texture with its size and the
// frame it was last drawn in, colour channels, pixel rectangles, and a texture drawn
// as a quad through a transform. Inside kestrix_sdl only: it includes SDL.
//
// Thread safety: main thread only, on the thread that owns the SDL renderer.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/scene/Math.h"

namespace Kestrix::SdlDrawing {

struct Texture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool opaque = false;
    int64_t lastFrame = 0;
    size_t Bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};

void Free(Texture& t);

// An `opaque` surface becomes a texture without an alpha channel: the software
// renderer blends such a texture at an opacity (a fade) many times faster.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, SDL_Surface* surface, bool opaque = false);

uint8_t Channel(float v);

// "#RRGGBB" as a colour with `base`'s alpha.
Color HexColor(const std::string& hex, Color base);

float Length(float x, float y);

// Whether `m` neither rotates nor shears: rectangles stay upright, drawn as rectangles.
bool Unrotated(const Affine& m);

// A black fill at opacity a darkens by (1 - a): the share of each channel it keeps; none
// for any other colour, or an opaque one.
std::optional<Uint8> Darkening(Color tint);

// The pixels between two corners, each edge rounded on its own: rectangles that meet on
// the canvas meet in pixels too, with neither a gap nor a doubled row between them.
SDL_Rect EdgeRect(Vec2 p0, Vec2 p1);

// A quad of `texture` over the local rectangle [lo, hi], through `m` (local to pixels).
void DrawQuad(SDL_Renderer* r, const Texture& t, Vec2 lo, Vec2 hi, const Affine& m, Color c,
              bool additive = false);

}  // namespace Kestrix::SdlDrawing
