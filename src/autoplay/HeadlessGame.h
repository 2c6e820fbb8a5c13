#pragma once
// The game's round on the headless platform: the platform services, the game's
// process-wide components, the content and the round's scene (game screen and
// controller), ready for a round to be started. Autoplay, benchmarks and tests
// build one per run; destroying it resets every class-level store.
#include <memory>
#include <string>

#include "platform/headless/HeadlessPlatform.h"
#include "round/GameController.h"
#include "round/GameScreen.h"
#include "social/ProfileSocialHost.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace Kestrix {

class HeadlessGame {
  public:
    struct Options {
        HeadlessPlatform::Options platform;
        // A file of the static data's shape; empty: none (tests set globals, or the
        // caller loads the data from a backend).
        std::string contentFile;
        // False: the round's scene waits for InstallRound (after the caller has
        // loaded the game data some other way).
        bool installRound = true;
        // The string tables' folder (English is read); empty: no texts.
        std::string stringsDir;
    };

    explicit HeadlessGame(const Options& options);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // True when the content file (if any) was read.
    bool ContentLoaded() const { return _contentLoaded; }

    GameController& Controller() const { return *_controller; }
    GameScreen& Screen() const { return *_screen; }

    // Builds the round's scene and lets its components start. Once.
    void InstallRound();
    bool RoundInstalled() const { return _controller != nullptr; }

    // Prepares a solo round and switches to the game screen, as the solo menu does.
    void StartSoloRound(int numCards);
    // Prepares the new-player start's tutorial round and switches to the game screen.
    void StartTutorialRound();

    // The first component of type T in the game's scene, or nullptr.
    template <class T>
    T* FindFirst() {
        auto found = platform.scene.Root().GetComponentsInChildren<T>();
        return found.empty() ? nullptr : found.front();
    }
    // Taps `node` where a person would; false when it is missing, hidden or takes no tap.
    bool Tap(const Node* node) {
        return node && node->ActiveInHierarchy() && platform.scene.TapNode(*node);
    }

    HeadlessPlatform platform;
    ScreenManager screens;
    DialogScreenManager dialogs;
    AudioEngine audio;
    Localization localization;
    ProfileSocialHost social;  // the social rules reach the profile through it

  private:
    void ShowRound();
    bool _tablet = false;
    bool _contentLoaded = true;
    GameController* _controller = nullptr;
    GameScreen* _screen = nullptr;
};

}  // namespace Kestrix
