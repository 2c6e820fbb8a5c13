/*
 * Turns a picture address into an asset name and has the asset store load the sprite of that name.
 * An address that AssetNameFor refuses does not reach the store; refused and missing pictures
 * alike end in one logged warning and a callback with no name.
 */
#include "ui/StreamingAssets.h"

#include "platform/Assets.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"

namespace Kestrix {
namespace {

void Failed(const std::string& error, const std::string& url) {
    Log::Warning(std::string(StreamingAssets::LOG_TAG) + " Error downloading image " + error +
                 ", URL:" + url);
}

}  // namespace

std::optional<std::string> StreamingAssets::AssetNameFor(const std::string& imagePath) {
    if (imagePath.empty() || imagePath.size() > MAX_ADDRESS_LENGTH) return std::nullopt;
    std::string name = imagePath;
    const std::string base = PICTURE_BASE_URL;
    // An address without the base counts as an asset name already, so "a/7" and the base followed
    // by "a/7" both give "a/7". The base alone gives none.
    if (name.starts_with(base)) name = name.substr(base.size());
    if (name.empty() || name.find("://") != std::string::npos) return std::nullopt;
    return name;
}

void StreamingAssets::LoadServerTexture(const std::string& imagePath,
                                        TextureCallback loadedCallback) {
    const std::optional<std::string> name = AssetNameFor(imagePath);
    AssetStore* assets = AssetStore::TryInstance();
    if (!name || !assets) {
        Failed(name ? "no asset store" : "address outside the picture folder", imagePath);
        // Still on a later frame, like every load.
        if (FrameLoop* loop = FrameLoop::TryInstance()) {
            loop->CallNextFrame([loadedCallback] {
                if (loadedCallback) loadedCallback(std::nullopt);
            });
        } else if (loadedCallback) {
            // Without a frame loop there is no later frame to wait for, so the callback runs
            // before this function returns.
            loadedCallback(std::nullopt);
        }
        return;
    }
    assets->LoadSprite(*name, [name = *name, imagePath, loadedCallback](bool loaded) {
        if (!loaded) Failed("not found", imagePath);
        if (loadedCallback)
            loadedCallback(loaded ? std::optional<std::string>(name) : std::nullopt);
    });
}

}  // namespace Kestrix
