#pragma once
// The interface's particle effects as set up with the game's assets: each builder adds
// a configured emitter node under `parent` (its rectangle centred at `at`) and returns
// the emitter. Textures, rectangles and ranges live here, the behaviour in
// UIParticleEmitter. The ambient effects (bubbles, snow, a full meter's sparkles) are
// decoration (Node::decorative); the burst and the sparks point at something.
#include "platform/scene/Node.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix::ParticleEffects {

// Glowing bubbles that rise from the bottom edge of the start-up background.
UIParticleEmitter& IntroBubbles(Node& parent, Vec2 canvas);
// Snow falling over the whole screen while the clock is frozen (stopped until started).
UIParticleEmitter& FreezeSnow(Node& parent, Vec2 canvas);
// Sparkles rising around a full power-up meter (stopped until started).
UIParticleEmitter& MeterSparkles(Node& parent, Vec2 at, Vec2 size);
// A burst of stars where a pickup drops onto a card (played on each drop).
UIParticleEmitter& PickupBurst(Node& parent);
// Sparks that wander over a card and fly to the spotlighted square, steered by the
// magnet on the same node (stopped until started).
UIParticleEmitter& SpotlightSparks(Node& parent, Vec2 size);

}  // namespace Kestrix::ParticleEffects
