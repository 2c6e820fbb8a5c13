#pragma once
// AdController: full-screen interstitial advertisements (and the rewarded format the
// current game flow does not use), refused while switched off. The advertising
// network is a house stand-in: its "advertisements" are the game's own art — a city
// picture with the game's name — with a close button, shown over everything.
//
// Whether it is on comes from the remote-configuration value "ads_enabled" (off in
// the shipped content); how often an interstitial may appear from "ads_delay".
//
// One instance, made by the dependency-injection container; main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "backend/AdService.h"
#include "platform/scene/Node.h"

namespace Kestrix {

// One format's current advertisement and its unit id.
class InterstitialAdController {
  public:
    static constexpr const char* UNIT_ID = "house-interstitial";
    bool IsLoaded() const { return _loaded; }
    // Drops the previous advertisement and loads a new one (ready on a later frame).
    void Load();
    // Shows the loaded advertisement; `closed` runs when the player closes it.
    void Show(std::function<void()> closed);
    // The advertisement on screen, or null.
    Node* Shown() const { return _shown.Get(); }

  private:
    bool _loaded = false;
    int _generation = 0;
    Ref<Node> _shown;
};

class RewardedAdController {
  public:
    static constexpr const char* UNIT_ID = "house-rewarded";
    bool IsLoaded() const { return _loaded; }
    void Load();

  private:
    bool _loaded = false;
};

class AdController : public AdService {
  public:
    static constexpr const char* LOG_TAG = "AdController";
    // The profile's timestamp of the last interstitial shown.
    static constexpr const char* LAST_SHOWN = "watched_rewarded_ad";
    struct Reward {
        std::string type;
        double amount = 0;
    };

    // Asynchronous: `done` runs on a later frame once the advertising network is up.
    void Initialize(std::function<void()> done) override;
    // Switched on or off once at start-up from "ads_enabled". On also requests the
    // first interstitial, so that one is ready when the menu first asks.
    void SetEnabled(bool enabled) override;
    bool Enabled() const { return _enabled; }

    bool IsInterstitialAdAvailable() const { return _enabled && _interstitial.IsLoaded(); }
    bool IsRewardedAdAvailable() const { return _enabled && _rewarded.IsLoaded(); }
    void LoadInterstitialAd();
    void LoadRewardedAd();
    // `finished(true)` when the advertisement closed, `finished(false)` when the show
    // was cancelled (switched off, none loaded).
    void ShowInterstitialAd(std::function<void(bool closed)> finished);
    // The house network grants no rewards: always cancelled.
    void ShowRewardedAd(std::function<void(std::optional<Reward>)> finished);

    // The main menu's rule on entering: an interstitial when one is loaded, more than
    // `adDelay` seconds ("ads_delay") have passed since the last one (the profile's
    // "watched_rewarded_ad") and more than one round was finished in this run. True
    // when one is shown: `closed` runs when it goes (the menu enters then).
    bool ConditionallyShowInterstitial(int64_t adDelay, std::function<void()> closed) override;

    InterstitialAdController& Interstitial() { return _interstitial; }

  private:
    bool _enabled = false;
    InterstitialAdController _interstitial;
    RewardedAdController _rewarded;
};

}  // namespace Kestrix
