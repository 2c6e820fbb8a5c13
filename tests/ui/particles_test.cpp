// The interface particles: release, life, confinement, targets and the magnet, the
// line-and-circle helper, and the layout helpers (safe area, bleed, the invisible
// graphic, the debug console).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/scene/Scene.h"
#include "ui/DebugOutput.h"
#include "ui/KXMath.h"
#include "ui/SafeArea.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix::Testing {
namespace {

using Range = UIParticleEmitter::Range;

// The log sink and the process state are global, so the fixture installs its own sink and resets
// everything afterwards. The destructor's body runs before the members are destroyed, which means
// the reset happens while `log` and `platform` still exist.
class Particles : public ::testing::Test {
  protected:
    Particles() { Log::SetSink(&log); }
    ~Particles() override { ProcessState::ResetAll(); }

    // An emitter of `count` particles over a 200 x 100 rectangle at the origin.
    UIParticleEmitter& MakeEmitter(int count, Range spawn) {
        Node& node = platform.scene.Root().CreateChild("Emitter");
        node.size = {200, 100};
        // The emitter looks for an opacity group on its node and logs when there is none, so the
        // group is added first.
        node.AddComponent<CanvasGroup>();
        auto& e = node.AddComponentWith<UIParticleEmitter>([&](UIParticleEmitter& em) {
            em.ParticleImage = "particle_sparkle";
            em.NumberOfParticles = count;
            em.SpawnRateInSeconds = spawn;
            em.StartingSize = em.EndingSize = {10, 10};
        });
        // A fixed seed makes the emitter's random draws the same on each run.
        e.Seed(99);
        return e;
    }
    int Enabled(const UIParticleEmitter& e) {
        int n = 0;
        for (auto& p : e.Particles()) n += p->IsEnabled() ? 1 : 0;
        return n;
    }

