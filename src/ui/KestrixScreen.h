#pragma once
// KestrixScreen: the base of every full-screen view and every dialog.
//
// A screen is shown and hidden through its opacity group (CanvasGroup on its own
// node): visible means opacity 1, interactable and blocking input; invisible means
// opacity 0 and neither. An invisible screen's node is also deactivated, so its
// widgets stop ticking and drawing until it comes back. A visible screen may also be
// left untouchable (shown, catching taps, pressing nothing), as one being switched away
// from is.
#include <functional>

#include "platform/scene/Node.h"
#include "ui/UITransitionController.h"

namespace Kestrix {

enum class KestrixScreenType {
    Intro = 0,
    MainMenu = 1,
    Game = 2,
    SocialVs = 3,
    ModalDialog = 4,
    NoNextScreen = 5,
    PostGame = 6,
};

const char* ToString(KestrixScreenType type);

class KestrixScreen : public Component {
  public:
    static constexpr const char* LOG_TAG = "KestrixScreen";

    virtual KestrixScreenType ScreenType() const = 0;
    // The animation used when this screen comes in.
    TransitionType Transition = TransitionType::None;

    bool Visible() const;
    // Logs an error and keeps the old state when the node has no opacity group.
    void SetVisible(bool visible);
    // Whether its buttons take taps; SetVisible(true) makes them take taps again.
    void SetInteractable(bool interactable);

    // Before the screen is shown; must call `loadComplete` (now or later).
    virtual void PreLoad(std::function<void()> loadComplete) { loadComplete(); }
    // After the switch to this screen has finished (the entry actions).
    virtual void Initialize() {}
};

}  // namespace Kestrix
