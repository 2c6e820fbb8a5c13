/*
 * Runs a pool of image particles, linked in a chain, that are released on a countdown and then
 * moved, resized and recoloured until they loop back to their start. Whichever of Start,
 * StartParticles and ResetParticles comes first builds the pool, so the emitter's settings must be
 * in place by then. Update moves a particle only while the emitter runs and the particle's node is
 * active and unpaused; starting, releasing, pausing and resetting work by changing these states.
 * The magnet steers the same pool through a target and a speed factor.
 */
#include "ui/UIParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "ui/KXMath.h"

namespace Kestrix {
namespace {

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

float Sign(float v) {
    return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}

// A vector too short to have a direction gives (0, 0) instead of a division by zero, and its
// particle then stands still.
Vec2 Normalized(Vec2 v) {
    const float length = std::hypot(v.x, v.y);
    if (length <= 0.00001f) return {0, 0};
    return {v.x / length, v.y / length};
}

constexpr uint32_t FIRST_SEED = 0x2545F491u;
uint32_t seedCounter = FIRST_SEED;  // the emitters' seeds, one after another

uint32_t NextSeed() {
    seedCounter = seedCounter * 1664525u + 1013904223u;
    // The low bit keeps the seed from being 0, a value xorshift can never leave. Only the returned
    // seed gets it, not the counter.
    return seedCounter | 1u;
}

}  // namespace

// ---- set-up ----------------------------------------------------------------------

void UIParticleEmitter::ResetSeeds() {
    seedCounter = FIRST_SEED;
}

void UIParticleEmitter::Awake() {
    // Overwrites an earlier Seed call, so a chosen seed has to be set after Awake, and before the
    // pool is made if it is to shape the first draws.
    _seed = NextSeed();
    SetWantsUpdate(true);
}

void UIParticleEmitter::Start() {
    MakeParticles();
    if (PlayOnStart) StartParticles();
}

float UIParticleEmitter::Uniform01() {
    // xorshift32: the decoration's own numbers.
    _seed ^= _seed << 13;
    _seed ^= _seed >> 17;
    _seed ^= _seed << 5;
    // The top 24 bits over 2^24 - 1 give 0 to 1 with both ends included, so a range can yield
    // exactly its min or max.
    return static_cast<float>(_seed >> 8) / static_cast<float>((1u << 24) - 1);
}

float UIParticleEmitter::Uniform(Range r) {
    return r.min + (r.max - r.min) * Uniform01();
}

void UIParticleEmitter::MakeParticles() {
    if (_made) return;
    // The pool is made once: later changes to the particle count, image or blend do not reach it.
    _made = true;
    Node& node = GetNode();
    if (ParticleImage.empty()) Log::Error(std::string(LOG_TAG) + " No particle image set");
    if (!node.GetComponent<CanvasGroup>())
        Log::Error(std::string(LOG_TAG) + " No group opacity control on " + node.Name());
    if (node.size.x <= 0 || node.size.y <= 0)
        Log::Error(std::string(LOG_TAG) + " No rectangle on " + node.Name());
    if (ParticleMaterial.empty()) ParticleMaterial = ADDITIVE_SHADER;
    Image::Blend blend = Image::Blend::Additive;
    if (ParticleMaterial == "alpha") {
        blend = Image::Blend::Alpha;
    } else if (ParticleMaterial != ADDITIVE_SHADER) {
        Log::Error(std::string(LOG_TAG) + " Shader not found: " + ParticleMaterial);
        blend = Image::Blend::Alpha;
    }
    UIParticle* previous = nullptr;
    for (int i = 0; i < NumberOfParticles; ++i) {
        Node& child = node.CreateChild(PARTICLE_TAG);
        auto& image = child.AddComponent<Image>();
        image.sprite = ParticleImage;
        image.raycastTarget = false;
        image.blend = blend;
        image.resizes = true;
        auto& particle = child.AddComponent<UIParticle>();
        // Needed even though ResetParticle may draw again: without RandomizeOnReset this is the
        // particle's only draw. DelayEnable is drawn once below and survives resets.
        DrawParameters(particle);
        ResetParticle(particle);
        particle.DelayEnable = Uniform(SpawnRateInSeconds);
        child.SetActive(false);
        particle.Paused = true;
        if (previous) previous->NextParticle = &particle;
        previous = &particle;
        _particleList.emplace_back(&particle);
    }
}

Vec2 UIParticleEmitter::RandomDirection() {
    const float x = Uniform(DirectionX);
    const float y = Uniform(DirectionY);
    return Normalized({x, y});
}

// The order and number of draws decide what a given seed produces, so an added draw shifts the
// values that follow. Equal start and end ranges reuse the first value, which keeps size or alpha
// constant over the particle's life.
void UIParticleEmitter::DrawParameters(UIParticle& p) {
    // A range of (0, 0) means no ageing at all. With only the minimum at 0, MIN_LIFESPAN takes its
    // place, so 0 is not drawn by chance and taken for endless life.
    p.Lifespan = Lifespan.min == 0 && Lifespan.max == 0
                     ? 0
                     : Uniform({Lifespan.min == 0 ? MIN_LIFESPAN : Lifespan.min, Lifespan.max});
    p.Speed = Uniform(Speed);
    p.StartingSize = Uniform(StartingSize);
    p.EndingSize = StartingSize == EndingSize ? p.StartingSize : Uniform(EndingSize);
    const Node& node = GetNode();
    const Vec2 lo = node.RectMin(), hi = node.RectMax();
    const float half = p.StartingSize / 2;
    // The half size keeps the whole image inside the rectangle. A particle larger than the
    // rectangle turns the range around: width 10 and size 40 give 15 to -15, which the clamp
    // brings back to -5 to 5.
    p.StartingPosition = {std::clamp(Uniform({lo.x + half, hi.x - half}), lo.x, hi.x),
                          std::clamp(Uniform({lo.y + half, hi.y - half}), lo.y, hi.y)};
    p.Direction = RandomDirection();
    const float startAlpha = Uniform(StartingAlpha);
    const float endAlpha = StartingAlpha == EndingAlpha ? startAlpha : Uniform(EndingAlpha);
    p.StartingColor = {StartingColor.r, StartingColor.g, StartingColor.b, startAlpha};
    p.EndingColor = {EndingColor.r, EndingColor.g, EndingColor.b, endAlpha};
}

// Back to its start (new parameters first if the emitter redraws them); its activity
// is left as it was.
void UIParticleEmitter::ResetParticle(UIParticle& p) {
    if (RandomizeOnReset) DrawParameters(p);
    p.SetPosition(p.StartingPosition);
    p.GetNode().size = {p.StartingSize, p.StartingSize};
    if (auto* image = p.GetNode().GetComponent<Image>()) image->color = p.StartingColor;
    p.Age = 0;
}

// ---- control -------------------------------------------------------------------------

void UIParticleEmitter::StartParticles() {
    MakeParticles();
    _running = true;
    if (_particleList.empty()) return;
    UIParticle* first = _particleList.front().Get();
    // An active first particle means the release has already begun, so after StopParticles this
    // only resumes: the pending release and its countdown go on where they stood.
    if (!first || first->IsEnabled()) return;
    if (SpawnRateInSeconds.min == 0 && SpawnRateInSeconds.max == 0) {
        EnableAllParticles();
        PauseAllParticles(false);
        return;
    }
    _nextRelease = first;
    _releaseIn = first->DelayEnable;
}

void UIParticleEmitter::Release(UIParticle& p) {
    p.GetNode().SetActive(true);
    p.Paused = false;
    _nextRelease = p.NextParticle;
    // Each particle waits its own DelayEnable after the one before it. Adding to the countdown,
    // not replacing it, carries over the time by which this release was late.
    if (UIParticle* next = _nextRelease.Get()) _releaseIn += next->DelayEnable;
}

void UIParticleEmitter::StopParticles() {
    // Only movement, ageing and releases halt; particles already out stay visible where they are.
    _running = false;
}

void UIParticleEmitter::ResetParticles() {
    MakeParticles();
    for (auto& ref : _particleList) {
        UIParticle* p = ref.Get();
        if (!p) continue;
        ResetParticle(*p);
        p->GetNode().SetActive(false);
        p->Paused = true;
    }
    // With nothing waiting, a running emitter releases no more until StartParticles begins the
    // chain again, which it can do because the first particle is now inactive.
    _nextRelease = nullptr;
}

void UIParticleEmitter::ResetAndStartParticles() {
    ResetParticles();
    StartParticles();
}

void UIParticleEmitter::StopAndResetParticles() {
    // Raised first, while the emitter still counts as running and its particles have not been put
    // back.
    ParticlesDone.Raise();
    StopParticles();
    ResetParticles();
}

void UIParticleEmitter::PauseAllParticles(bool paused) {
    for (auto& ref : _particleList) {
        if (UIParticle* p = ref.Get()) p->Paused = paused;
    }
}

void UIParticleEmitter::EnableAllParticles() {
    for (auto& ref : _particleList) {
        if (UIParticle* p = ref.Get()) p->GetNode().SetActive(true);
    }
}

void UIParticleEmitter::RandomizeParticleDirection() {
    for (auto& ref : _particleList) {
        if (UIParticle* p = ref.Get()) p->Direction = RandomDirection();
    }
}

void UIParticleEmitter::RandomizeParticleSpeed() {
    for (auto& ref : _particleList) {
        if (UIParticle* p = ref.Get()) p->Speed = Uniform(Speed);
    }
}

void UIParticleEmitter::SetParticlesTarget(Vec2 target) {
    _particlesTarget = target;
    _particlesHaveTarget = true;
    for (auto& ref : _particleList) {
        // The aim is taken once, from where the particle is now; a target that moves needs another
        // call.
        if (UIParticle* p = ref.Get()) p->Direction = Normalized(target - p->Position());
    }
}

void UIParticleEmitter::ClearParticlesTarget() {
    _particlesHaveTarget = false;
    // Frees the particles that stopped at the target. Those not yet released are unpaused too, but
    // their inactive nodes keep them still. Directions stay as aimed until someone redraws them.
    PauseAllParticles(false);
}

void UIParticleEmitter::Show(bool visible) {
    if (auto* group = GetNode().GetComponent<CanvasGroup>()) group->alpha = visible ? 1.0f : 0.0f;
}

// ---- every frame -----------------------------------------------------------------------

void UIParticleEmitter::Update(float dt) {
    if (!_running) return;
    if (_nextRelease) {
        _releaseIn -= dt;
        // One long frame can release several. With delays 0.1, 0.1 and 0.3 and a frame of 0.25,
        // the countdown goes to -0.15, the first release makes it -0.05, the second 0.25, and the
        // third waits.
        for (size_t n = 0; n < _particleList.size() && _releaseIn <= 0; ++n) {
            UIParticle* next = _nextRelease.Get();
            if (!next) break;
            Release(*next);
        }
    }
    for (auto& ref : _particleList) {
        UIParticle* p = ref.Get();
        if (p && p->IsEnabled() && !p->Paused) UpdateParticle(*p, dt);
    }
}

void UIParticleEmitter::UpdateParticle(UIParticle& p, float dt) {
    if (p.Lifespan > 0) {
        // Taken before the frame's time is added, so a fresh particle shows its exact starting
        // size and colour for one update. One that does not loop stays at its ending values and
        // moves on.
        const float ratio = p.Age / p.Lifespan;
        const float t = std::clamp(ratio, 0.0f, 1.0f);
        const float size = Lerp(p.StartingSize, p.EndingSize, t);
        p.GetNode().size = {size, size};
        if (auto* image = p.GetNode().GetComponent<Image>())
            image->color = Lerp(p.StartingColor, p.EndingColor, t);
        p.Age += dt;
        if (ratio >= 1 && LoopParticles) {
            ResetParticle(p);
            return;
        }
    }
    const Vec2 old = p.Position();
    const Vec2 step = p.Direction * (p.Speed * SpeedModifier);
    Vec2 next = old + step;
    if (ConfineParticlesToEmitter) Confine(p, old, step, next);
    // Checked after confinement, so the target has the last word on the position and may lie
    // outside the rectangle.
    if (_particlesHaveTarget && ParticlesPauseAtTarget && ArrivesAtTarget(old, next)) {
        next = _particlesTarget;
        p.Paused = true;
    }
    p.SetPosition(next);
}

void UIParticleEmitter::Confine(UIParticle& p, Vec2 old, Vec2 step, Vec2& next) {
    const Node& node = GetNode();
    const Vec2 lo = node.RectMin(), hi = node.RectMax();
    const Vec2 half = p.GetNode().size * 0.5f;
    const Vec2 s{Sign(p.Direction.x), Sign(p.Direction.y)};
    if (next.x <= lo.x + half.x || next.x >= hi.x - half.x) {
        if (WrapToEmitter) {
            // Width 100 and size 10 put the limits at -45 and 45: from 44 a step of 2 reaches 46,
            // so the particle goes to 44 - 90 = -46 and enters from the left. With no movement on
            // this axis the sign is 0 and x stays.
            next.x = old.x - s.x * (node.size.x - p.GetNode().size.x);
        } else {
            p.Direction.x = -p.Direction.x;
            next.x = old.x - step.x;
        }
    }
    if (next.y <= lo.y + half.y || next.y >= hi.y - half.y) {
        if (WrapToEmitter) {
            next.y = old.y - s.y * (node.size.y - p.GetNode().size.y);
        } else {
            p.Direction.y = -p.Direction.y;
            next.y = old.y - step.y;
        }
    }
}

// Whether this frame's path from `from` to `to` comes within TARGET_RADIUS of the target.
bool UIParticleEmitter::ArrivesAtTarget(Vec2 from, Vec2 to) const {
    const Vec2 d = to - from;
    const Vec2 e = to - _particlesTarget;
    if (e.x * e.x + e.y * e.y <= TARGET_RADIUS * TARGET_RADIUS) return true;
    Vec2 hits[2];
    const int n =
        KXMath::IntersectLineAndCircle(_particlesTarget, TARGET_RADIUS, from, to, hits[0], hits[1]);
    const float length = d.x * d.x + d.y * d.y;
    for (int i = 0; i < n; ++i) {
        const Vec2 h = hits[i] - from;
        // The hits lie on the endless line, so only those between the ends count; the dot product
        // is compared with the squared length. A step from -100 to 100 past a target at 0 ends
        // outside the radius of 50, but its hit at -50 gives 50 * 200 = 10000, within 0 to 40000.
        const float along = h.x * d.x + h.y * d.y;
        if (along >= 0 && along <= length) return true;
    }
    return false;
}

// ---- the magnet ------------------------------------------------------------------------

void UIParticleMagnet::SetIsOn(bool on) {
    _isOn = on;
    UIParticleEmitter* emitter = Emitter.Get();
    if (!emitter) return;
    if (on) {
        const Node* proxy = PositionProxy.Get();
        const Vec2 canvas = (proxy ? *proxy : GetNode()).WorldPosition();
        // The target is handed over in the emitter's own coordinates and read only now: if the
        // proxy moves, the magnet must be switched on again to follow it.
        emitter->SetParticlesTarget(emitter->GetNode().WorldToLocal(canvas));
        emitter->SpeedModifier = MagnetStrength;
        return;
    }
    emitter->ClearParticlesTarget();
    emitter->PauseAllParticles(false);
    emitter->RandomizeParticleDirection();
    emitter->ResetSpeedMofifier();
}

namespace {
// Hands the seed reset to ProcessState during static initialisation. Emitters already awake keep
// their own generator state.
const ProcessState::Registration registration{"UIParticleEmitter", ProcessState::RANK_UI,
                                              &UIParticleEmitter::ResetSeeds};
}  // namespace

}  // namespace Kestrix
