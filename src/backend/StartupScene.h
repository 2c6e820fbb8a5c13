#pragma once
// StartupScene: the objects of the start-up scene, put together — the platform
// services behind the start-up (analytics and crash reports in the data directory,
// local notifications, the dependency-injection container), the HTTP transport's
// SimpleHttpClient, Main, Initialization, the report uploader, the store manager
// (which starts on StartGame) and the inbox of deep links handed over by later starts
// of the game — for the game on any front end and for the tests.
//
// Build it on a platform that already has its frame loop, scene, key-value store,
// device and HTTP client; then Start(). While it lives, due notifications are shown
// once a second (and at once on start, for those that fell due while the game was
// closed), every crash report is kept and sent, and a fatal signal of an earlier run
// becomes a report at start.
//
// Main thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/Initialization.h"
#include "backend/Main.h"
#include "backend/ReportUploader.h"
#include "backend/SimpleHttpClient.h"
#include "platform/AnalyticsService.h"
#include "platform/Container.h"
#include "platform/FileSystem.h"
#include "platform/LinkInbox.h"
#include "platform/LocalNotifications.h"

namespace Kestrix {

class StartupScene {
  public:
    struct Options {
        // The player's data folder; empty: nothing is kept on disk.
        std::filesystem::path dataDirectory;
        // Every file call for what is kept there; it must outlive the scene.
        FileSystem* fileSystem = &FileSystem::Posix();
        std::vector<std::filesystem::path> configFiles;
        std::map<std::string, std::string> configOverrides;
        std::unique_ptr<NotificationPresenter> presenter;  // none: log lines
        bool debugBuild = true;
        // The command line's --log LEVEL: the logger stays on at that level, also in
        // a release build (where Main otherwise switches it off).
        std::optional<LogLevel> logLevel;
        // Catch fatal signals for the next start's report (the app, not tests).
        bool catchFatalSignals = false;
        // Where later starts of the game hand their deep links to this one; empty: nowhere.
        std::filesystem::path linkInbox;
    };

    explicit StartupScene(Options options);
    ~StartupScene();
    StartupScene(const StartupScene&) = delete;
    StartupScene& operator=(const StartupScene&) = delete;

    void Start() { initialization->Start(); }
    // Before the game quits: the signed-in profile's changes that no save has carried yet
    // are sent, so that the next start has them; the caller lets the requests finish.
    void SaveBeforeQuit();

    // Makes the store manager the scene owns; the game world fills it and empties it
    // when it goes.
    static inline std::function<std::shared_ptr<void>()> MakeStore;

    Container container;
    AnalyticsService analytics;
    LocalNotifications notifications;
    SimpleHttpClient simpleHttp;
    std::unique_ptr<Main> main;
    std::unique_ptr<Initialization> initialization;
    ReportUploader uploader;
    std::shared_ptr<void> store;  // the store manager, owned here for its lifetime only
    LinkInbox links;

  private:
    Subscription _crashSink, _deliveryTick, _linkTick;
    float _sinceDelivery = 0;
};

}  // namespace Kestrix
