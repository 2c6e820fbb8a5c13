#pragma once
// WindowGame: the game world behind the window — the platform services with real
// pictures, sound and time, then the game world (its process-wide components, the
// content, the string table and the round's scene) — ready for a round. It has no
// window itself: the window app draws its scene and feeds it input, so all of this runs
// in tests too. Destroying it resets every class-level store.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "autoplay/GameWorld.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/FrameLoop.h"
#include "platform/KeyValueStore.h"
#include "platform/scene/Scene.h"

namespace Kestrix {

// The window's platform services, made before the game world's components and gone
// after them.
struct WindowServices {
    WindowServices(const std::filesystem::path& contentDir, std::unique_ptr<AudioOutput> audio)
        : assets(contentDir), audioOutput(std::move(audio)) {}

    FrameLoop loop;
    Scene scene;
    std::unique_ptr<KeyValueStore> store;
    FolderAssetStore assets;
    Device device;
    std::unique_ptr<AudioOutput> audioOutput;
};

class WindowGame : public WindowServices, public GameWorld {
  public:
    struct Options {
        bool tablet = false;
        uint32_t seed = 1;
        bool debugBuild = true;
        std::filesystem::path contentDir;  // content/: art, strings
        std::string contentFile;           // the static data file
        std::string language;              // a language code; empty: the device's
        // The start-up brings the content and the profile from the backend and raises
        // StartGame (Main); the player's key-value store is then the file here.
        bool startUp = false;
        std::filesystem::path dataDirectory;
    };

    // `audio` becomes the game's sound output (it registers itself when made).
    WindowGame(const Options& options, std::unique_ptr<AudioOutput> audio);

    Vec2 CanvasSize() { return scene.Root().size; }

    // The main menu, as the game shows it once it has started.
    void ShowMainMenu();
};

}  // namespace Kestrix
