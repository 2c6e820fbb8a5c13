/*
 * Builds the start-up objects in dependency order and wires them to the frame loop, the crash
 * reports and the main menu. Crash handling comes first, then the container's bindings and start,
 * then the objects that take services from it. Periodic work runs from tick subscriptions the
 * scene holds, and the destructor withdraws what was hooked into objects that outlive it.
 */
#include "backend/StartupScene.h"

#include "backend/AdService.h"
#include "backend/Api.h"
#include "backend/AppConfig.h"
#include "backend/CrashReporting.h"
#include "backend/Global.h"
#include "backend/Login.h"
#include "backend/NotificationService.h"
#include "backend/ProjectInstaller.h"
#include "backend/Session.h"
#include "backend/TransactionManager.h"
#include "backend/Util.h"
#include "gamedata/GameDataManager.h"
#include "platform/Clock.h"
#include "platform/DeepLinks.h"
#include "platform/FatalSignals.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "profile/Cache.h"
#include "profile/Config.h"
#include "profile/ObjectBase.h"
#include "profile/UserData.h"
#include "ui/PopupManager.h"
#include "ui/ScreenManager.h"

namespace Kestrix {

namespace {

// A missing factory is logged and leaves the store null; the rest of the scene is still built.
std::shared_ptr<void> MakeStoreManager() {
    if (!StartupScene::MakeStore) {
        Log::Error("[StartupScene] No store manager: the game world did not set one");
        return nullptr;
    }
    return StartupScene::MakeStore();
}

}  // namespace

StartupScene::StartupScene(Options options)
    : analytics(options.dataDirectory, *options.fileSystem),
      notifications(options.dataDirectory, std::move(options.presenter), *options.fileSystem),
      store(MakeStoreManager()) {
    // Hooked up before the container starts, so that crash messages raised during the remaining
    // set-up are kept as well. The flag false sets these apart from the fatal signals reported
    // below with true.
    _crashSink = CrashReporting::AddSink(
        [this](std::string_view message) { analytics.ReportCrash(std::string(message), false); });
    if (!options.dataDirectory.empty()) {
        // The earlier run's report is taken before the handlers for this run are installed.
        if (auto fatal = FatalSignals::TakeReport(options.dataDirectory))
            analytics.ReportCrash(*fatal, true);
        if (options.catchFatalSignals) FatalSignals::Install(options.dataDirectory);
    }
    ProjectInstaller::InstallBindings(container, {options.dataDirectory, options.configFiles,
                                                  options.configOverrides, options.fileSystem});
    // The order is fixed: bindings, then start, then the Initialization and the Resolve calls that
    // draw on the container.
    container.Start();
    main = std::make_unique<Main>(options.debugBuild || options.logLevel.has_value());
    initialization =
        std::make_unique<Initialization>(container, options.logLevel.value_or(LogLevel::Info));
    // The main menu asks the advertising controller on every entry.
    if (ScreenManager* screens = ScreenManager::TryInstance()) {
        // Both services are resolved once, here, and kept by the hook. If either is missing the
        // hook answers false.
        screens->MainMenuInterstitial = [ads = container.Resolve<AdService>(),
                                         config = container.Resolve<AppConfig>()](
                                            std::function<void()> closed) {
            return ads && config && ads->ConditionallyShowInterstitial(config->AdDelay(), closed);
        };
    }
    // The ones that fell due while the game was closed, then once a second.
    notifications.Deliver(DateUtil::GetUTCTimeStampInSeconds());
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        _deliveryTick = loop->OnTick(FrameLoop::ORDER_MAIN + 2, [this](float dt) {
            _sinceDelivery += dt;
            if (_sinceDelivery < 1) return;
            // The count restarts at zero instead of keeping the remainder, so one long frame
            // causes a single delivery. With frames of 0.4 s, deliveries come every 1.2 s.
            _sinceDelivery = 0;
            notifications.Deliver(DateUtil::GetUTCTimeStampInSeconds());
        });
    }
    // The inbox is polled on each frame, but only when a path was given and listening on it
    // succeeded.
    if (!options.linkInbox.empty() && links.Listen(options.linkInbox)) {
        if (FrameLoop* loop = FrameLoop::TryInstance()) {
            _linkTick = loop->OnTick(FrameLoop::ORDER_MAIN + 3, [this](float) {
                links.Poll([](const std::string& link) { DeepLinks::Receive(link); });
            });
        }
    }
}

void StartupScene::SaveBeforeQuit() {
    Global::CurrentUserData().SaveIfChanged();
}

// The menu hook belongs to the screen manager and would otherwise keep the captured services alive
// after the scene. The subscriptions are declared last, so they are destroyed before the members
// their callbacks use.
StartupScene::~StartupScene() {
    if (ScreenManager* screens = ScreenManager::TryInstance())
        screens->MainMenuInterstitial = nullptr;
    NotificationService::DestroyInstance();
}

}  // namespace Kestrix
