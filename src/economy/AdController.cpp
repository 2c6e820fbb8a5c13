/*
 * Decides when a full-screen house advertisement may appear and builds it from scene nodes.
 * Enabling requests an interstitial, which counts as loaded a frame later; showing uses it up, and
 * closing it requests the next. AdController guards each request and showing with its enabled
 * flag, while InterstitialAdController holds the loaded state and the nodes. The pacing rule also
 * relies on a profile timestamp and on session counters.
 */
#include "economy/AdController.h"

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Clock.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/scene/Components.h"
#include "platform/scene/Scene.h"
#include "profile/UserData.h"
#include "ui/AudioEngine.h"
#include "ui/LayoutHelpers.h"

namespace Kestrix {
namespace {

using Layout::Child;

constexpr int AD_DRAW_ORDER = 900;  // over the dialogs

// Without a frame loop the call runs at once, inside the caller, so callers must finish their own
// state changes before they come here.
void OnNextFrame(std::function<void()> call) {
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        loop->CallNextFrame(std::move(call));
    } else {
        call();
    }
}

}  // namespace

void InterstitialAdController::Load() {
    // The previous advertisement goes; the new one is ready on the next frame.
    _loaded = false;
    // Each request gets its own number, so a callback from an earlier one can tell that it is
    // outdated. With two loads in one frame, the first callback holds 1, finds 2 and does nothing.
    const int generation = ++_generation;
    OnNextFrame([this, generation] {
        if (generation != _generation) return;
        _loaded = true;
        Log::Tagged(LogLevel::Verbose, AdController::LOG_TAG, "Interstitial ad loaded");
    });
}

// Clears the loaded flag first, so one load allows one showing. Without a scene there is nothing
// to close, and closed is passed on to run through OnNextFrame instead of waiting for a tap.
void InterstitialAdController::Show(std::function<void()> closed) {
    _loaded = false;
    Scene* scene = Scene::TryInstance();
    if (!scene) {
        OnNextFrame(std::move(closed));
        return;
    }
    Node& root = scene->Root();
    Node& ad = Child(root, "HouseInterstitial", {0, 0}, root.size);
    ad.pivot = {0, 0};
    ad.SetDrawOrder(AD_DRAW_ORDER);
    auto& scrim = ad.AddComponent<Image>();
    scrim.sprite = "dialog_scrim";  // catches every tap behind the advertisement
    Node& picture = Child(ad, "Picture", {root.size.x / 2, root.size.y / 2}, root.size);
    picture.AddComponent<Image>().sprite = "cities/london_background";
    Node& title = Child(ad, "Title", {root.size.x / 2, root.size.y * 0.2f}, {root.size.x, 80});
    auto& text = title.AddComponent<Text>();
    text.text = "Kestrix Bingo";
    text.fontSize = 56;
    text.color = Color::White();
    Node& close = Child(ad, "CloseButton", {root.size.x - 48, 48}, {64, 64});
    close.AddComponent<Image>().sprite = "button_close";
    auto& button = close.AddComponent<Button>();
    Ref<Node> handle(&ad);
    _shown = handle;
    button.onClick = [handle, closed = std::move(closed)] {
        // The node may already be gone when the handler runs, so it is looked up through the
        // handle; closed runs either way.
        if (Node* node = handle.Get()) Node::Destroy(node);
        if (closed) closed();
    };
}

// Never sets the loaded flag, which keeps IsRewardedAdAvailable false.
void RewardedAdController::Load() {
    _loaded = false;
    Log::Tagged(LogLevel::Info, AdController::LOG_TAG,
                "Failed to load a rewarded ad. (code=3 message=the house network has no "
                "rewarded advertisements");
}

void AdController::Initialize(std::function<void()> done) {
    OnNextFrame([done = std::move(done)] {
        Log::Tagged(LogLevel::Debug, LOG_TAG, "Advertising initialized: house network ready");
        if (done) done();
    });
}

// Switching off leaves a loaded advertisement in place, but the enabled checks keep it from being
// offered or shown.
void AdController::SetEnabled(bool enabled) {
    _enabled = enabled;
    if (enabled) LoadInterstitialAd();
}

void AdController::LoadInterstitialAd() {
    if (!_enabled) {
        Log::Tagged(LogLevel::Verbose, LOG_TAG, "Not requesting the ad because Ad is not enabled");
        return;
    }
    _interstitial.Load();
}

void AdController::LoadRewardedAd() {
    if (!_enabled) {
        Log::Tagged(LogLevel::Verbose, LOG_TAG, "Not requesting the ad because Ad is not enabled");
        return;
    }
    _rewarded.Load();
}

// The cancelled cases call finished before this function returns; finished(true) comes through the
// close callback.
void AdController::ShowInterstitialAd(std::function<void(bool closed)> finished) {
    if (!_enabled) {
        Log::Tagged(LogLevel::Info, LOG_TAG, "Not showing the ad because Ad is not enabled");
        if (finished) finished(false);
        return;
    }
    if (!_interstitial.IsLoaded()) {
        Log::Tagged(LogLevel::Warning, LOG_TAG, "Interstitial ad is not available yet.");
        if (finished) finished(false);
        // Requested now so that a later attempt can find one loaded; this attempt stays cancelled.
        LoadInterstitialAd();
        return;
    }
    Log::Tagged(LogLevel::Info, LOG_TAG, "Displaying the ad");
    _interstitial.Show([this, finished = std::move(finished)] {
        if (finished) finished(true);
        // Checks the enabled flag again, so nothing is requested if advertising was switched off
        // while this one was on screen.
        LoadInterstitialAd();
    });
}

void AdController::ShowRewardedAd(std::function<void(std::optional<Reward>)> finished) {
    if (!_enabled) {
        Log::Tagged(LogLevel::Info, LOG_TAG, "Not showing the ad because Ad is not enabled");
    } else {
        Log::Tagged(LogLevel::Warning, LOG_TAG, "Rewarded ad is not available yet.");
        LoadRewardedAd();
    }
    if (finished) finished(std::nullopt);
}

// When this returns false, closed is dropped without being called, and the caller must carry on by
// itself.
bool AdController::ConditionallyShowInterstitial(int64_t adDelay, std::function<void()> closed) {
    UserData& profile = Global::CurrentUserData();
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    const int64_t gamesPlayed = GameDataManager::GetSessionData<int64_t>("num_games_played", 0);
    // Both limits are strict. With a delay of 300 and a last showing at 1000, time 1300 is still
    // refused and 1301 passes; one game played is refused and two pass.
    if (!IsInterstitialAdAvailable() || now - profile.GetTimeStamp(LAST_SHOWN) <= adDelay ||
        gamesPlayed <= 1)
        return false;
    const int64_t shown = GameDataManager::GetSessionData<int64_t>("num_ads_shown", 0);
    Log::Tagged(LogLevel::Debug, LOG_TAG,
                "Prompting for ad.Num shown so far: " + std::to_string(shown));
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PauseMusic();
    // The flag can be ignored because availability was checked above, which rules out both
    // cancelled cases.
    ShowInterstitialAd([closed = std::move(closed)](bool) {
        if (closed) closed();
    });
    profile.ResetTimeStamp(LAST_SHOWN);
    GameDataManager::SetSessionData("num_ads_shown", shown + 1);
    return true;
}

}  // namespace Kestrix
