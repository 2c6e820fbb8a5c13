/*
 * Reads the advertising values from the remote service, or falls back on built-in ones when there
 * is no service: a delay of 3600, 10 chips and advertising off.
 */
#include "backend/AppConfig.h"

#include "platform/FrameLoop.h"
#include "platform/Log.h"

namespace Kestrix {

void AppConfig::Initialize(std::function<void()> done) {
    if (_remoteConfig) {
        // Defaults go in before the fetch so that a key the service leaves out still has a value.
        _remoteConfig->SetDefaults(
            {{ADS_DELAY, DEFAULT_ADS_DELAY}, {ADS_ENABLED, false}, {ADS_CHIPS, DEFAULT_ADS_CHIPS}});
        _remoteConfig->FetchAndActivate();
    }
    Log::Tagged(LogLevel::Verbose, LOG_TAG, "Initialized AppConfig");
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        loop->CallNextFrame(std::move(done));
    } else if (done) {
        done();
    }
}

int64_t AppConfig::AdDelay() const {
    return _remoteConfig ? _remoteConfig->GetInt64(ADS_DELAY) : DEFAULT_ADS_DELAY;
}

bool AppConfig::AdEnabled() const {
    return _remoteConfig && _remoteConfig->GetBool(ADS_ENABLED);
}

int64_t AppConfig::AdRewardChips() const {
    return _remoteConfig ? _remoteConfig->GetInt64(ADS_CHIPS) : DEFAULT_ADS_CHIPS;
}

}  // namespace Kestrix
