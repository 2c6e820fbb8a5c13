#pragma once
// MainMenuGetChipsButton: the main menu's way to the slot machine. It follows the screen
// manager's MainMenuEnter and MainMenuExit. Once a second while the main menu has been entered
// it shows the free spin's countdown ("slots_in" and the time left
// as "hh:mm": one text on phones, two on tablets) in its secondary look, or — once a spin is
// ready — "free_chips" in its primary look with the hint arrow pointing at it (and, on
// tablets, its sparkle running). A press claims a ready spin, plays "click", opens the spin
// dialog and hides the arrow.
//
// Main thread only.
#include <string>

#include "platform/Event.h"
#include "platform/scene/Components.h"

namespace Kestrix {

class MainMenuGetChipsButton : public Component {
  public:
    static constexpr const char* LOG_TAG = "[MainMenuGetChipsButton]";
    static constexpr float REFRESH_SECONDS = 1;

    enum class Mode { Primary = 0, Secondary = 1, NotSet = 2 };

    Ref<Button> Press;
    Ref<Image> Face;
    Ref<Text> MessageText, TimeText;  // TimeText: tablets only
    Ref<Node> Particles;              // tablets only
    std::string PrimarySprite, SecondarySprite;
    bool Tablet = false;

    // The main menu is shown: the look is chosen afresh at once and then every second.
    void OnMainMenuEntered();
    // The main menu is left: no more refreshes, the hint arrow away.
    void OnMainMenuLeft();
    void OnClick();
    // The once-a-second refresh.
    void Refresh();
    Mode CurrentMode() const { return _mode; }
    // Whether the hint arrow is asked to point at the button.
    bool HintShown() const { return _hintShown; }

  protected:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;

  private:
    void SetMode(Mode mode);
    // The hint arrow (the shared overlay, loaded on first use) at the button, or away.
    void ShowHint(bool show);

    Mode _mode = Mode::NotSet;
    bool _entered = false;
    float _sinceRefresh = 0;
    float _messageY = 0;  // the message's place above the time (tablets)
    Ref<Node> _hintOverlay;
    bool _hintShown = false, _hintLoading = false;
    Subscription _enter, _exit;
};

}  // namespace Kestrix
