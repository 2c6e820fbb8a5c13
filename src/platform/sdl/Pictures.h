#pragma once
// Pictures by asset name, from the asset folder's art/: SVG drawn by librsvg at the
// pixel size asked for, PNG loaded once and scaled. Each missing name is logged once
// and answered with nothing; the renderer then draws a placeholder.
//
// Thread safety: main thread only.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/scene/Math.h"

struct SDL_Surface;

namespace Kestrix {

class Pictures {
  public:
    static constexpr const char* LOG_TAG = "Pictures";

    // librsvg runs its filters on a pool of threads, one per core unless the
    // environment says otherwise, each keeping its stack and allocator arena resident
    // for good; the game's pictures use no filter worth a thread. Sets the environment
    // for a pool of one (unless it names another size): call before the process starts
    // any thread.
    static void UseOneFilterThread();

    explicit Pictures(std::filesystem::path artDir);
    ~Pictures();
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    // The picture's own size (SVG width and height, PNG pixels), or nullopt when
    // there is no such picture.
    std::optional<Vec2> NaturalSize(const std::string& name);
    // A new ARGB8888 surface (straight alpha) of exactly width x height, or nullptr
    // when the picture is missing or cannot be drawn. The caller frees it.
    SDL_Surface* Rasterize(const std::string& name, int width, int height);
    // Frees the parsed file of `name` (an SVG document holds several times the file's
    // size); its natural size stays known, and the next Rasterize parses it again. For
    // a picture no longer drawn at any size.
    void Forget(const std::string& name);
    // Picture files held parsed now.
    size_t ParsedCount() const;

    // Whether the surface has no transparent pixel (drawn without blending).
    static bool IsOpaque(const SDL_Surface* surface);

    const std::filesystem::path& ArtDir() const { return _artDir; }

    struct Source;  // one parsed picture file (internal)

  private:
    Source* Find(const std::string& name);
    std::unique_ptr<Source> Load(const std::string& name) const;

    std::filesystem::path _artDir;
    std::map<std::string, std::unique_ptr<Source>> _sources;  // null: missing
    std::map<std::string, Vec2> _forgotten;  // natural sizes of pictures parsed once
};

}  // namespace Kestrix
