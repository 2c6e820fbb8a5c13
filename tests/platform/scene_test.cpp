// The scene tree: hierarchy, components, input routing and the draw list.
#include <gtest/gtest.h>

#include "platform/scene/Animation.h"
#include "platform/scene/Controls.h"
#include "support/HeadlessWorld.h"

namespace Kestrix {
namespace {

class SceneTest : public Testing::HeadlessWorldTest {
  protected:
    // Makes a 100 by 50 button centred on `at`: one at {100, 100} takes taps from 50 to 150 across
    // and from 75 to 125 down. The click handler keeps the bare pointer, so the counter has to
    // outlive every tap the test makes.
    Node& MakeButton(Node& parent, const std::string& name, Vec2 at, int* clicks) {
        Node& node = parent.CreateChild(name);
        node.position = at;
        node.size = {100, 50};
        node.AddComponent<Button>().onClick = [clicks] { ++*clicks; };
        return node;
    }
    Node& Root() { return platform.scene.Root(); }
};

TEST_F(SceneTest, TapReachesTheButtonUnderThePointer) {
    int a = 0, b = 0;
    MakeButton(Root(), "A", {100, 100}, &a);
    MakeButton(Root(), "B", {400, 100}, &b);
    EXPECT_TRUE(platform.scene.Tap({120, 110}));
    EXPECT_FALSE(platform.scene.Tap({700, 500}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST_F(SceneTest, ReleaseAwayFromThePressedButtonDoesNotClick) {
    int clicks = 0;
    MakeButton(Root(), "A", {100, 100}, &clicks);
    // A click needs the press and the release on the same button; here the press lands on A and
    // the release far outside it.
    platform.scene.PointerDown({100, 100});
    platform.scene.PointerUp({600, 600});
    EXPECT_EQ(clicks, 0);
}

TEST_F(SceneTest, TopmostByDrawOrderThenTreeOrderCatchesTheTap) {
    int under = 0, over = 0, front = 0;
    MakeButton(Root(), "Under", {100, 100}, &under);
    // Same place and same draw order as "Under", so only the place in the tree decides: the later
    // sibling lies on top.
    MakeButton(Root(), "Over", {100, 100}, &over);
    platform.scene.Tap({100, 100});
    EXPECT_EQ(over, 1);
    MakeButton(Root(), "Front", {100, 100}, &front);
    // A higher draw order beats the place in the tree: "Under" is the earliest of the three
    // siblings and still catches the next tap, ahead of "Front", which was added last.
    Root().Find("Under")->SetDrawOrder(10);
    platform.scene.Tap({100, 100});
    EXPECT_EQ(under, 1);
    EXPECT_EQ(front, 0);
}

TEST_F(SceneTest, OpacityGroupsDecideWhetherASubtreeTakesInput) {
    int clicks = 0;
    Node& panel = Root().CreateChild("Panel");
    panel.size = {1000, 1000};
    auto& group = panel.AddComponent<CanvasGroup>();
    MakeButton(panel, "A", {100, 100}, &clicks);
    // Each of the three switches is turned off alone and restored before the next, so each refused
    // tap has one cause. The single click at the end shows that the refused taps did not reach the
    // handler either.
    group.interactable = false;
    EXPECT_FALSE(platform.scene.Tap({100, 100}));
    group.interactable = true;
    group.blocksRaycasts = false;
    EXPECT_FALSE(platform.scene.Tap({100, 100}));
    group.blocksRaycasts = true;
    panel.SetActive(false);
    EXPECT_FALSE(platform.scene.Tap({100, 100}));
    panel.SetActive(true);
    EXPECT_TRUE(platform.scene.Tap({100, 100}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(SceneTest, TheWheelScrollsTheListThePointerReachesAndNothingCovered) {
    Node& menu = Root().CreateChild("Menu");
    menu.size = {1000, 1000};
    auto& group = menu.AddComponent<CanvasGroup>();
    Node& viewport = menu.CreateChild("Viewport");
    viewport.position = {200, 200};
    viewport.size = {300, 200};
    auto& surface = viewport.AddComponent<Image>();
    // Gives the viewport a surface the pointer can hit; the list sits on the same node.
    surface.raycastTarget = true;
    Node& content = viewport.CreateChild("Content");
    // Content 1000 high in a viewport 200 high leaves 800 to scroll, which is room for the one
    // step asserted below.
    content.size = {300, 1000};
    content.pivot = {0.5f, 0};
    auto& list = viewport.AddComponent<ScrollView>();
    list.Content = &content;
    // Components start on a frame, so one passes before the wheel is turned.
    platform.Step();
    const float down = -1;  // a notch towards the player
    platform.scene.PointerWheel({200, 200}, down);
    EXPECT_FLOAT_EQ(list.Offset(), Scene::WHEEL_STEP);
    // One step down and then two up would end one step above the top; the offset is held at 0
    // instead.
    platform.scene.PointerWheel({200, 200}, 2);
    EXPECT_FLOAT_EQ(list.Offset(), 0) << "up past the top stops there";
    platform.scene.PointerWheel({600, 600}, down);
    EXPECT_FLOAT_EQ(list.Offset(), 0) << "the pointer is beside the list";
    int clicks = 0;
    // Added to the root after the menu, so it lies over the list at the pointer's position and the
    // wheel must not reach through it.
    Node& dialog = MakeButton(Root(), "Dialog", {200, 200}, &clicks);
    platform.scene.PointerWheel({200, 200}, down);
    EXPECT_FLOAT_EQ(list.Offset(), 0) << "a dialog over the list";
    // The dialog goes first, so that the group's `interactable` is the only thing left that can
    // stop the wheel.
    dialog.SetActive(false);
    group.interactable = false;
    platform.scene.PointerWheel({200, 200}, down);
    EXPECT_FLOAT_EQ(list.Offset(), 0) << "a menu that takes no input";
}

TEST_F(SceneTest, TransformsComposeForHitTestingAndTheDrawList) {
    int clicks = 0;
    Node& parent = Root().CreateChild("Parent");
    parent.position = {500, 300};
    parent.scale = {2, 2};
    Node& button = MakeButton(parent, "A", {50, 0}, &clicks);
    button.AddComponent<Image>().sprite = "button";
    // The parent's scale applies to the child's offset as well as its size: 500 + 2 * 50 = 600
    // across. The 100 by 50 button becomes 200 by 100, so it spans 500 to 700 across and 250 to
    // 350 down; 690 is inside and 710 is not.
    EXPECT_EQ(button.WorldCenter(), (Vec2{600, 300}));
    EXPECT_TRUE(platform.scene.Tap({690, 340}));   // inside the scaled rectangle
    EXPECT_FALSE(platform.scene.Tap({710, 300}));  // just outside it
    DrawList list = platform.scene.BuildDrawList();
    // The parent has nothing to draw and adds no entry; only the Image does.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sprite, "button");
    EXPECT_EQ(list[0].transform.Apply({0, 0}), (Vec2{600, 300}));
}

TEST_F(SceneTest, DrawListMultipliesGroupOpacityAndSkipsInvisibleThings) {
    Node& panel = Root().CreateChild("Panel");
    panel.AddComponent<CanvasGroup>().alpha = 0.5f;
    Node& a = panel.CreateChild("A");
    a.AddComponent<CanvasGroup>().alpha = 0.5f;
    a.AddComponent<Text>().text = "hello";
    Node& hidden = panel.CreateChild("Hidden");
    hidden.AddComponent<Image>().sprite = "x";
    hidden.SetActive(false);
    DrawList list = platform.scene.BuildDrawList();
    ASSERT_EQ(list.size(), 1u);
    // Opacity multiplies down the tree: 0.5 from the panel times 0.5 from the node's own group
    // gives 0.25.
    EXPECT_FLOAT_EQ(list[0].opacity, 0.25f);
    EXPECT_EQ(list[0].text, "hello");
}

// Counts the frame calls it receives, so tests can tell whether a node was started, updated or
// held still.
class Counter : public Component {
  public:
    int starts = 0, updates = 0;
    // Points to a flag outside the component, because the component itself may be gone when the
    // test looks.
    bool* destroyed = nullptr;

  protected:
    // Updates are asked for here, in Awake, before the component's first frame.
    void Awake() override { SetWantsUpdate(true); }
    void Start() override { ++starts; }
    void Update(float) override { ++updates; }
    void OnDestroy() override {
        if (destroyed) *destroyed = true;
    }
};

TEST_F(SceneTest, ComponentsStartOnTheirFirstActiveFrameThenUpdate) {
    Node& node = Root().CreateChild("N");
    // Made inactive before the component is added, so the first Step finds nothing to start.
    node.SetActive(false);
    auto& c = node.AddComponent<Counter>();
    platform.Step();
    EXPECT_EQ(c.starts, 0);
    node.SetActive(true);
    platform.Step();
    platform.Step();
    EXPECT_EQ(c.starts, 1);
    // Two active frames give two updates, so the frame that starts a component also updates it.
    EXPECT_EQ(c.updates, 2);
}

// Under a cover (a modal dialog's dim) decoration holds still; what is in the cover,
// and everything that is not decoration, goes on.
TEST_F(SceneTest, DecorationOutsideTheTopCoverHoldsStillUntilTheCoverEnds) {
    Node& ambient = Root().CreateChild("Ambient");
    ambient.decorative = true;
    auto& under = ambient.CreateChild("Particles").AddComponent<Counter>();
    auto& rule = Root().CreateChild("Rule").AddComponent<Counter>();
    Node& lower = Root().CreateChild("LowerDialog");
    Node& lowerAmbient = lower.CreateChild("Sparkles");
    lowerAmbient.decorative = true;
    auto& inLower = lowerAmbient.AddComponent<Counter>();
    Node& upper = Root().CreateChild("UpperDialog");
    Node& upperAmbient = upper.CreateChild("Sparkles");
    upperAmbient.decorative = true;
    auto& inUpper = upperAmbient.AddComponent<Counter>();
    const std::vector<Counter*> all{&under, &rule, &inLower, &inUpper};
    // Runs one frame and compares each counter with its value before it. The result has one digit
    // per counter in the order of `all`, with 1 for a counter that was updated.
    auto frame = [&] {
        std::vector<int> before;
        for (Counter* c : all) before.push_back(c->updates);
        platform.Step();
        std::string moved;
        for (size_t i = 0; i < all.size(); ++i) moved += all[i]->updates > before[i] ? '1' : '0';
        return moved;  // under, rule, in the lower dialog, in the upper dialog
    };
    frame();  // the starts
    EXPECT_EQ(frame(), "1111") << "no cover";
    // With the lower dialog as the cover, "Particles" stops and so does the upper dialog's
    // decoration, since that dialog is not a cover yet. The rule is not decorative and runs on.
    platform.scene.AddCover(lower);
    EXPECT_EQ(frame(), "0110") << "decoration outside the only cover holds";
    // The cover added last is the top one, so the lower dialog's decoration now counts as outside
    // and holds still.
    platform.scene.AddCover(upper);
    EXPECT_EQ(frame(), "0101") << "only the top cover's decoration moves";
    // The inactive cover is passed over and the lower one takes effect again. The upper dialog's
    // own counter stops because its node is inactive.
    upper.SetActive(false);
    EXPECT_EQ(frame(), "0110") << "an inactive cover covers nothing";
    // No active cover is left, so "Particles" moves again; the last digit stays 0 only because the
    // upper dialog is still inactive.
    platform.scene.RemoveCover(lower);
    EXPECT_EQ(frame(), "1110");
    Node& gone = Root().CreateChild("Gone");
    // This cover contains nothing, so all decoration is outside it and only the rule moves.
    platform.scene.AddCover(gone);
    EXPECT_EQ(frame(), "0100");
    // Destroyed without RemoveCover: the scene has to forget the cover by itself, or the
    // decoration would stay frozen.
    Node::Destroy(&gone);
    EXPECT_EQ(frame(), "1110") << "a destroyed cover is gone";
}

TEST_F(SceneTest, TheDrawListMarksWhatDecorativeSubtreesDraw) {
    Node& ambient = Root().CreateChild("Ambient");
    // The mark is set on the parent only; the child's entry in the draw list has to inherit it.
    // Entries follow tree order, so the bubble comes before the logo.
    ambient.decorative = true;
    ambient.CreateChild("Bubble").AddComponent<Image>().sprite = "bubble";
    Root().CreateChild("Logo").AddComponent<Image>().sprite = "logo";
    const DrawList list = platform.scene.BuildDrawList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].decorative);
    EXPECT_FALSE(list[1].decorative);
}

TEST_F(SceneTest, DelayedDestroyKeepsTheNodeUntilItsTimeAndEmptiesRefs) {
    Node& node = Root().CreateChild("N");
    bool destroyed = false;
    auto& c = node.AddComponent<Counter>();
    c.destroyed = &destroyed;
    Ref<Counter> ref = &c;
    // Due after 2.0 seconds: at 1.9 the reference still holds, and at 1.9 + 0.2 = 2.1 the
    // component is destroyed and the reference reads as empty.
    Node::Destroy(&node, 2.0f);
    platform.Advance(1.9f);
    EXPECT_TRUE(ref);
    platform.Advance(0.2f);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(ref);
    // The node's absence from the tree is checked after one more frame, not right at the moment of
    // destruction.
    platform.Step();
    EXPECT_EQ(Root().Find("N"), nullptr);
}

TEST_F(SceneTest, FindByPathAndComponentsInHierarchyOrder) {
    Node& a = Root().CreateChild("A");
    Node& b = a.CreateChild("B");
    b.CreateChild("C").AddComponent<Counter>();
    // Added after the one on C, yet expected first: the search follows the hierarchy, parent
    // before child, and not the order in which components were added.
    a.AddComponent<Counter>();
    EXPECT_EQ(Root().Find("A/B/C")->Name(), "C");
    EXPECT_EQ(Root().Find("A/X"), nullptr);
    auto found = Root().GetComponentsInChildren<Counter>();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(&found[0]->GetNode(), &a);
}

TEST_F(SceneTest, AnimationReachesItsEndAndCallsBackOnce) {
    Node& node = Root().CreateChild("N");
    auto& anim = node.AddComponent<Animation>();
    anim.AddClip("fade", {0.5f, [](Node& n, float t) { n.scale = {t, t}; }});
    int done = 0;
    EXPECT_TRUE(anim.Play("fade", [&] { ++done; }));
    EXPECT_FALSE(anim.Play("missing"));
    // Twice the clip's length of 0.5, so playback runs past its end: `t` must stop at exactly 1
    // and the callback must not run again.
    platform.Advance(1.0f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(node.scale.x, 1.0f);
}

}  // namespace
}  // namespace Kestrix
