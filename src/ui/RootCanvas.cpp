/*
 * Sizes, scales and positions the interface root so that its reference layout fits the safe area,
 * and offers helpers that retire the intro background and re-parent nodes. Start does the fitting
 * once, and ScreenManager calls DisableIntroBackground when the intro screen has animated out.
 * Without a device, a scene or a positive screen size, the fitting leaves node and scale as they
 * were.
 */
#include "ui/RootCanvas.h"

#include <algorithm>
#include <string>

#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/scene/Components.h"
#include "platform/scene/Scene.h"
#include "ui/ScreenManager.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {

void RootCanvas::Start() {
    if (!IntroBackground) Log::Error(std::string("[") + LOG_TAG + "] IntroBackground is not set");
    ApplySafeArea();
}

void RootCanvas::ApplySafeArea() {
    const Device* device = Device::TryInstance();
    Scene* scene = Scene::TryInstance();
    if (!device || !scene) return;
    const Device::Screen screen = device->GetScreen();
    const Device::SafeArea safe = device->GetSafeArea();
    if (screen.width <= 0 || screen.height <= 0) return;
    const float sw = static_cast<float>(screen.width), sh = static_cast<float>(screen.height);
    // The tighter axis decides: an 1800 x 950 safe area on a 2000 x 1000 screen gives min(0.9,
    // 0.95) = 0.9.
    _scale = std::clamp(std::min(safe.width / sw, safe.height / sh), 0.1f, 1.0f);
    // The canvas is the scene root; a pixel of the screen is canvas / screen units.
    const Vec2 canvas = scene->Root().size;
    const Vec2 perPixel{canvas.x / sw, canvas.y / sh};
    const Vec2 reference = ScreenManager::ReferenceCanvas(device->IsTablet());
    Node& node = GetNode();
    node.pivot = {0, 0};
    node.size = reference;
    node.scale = {_scale, _scale};
    const Vec2 safeCentre{(safe.x + safe.width / 2) * perPixel.x,
                          (safe.y + safe.height / 2) * perPixel.y};
    // With the pivot at {0, 0} the position is a corner, so half the scaled layout is taken off
    // the safe area's centre.
    node.position = {safeCentre.x - reference.x * _scale / 2,
                     safeCentre.y - reference.y * _scale / 2};
}

void RootCanvas::DisableIntroBackground() {
    Node* background = IntroBackground.Get();
    if (!background) return;
    auto emitters = background->GetComponentsInChildren<UIParticleEmitter>();
    if (emitters.empty()) {
        Log::Error("[RootCanvas]::DisableIntroBackground(): No particle emitter found!");
        return;
    }
    for (UIParticleEmitter* emitter : emitters) {
        emitter->StopParticles();
        emitter->Show(false);
    }
    background->SetActive(false);
}

void RootCanvas::ParentToDynamic(Node& object) {
    Scene* scene = Scene::TryInstance();
    Node* dynamic = scene ? scene->Root().FindDescendant(DYNAMIC_NODE) : nullptr;
    // Refuses the dynamic node itself and any ancestor of it: moving those beneath it would make a
    // cycle.
    if (!dynamic || dynamic == &object || dynamic->IsDescendantOf(object)) return;
    dynamic->AddChild(object.Detach());
}

}  // namespace Kestrix
