#pragma once
// Asynchronous loading of named assets: pictures and templates.
//
// A load always completes on a later frame, through the frame loop, with success
// or failure; callers must not assume a synchronous answer. Templates are C++
// builder functions registered by name (the screen's assets); pictures resolve
// against the read-only asset folder.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/Singleton.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class AssetStore : public ProcessWide<AssetStore> {
  public:
    static constexpr const char* LOG_TAG = "AssetStore";
    using TemplateBuilder = std::function<std::shared_ptr<Node>()>;

    virtual ~AssetStore() = default;

    // Looks the picture up; `done(true)` when it exists. Failures are logged by name.
    void LoadSprite(const std::string& name, std::function<void(bool loaded)> done);
    // Builds the template; `done(nullptr)` when no builder has that name.
    void LoadTemplate(const std::string& name, std::function<void(std::shared_ptr<Node>)> done);
    // Builds a registered template now (for the screens' own set-up), or nullptr.
    std::shared_ptr<Node> Instantiate(const std::string& name) const;

    void RegisterTemplate(const std::string& name, TemplateBuilder builder) {
        _templates[name] = std::move(builder);
    }
    bool HasTemplate(const std::string& name) const { return _templates.contains(name); }

    // Whether a picture of that name exists.
    virtual bool HasSprite(const std::string& name) const = 0;

  private:
    std::map<std::string, TemplateBuilder> _templates;
};

// Pictures are files "<name>.svg" or "<name>.png" under the asset folder's art/; a
// name that ends in ".png" or ".svg" ("hud/coin_icon.png") is looked up without it.
// The cities' pictures ("paris_background", "paris_card", ...) are streamed per city
// and named without a folder: they are found in art/cities/ too.
class FolderAssetStore final : public AssetStore {
  public:
    static constexpr const char* CITY_FOLDER = "cities";

    explicit FolderAssetStore(std::filesystem::path contentDir) : _dir(std::move(contentDir)) {}
    bool HasSprite(const std::string& name) const override;
    // The picture's file, or an empty path when it does not exist. A name that
    // climbs out of the folder ("..") has none.
    static std::filesystem::path ResolvePicture(const std::filesystem::path& artDir,
                                                const std::string& name);

  private:
    std::filesystem::path _dir;
};

// Knows the pictures it is told about (tests); `acceptAll` makes every name exist.
class MemoryAssetStore final : public AssetStore {
  public:
    explicit MemoryAssetStore(bool acceptAll = false) : _acceptAll(acceptAll) {}
    void AddSprite(const std::string& name) { _sprites.insert(name); }
    void SetAcceptAll(bool acceptAll) { _acceptAll = acceptAll; }
    bool HasSprite(const std::string& name) const override {
        return _acceptAll || _sprites.contains(name);
    }

  private:
    bool _acceptAll;
    std::set<std::string> _sprites;
};

}  // namespace Kestrix
