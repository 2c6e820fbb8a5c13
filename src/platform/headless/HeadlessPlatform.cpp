/*
 * The constructor installs the manual clock, seeds the shared generator and gives device and scene
 * matching phone or tablet settings; Advance then runs whole frames through Step.
 */
#include "platform/headless/HeadlessPlatform.h"

#include "platform/Random.h"

namespace Kestrix {

HeadlessPlatform::HeadlessPlatform(const Options& options) : assets(options.acceptAllSprites) {
    Clock::Install(&clock);
    Random::InitState(options.seed);
    device.SetDebugBuild(options.debugBuild);
    if (options.tablet) {
        device.SetScreen({1136, 852, 132});
    }
    device.ForceTablet(options.tablet);
    scene.Root().size = options.tablet ? Vec2{1136, 852} : Vec2{1136, 640};
}

HeadlessPlatform::~HeadlessPlatform() {
    Clock::Install(nullptr);
}

void HeadlessPlatform::Advance(float seconds) {
    // Adding a half rounds to the nearest frame: 0.5 s runs 30 frames, 0.005 s none.
    const int frames = static_cast<int>(seconds / FRAME_TIME + 0.5f);
    for (int i = 0; i < frames; ++i) Step();
}

}  // namespace Kestrix
