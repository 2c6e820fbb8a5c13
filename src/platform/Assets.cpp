#include "platform/Assets.h"

#include "platform/FrameLoop.h"

namespace Kestrix {
namespace {

void OnLaterFrame(std::function<void()> call) {
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        loop->CallNextFrame(std::move(call));
    } else {
        call();
    }
}

}  // namespace

void AssetStore::LoadSprite(const std::string& name, std::function<void(bool)> done) {
    const bool found = HasSprite(name);
    if (!found) Log::Tagged(LogLevel::Warning, LOG_TAG, "Picture not found: " + name);
    OnLaterFrame([done = std::move(done), found] {
        if (done) done(found);
    });
}

std::shared_ptr<Node> AssetStore::Instantiate(const std::string& name) const {
    auto it = _templates.find(name);
    if (it == _templates.end()) return nullptr;
    return it->second();
}

void AssetStore::LoadTemplate(const std::string& name,
                              std::function<void(std::shared_ptr<Node>)> done) {
    auto node = Instantiate(name);
    if (!node) Log::Tagged(LogLevel::Error, LOG_TAG, "Template not found: " + name);
    OnLaterFrame([done = std::move(done), node = std::move(node)]() mutable {
        if (done) done(std::move(node));
    });
}

bool FolderAssetStore::HasSprite(const std::string& name) const {
    std::error_code ec;
    const auto base = _dir / "art" / name;
    return std::filesystem::exists(base.string() + ".svg", ec) ||
           std::filesystem::exists(base.string() + ".png", ec);
}

}  // namespace Kestrix
