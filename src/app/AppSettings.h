#pragma once
// AppSettings: how this run of the game is set up — where the player's files live,
// which backend it talks to, the remote-configuration sources — worked out from the
// defaults, then the config file in the XDG config directory, then the command line.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "backend/StartupScene.h"

namespace Kestrix {

struct AppSettings {
    static constexpr const char* CONFIG_FILE = "config.json";
    static constexpr const char* REMOTE_CONFIG_FILE = "remote_config.json";

    std::filesystem::path dataDirectory;
    std::filesystem::path contentFile;  // the content the embedded backend serves
    // The backend's base URL ("http://host:port/"); empty: the embedded backend.
    std::string serverUrl;
    std::vector<std::filesystem::path> configFiles;
    std::map<std::string, std::string> configOverrides;
    std::vector<std::string> links;
    bool debugBuild = false;
    std::optional<LogLevel> logLevel;  // --log LEVEL

    // Defaults, then the config file ("server", and the remote-configuration values),
    // then the command line. A damaged config file is reported (once, by the remote
    // configuration) and left out.
    static AppSettings From(const CommandLine& cl);

    // The start-up scene's options for these settings, with desktop notifications.
    StartupScene::Options StartupOptions() const;
};

// A base URL as the transaction layer wants it: ending with "/". Empty when `url` is
// not an http or https URL with a host, or is longer than MAX_SERVER_URL_BYTES, or
// holds blanks, control characters, a query or a fragment.
constexpr size_t MAX_SERVER_URL_BYTES = 2048;
std::string NormalizeServerUrl(const std::string& url);

}  // namespace Kestrix
