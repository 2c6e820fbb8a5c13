#pragma once
// GameWorld: what every build of the game world shares, headless or behind a window —
// the hooks between the layers, the game's process-wide components (screens, dialogs,
// sound, texts, the social rules' way to the profile), the content, and the shell's and
// the round's scenes with their controller and screen. HeadlessGame and WindowGame derive
// from it after the platform services these components need, so those are made first and
// go last. Destroying it resets every class-level store.
//
// Main thread only; one at a time in a process (the components are process-wide).
#include <string>

#include "autoplay/GameWiring.h"
#include "platform/scene/Node.h"
#include "round/GameController.h"
#include "round/GameScreen.h"
#include "social/ProfileSocialHost.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace Kestrix {

class GameWorld {
  public:
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    // True when the content file (if any) was read.
    bool ContentLoaded() const { return _contentLoaded; }
    GameController& Controller() const { return *_controller; }
    GameScreen& Screen() const { return *_screen; }
    bool RoundInstalled() const { return _controller != nullptr; }
    // The round's screen was built for the tablet layout (else the phone's).
    bool Tablet() const { return _tablet; }

    // Prepares a solo round and switches to the game screen, as the solo menu does.
    void StartSoloRound(int numCards);

    GameWiring wiring;  // first: the hooks are filled before any component is made
    ScreenManager screens;
    DialogScreenManager dialogs;
    AudioEngine audio;
    Localization localization;
    ProfileSocialHost social;  // the social rules reach the profile through it

  protected:
    explicit GameWorld(bool tablet) : _tablet(tablet) {}
    ~GameWorld();

    // The session's data cleared, then the static data read from `contentFile` (none
    // when empty).
    void LoadContent(const std::string& contentFile);
    // Builds the shell's and the round's scenes under `root` and finds their controller
    // and screen.
    void InstallTemplates(Node& root);
    // After the first frame (components start, the controller makes its balls): the
    // start signal lets the controller find the screen's widgets.
    static void RaiseStartGame();
    // Switches to the round's screen, or enters it once more when it is current.
    void ShowRound();

  private:
    bool _tablet = false;
    bool _contentLoaded = true;
    GameController* _controller = nullptr;
    GameScreen* _screen = nullptr;
};

}  // namespace Kestrix
