/*
 * Looks up pictures and builds templates by name, then reports through a callback. LoadSprite and
 * LoadTemplate do their work at once and defer only the answer, through OnLaterFrame. Pictures
 * depend on the subclass's HasSprite, which for the folder store means ResolvePicture finding a
 * file.
 */
#include "platform/Assets.h"

#include "platform/FrameLoop.h"

namespace Kestrix {
namespace {

void OnLaterFrame(std::function<void()> call) {
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        loop->CallNextFrame(std::move(call));
    } else {
        // With no frame loop the callback runs before the load function returns.
        call();
    }
}

}  // namespace

void AssetStore::LoadSprite(const std::string& name, std::function<void(bool)> done) {
    const bool found = HasSprite(name);
    if (!found) Log::Tagged(LogLevel::Warning, LOG_TAG, "Picture not found: " + name);
    // The answer is captured by value, so a picture added before the callback runs does not change
    // it.
    OnLaterFrame([done = std::move(done), found] {
        if (done) done(found);
    });
}

std::shared_ptr<Node> AssetStore::Instantiate(const std::string& name) const {
    auto it = _templates.find(name);
    if (it == _templates.end()) return nullptr;
    // Runs the builder on each call.
    return it->second();
}

void AssetStore::LoadTemplate(const std::string& name,
                              std::function<void(std::shared_ptr<Node>)> done) {
    auto node = Instantiate(name);
    if (!node) Log::Tagged(LogLevel::Error, LOG_TAG, "Template not found: " + name);
    // Mutable lets the callback take the node out of the closure instead of sharing it.
    OnLaterFrame([done = std::move(done), node = std::move(node)]() mutable {
        if (done) done(std::move(node));
    });
}

std::filesystem::path FolderAssetStore::ResolvePicture(const std::filesystem::path& artDir,
                                                       const std::string& name) {
    std::string stem = name;
    for (const char* ext : {".png", ".svg"}) {
        // "hud/coin_icon.png" becomes "hud/coin_icon", so a name ending in .png can resolve to an
        // .svg file.
        if (stem.size() > 4 && stem.ends_with(ext)) stem.resize(stem.size() - 4);
    }
    // Joining a path that starts with '/' would discard the folder in front of it.
    if (stem.empty() || stem.front() == '/' || stem.find("..") != std::string::npos) return {};
    std::error_code ec;
    // The art folder wins over cities, and within each folder .svg wins over .png.
    for (const std::filesystem::path& dir : {artDir, artDir / CITY_FOLDER}) {
        for (const char* ext : {".svg", ".png"}) {
            std::filesystem::path file = dir / (stem + ext);
            if (std::filesystem::is_regular_file(file, ec)) return file;
        }
    }
    return {};
}

bool FolderAssetStore::HasSprite(const std::string& name) const {
    return !ResolvePicture(_dir / "art", name).empty();
}

}  // namespace Kestrix
