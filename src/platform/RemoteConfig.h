#pragma once
// RemoteConfig: the platform's remote-configuration service. Values are looked up by
// key in layers, later layers winning: the defaults the game installs, then each
// source file in order (the shipped content's "remote_config.json", the player's
// "config.json" in the XDG config directory), then the overrides from the command
// line. FetchAndActivate reads the files; values change only then.
//
// A source file that is missing is skipped; one that is damaged (not a JSON object,
// too large) is skipped with one clear log line. A value of the wrong kind reads as
// the default.
//
// One instance (Instance); main thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Singleton.h"

namespace Kestrix {

class RemoteConfig : public ProcessWide<RemoteConfig> {
  public:
    static constexpr const char* LOG_TAG = "RemoteConfig";
    static constexpr size_t MAX_FILE_BYTES = 64 * 1024;

    RemoteConfig() = default;
    RemoteConfig(std::vector<std::filesystem::path> sources,
                 std::map<std::string, std::string> overrides)
        : _sources(std::move(sources)), _overrides(std::move(overrides)) {}

    void SetDefaults(const nlohmann::json& defaults);
    // Reads the sources and makes their values current. Never fails.
    void FetchAndActivate();

    bool GetBool(const std::string& key) const;
    int64_t GetInt64(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    // The current value, or null.
    const nlohmann::json& Get(const std::string& key) const;

  private:
    std::vector<std::filesystem::path> _sources;
    std::map<std::string, std::string> _overrides;
    nlohmann::json _defaults = nlohmann::json::object();
    nlohmann::json _active = nlohmann::json::object();
};

// Reads a small JSON object file. A discarded value when the file is missing (`missing`
// set) or when it is not a JSON object or is too large (`damaged` set to the reason).
nlohmann::json ReadJsonObjectFile(const std::filesystem::path& path, size_t maxBytes, bool& missing,
                                  std::string& damaged, FileSystem& files = FileSystem::Posix());

}  // namespace Kestrix
