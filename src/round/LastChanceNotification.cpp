/*
 * Offers the player extra time when the round clock has run out, and either extends the round or
 * finishes it. Instantiate loads the banner and places it in the scene; Start fills in the texts,
 * connects the buttons and slides it in, and Update shows the countdown. Using an extender goes
 * through AfterExtension, while closing or running out of time goes through Ending. Both meet in
 * SlideOut and OnSlidOut, where _lastChanceEnded decides whether the game is finished.
 */
#include "round/LastChanceNotification.h"

#include <cmath>

#include "backend/Global.h"
#include "base/AppEvent.h"
#include "economy/StoreManager.h"
#include "platform/Assets.h"
#include "platform/scene/Scene.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "round/GameScreen.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

// The first name is the item as the profile and the event log know it, the second the store
// product that is bought to get it; they are not interchangeable.
const char* const TIME_EXTENDER = "time_extender";
const char* const TIME_EXTENDER_PRODUCT = "1_time_extenders";

GameScreen* FindGameScreen() {
    GameController* controller = GameController::TryInstance();
    return controller ? controller->Screen() : nullptr;
}

void TimesUpOutro() {
    if (GameScreen* screen = FindGameScreen()) screen->TextMessageOutro(nullptr);
}

// Hides a text through its alpha and accepts null, so callers can pass Ref::Get() directly.
void Transparent(Text* text) {
    if (text) text->color.a = 0;
}

}  // namespace

void LastChanceNotification::Instantiate() {
    AssetStore* assets = AssetStore::TryInstance();
    auto attachFallback = [] {
        // Without a banner the window still runs out and the round finishes.
        if (GameController* controller = GameController::TryInstance())
            controller->AttachSkipLastChance();
    };
    if (!assets) {
        attachFallback();
        return;
    }
    assets->LoadTemplate(TEMPLATE, [attachFallback](std::shared_ptr<Node> banner) {
        Scene* scene = Scene::TryInstance();
        if (!banner) {
            Log::Error("[LastChanceNotification] Could not load the banner");
            attachFallback();
            return;
        }
        if (!scene) {
            Log::Error("[ToastNotification] Error: Unable to find RoodCanvas");
            attachFallback();
            return;
        }
        Node& placed = scene->Root().AddChild(std::move(banner));
        // _instance is set only when the banner is in the scene, so it stays unset while the
        // template loads.
        _instance = placed.GetComponent<LastChanceNotification>();
    });
}

void LastChanceNotification::Start() {
    GameController* controller = GameController::TryInstance();
    const float seconds = controller ? controller->GetTimeExtenderTime() : 0;
    if (Text* message = MessageText.Get()) {
        message->text =
            Localization::Get("messaging", "extend_time",
                              {{"{numSeconds}", std::to_string(static_cast<int>(seconds))}});
    }
    if (Text* label = BuyButtonLabel.Get()) {
        const bool owns = Global::CurrentUserData().HasItem(TIME_EXTENDER, 1);
        label->text = Localization::Get("buttons", owns ? "extend" : "buy_and_extend");
        // What the extender costs, under the offer to buy one.
        const StoreManager* store = StoreManager::TryInstance();
        // The price is added only if the player has no extender and the store has loaded;
        // otherwise the label stays a single line.
        if (!owns && store && store->StoreLoaded()) {
            const std::string price = store->GetProductPrice(TIME_EXTENDER_PRODUCT);
            if (!price.empty()) label->text += "\n" + price;
        }
    }
    if (controller) {
        Ref<LastChanceNotification> self = this;
        _lastChanceEndedSubscription = controller->LastChanceEnded.Subscribe([self] {
            if (LastChanceNotification* banner = self.Get()) banner->Ending();
        });
    }
    if (Button* buy = BuyButton.Get()) {
        Ref<LastChanceNotification> self = this;
        buy->onClick = [self] {
            if (LastChanceNotification* banner = self.Get()) banner->OnBuyPressed();
        };
    }
    if (Button* close = CloseButton.Get()) {
        Ref<LastChanceNotification> self = this;
        close->onClick = [self] {
            if (LastChanceNotification* banner = self.Get()) banner->OnClosePressed();
        };
    }
    Node* content = ContentObject.Get();
    auto* anim = content ? content->GetComponent<Animation>() : nullptr;
    Ref<LastChanceNotification> self = this;
    auto slidIn = [self] {
        if (LastChanceNotification* banner = self.Get()) banner->_buttonsEnabled = true;
    };
    // Without an animation, or if Play reports failure, the callback is run directly; otherwise
    // the buttons would stay disabled for good.
    if (!anim || !anim->Play("slide_in", slidIn)) slidIn();
}

