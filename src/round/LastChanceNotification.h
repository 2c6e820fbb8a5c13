#pragma once
// The last-chance banner: when the clock runs out it offers a time extender (or
// the purchase of one) for a few seconds; declining or running out finishes the
// round.
#include "platform/Event.h"
#include "platform/Singleton.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Components.h"

namespace Kestrix {

class LastChanceNotification : public Component {
  public:
    static constexpr const char* TEMPLATE = "LastChanceNotification";

    Ref<Text> MessageText, Timer, BuyButtonLabel;
    Ref<Button> BuyButton, CloseButton;
    Ref<Node> ContentObject;
    float OffscreenOffset = 400;

    // Loads the banner by name and places it under "RootCanvas".
    static void Instantiate();
    // The banner on screen, or nullptr.
    static LastChanceNotification* Instance() { return _instance.Get(); }

    void OnBuyPressed();
    void OnClosePressed();
    bool ButtonsEnabled() const { return _buttonsEnabled; }
    bool ChanceEnded() const { return _lastChanceEnded; }

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

  private:
    void AfterExtension();
    void Ending();
    void SlideOut();
    void OnSlidOut();
    void UsePurchasedExtender(bool succeeded);

    bool _buttonsEnabled = false;
    bool _lastChanceEnded = false;
    bool _slidingOut = false;
    int _shownSeconds = -1;
    Subscription _lastChanceEndedSubscription;
    static inline Ref<LastChanceNotification> _instance;
};

}  // namespace Kestrix
