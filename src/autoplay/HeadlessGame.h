#pragma once
// The game's round on the headless platform: the platform services, then the game world
// (its process-wide components, the content and the round's scene: game screen and
// controller), ready for a round to be started. Autoplay, benchmarks and tests build one
// per run; destroying it resets every class-level store.
#include <string>

#include "autoplay/GameWorld.h"
#include "platform/headless/HeadlessPlatform.h"

namespace Kestrix {

// The headless platform, made before the game world's components and gone after them.
struct HeadlessServices {
    explicit HeadlessServices(const HeadlessPlatform::Options& options) : platform(options) {}
    HeadlessPlatform platform;
};

class HeadlessGame : public HeadlessServices, public GameWorld {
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

    // Builds the round's scene and lets its components start. Once.
    void InstallRound();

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
};

}  // namespace Kestrix
