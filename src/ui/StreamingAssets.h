#pragma once
// StreamingAssets: pictures that arrive by address. A "server texture" (a social
// opponent's picture) is named by an address; the picture base URL is stripped from
// it and the rest is loaded from the read-only asset folder, so no picture is ever
// fetched from elsewhere.
//
// Loads complete on a later frame (through the asset store). Main thread only.
#include <functional>
#include <optional>
#include <string>

namespace Kestrix {

class StreamingAssets {
  public:
    static constexpr const char* LOG_TAG = "[StreamingAssets]";
    // Where the backend's picture addresses point; the rest of an address is the
    // picture's path in the asset folder.
    static constexpr const char* PICTURE_BASE_URL = "https://pictures.kestrix.invalid/";
    static constexpr size_t MAX_ADDRESS_LENGTH = 512;

    // The loaded picture's sprite name, or none (logged) when the address names no
    // picture of the asset folder.
    using TextureCallback = std::function<void(std::optional<std::string> sprite)>;

    static void LoadServerTexture(const std::string& imagePath, TextureCallback loadedCallback);
    // The asset name an address stands for; none for an address outside the base
    // (another host, or too long).
    static std::optional<std::string> AssetNameFor(const std::string& imagePath);
};

}  // namespace Kestrix
