#pragma once
// ProjectInstaller: the services the dependency-injection container makes, all single
// instances — the authentication and remote-configuration services' default
// instances, and the advertising (AdService), AppAuth and AppConfig, made eagerly when the
// container starts.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Container.h"
#include "platform/FileSystem.h"

namespace Kestrix {

class AdService;

class ProjectInstaller {
  public:
    struct Settings {
        // Where the anonymous identity is kept; empty: nowhere (sign-in fails, a
        // random credential is used for the run).
        std::filesystem::path dataDirectory;
        // The remote-configuration sources, later ones winning, and the command line's
        // values over all of them.
        std::vector<std::filesystem::path> configFiles;
        std::map<std::string, std::string> configOverrides;
        // The identity file's calls go through it; it must outlive the container.
        FileSystem* fileSystem = &FileSystem::Posix();
    };

    static void InstallBindings(Container& container, const Settings& settings);

    // Makes the advertising service; the game world fills it with the ad controller and
    // empties it when it goes.
    static inline std::function<std::shared_ptr<AdService>()> MakeAdService;

  private:
    static std::shared_ptr<AdService> MakeAds();
};

}  // namespace Kestrix
