/*
 * Holds a picture in a 32-bit memory surface that an SDL software renderer draws into, so tests
 * can look at the result. Drawing goes in through the renderer, while Pixel reads the surface
 * directly and both counting methods go through Pixel. The driver settings are environment
 * variables, filled in during static initialisation, ahead of the SDL start-up that reads them.
 * Save puts the picture under the artifact folder.
 */
#include "Offscreen.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Kestrix::Testing {
namespace {

// No display and no sound card needed: SDL's offscreen video, the dummy sound driver
// and a framebuffer without a hidden OpenGL texture, unless the caller chose others.
const bool DRIVERS_CHOSEN = [] {
    // The final 0 means no overwriting: a value already in the environment wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    return true;
}();

}  // namespace

Offscreen::Offscreen(int width, int height) {
    _surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!_surface) throw std::runtime_error(SDL_GetError());
    _renderer = SDL_CreateSoftwareRenderer(_surface);
    if (!_renderer) throw std::runtime_error(SDL_GetError());
}

Offscreen::~Offscreen() {
    // The renderer goes first because it draws into the surface.
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_surface) SDL_FreeSurface(_surface);
}

int Offscreen::Width() const {
    return _surface->w;
}
int Offscreen::Height() const {
    return _surface->h;
}

Rgb Offscreen::Pixel(int x, int y) const {
    // A point outside reads the nearest edge pixel: x = 400 in a picture 400 wide reads column
    // 399.
    x = std::clamp(x, 0, _surface->w - 1);
    y = std::clamp(y, 0, _surface->h - 1);
    // The pitch is a row's length in bytes, so the row is found in bytes before x counts pixels.
    const auto* row = static_cast<const uint8_t*>(_surface->pixels) + y * _surface->pitch;
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    // Alpha is dropped: 0xFF102030 gives 16, 32, 48.
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
            static_cast<int>(p & 255)};
}

int Offscreen::CountDifferent(const Offscreen& other, int x0, int y0, int x1, int y1,
                              int tolerance) const {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb a = Pixel(x, y), b = other.Pixel(x, y);
            if (std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
                std::abs(a.b - b.b) > tolerance)
                ++count;
        }
    }
    return count;
}

int Offscreen::CountBrighter(int x0, int y0, int x1, int y1, int luma) const {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) count += Pixel(x, y).Luma() > luma ? 1 : 0;
    }
    return count;
}

void Offscreen::CopyFrom(const Offscreen& other) {
    // The byte count is this surface's, so both pictures must have the same size.
    std::memcpy(_surface->pixels, other._surface->pixels,
                static_cast<size_t>(_surface->pitch) * _surface->h);
}

std::filesystem::path Offscreen::Save(const std::string& name) const {
    const std::filesystem::path dir = ArtifactDirectory() / "render";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / (name + ".png");
    IMG_SavePNG(_surface, file.c_str());
    return file;
}

std::filesystem::path ArtifactDirectory() {
    // An empty variable counts as unset.
    if (const char* dir = std::getenv("KESTRIX_TEST_ARTIFACTS"); dir && *dir) return dir;
    return KESTRIX_TEST_ARTIFACTS_DIR;
}

}  // namespace Kestrix::Testing
