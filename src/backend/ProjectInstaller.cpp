#include "backend/ProjectInstaller.h"

#include "backend/AppAuth.h"
#include "backend/AppConfig.h"
#include "economy/AdController.h"
#include "platform/AnonymousAuth.h"
#include "platform/RemoteConfig.h"

namespace Kestrix {

void ProjectInstaller::InstallBindings(Container& container, const Settings& settings) {
    container.BindSingle<AnonymousAuth>(
        [dir = settings.dataDirectory, files = settings.fileSystem](Container&) {
            return dir.empty() ? nullptr : std::make_shared<AnonymousAuth>(dir, *files);
        });
    container.BindSingle<RemoteConfig>([settings](Container&) {
        return std::make_shared<RemoteConfig>(settings.configFiles, settings.configOverrides);
    });
    container.BindSingle<AdController>([](Container&) { return std::make_shared<AdController>(); },
                                       true);
    container.BindSingle<AppAuth>(
        [](Container& c) { return std::make_shared<AppAuth>(c.Resolve<AnonymousAuth>()); }, true);
    container.BindSingle<AppConfig>(
        [](Container& c) { return std::make_shared<AppConfig>(c.Resolve<RemoteConfig>()); }, true);
}

}  // namespace Kestrix
