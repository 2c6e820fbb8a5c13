#pragma once
// The whole platform without a window, a sound card, a network or a disk: the frame
// loop, the scene, an in-memory key-value store, assets, silent audio, the device
// and a manual clock. Autoplay, benchmarks and tests run the game on it.
//
// Constructing it registers every service as its Instance; destroying it removes
// them again, so each test can build a fresh one.
#include <memory>

#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/FrameLoop.h"
#include "platform/KeyValueStore.h"
#include "platform/scene/Scene.h"

namespace Kestrix {

class HeadlessPlatform {
  public:
    struct Options {
        uint32_t seed = 1;
        bool debugBuild = true;
        bool tablet = false;
        // Pictures: every name exists (true), or only those added to the store.
        bool acceptAllSprites = true;
    };

    HeadlessPlatform() : HeadlessPlatform(Options{}) {}
    explicit HeadlessPlatform(const Options& options);
    ~HeadlessPlatform();

    // One frame of `dt` seconds (1/60 by default).
    void Step(float dt = FRAME_TIME) { loop.Tick(dt); }
    // Frames of 1/60 s until `seconds` of game time have passed.
    void Advance(float seconds);

    static constexpr float FRAME_TIME = 1.0f / 60.0f;

    ManualClock clock;
    FrameLoop loop;
    Scene scene;
    MemoryKeyValueStore store;
    MemoryAssetStore assets;
    HeadlessAudioOutput audio;
    Device device;
};

}  // namespace Kestrix
