#pragma once
// The scene tree.
//
// A Node has a name, an active flag, a parent and children, a local transform and a
// rectangle, and components. Children are owned by their parent (shared_ptr, so a
// detached subtree can be handed around); anything that may outlive a node holds a
// NodeRef or a Ref<T> (weak), never a raw pointer kept across frames.
//
// Coordinates: canvas units, y down. A node's origin is its pivot; `position` is
// the pivot's offset from the parent's origin; the rectangle spans
// [-pivot * size, (1 - pivot) * size] around it, before rotation and scale.
//
// Components receive Awake() when added, Start() before their first Update on the
// first scene frame on which their node is active, and Update(dt) every frame if
// they asked for it (SetWantsUpdate). Destroyed nodes are detached at once (or
// after a delay) and their components get OnDestroy().
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/Math.h"

namespace Kestrix {

class Node;
class Scene;
class Image;
class Text;
class Button;
class CanvasGroup;

class Component {
  public:
    virtual ~Component();
    Node& GetNode() const { return *_node; }
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }
    // Active and enabled, with the node active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool Started() const { return _started; }

  protected:
    Component() = default;
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update(float /*dt*/) {}
    virtual void OnDestroy() {}
    void SetWantsUpdate(bool wants);

  private:
    friend class Node;
    friend class Scene;
    Node* _node = nullptr;
    bool _enabled = true;
    bool _started = false;
    bool _wantsUpdate = false;
    bool _registered = false;
    bool _queued = false;  // in the scene's list of components waiting to start
};

class Node : public std::enable_shared_from_this<Node> {
  public:
    static std::shared_ptr<Node> Create(std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // Hierarchy ---------------------------------------------------------------
    Node* Parent() const { return _parent; }
    // Adds `child` as the last child (taking it from its old parent). Returns it.
    Node& AddChild(std::shared_ptr<Node> child);
    // A new child named `name`.
    Node& CreateChild(std::string name);
    // Removes this node from its parent and returns the owning pointer.
    std::shared_ptr<Node> Detach();
    const std::vector<std::shared_ptr<Node>>& Children() const { return _children; }
    int SiblingIndex() const;
    // A descendant by path ("Holder/Ball") relative to this node, or nullptr.
    Node* Find(std::string_view path) const;
    // The first descendant (depth first, in hierarchy order) with that name.
    Node* FindDescendant(std::string_view name) const;
    bool IsDescendantOf(const Node& ancestor) const;

    // Activity ----------------------------------------------------------------
    bool ActiveSelf() const { return _active; }
    // Activating a node lets the components below it that never started start.
    void SetActive(bool active);
    bool ActiveInHierarchy() const;

    // Transform and rectangle ------------------------------------------------
    Vec2 position;
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 scale{1, 1};
    float rotation = 0;  // degrees, clockwise on screen
    Affine LocalTransform() const { return Affine::Make(position, rotation, scale); }
    Affine WorldTransform() const;
    // The rectangle's corners in local coordinates.
    Vec2 RectMin() const { return {-pivot.x * size.x, -pivot.y * size.y}; }
    Vec2 RectMax() const { return {(1 - pivot.x) * size.x, (1 - pivot.y) * size.y}; }
    // Centre of the rectangle in canvas coordinates.
    Vec2 WorldCenter() const;
    // The pivot (the point `position` refers to) in canvas coordinates.
    Vec2 WorldPosition() const { return WorldTransform().Apply({0, 0}); }
    // The lengths of the node's unit axes on the canvas.
    Vec2 WorldScale() const;
    // A canvas point in this node's local coordinates (where its children are placed).
    Vec2 WorldToLocal(Vec2 worldPoint) const;
    bool ContainsWorldPoint(Vec2 point) const;

    // Drawing order: with an override the node and its subtree draw at `order`
    // (higher on top); without, they draw at the parent's order.
    void SetDrawOrder(int order) {
        _orderOverride = true;
        _order = order;
    }
    void ClearDrawOrder() { _orderOverride = false; }
    int DrawOrder() const;

    // Decoration: what moves in this node's subtree is there for looks alone (ambient
    // particles): no rule waits on it and the player need not follow it. Its draw
    // items say so, and it holds still under a cover (Scene::AddCover).
    bool decorative = false;

    // Components --------------------------------------------------------------
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    // As AddComponent, with `init` run on the new component before its Awake, the
    // way a template sets a component's references.
    template <class T, class Init>
    T& AddComponentWith(Init&& init);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;
    // Every T on this node and its descendants, depth first in hierarchy order.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = true) const;

    // Lifetime ----------------------------------------------------------------
    // Detaches the node now (delay 0) or after `delay` seconds of frame time.
    static void Destroy(Node* node, float delay = 0);
    bool IsDestroyed() const { return _destroyed; }
    std::weak_ptr<Node> Ref() { return weak_from_this(); }

  private:
    explicit Node(std::string name) : _name(std::move(name)) {}
    void Attach(Component* component);
    void MarkDestroyed();
    void QueueUnstarted(Scene& scene);
    template <class T>
    void Collect(std::vector<T*>& out, bool includeInactive) const;

    std::string _name;
    bool _active = true;
    bool _destroyed = false;
    bool _orderOverride = false;
    int _order = 0;
    Node* _parent = nullptr;
    std::vector<std::shared_ptr<Node>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    // The interface components every frame's drawing and hit testing asks for,
    // found once when they are added (the first of each kind).
    Image* _image = nullptr;
    Text* _text = nullptr;
    Button* _button = nullptr;
    CanvasGroup* _group = nullptr;
};

using NodeRef = std::weak_ptr<Node>;

// A checked handle to a component: empty once its node is gone or destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* component)  // NOLINT: implicit, a handle stands in for the pointer
        : _node(component ? component->GetNode().Ref() : NodeRef()), _component(component) {}
    T* Get() const {
        auto node = _node.lock();
        return node && !node->IsDestroyed() ? _component : nullptr;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

  private:
    NodeRef _node;
    T* _component = nullptr;
};

// A checked handle to a node itself.
template <>
class Ref<Node> {
  public:
    Ref() = default;
    Ref(Node* node) : _node(node ? node->Ref() : NodeRef()) {}  // NOLINT: implicit
    Ref(NodeRef node) : _node(std::move(node)) {}               // NOLINT: implicit
    Node* Get() const {
        auto node = _node.lock();
        return node && !node->IsDestroyed() ? node.get() : nullptr;
    }
    Node* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

  private:
    NodeRef _node;
};

// ---- templates ----

template <class T, class... Args>
T& Node::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    _components.push_back(std::move(component));
    Attach(&ref);
    return ref;
}

template <class T, class Init>
T& Node::AddComponentWith(Init&& init) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>();
    T& ref = *component;
    static_cast<Component&>(ref)._node = this;
    init(ref);
    _components.push_back(std::move(component));
    Attach(&ref);
    return ref;
}

template <class T>
T* Node::GetComponent() const {
    if constexpr (std::is_same_v<T, Image>) return _image;
    if constexpr (std::is_same_v<T, Text>) return _text;
    if constexpr (std::is_same_v<T, Button>) return _button;
    if constexpr (std::is_same_v<T, CanvasGroup>) return _group;
    for (auto& c : _components) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
T* Node::GetComponentInParent() const {
    for (const Node* n = this; n; n = n->_parent) {
        if (auto* t = n->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
void Node::Collect(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !_active) return;
    for (auto& c : _components) {
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (auto& child : _children) child->Collect(out, includeInactive);
}

template <class T>
std::vector<T*> Node::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    Collect(out, includeInactive);
    return out;
}

}  // namespace Kestrix
