#include "ui/ParticleEffects.h"

#include "platform/scene/Components.h"

namespace Kestrix::ParticleEffects {
namespace {

constexpr Color ICE{0.75f, 0.93f, 1.0f, 1};
constexpr Color GOLD{1.0f, 0.84f, 0.35f, 1};
constexpr Color LILAC{0.8f, 0.74f, 1.0f, 1};

// An ambient effect is decoration (Node::decorative): it holds still under a dialog and
// may be drawn at a lower rate when nothing else moves. The others show the player
// where something happens.
enum class Ambient { No, Yes };

UIParticleEmitter& Emitter(Node& parent, const char* name, Vec2 at, Vec2 size, Ambient ambient) {
    Node& node = parent.CreateChild(name);
    node.decorative = ambient == Ambient::Yes;
    node.position = at;
    node.size = size;
    auto& group = node.AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    return node.AddComponent<UIParticleEmitter>();
}

}  // namespace

UIParticleEmitter& IntroBubbles(Node& parent, Vec2 canvas) {
    // A strip along the bottom edge: the bubbles start there and rise off the top.
    auto& e = Emitter(parent, "IntroBubbles", {0, canvas.y / 2 + 30}, {canvas.x, 60}, Ambient::Yes);
    e.ParticleImage = "particle_sparkle";
    e.NumberOfParticles = 28;
    e.SpawnRateInSeconds = {0.12f, 0.35f};
    e.Lifespan = {5, 8};
    e.Speed = {0.8f, 1.8f};
    e.DirectionX = {-0.25f, 0.25f};
    e.DirectionY = {-1, -0.7f};
    e.StartingSize = {24, 56};
    e.EndingSize = {40, 80};
    e.StartingColor = LILAC;
    e.EndingColor = Color::White();
    e.StartingAlpha = {0.35f, 0.6f};
    e.EndingAlpha = {0, 0};
    return e;
}

UIParticleEmitter& FreezeSnow(Node& parent, Vec2 canvas) {
    // A strip above the top edge: the flakes fall through the whole screen.
    auto& e = Emitter(parent, "Snow", {0, -canvas.y / 2 - 20}, {canvas.x, 40}, Ambient::Yes);
    e.ParticleImage = "particle_snowflake";
    e.NumberOfParticles = 48;
    e.SpawnRateInSeconds = {0.03f, 0.12f};
    e.Lifespan = {4, 6};
    e.Speed = {2.2f, 3.6f};
    e.DirectionX = {-0.3f, 0.3f};
    e.DirectionY = {1, 1};
    e.StartingSize = {14, 30};
    e.EndingSize = {10, 22};
    e.StartingColor = ICE;
    e.StartingAlpha = {0.7f, 1};
    e.EndingAlpha = {0, 0.1f};
    e.PlayOnStart = false;
    return e;
}

UIParticleEmitter& MeterSparkles(Node& parent, Vec2 at, Vec2 size) {
    auto& e = Emitter(parent, "Sparkles", at, size, Ambient::Yes);
    e.ParticleImage = "particle_sparkle";
    e.NumberOfParticles = 14;
    e.SpawnRateInSeconds = {0.05f, 0.2f};
    e.Lifespan = {0.6f, 1.2f};
    e.Speed = {0.3f, 0.9f};
    e.DirectionX = {-0.4f, 0.4f};
    e.DirectionY = {-1, -0.4f};
    e.StartingSize = {10, 22};
    e.EndingSize = {2, 6};
    e.StartingColor = GOLD;
    e.EndingColor = Color::White();
    e.StartingAlpha = {0.8f, 1};
    e.EndingAlpha = {0, 0};
    e.PlayOnStart = false;
    return e;
}

UIParticleEmitter& PickupBurst(Node& parent) {
    auto& e = Emitter(parent, "PickupDropEmitter", {0, 0}, {30, 30}, Ambient::No);
    e.ParticleImage = "particle_star";
    e.NumberOfParticles = 10;
    e.SpawnRateInSeconds = {0, 0};
    e.Lifespan = {0.35f, 0.7f};
    e.Speed = {2, 5};
    e.StartingSize = {16, 26};
    e.EndingSize = {4, 8};
    e.StartingColor = GOLD;
    e.EndingAlpha = {0, 0};
    e.LoopParticles = false;
    e.PlayOnStart = false;
    return e;
}

UIParticleEmitter& SpotlightSparks(Node& parent, Vec2 size) {
    auto& e = Emitter(parent, "SpotlightEmitter", {0, 0}, size, Ambient::No);
    e.ParticleImage = "particle_sparkle";
    e.NumberOfParticles = 12;
    e.SpawnRateInSeconds = {0, 0};
    e.Lifespan = {0, 0};  // they never fade: they gather on the square
    e.Speed = {1.5f, 3.5f};
    e.StartingSize = {14, 26};
    e.StartingColor = GOLD;
    e.StartingAlpha = {0.8f, 1};
    e.ConfineParticlesToEmitter = true;
    e.WrapToEmitter = false;
    e.PlayOnStart = false;
    auto& magnet = e.GetNode().AddComponent<UIParticleMagnet>();
    magnet.Emitter = &e;
    return e;
}

}  // namespace Kestrix::ParticleEffects
