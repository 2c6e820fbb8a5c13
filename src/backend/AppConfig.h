#pragma once
// AppConfig: the remote-configuration values for advertising. Initialize installs the
// defaults, then fetches and activates the values of the remote-configuration service
// (the shipped content, the player's config file, the command line).
//
// One instance, made by the dependency-injection container; main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/RemoteConfig.h"

namespace Kestrix {

class AppConfig {
  public:
    static constexpr const char* LOG_TAG = "AppConfig";
    static constexpr const char* ADS_DELAY = "ads_delay";
    static constexpr const char* ADS_ENABLED = "ads_enabled";
    static constexpr const char* ADS_CHIPS = "ads_chips";
    static constexpr int64_t DEFAULT_ADS_DELAY = 3600;
    static constexpr int64_t DEFAULT_ADS_CHIPS = 10;

    explicit AppConfig(std::shared_ptr<RemoteConfig> remoteConfig)
        : _remoteConfig(std::move(remoteConfig)) {}

    // Asynchronous: `done` runs on a later frame with the values current. Never fails.
    void Initialize(std::function<void()> done);

    int64_t AdDelay() const;
    bool AdEnabled() const;
    int64_t AdRewardChips() const;

  private:
    std::shared_ptr<RemoteConfig> _remoteConfig;
};

}  // namespace Kestrix
