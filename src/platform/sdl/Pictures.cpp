/*
 * Turns named picture files into ARGB surfaces at a requested pixel size. Find parses a file on
 * first use and caches the result, including a null for failure; Rasterize then draws the SVG or
 * scales the PNG from that cached source. Forget trades a parsed source for its bare size, which
 * NaturalSize answers from until Rasterize loads the file again.
 */
#include "platform/sdl/Pictures.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Assets.h"
#include "platform/Log.h"

namespace Kestrix {

// One picture file, parsed once: an SVG document or a decoded PNG.
struct Pictures::Source {
    // The loaders set exactly one of the two pointers, and Rasterize chooses its path by whether
    // `svg` is set. The source owns both.
    RsvgHandle* svg = nullptr;
    SDL_Surface* png = nullptr;
    Vec2 size;
    ~Source() {
        if (svg) g_object_unref(svg);
        if (png) SDL_FreeSurface(png);
    }
};

namespace {

std::unique_ptr<Pictures::Source> LoadSvg(const std::filesystem::path& file) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
    if (!handle) {
        Log::Tagged(LogLevel::Error, Pictures::LOG_TAG,
                    "Cannot read " + file.string() + ": " + (error ? error->message : "?"));
        if (error) g_error_free(error);
        return nullptr;
    }
    auto source = std::make_unique<Pictures::Source>();
    source->svg = handle;
    gdouble w = 0, h = 0;
    // Without a usable size in pixels, such as a width given in percent, the viewBox gives the
    // size; with no viewBox either, it is 100 x 100.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
        gboolean hasViewBox = false;
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr,
                                             &hasViewBox, &viewBox);
        w = hasViewBox ? viewBox.width : 100;
        h = hasViewBox ? viewBox.height : 100;
    }
    source->size = {static_cast<float>(w), static_cast<float>(h)};
    return source;
}

std::unique_ptr<Pictures::Source> LoadPng(const std::filesystem::path& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) {
        Log::Tagged(LogLevel::Error, Pictures::LOG_TAG,
                    "Cannot read " + file.string() + ": " + IMG_GetError());
        return nullptr;
    }
    // A fixed 32-bit format whatever the file held, so a PNG source has the same layout as the
    // surfaces made from it.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return nullptr;
    auto source = std::make_unique<Pictures::Source>();
    source->png = argb;
    source->size = {static_cast<float>(argb->w), static_cast<float>(argb->h)};
    return source;
}

// Cairo gives premultiplied alpha; SDL blends straight alpha.
void CopyUnpremultiplied(const unsigned char* from, int fromStride, SDL_Surface* to) {
    // Rows are addressed through each surface's own stride, since either may pad its rows.
    for (int y = 0; y < to->h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(from + y * fromStride);
        auto* dst =
            reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(to->pixels) + y * to->pitch);
        for (int x = 0; x < to->w; ++x) {
            const uint32_t p = src[x];
            const uint32_t a = p >> 24;
            // Zero alpha would divide by zero below, and at full alpha both forms are equal.
            if (a == 0 || a == 255) {
                dst[x] = a == 0 ? 0 : p;
                continue;
            }
            // Divides by alpha with rounding: a stored 64 at alpha 128 becomes (64 * 255 + 64) /
            // 128 = 128. The cap keeps a channel larger than its alpha from spilling into the
            // neighbouring bits.
            auto channel = [a](uint32_t c) {
                return std::min<uint32_t>(255, (c * 255 + a / 2) / a);
            };
            dst[x] = (a << 24) | (channel((p >> 16) & 255) << 16) | (channel((p >> 8) & 255) << 8) |
                     channel(p & 255);
        }
    }
}

// Renders into a temporary cairo surface, then copies into a new SDL surface that the caller owns.
// Null when cairo, librsvg or SDL fails.
SDL_Surface* DrawSvg(RsvgHandle* svg, int width, int height) {
    cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(canvas) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns an error object rather than null, and that too has to be released.
        cairo_surface_destroy(canvas);
        return nullptr;
    }
    cairo_t* cr = cairo_create(canvas);
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(svg, cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(canvas);
    SDL_Surface* out = nullptr;
    if (drawn) {
        out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (out) {
            CopyUnpremultiplied(cairo_image_surface_get_data(canvas),
                                cairo_image_surface_get_stride(canvas), out);
        }
    }
    cairo_surface_destroy(canvas);
    return out;
}

SDL_Surface* ScalePng(SDL_Surface* png, int width, int height) {
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // Without blending, the source's alpha is copied as it is instead of being mixed with the
    // empty target.
    SDL_SetSurfaceBlendMode(png, SDL_BLENDMODE_NONE);
    // The picture is stretched to fill the target; its proportions are the caller's concern.
    SDL_Rect dst{0, 0, width, height};
    SDL_BlitScaled(png, nullptr, out, &dst);
    return out;
}

}  // namespace

void Pictures::UseOneFilterThread() {
    // The final 0 leaves a value already in the environment untouched.
    setenv("RAYON_NUM_THREADS", "1", 0);  // read when the pool starts, at the first picture
}

Pictures::Pictures(std::filesystem::path artDir) : _artDir(std::move(artDir)) {}

// Defined here because destroying the map's unique_ptrs needs the complete Source type.
Pictures::~Pictures() = default;

std::unique_ptr<Pictures::Source> Pictures::Load(const std::string& name) const {
    const std::filesystem::path file = FolderAssetStore::ResolvePicture(_artDir, name);
    if (file.empty()) {
        Log::Tagged(LogLevel::Warning, LOG_TAG, "Picture not found: " + name);
        return nullptr;
    }
    return file.extension() == ".svg" ? LoadSvg(file) : LoadPng(file);
}

// The null of a failed load is stored as well, so a missing picture is looked up and logged once.
// The pointer stays valid until Forget drops the name.
Pictures::Source* Pictures::Find(const std::string& name) {
    auto it = _sources.find(name);
    if (it != _sources.end()) return it->second.get();
    // The name moves back to `_sources`, which keeps it in at most one of the two maps.
    _forgotten.erase(name);
    return _sources.emplace(name, Load(name)).first->second.get();
}

std::optional<Vec2> Pictures::NaturalSize(const std::string& name) {
    // Asked first, so that a size query does not parse a forgotten file again.
    if (auto it = _forgotten.find(name); it != _forgotten.end()) return it->second;
    Source* source = Find(name);
    if (!source) return std::nullopt;
    return source->size;
}

SDL_Surface* Pictures::Rasterize(const std::string& name, int width, int height) {
    Source* source = Find(name);
    if (!source || width <= 0 || height <= 0) return nullptr;
    return source->svg ? DrawSvg(source->svg, width, height) : ScalePng(source->png, width, height);
}

void Pictures::Forget(const std::string& name) {
    auto it = _sources.find(name);
    if (it == _sources.end() || !it->second) return;  // a missing one stays known as missing
    // The size is saved before the erase destroys the source that holds it.
    _forgotten[name] = it->second->size;
    _sources.erase(it);
}

size_t Pictures::ParsedCount() const {
    // Null entries stand for pictures that failed to load and are not counted.
    return static_cast<size_t>(
        std::count_if(_sources.begin(), _sources.end(),
                      [](const auto& entry) { return entry.second != nullptr; }));
}

// Reads the top byte of 32-bit pixels as alpha, so the surface must be ARGB8888, as those from
// Rasterize are. Stops at the first pixel below 255.
bool Pictures::IsOpaque(const SDL_Surface* surface) {
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] >> 24) != 255) return false;
        }
    }
    return true;
}

}  // namespace Kestrix
