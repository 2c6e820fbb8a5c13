/*
 * Registers factories with the container; the eager AppAuth and AppConfig resolve the two platform
 * services when they are made.
 */
#include "backend/ProjectInstaller.h"

#include "backend/AdService.h"
#include "backend/AppAuth.h"
#include "backend/AppConfig.h"
#include "platform/AnonymousAuth.h"
#include "platform/Log.h"
#include "platform/RemoteConfig.h"

namespace Kestrix {

std::shared_ptr<AdService> ProjectInstaller::MakeAds() {
    // The advertising binding is eager, so the hook must be set before the container starts;
    // otherwise the binding yields null.
    if (!MakeAdService) {
        Log::Tagged(LogLevel::Error, "ProjectInstaller",
                    "No advertising service: the game world did not set one");
        return nullptr;
    }
    return MakeAdService();
}

void ProjectInstaller::InstallBindings(Container& container, const Settings& settings) {
    // The factory may run after `settings` is gone, so it keeps its own copy of the path. The file
    // system is copied as a pointer only.
    container.BindSingle<AnonymousAuth>(
        [dir = settings.dataDirectory, files = settings.fileSystem](Container&) {
            return dir.empty() ? nullptr : std::make_shared<AnonymousAuth>(dir, *files);
        });
    container.BindSingle<RemoteConfig>([settings](Container&) {
        return std::make_shared<RemoteConfig>(settings.configFiles, settings.configOverrides);
    });
    container.BindSingle<AdService>([](Container&) { return MakeAds(); }, true);
    container.BindSingle<AppAuth>(
        [](Container& c) { return std::make_shared<AppAuth>(c.Resolve<AnonymousAuth>()); }, true);
    container.BindSingle<AppConfig>(
        [](Container& c) { return std::make_shared<AppConfig>(c.Resolve<RemoteConfig>()); }, true);
}

}  // namespace Kestrix