void LastChanceNotification::Update(float /*dt*/) {
    GameController* controller = GameController::TryInstance();
    if (!controller || !controller->InLastChance()) return;
    // Rounding up shows 4.2 seconds left as 5, and 0 only when no time remains. The comparison
    // below limits the text change and the sound to once per displayed second.
    const int seconds = static_cast<int>(std::ceil(controller->GetLastChanceTimeLeft()));
    if (seconds == _shownSeconds) return;
    _shownSeconds = seconds;
    if (Text* timer = Timer.Get()) timer->text = std::to_string(seconds);
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("low_time");
}

void LastChanceNotification::OnBuyPressed() {
    GameController* controller = GameController::TryInstance();
    if (!_buttonsEnabled || !controller) return;
    // The countdown stops before anything else, so it cannot run out and end the round while the
    // purchase is under way.
    controller->StopLastChanceTimer();
    Transparent(Timer.Get());
    if (Global::CurrentUserData().HasItem(TIME_EXTENDER, 1)) {
        controller->UseLastChance();
        if (AudioEngine* audio = AudioEngine::TryInstance()) audio->FadeMusicToVolume(0.25f, 0.5f);
        AppEvent::Instance().SelectContent(TIME_EXTENDER, "used_existing");
        AfterExtension();
        return;
    }
    Ref<DialogScreen> loading = DialogScreenManager::ShowOverlay(DialogScreenType::Loading);
    Ref<LastChanceNotification> self = this;
    StoreManager::Purchase(
        TIME_EXTENDER_PRODUCT, [self, loading](bool succeeded, const std::string& name) {
            // The loading overlay is closed first, on success and failure alike, and without
            // needing the banner, which may be gone by now.
            DialogScreenManager::CloseOverlay(loading);
            if (!succeeded) {
                Log::Info("[ToastNotification] Purchase (" + name + ") failed!");
                return;
            }
            Log::Info("[ToastNotification] Purchase (" + name + ") was successful!");
            if (LastChanceNotification* banner = self.Get())
                banner->UsePurchasedExtender(succeeded);
        });
}

void LastChanceNotification::UsePurchasedExtender(bool /*succeeded*/) {
    GameController* controller = GameController::TryInstance();
    // The profile is checked again because UseLastChance relies on an extender being there,
    // whatever the store reported.
    if (!controller || !Global::CurrentUserData().HasItem(TIME_EXTENDER, 1)) {
        // A purchase reported before its item arrived would leave the countdown
        // halted with nothing to finish the round: end the chance instead.
        Log::Error(
            "[LastChanceNotification] Purchase succeeded without a time extender in the profile");
        Ending();
        return;
    }
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("pickup_key");
    controller->UseLastChance();
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->FadeMusicToVolume(0.25f, 0.5f);
    AppEvent::Instance().SelectContent(TIME_EXTENDER, "bought_new_and_used");
    AfterExtension();
}

// Leaves _lastChanceEnded false, which is how OnSlidOut knows that the round goes on and must not
// be finished.
void LastChanceNotification::AfterExtension() {
    TimesUpOutro();
    SlideOut();
}

void LastChanceNotification::OnClosePressed() {
    GameController* controller = GameController::TryInstance();
    if (!_buttonsEnabled) return;
    if (controller) controller->StopLastChanceTimer();
    Ending();
}

// Reached from the controller's event, the close button and a purchase without its item; the first
// call wins and later ones return at once.
void LastChanceNotification::Ending() {
    if (_lastChanceEnded) return;
    _lastChanceEndedSubscription.Reset();
    _buttonsEnabled = false;
    Transparent(Timer.Get());
    TimesUpOutro();
    // Must be set before SlideOut: without an animation OnSlidOut runs inside that call and reads
    // this flag to decide whether to finish the game.
    _lastChanceEnded = true;
    SlideOut();
}

void LastChanceNotification::SlideOut() {
    // Lets the slide start only once, so OnSlidOut cannot destroy the banner or finish the game
    // twice.
    if (_slidingOut) return;
    _slidingOut = true;
    _buttonsEnabled = false;
    Node* content = ContentObject.Get();
    auto* anim = content ? content->GetComponent<Animation>() : nullptr;
    Ref<LastChanceNotification> self = this;
    auto slidOut = [self] {
        if (LastChanceNotification* banner = self.Get()) banner->OnSlidOut();
    };
    if (!anim || !anim->Play("slide_out", slidOut)) slidOut();
}

void LastChanceNotification::OnSlidOut() {
    // Copied before the node is destroyed, so that no member of this banner is read afterwards;
    // _instance is static.
    const bool ended = _lastChanceEnded;
    Node::Destroy(&GetNode());
    _instance = nullptr;
    if (!ended) return;
    AppEvent::Instance().SelectContent(TIME_EXTENDER, "declined");
    if (GameController* controller = GameController::TryInstance()) controller->FinishGame();
}

void LastChanceNotification::OnDestroy() {
    // Cleared only if it still points at this banner, so a newer one keeps its reference.
    if (_instance.Get() == this) _instance = nullptr;
}

}  // namespace Kestrix
