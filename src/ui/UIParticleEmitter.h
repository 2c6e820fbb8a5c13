#pragma once
// The interface's own lightweight particles, made of images: sparkles, snow, pickup
// drops and the start-up background.
//
// An emitter owns a fixed pool of particles (child images named "UIParticle") inside
// its rectangle, releases them one after another, moves them every frame, fades and
// resizes them over their life and can steer them to a target. A magnet on the same
// object switches such a target on and off. Particles draw through the scene's draw
// list like every other image (additively, by default).
//
// Ranges are (min, max) pairs; positions and targets are in the emitter's own
// coordinates (its rectangle around its origin). Speeds are per frame, not per second.
// The particles draw their parameters from a generator of their own, so decoration
// never moves the game's random sequence. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class UIParticle : public Component {
  public:
    float Lifespan = 0.001f;
    float Age = 0;
    float Speed = 0;
    Vec2 StartingPosition;
    Vec2 Direction;  // unit vector, or (0, 0)
    float StartingSize = 0, EndingSize = 0;
    Color StartingColor = Color::White(), EndingColor = Color::White();
    float DelayEnable = 0;  // seconds before the next particle is released after this one
    Ref<UIParticle> NextParticle;
    bool Paused = true;

    Vec2 Position() const { return GetNode().position; }
    void SetPosition(Vec2 p) { GetNode().position = p; }
    bool IsEnabled() const { return GetNode().ActiveSelf(); }
};

class UIParticleEmitter : public Component {
  public:
    static constexpr float MIN_LIFESPAN = 0.001f;
    static constexpr float DEFAULT_SPEED_MODIFIER = 1.0f;
    static constexpr float TARGET_RADIUS = 50;
    static constexpr const char* LOG_TAG = "[UI_PARTICLE_EMITTER]";
    static constexpr const char* PARTICLE_TAG = "UIParticle";
    // The platform's blend for particles; the only other one is "alpha".
    static constexpr const char* ADDITIVE_SHADER = "additive";

    struct Range {
        float min = 0, max = 0;
        friend bool operator==(Range, Range) = default;
    };

    // Set up with the effect's assets ------------------------------------------------
    std::string ParticleImage;
    std::string ParticleMaterial;  // a blend by name; "additive" when none is set
    int NumberOfParticles = 10;
    Range SpawnRateInSeconds{0.1f, 0.3f};
    Range Lifespan{1, 2};
    Range Speed{1, 2};
    Range DirectionX{-1, 1}, DirectionY{-1, 1};
    Range StartingSize{10, 20}, EndingSize{10, 20};
    Color StartingColor = Color::White(), EndingColor = Color::White();
    Range StartingAlpha{1, 1}, EndingAlpha{1, 1};
    bool LoopParticles = true;
    bool RandomizeOnReset = true;
    bool PlayOnStart = true;
    bool ConfineParticlesToEmitter = false;
    bool WrapToEmitter = true;
    bool ParticlesPauseAtTarget = true;
    float SpeedModifier = DEFAULT_SPEED_MODIFIER;
    Event<> ParticlesDone;

    void StartParticles();
    void StopParticles();
    void ResetParticles();
    void ResetAndStartParticles();
    void StopAndResetParticles();
    void PauseAllParticles(bool paused);
    void EnableAllParticles();
    void RandomizeParticleDirection();
    void RandomizeParticleSpeed();
    void ResetSpeedMofifier() { SpeedModifier = DEFAULT_SPEED_MODIFIER; }
    void SetParticlesTarget(Vec2 target);
    void ClearParticlesTarget();
    void Show(bool visible);

    bool Running() const { return _running; }
    bool HasTarget() const { return _particlesHaveTarget; }
    Vec2 Target() const { return _particlesTarget; }
    const std::vector<Ref<UIParticle>>& Particles() const { return _particleList; }
    // Seeds the emitter's own generator (tests; every emitter starts from its own seed).
    void Seed(uint32_t seed) { _seed = seed ? seed : 1; }
    // The emitters made from now on get the seeds the first ones of the process got.
    static void ResetSeeds();

  protected:
    void Awake() override;
    void Start() override;
    void Update(float dt) override;

  private:
    float Uniform(Range r);
    float Uniform01();
    void MakeParticles();
    void DrawParameters(UIParticle& p);
    void ResetParticle(UIParticle& p);
    void Release(UIParticle& p);
    void UpdateParticle(UIParticle& p, float dt);
    void Confine(UIParticle& p, Vec2 old, Vec2 step, Vec2& next);
    bool ArrivesAtTarget(Vec2 from, Vec2 to) const;
    Vec2 RandomDirection();

    std::vector<Ref<UIParticle>> _particleList;
    Vec2 _particlesTarget;
    bool _particlesHaveTarget = false;
    bool _running = false;  // the emitter is enabled: particles move and are released
    bool _made = false;
    Ref<UIParticle> _nextRelease;  // waiting for its release
    float _releaseIn = 0;
    uint32_t _seed;
};

// Switches its emitter's target on and off: on, the particles head for the proxy's
// position (or the magnet's own) at MagnetStrength times their speed; off, they fly
// off in new random directions at their usual speed. Starts off.
class UIParticleMagnet : public Component {
  public:
    Ref<UIParticleEmitter> Emitter;
    Ref<Node> PositionProxy;
    float MagnetStrength = 10.0f;

    bool IsOn() const { return _isOn; }
    void SetIsOn(bool on);

  private:
    bool _isOn = false;
};

}  // namespace Kestrix
