/*
 * Settles one run's settings and hands them to the start-up scene. From fills an AppSettings,
 * letting a later source replace an earlier one, and StartupOptions turns the result into scene
 * options. A server address from either source passes through NormalizeServerUrl, so From leaves
 * serverUrl either empty or ending in "/".
 */
#include "app/AppSettings.h"

#include "platform/Device.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RemoteConfig.h"
#ifdef KESTRIX_NOTIFY
#include "platform/notify/LibnotifyPresenter.h"
#endif

namespace Kestrix {

std::string NormalizeServerUrl(const std::string& url) {
    const bool http = url.rfind("http://", 0) == 0 && url.size() > 7;
    const bool https = url.rfind("https://", 0) == 0 && url.size() > 8;
    if ((!http && !https) || url.size() > MAX_SERVER_URL_BYTES) return "";
    // Unsigned, because bytes from 0x80 up could be negative as plain char and fail the blank
    // test.
    for (unsigned char c : url) {
        if (c <= ' ' || c == 0x7f || c == '?' || c == '#') return "";
    }
    // The limit applies before the slash is added, so a 2048-byte URL can return as 2049.
    return url.back() == '/' ? url : url + "/";
}

AppSettings AppSettings::From(const CommandLine& cl) {
    AppSettings settings;
    settings.dataDirectory = Paths::DataDirectory();
    settings.debugBuild = Device::DEBUG_BUILD;
    settings.logLevel = cl.logLevel;
    const auto content = Paths::ContentDirectory();
    settings.contentFile =
        cl.content.empty() ? content / "static_data.json" : std::filesystem::path(cl.content);
    const auto configFile = Paths::ConfigDirectory() / CONFIG_FILE;
    settings.configFiles = {content / REMOTE_CONFIG_FILE, configFile};
    bool missing = false;
    std::string damaged;
    auto config = ReadJsonObjectFile(configFile, RemoteConfig::MAX_FILE_BYTES, missing, damaged);
    if (config.is_object() && config.contains("server")) {
        const auto& server = config["server"];
        // A value that is not a string becomes empty too, and so gets the same warning as a bad
        // URL.
        settings.serverUrl =
            server.is_string() ? NormalizeServerUrl(server.get<std::string>()) : "";
        if (settings.serverUrl.empty()) {
            Log::Warning("[AppSettings] " + configFile.string() +
                         ": \"server\" is not an http or https URL; playing on the game's own "
                         "backend");
        }
    }
    if (!cl.server.empty()) settings.serverUrl = NormalizeServerUrl(cl.server);
    settings.configOverrides = cl.config;
    settings.links = cl.links;
    return settings;
}

StartupScene::Options AppSettings::StartupOptions() const {
    StartupScene::Options options;
    options.dataDirectory = dataDirectory;
    options.fileSystem = &FileSystem::Posix();
    options.configFiles = configFiles;
    options.configOverrides = configOverrides;
    options.debugBuild = debugBuild;
    options.logLevel = logLevel;
    options.catchFatalSignals = true;
    options.linkInbox = LinkInbox::DefaultPath();
#ifdef KESTRIX_NOTIFY
    // Each call makes its own presenter, owned by the returned options.
    options.presenter = std::make_unique<LibnotifyPresenter>("Kestrix");
#endif
    return options;
}

}  // namespace Kestrix
