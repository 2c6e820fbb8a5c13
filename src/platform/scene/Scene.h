#pragma once
// The scene: the root of the tree, the component life cycle, the draw list and
// input routing.
//
// Scene::Update runs from the frame loop (order ORDER_SCENE): components added
// since the last frame get Start() once their node is active, then every started
// component that wants updates gets Update(dt) — except, while a cover is on,
// the components of decorative nodes outside the topmost cover: what a modal
// dialog dims holds still, so the picture under the dim stays as it was.
//
// Input arrives as plain pointer values in canvas coordinates (the window front
// end converts). A press and release over the same button clicks it; the topmost
// node under the pointer that catches rays decides, and opacity groups that are
// not interactable, or do not block rays, keep their subtree out of it.
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Singleton.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

// One thing to draw: data only; a renderer executes the list in order.
struct DrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    const Node* node = nullptr;  // valid only while the list is being used this frame
    std::string sprite;          // Image: asset name
    std::string text;            // Text: contents, with inline sprite tags
    float fontSize = 0;
    Text::Align align = Text::Align::Center;
    Image::Blend blend = Image::Blend::Alpha;  // Image
    bool resizes = false;                      // Image: any nearby picture size will do
    float border = 0;                          // Image: Image::border
    float outlineWidth = 0;                    // Text: canvas units, 0 for none
    bool wrap = true;                          // Text: Text::wrap
    Color outlineColor;
    Vec2 rectMin, rectMax;  // local rectangle
    Affine transform;       // local to canvas
    Color tint;
    float opacity = 1;     // product of the opacity groups above
    int order = 0;         // drawing order; ties keep tree order
    bool clipped = false;  // cut to [clipMin, clipMax] (canvas units) by a Mask above
    Vec2 clipMin, clipMax;
    bool decorative = false;  // of a decorative node's subtree (Node::decorative)
};

using DrawList = std::vector<DrawItem>;

class Scene : public ProcessWide<Scene> {
  public:
    static constexpr const char* LOG_TAG = "Scene";

    Scene();
    ~Scene();

    Node& Root() { return *_root; }
    // The first component of type T in the process's scene, or nullptr.
    template <class T>
    static T* FindFirst() {
        Scene* scene = TryInstance();
        if (!scene) return nullptr;
        auto found = scene->Root().GetComponentsInChildren<T>();
        return found.empty() ? nullptr : found.front();
    }

    // The rectangle that Mask components cut their subtrees to, in canvas units.
    struct Clip {
        bool on = false;
        Vec2 min, max;
    };

    void Register(Component* component);
    void Unregister(Component* component);
    // A component that has not started and may start now (its node became active).
    void QueueStart(Component* component);
    void UpdateWanted(Component* component, bool wants);
    void Update(float dt);

    // A cover is a node that hides everything drawn under it behind a dim over the
    // whole canvas (a modal dialog once it is in place). While one is active, the
    // decoration outside the last one added holds still. A cover ends when removed,
    // deactivated or destroyed.
    void AddCover(Node& cover);
    void RemoveCover(const Node& cover);
    // The topmost active cover, or nullptr.
    const Node* TopCover();

    DrawList BuildDrawList() const;

    // Input --------------------------------------------------------------------
    void PointerDown(Vec2 point);
    void PointerMove(Vec2 point);
    void PointerUp(Vec2 point);
    // A mouse wheel turned by `notches` (positive: away from the player, towards the
    // top of a list) with the pointer at `point`: raises PointerWheeled with the
    // distance, in canvas units, that a list under the pointer scrolls down by.
    void PointerWheel(Vec2 point, float notches);
    // True when the pointer at `point` reaches `node`: the node is active, inside it,
    // its opacity groups take input, and the topmost node caught there is `node`, lies
    // inside it or holds it (so nothing drawn over it, such as a dialog, is in the way).
    bool Reaches(const Node& node, Vec2 point) const;
    // The press under way turns into a drag: its release clicks nothing.
    void CancelPress() {
        _pressedButton = nullptr;
        _pressedNode.reset();
    }
    // Down and up at one point; true when a button was clicked.
    bool Tap(Vec2 point);
    // Taps the centre of `node`'s rectangle, as a player's finger would.
    bool TapNode(const Node& node);
    // The button that a tap at `point` would reach, or nullptr.
    Button* ButtonAt(Vec2 point) const;
    // The topmost node that catches a tap at `point`, or nullptr.
    const Node* NodeAt(Vec2 point) const { return HitTest(point).node; }

    // Raised for every press, with the point (drag and swipe helpers listen).
    Event<Vec2> PointerPressed;
    Event<Vec2> PointerMoved;
    Event<Vec2> PointerReleased;
    Event<Vec2, float> PointerWheeled;       // point, scroll distance (see PointerWheel)
    static constexpr float WHEEL_STEP = 60;  // canvas units a list scrolls per notch

  private:
    struct Hit {
        const Node* node = nullptr;
        Button* button = nullptr;
    };
    Hit HitTest(Vec2 point) const;
    void CollectDraw(const Node& node, const Affine& parent, float opacity, Clip clip,
                     bool decorative, DrawList& out) const;
    // A component whose update holds under `cover`: on a decorative node outside it.
    static bool HeldUnder(const Component& component, const Node& cover);

    std::shared_ptr<Node> _root;
    // Components that want Update(dt) (null entries are removed after each update)
    // and components waiting for their first active frame to start. Components on
    // inactive nodes leave the waiting list until their node is activated.
    std::vector<Component*> _updaters;
    std::vector<Component*> _pendingStart;
    std::vector<Component*> _starting;  // being started this frame
    std::vector<NodeRef> _covers;       // in the order added; the last is on top
    NodeRef _pressedNode;
    Button* _pressedButton = nullptr;
    Subscription _tick;
};

}  // namespace Kestrix
