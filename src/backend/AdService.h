#pragma once
// AdService: the advertising as the start-up sees it — set up once, switched on or off by
// the remote configuration, and asked for an interstitial on every main-menu entry.
//
// Main thread only.
#include <cstdint>
#include <functional>

namespace Kestrix {

class AdService {
  public:
    virtual ~AdService() = default;
    // Asynchronous: `done` runs on a later frame once the advertising network is up.
    virtual void Initialize(std::function<void()> done) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // True when an interstitial is shown: `closed` runs when it goes.
    virtual bool ConditionallyShowInterstitial(int64_t adDelay, std::function<void()> closed) = 0;
};

}  // namespace Kestrix
