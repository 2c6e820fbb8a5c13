#pragma once
// StartupWorld: one start of the game on the headless platform — the player's files in
// a data folder (key-value store, identity, analytics, notifications), the real
// network client and the start-up scene — against a real backend. Several worlds in
// turn over one folder are the same player starting the game again.
//
// BackendServer: the server library on 127.0.0.1 over a SQLite file in its own
// folder, with the services it was asked for counted.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "autoplay/GameWiring.h"
#include "backend/StartupScene.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/FrameLoop.h"
#include "platform/KeyValueStore.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/scene/Scene.h"
#include "server/Backend.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace Kestrix::Testing {

// A folder of its own, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return _path; }

  private:
    std::filesystem::path _path;
};

class BackendServer {
  public:
    // `content`: the static data file it seeds from; `port` 0: an ephemeral one.
    explicit BackendServer(const std::filesystem::path& folder,
                           const std::string& content = KESTRIX_CONTENT_FILE, uint16_t port = 0);
    ~BackendServer();
    void Stop();
    std::string BaseUrl() const { return _backend->BaseUrl(); }
    uint16_t Port() const { return _backend->Port(); }
    // Requests of the service (e.g. "user.register") answered so far.
    int Count(const std::string& service) const;

  private:
    mutable std::mutex _mutex;
    std::map<std::string, int> _counts;
    std::unique_ptr<Server::Backend> _backend;
};

class StartupWorld {
  public:
    // Points the game at `baseUrl` and builds the start-up scene over `dataDirectory`;
    // Start() runs it.
    StartupWorld(const std::filesystem::path& dataDirectory, const std::string& baseUrl,
                 std::unique_ptr<NotificationPresenter> presenter = nullptr);
    ~StartupWorld();

    void Start() { startup->Start(); }
    // Frames (waiting on the network in between) until `done` holds; false when it did
    // not within `seconds`.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10);
    // The open dialog's type, or None.
    DialogScreenType OpenDialog() const;
    // Presses the open dialog's button of that kind.
    void Press(KestrixButtonType button) { dialogs.OnDialogButtonClick(button); }

    FrameLoop loop;
    Scene scene;
    FileKeyValueStore store;
    MemoryAssetStore assets{true};
    HeadlessAudioOutput audioOutput;
    Device device;
    GameWiring wiring;
    ScreenManager screens;
    DialogScreenManager dialogs;
    AudioEngine audio;
    Localization localization;
    CurlHttpClient http;
    std::unique_ptr<StartupScene> startup;
};

}  // namespace Kestrix::Testing