    // Declared before the platform and therefore destroyed after it, so the sink is still there
    // while the platform shuts down.
    MemoryLogSink log;
    HeadlessPlatform platform;
};

TEST_F(Particles, ASpawnRateOfZeroShowsThemAllAtOnce) {
    auto& e = MakeEmitter(8, {0, 0});
    platform.Step();
    EXPECT_EQ(Enabled(e), 8);
}

TEST_F(Particles, ASpawnRateReleasesThemOneByOneInOrder) {
    auto& e = MakeEmitter(8, {0.1f, 0.3f});
    platform.Step();
    EXPECT_EQ(Enabled(e), 0) << "the first waits for its delay";
    // The delays lie between 0.1 and 0.3 seconds. After 0.35 seconds the first particle is due in
    // any case, and no more than three can be out, hence at least 1 and fewer than 8.
    platform.Advance(0.35f);
    const int early = Enabled(e);
    EXPECT_GE(early, 1);
    EXPECT_LT(early, 8);
    EXPECT_TRUE(e.Particles().front()->IsEnabled()) << "released in chain order";
    // Eight delays of at most 0.3 seconds add up to 2.4, so three more seconds release the rest.
    platform.Advance(3);
    EXPECT_EQ(Enabled(e), 8);
}

TEST_F(Particles, WithoutALifespanTheyNeverFadeResizeOrLoop) {
    auto& e = MakeEmitter(3, {0, 0});
    // A lifespan of 0 means without end. The ending size and alpha are set to clearly different
    // values, so a particle that did age would show it. They are set before the first step, when
    // the particles are set up.
    e.Lifespan = {0, 0};
    e.StartingSize = {10, 10};
    e.EndingSize = {40, 40};
    e.EndingAlpha = {0, 0};
    platform.Step();
    UIParticle& p = *e.Particles().front().Get();
    const Vec2 start = p.Position();
    platform.Advance(5);
    EXPECT_EQ(p.Lifespan, 0);
    EXPECT_EQ(p.GetNode().size.x, p.StartingSize);
    EXPECT_FLOAT_EQ(p.GetNode().GetComponent<Image>()->color.a, p.StartingColor.a);
    EXPECT_NE(p.Position(), start) << "it still moves";
}

TEST_F(Particles, ALoopingParticleStartsOverAtTheEndOfItsLife) {
    auto& e = MakeEmitter(1, {0, 0});
    e.Lifespan = {0.5f, 0.5f};
    e.EndingAlpha = {0, 0};
    platform.Step();
    UIParticle& p = *e.Particles().front().Get();
    // An even fade from full alpha would be down to 0.2 after 0.4 of its 0.5 seconds, well below
    // the 0.5 asked for.
    platform.Advance(0.4f);
    EXPECT_LT(p.GetNode().GetComponent<Image>()->color.a, 0.5f) << "fading";
    // The total of 0.6 seconds is past the end of the life. A particle that started over is about
    // 0.1 old, while one that did not would be 0.6.
    platform.Advance(0.2f);
    EXPECT_LT(p.Age, 0.2f) << "reset";
}

TEST_F(Particles, AConfinedWrappingParticleLeavingRightComesBackOnTheLeft) {
    auto& e = MakeEmitter(1, {0, 0});
    e.Lifespan = {0, 0};
    e.ConfineParticlesToEmitter = true;
    e.Speed = {6, 6};
    platform.Step();
    UIParticle& p = *e.Particles().front().Get();
    // Direction and position are overridden so that the random start plays no part. The rectangle
    // reaches from -100 to 100, and from 90 three steps at speed 6 are enough to cross its right
    // edge.
    p.Direction = {1, 0};
    p.SetPosition({90, 0});
    for (int i = 0; i < 3; ++i) platform.Step();
    EXPECT_LT(p.Position().x, 0) << "re-entered on the left half";
    EXPECT_GE(p.Position().x, -100);
}

TEST_F(Particles, ABouncingParticleTurnsAtTheEdge) {
    auto& e = MakeEmitter(1, {0, 0});
    e.Lifespan = {0, 0};
    e.ConfineParticlesToEmitter = true;
    // Confinement wraps unless this is switched off; the particle then turns round at the edge.
    e.WrapToEmitter = false;
    e.Speed = {6, 6};
    platform.Step();
    UIParticle& p = *e.Particles().front().Get();
    p.Direction = {1, 0};
    p.SetPosition({90, 0});
    for (int i = 0; i < 3; ++i) platform.Step();
    EXPECT_LT(p.Direction.x, 0);
    // The limit is the edge at 100 less half of the particle's size of 10, so the whole particle
    // stays inside and not just its centre.
    EXPECT_LE(p.Position().x, 95);
}

TEST_F(Particles, ParticlesSentToATargetStopOnIt) {
    auto& e = MakeEmitter(4, {0, 0});
    e.Lifespan = {0, 0};
    e.Speed = {5, 5};
    platform.Step();
    // The target lies outside the emitter's rectangle. The particles must end exactly on it,
    // without overshooting or circling, and stay paused there until the target is cleared.
    e.SetParticlesTarget({300, 200});
    platform.Advance(3);
    for (auto& p : e.Particles()) {
        EXPECT_EQ(p->Position(), (Vec2{300, 200}));
        EXPECT_TRUE(p->Paused);
    }
    e.ClearParticlesTarget();
    EXPECT_FALSE(e.Particles().front()->Paused);
}

TEST_F(Particles, TheMagnetPullsToItsProxyAndLetsGo) {
    auto& e = MakeEmitter(3, {0, 0});
    e.Lifespan = {0, 0};
    Node& proxy = platform.scene.Root().CreateChild("Square");
    proxy.position = {40, 20};
    auto& magnet = e.GetNode().AddComponent<UIParticleMagnet>();
    magnet.Emitter = &e;
    // The proxy hangs from the root and the emitter sits at the origin, so the proxy's position
    // can be compared with the target directly.
    magnet.PositionProxy = &proxy;
    platform.Step();
    EXPECT_FALSE(magnet.IsOn());
    magnet.SetIsOn(true);
    EXPECT_TRUE(e.HasTarget());
    EXPECT_EQ(e.Target(), (Vec2{40, 20}));
    // While the magnet is on, its strength takes the place of the emitter's speed modifier.
    // Switching it off puts back the default constant.
    EXPECT_FLOAT_EQ(e.SpeedModifier, magnet.MagnetStrength);
    magnet.SetIsOn(false);
    EXPECT_FALSE(e.HasTarget());
    EXPECT_FLOAT_EQ(e.SpeedModifier, UIParticleEmitter::DEFAULT_SPEED_MODIFIER);
}

TEST_F(Particles, StopAndResetRaisesDoneAndPutsThemAway) {
    auto& e = MakeEmitter(4, {0, 0});
    platform.Step();
    int done = 0;
    Subscription s = e.ParticlesDone.Subscribe([&] { ++done; });
    e.StopAndResetParticles();
    // The event is raised once for the whole emitter, not once for each of the 4 particles.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Enabled(e), 0);
    EXPECT_FALSE(e.Running());
    // With a spawn rate of zero the restart shows all of them at once, without a step in between.
    e.ResetAndStartParticles();
    EXPECT_EQ(Enabled(e), 4);
}

TEST_F(Particles, TheyDrawThroughTheDrawListAdditively) {
    auto& e = MakeEmitter(5, {0, 0});
    platform.Step();
    int drawn = 0;
    for (const DrawItem& item : platform.scene.BuildDrawList()) {
        if (item.sprite != "particle_sparkle") continue;
        ++drawn;
        EXPECT_EQ(item.blend, Image::Blend::Additive);
        EXPECT_TRUE(item.resizes);
    }
    EXPECT_EQ(drawn, 5);
    e.Show(false);
    bool any = false;
    // Hidden particles may remain in the draw list with an opacity of 0, so finding the sprite
    // alone does not count as drawn.
    for (const DrawItem& item : platform.scene.BuildDrawList())
        any = any || (item.sprite == "particle_sparkle" && item.opacity > 0);
    EXPECT_FALSE(any) << "hidden by its opacity group";
}

TEST_F(Particles, MissingSetUpIsLogged) {
    // This node lacks everything at once: no image, no opacity group, a size of zero, which counts
    // as no rectangle, and an unknown material. All four messages are expected, so the first
    // problem must not end the set-up checks.
    Node& node = platform.scene.Root().CreateChild("Bare");
    node.size = {0, 0};
    node.AddComponentWith<UIParticleEmitter>([](UIParticleEmitter& e) {
        e.ParticleMaterial = "glitter";
        e.NumberOfParticles = 1;
    });
    platform.Step();
    EXPECT_TRUE(log.Contains("[UI_PARTICLE_EMITTER] No particle image set"));
    EXPECT_TRUE(log.Contains("[UI_PARTICLE_EMITTER] No group opacity control on Bare"));
    EXPECT_TRUE(log.Contains("[UI_PARTICLE_EMITTER] No rectangle on Bare"));
    EXPECT_TRUE(log.Contains("[UI_PARTICLE_EMITTER] Shader not found: glitter"));
}

// ---- KXMath ------------------------------------------------------------------------------

struct LineCase {
    const char* name;
    Vec2 p1, p2;
    int count;
    // The expected points. One that does not exist is expected as {0, 0}.
    Vec2 first, second;
};

class LineAndCircle : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineAndCircle, CountsAndPlacesTheIntersections) {
    // The outputs start at 7 so that a call which leaves them untouched fails: missing
    // intersections have to be written as zero.
    Vec2 a{7, 7}, b{7, 7};
    const LineCase& c = GetParam();
    EXPECT_EQ(KXMath::IntersectLineAndCircle({0, 0}, 1, c.p1, c.p2, a, b), c.count);
    EXPECT_NEAR(a.x, c.first.x, 1e-4f);
    EXPECT_NEAR(a.y, c.first.y, 1e-4f);
    EXPECT_NEAR(b.x, c.second.x, 1e-4f);
    EXPECT_NEAR(b.y, c.second.y, 1e-4f);
}

