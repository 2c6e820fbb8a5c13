#pragma once
// ScreenManager: owns the full-screen views, of which exactly one is current, and
// switches between them. ShowScreen is the only way to change screens: the target
// pre-loads, becomes visible and comes in with its own transition (slide, fade or
// cross-fade) under the screen animator, which sits on the object holding all
// screens; when the switch has finished the old screen is hidden and the new one's
// entry actions run. From the moment ShowScreen is called, the screen being left takes
// no taps (it is shown until the switch ends, but presses nothing). Arriving at the main menu
// raises MainMenuEnter; leaving it raises MainMenuExit when the switch away starts.
//
// Thread safety: main thread only. Asynchronous pre-loads complete on it.
#include <functional>
#include <memory>
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/Singleton.h"
#include "platform/scene/Node.h"
#include "ui/KestrixScreen.h"
#include "ui/UIAnimator.h"
#include "ui/UITransitionController.h"

namespace Kestrix {

class ScreenManager : public ProcessWide<ScreenManager> {
  public:
    static constexpr const char* LOG_TAG = "ScreenManager";
    static constexpr float PHONE_REFERENCE_HEIGHT = 640;
    static constexpr float TABLET_REFERENCE_HEIGHT = 852;
    static constexpr float REFERENCE_WIDTH = 1136;
    // The canvas the templates lay a layout out on: 1136 x 640 on phones, 1136 x 852 on
    // tablets.
    static Vec2 ReferenceCanvas(bool tablet) {
        return {REFERENCE_WIDTH, tablet ? TABLET_REFERENCE_HEIGHT : PHONE_REFERENCE_HEIGHT};
    }
    using TemplateBuilder = std::function<std::shared_ptr<Node>()>;

    // The game screen's two layouts; the tablet one is used on a tablet.
    TemplateBuilder GameScreenPhoneTemplate, GameScreenTabletTemplate;
    // The main menu's interstitial decision: returns true when an advertisement is
    // shown, and then calls `closed` when it goes away. Unset: never shown.
    std::function<bool(std::function<void()> closed)> MainMenuInterstitial;

    Event<> MainMenuEnter;
    Event<> MainMenuExit;

    // Once, with the object that holds every screen (and the screen animator): builds
    // the game screen under it, registers the screens among its children (one per
    // type), hides them all and makes the intro screen current and visible.
    void InitScreens(Node& screenHolder);

    // Starts the switch to `screenType` and returns its screen (the switch finishes
    // later); none for an unknown type. Already current: returned, nothing else.
    KestrixScreen* ShowScreen(
        KestrixScreenType screenType,
        TransitionSlideDirection slideDir = TransitionSlideDirection::FromRight);
    // ShowScreen after `seconds`; runs even if the object that asked is gone.
    void ShowScreenAfter(float seconds, KestrixScreenType screenType,
                         TransitionSlideDirection slideDir);
    KestrixScreen* GetScreenInstanceByType(KestrixScreenType screenType) const;

    KestrixScreen* OutgoingScreen() const { return _outgoing.Get(); }
    KestrixScreen* IncomingScreen() const { return _incoming.Get(); }
    // The type of the current (or arriving) screen; NoNextScreen before InitScreens.
    KestrixScreenType CurrentScreenType() const;
    // A switch is animating.
    bool Transitioning() const;
    UIAnimator* ScreenAnimator() const { return _screenAnimator.Get(); }

    // Offsets of every switch: the reference height, and that height scaled to the
    // screen's aspect.
    static Vec2 TransitionOffsets();

  private:
    void StartSwitch(Ref<KestrixScreen> incoming, Ref<KestrixScreen> outgoing,
                     TransitionSlideDirection slideDir);
    void OnAnimationComplete();
    void EnterMainMenu(KestrixScreen& menu);

    Ref<UIAnimator> _screenAnimator;
    std::vector<Ref<KestrixScreen>> _screenInstances;
    std::shared_ptr<UITransitionController> _transitionController;
    Ref<KestrixScreen> _outgoing, _incoming;
    int _switch = 0;  // bumps per ShowScreen; a stale pre-load completion is dropped
    std::vector<DelayedCall> _delayed;
};

}  // namespace Kestrix
