#include "ui/RootCanvas.h"

#include <algorithm>
#include <string>

#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/scene/Components.h"
#include "platform/scene/Scene.h"
#include "ui/ScreenManager.h"

namespace Kestrix {

void IntroParticles::Stop() {
    _emitting = false;
    SetWantsUpdate(false);
    for (const auto& child : GetNode().Children()) Node::Destroy(child.get());
}

void IntroParticles::Update(float dt) {
    if (!_emitting) return;
    _sinceSpawn += dt;
    if (_sinceSpawn >= SpawnInterval &&
        static_cast<int>(GetNode().Children().size()) < MAX_PARTICLES) {
        _sinceSpawn = 0;
        Spawn();
    }
    const float top = -GetNode().size.y / 2 - 60;
    for (const auto& child : GetNode().Children()) {
        child->position.y -= RiseSpeed * dt * child->scale.x;
        child->rotation += 40 * dt;
        if (child->position.y < top) Node::Destroy(child.get());
    }
}

float IntroParticles::NextValue() {
    // Its own generator: decoration must not move the game's random sequence.
    _seed = _seed * 1664525u + 1013904223u;
    return static_cast<float>(_seed >> 8) / static_cast<float>(1u << 24);
}

void IntroParticles::Spawn() {
    static const char* BALLS[] = {"ball_b", "ball_i", "ball_n", "ball_g", "ball_o"};
    Node& ball = GetNode().CreateChild("Particle");
    const float w = GetNode().size.x;
    ball.position = {(NextValue() - 0.5f) * w, GetNode().size.y / 2 + 50};
    const float size = 36 + 40 * NextValue();
    ball.size = {size, size};
    ball.scale = {0.6f + 0.6f * NextValue(), 0.6f + 0.6f * NextValue()};
    ball.scale.y = ball.scale.x;
    auto& image = ball.AddComponent<Image>();
    image.sprite = BALLS[_spawned++ % 5];
    image.raycastTarget = false;
    image.color = {1, 1, 1, 0.35f};
}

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
    _scale = std::clamp(std::min(safe.width / sw, safe.height / sh), 0.1f, 1.0f);
    // The canvas is the scene root; a pixel of the screen is canvas / screen units.
    const Vec2 canvas = scene->Root().size;
    const Vec2 perPixel{canvas.x / sw, canvas.y / sh};
    const Vec2 reference{ScreenManager::REFERENCE_WIDTH,
                         device->IsTablet() ? ScreenManager::TABLET_REFERENCE_HEIGHT
                                            : ScreenManager::PHONE_REFERENCE_HEIGHT};
    Node& node = GetNode();
    node.pivot = {0, 0};
    node.size = reference;
    node.scale = {_scale, _scale};
    const Vec2 safeCentre{(safe.x + safe.width / 2) * perPixel.x,
                          (safe.y + safe.height / 2) * perPixel.y};
    node.position = {safeCentre.x - reference.x * _scale / 2,
                     safeCentre.y - reference.y * _scale / 2};
}

void RootCanvas::DisableIntroBackground() {
    Node* background = IntroBackground.Get();
    if (!background) return;
    auto emitters = background->GetComponentsInChildren<IntroParticles>();
    if (emitters.empty()) {
        Log::Error("[RootCanvas]::DisableIntroBackground(): No particle emitter found!");
        return;
    }
    for (IntroParticles* emitter : emitters) emitter->Stop();
    background->SetActive(false);
}

void RootCanvas::ParentToDynamic(Node& object) {
    Scene* scene = Scene::TryInstance();
    Node* dynamic = scene ? scene->Root().FindDescendant(DYNAMIC_NODE) : nullptr;
    if (!dynamic || dynamic == &object || dynamic->IsDescendantOf(object)) return;
    dynamic->AddChild(object.Detach());
}

}  // namespace Kestrix
