/*
 * Makes textures for pictures and text runs on demand and frees them once they go unused. Picture
 * and TextRun stamp what they return with the current frame, and Sweep measures age from those
 * stamps. BeginFrame therefore comes first in a frame; it also starts the clock for the raster
 * budget. The byte totals grow with each texture stored and shrink with each one swept, and the
 * picture total decides how hard SweepPictures cuts.
 */
#include "platform/sdl/TextureCache.h"

#include <SDL_ttf.h>

#include <cstdlib>

namespace Kestrix {
namespace {

// Pictures not used for this many frames are freed.
constexpr int64_t PICTURE_MAX_AGE = 600;

}  // namespace

using SdlDrawing::Free;
using SdlDrawing::MakeTexture;

TextureCache::TextureCache(SDL_Renderer* renderer, Pictures& pictures, FontSet& fonts,
                           const SdlRenderer::Options& options)
    : _renderer(renderer),
      _pictures(pictures),
      _fonts(fonts),
      _budgetBytes(options.textureBudgetBytes),
      _rasterBudgetMs(options.rasterBudgetMs) {
    MakePlaceholder();
}

TextureCache::~TextureCache() {
    for (auto& [name, sizes] : _pictureTextures) {
        for (Texture& t : sizes) Free(t);
    }
    for (auto& [key, t] : _textTextures) Free(t);
    Free(_placeholder);
}

void TextureCache::BeginFrame(int64_t frame) {
    _frame = frame;
    _frameStart = std::chrono::steady_clock::now();
}

size_t TextureCache::PictureCount() const {
    size_t count = 0;
    for (const auto& [name, sizes] : _pictureTextures) count += sizes.size();
    return count;
}

// Counts all the time since BeginFrame, not just the time spent rasterizing.
bool TextureCache::OverRasterBudget() const {
    const auto spent = std::chrono::steady_clock::now() - _frameStart;
    return std::chrono::duration<float, std::milli>(spent).count() > _rasterBudgetMs;
}

const TextureCache::Texture* TextureCache::Picture(const std::string& name, int pw, int ph,
                                                   SdlRenderer::Stats& stats) {
    // This adds an empty entry even for a name that turns out to be missing; SweepPictures removes
    // it later.
    auto& sizes = _pictureTextures[name];
    Texture* nearest = nullptr;
    for (Texture& t : sizes) {
        if (t.width == pw && t.height == ph) {
            t.lastFrame = _frame;
            return &t;
        }
        // Only widths are compared: with 64 and 128 at hand, a request for 100 gets 128, which is
        // 28 away and not 36.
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
        // Only a picture without a natural size is remembered as missing and not tried again. A
        // failure at one size leaves later calls free to retry.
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
    // Growing the vector can move its elements, so a pointer from an earlier call for the same
    // name must not be used after this.
    sizes.push_back(t);
    return &sizes.back();
}

void TextureCache::MakePlaceholder() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    for (int y = 0; y < 16; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
        // Squares of four pixels: at x=5, y=0 the sum is 1, odd, so magenta; at x=5, y=5 it is 2,
        // so the dark colour.
        for (int x = 0; x < 16; ++x) row[x] = ((x / 4 + y / 4) % 2) ? 0xFFFF00FFu : 0xFF200020u;
    }
    _placeholder.texture = MakeTexture(_renderer, s);
    _placeholder.width = _placeholder.height = 16;
    _placeholder.opaque = true;
    SDL_FreeSurface(s);
}

const TextureCache::Texture* TextureCache::TextRun(const std::string& run, int px, int outline,
                                                   SDL_Color color, SdlRenderer::Stats& stats) {
    // The run comes last because it may hold any character, while the fields before it are plain
    // numbers. Alpha is not in the key, so callers must pass the same one each time; TextPainter
    // passes 255 and fades when drawing.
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
    // Failures are not stored, so the next call for this run tries again.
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
    // Unlike the picture sizes in their vectors, map elements do not move, so this pointer holds
    // until SweepTexts erases the entry.
    return &_textTextures.emplace(std::move(key), t).first->second;
}

void TextureCache::Sweep() {
    SweepTexts();
    // Texts are swept at every call, fonts and pictures only on each 30th frame or at once when
    // pictures exceed the budget.
    if (_frame % 30 != 0 && _pictureBytes <= _budgetBytes) return;
    // A font at a size no text has asked for in a while is closed: each holds its
    // face, its glyphs and its shaping tables, and animated texts pass through many
    // sizes.
    _fonts.CloseUnusedSince(_frame - TEXT_MAX_AGE);
    SweepPictures();
}

void TextureCache::SweepTexts() {
    for (auto it = _textTextures.begin(); it != _textTextures.end();) {
        if (_frame - it->second.lastFrame > TEXT_MAX_AGE) {
            _textBytes -= it->second.Bytes();
            Free(it->second);
            it = _textTextures.erase(it);
        } else {
            ++it;
        }
    }
}

// Old sizes go first; over budget, the least recently used go too. A picture left at no
// size lets its parsed file go as well.
void TextureCache::SweepPictures() {
    // Over budget, whatever was used in this frame or the one before still stays, so pictures on
    // screen are not redrawn each frame and the total can remain above the budget.
    const int64_t maxAge = _pictureBytes > _budgetBytes ? 1 : PICTURE_MAX_AGE;
    for (auto it = _pictureTextures.begin(); it != _pictureTextures.end();) {
        std::erase_if(it->second, [&](Texture& t) {
            // The predicate runs once per texture, so its bytes are subtracted and it is freed
            // exactly once.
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

}  // namespace Kestrix