// The circle has radius 1 around the origin. The line y = 0 cuts it at x = 1 and x = -1, with the
// point nearer to p2 reported first; y = 1 touches it once and y = 2 passes it by. Two equal
// points give no direction, so they count as no intersection.
INSTANTIATE_TEST_SUITE_P(
    KXMath, LineAndCircle,
    ::testing::Values(LineCase{"Through", {-10, 0}, {10, 0}, 2, {1, 0}, {-1, 0}},
                      LineCase{"Tangent", {-10, 1}, {10, 1}, 1, {0, 1}, {0, 0}},
                      LineCase{"Miss", {-10, 2}, {10, 2}, 0, {0, 0}, {0, 0}},
                      LineCase{"OnePoint", {3, 3}, {3, 3}, 0, {0, 0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- layout helpers ------------------------------------------------------------------------

TEST_F(Particles, SafeAreaFitsTheObjectToTheSafePartOfItsParent) {
    platform.device.SetScreen({1000, 500, 160});
    // The safe part runs from 50 to 950 of 1000 across and from 0 to 450 of 500 down, which gives
    // anchors of 0.05, 0.95 and 0.9. On the 2000 x 1000 parent that is an offset of 100 and a size
    // of 1800 x 900.
    platform.device.SetSafeArea(Device::SafeArea{50, 0, 900, 450});
    Node& parent = platform.scene.Root().CreateChild("Panel");
    // With the pivot in the corner the parent's origin is its corner, so the child's position
    // reads as 100 and not as an offset from the middle.
    parent.pivot = {0, 0};
    parent.size = {2000, 1000};
    Node& node = parent.CreateChild("Safe");
    auto& safe = node.AddComponent<SafeArea>();
    platform.Step();
    EXPECT_FLOAT_EQ(safe.AnchorMin.x, 0.05f);
    EXPECT_FLOAT_EQ(safe.AnchorMax.x, 0.95f);
    EXPECT_FLOAT_EQ(safe.AnchorMax.y, 0.9f);
    EXPECT_EQ(node.position, (Vec2{100, 0}));
    EXPECT_EQ(node.size, (Vec2{1800, 900}));
    // Without a safe area the whole screen is usable and the node fills its parent again.
    platform.device.SetSafeArea(std::nullopt);
    platform.Step();
    EXPECT_EQ(node.size, (Vec2{2000, 1000})) << "follows a change";
}

TEST(SafeAreaBleed, ScalesByThePaddingOfTheMissingShare) {
    EXPECT_FLOAT_EQ(SafeAreaBleed::BleedScale({0, 0, 1000, 500}, {1000, 500, 160}), 1);
    // A width of 920 out of 1000 leaves out a share of 0.08. The expected 1.24 is 1 plus three
    // times that share.
    EXPECT_FLOAT_EQ(SafeAreaBleed::BleedScale({40, 0, 920, 500}, {1000, 500, 160}), 1.24f);
}

TEST_F(Particles, TheNonRenderGraphicTakesTapsAndDrawsNothing) {
    Node& area = platform.scene.Root().CreateChild("SwipeArea");
    area.position = {300, 300};
    area.size = {100, 100};
    area.AddComponent<NonRenderGraphic>();
    // The node is found by position although it adds no draw item, which lets it serve as an
    // invisible area for input.
    EXPECT_EQ(platform.scene.NodeAt({300, 300}), &area);
    for (const DrawItem& item : platform.scene.BuildDrawList()) EXPECT_NE(item.node, &area);
}

class Console : public Particles {
  protected:
    DebugOutput& Make(bool debugBuild) {
        // The build kind is set before the component exists, and the step after its creation lets
        // it start, so that it sees the right kind from the outset.
        platform.device.SetDebugBuild(debugBuild);
        Node& node = platform.scene.Root().CreateChild("DebugOutput");
        Text& text = node.CreateChild("OnScreenText").AddComponent<Text>();
        Text& shadow = node.CreateChild("OnScreenTextShadow").AddComponent<Text>();
        auto& out = node.AddComponentWith<DebugOutput>([&](DebugOutput& d) {
            d.OnScreenText = &text;
            d.OnScreenTextShadow = &shadow;
        });
        platform.Step();
        return out;
    }
};

TEST_F(Console, KeepsTheLastNineErrorsInRedWithTheirOriginInBlue) {
    DebugOutput& out = Make(true);
    Log::Warning("not kept");
    // Twelve errors, numbered 0 to 11, push out the oldest three, so the nine kept are 3 to 11
    // with the oldest at the front. The warning is left out by its kind and not by its age.
    for (int i = 0; i < 12; ++i) Log::Error("failure " + std::to_string(i));
    ASSERT_EQ(out.Records().size(), 9u);
    EXPECT_EQ(out.Records().front().Message, "failure 3");
    const std::string& text = out.OnScreenText->text;
    EXPECT_EQ(text.find("not kept"), std::string::npos);
    EXPECT_NE(text.find("<color=#FF0000>failure 11</color>\n<color=#00BBFF>frame "),
              std::string::npos);
    // The shadow carries the same lines without colour tags, since a tag would override the
    // shadow's own colour.
    EXPECT_EQ(out.OnScreenTextShadow->text.find("<color"), std::string::npos);
    EXPECT_NE(out.OnScreenTextShadow->text.find("failure 11\nframe "), std::string::npos);
}

TEST_F(Console, IsHiddenOutsideDebugBuilds) {
    DebugOutput& out = Make(false);
    Log::Error("failure");
    // Outside debug builds errors are not even recorded, and both text nodes are switched off.
    EXPECT_TRUE(out.Records().empty());
    EXPECT_FALSE(out.OnScreenText->GetNode().ActiveSelf());
    EXPECT_FALSE(out.OnScreenTextShadow->GetNode().ActiveSelf());
}

}  // namespace
}  // namespace Kestrix::Testing
