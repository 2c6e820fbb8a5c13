#pragma once
// WindowGame: the game world behind the window — the platform services with real
// pictures, sound and time, the game's process-wide components, the content, the
// string table and the round's scene — ready for a round. It has no window itself:
// the window app draws its scene and feeds it input, so all of this runs in tests
// too. Destroying it resets every class-level store.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/FrameLoop.h"
#include "platform/KeyValueStore.h"
#include "platform/scene/Scene.h"
#include "round/GameController.h"
#include "round/GameScreen.h"
#include "social/ProfileSocialHost.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace Kestrix {

class WindowGame {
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
    ~WindowGame();
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;

    bool ContentLoaded() const { return _contentLoaded; }
    GameController& Controller() const { return *_controller; }
    GameScreen& Screen() const { return *_screen; }
    Vec2 CanvasSize() { return scene.Root().size; }
    // The round's screen was built for the tablet layout (else the phone's).
    bool Tablet() const { return _tablet; }

    // Prepares a solo round and switches to the game screen, as the solo menu does.
    void StartSoloRound(int numCards);
    // The main menu, as the game shows it once it has started.
    void ShowMainMenu();

    FrameLoop loop;
    Scene scene;
    std::unique_ptr<KeyValueStore> store;
    FolderAssetStore assets;
    Device device;
    std::unique_ptr<AudioOutput> audioOutput;
    ScreenManager screens;
    DialogScreenManager dialogs;
    AudioEngine audio;
    Localization localization;
    ProfileSocialHost social;  // the social rules reach the profile through it

  private:
    bool _tablet = false;
    bool _contentLoaded = true;
    GameController* _controller = nullptr;
    GameScreen* _screen = nullptr;
};

}  // namespace Kestrix
