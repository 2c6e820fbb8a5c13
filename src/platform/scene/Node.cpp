/*
 * Keeps the scene tree and links its components to the running scene. Attaching a component
 * registers it and wakes it; adding or activating a subtree queues components that have not
 * started, provided each node up to the root is active. Geometry and draw order are worked out on
 * request by walking up the parents, so nothing cached can go stale when a node moves. Destruction
 * first marks a subtree, then detaches it.
 */
#include "platform/scene/Node.h"

#include <cmath>

#include <algorithm>

#include "platform/FrameLoop.h"
#include "platform/scene/Components.h"
#include "platform/scene/Scene.h"

namespace Kestrix {

Component::~Component() {
    if (_registered) {
        if (Scene* scene = Scene::TryInstance()) scene->Unregister(this);
    }
}

bool Component::IsActiveAndEnabled() const {
    return _enabled && _node && !_node->IsDestroyed() && _node->ActiveInHierarchy();
}

void Component::SetWantsUpdate(bool wants) {
    if (wants == _wantsUpdate) return;
    _wantsUpdate = wants;
    // An unregistered component only keeps the flag; there is no scene entry to change yet.
    if (!_registered) return;
    if (Scene* scene = Scene::TryInstance()) scene->UpdateWanted(this, wants);
}

std::shared_ptr<Node> Node::Create(std::string name) {
    // The constructor is private, so std::make_shared could not call it. Shared ownership from the
    // start is what lets Ref and Detach work.
    return std::shared_ptr<Node>(new Node(std::move(name)));
}

Node::~Node() {
    // Children first, so components see their parents while they go.
    for (auto& child : _children) child->_parent = nullptr;
    _children.clear();
    _components.clear();
}

Node& Node::AddChild(std::shared_ptr<Node> child) {
    Node& ref = *child;
    // A node has one parent at most, so it leaves the old one's list before joining this one.
    if (child->_parent) child->Detach();
    child->_parent = this;
    _children.push_back(std::move(child));
    // A subtree built elsewhere may now be active in the scene.
    if (Scene* scene = Scene::TryInstance(); scene && ref.ActiveInHierarchy())
        ref.QueueUnstarted(*scene);
    return ref;
}

Node& Node::CreateChild(std::string name) {
    return AddChild(Create(std::move(name)));
}

std::shared_ptr<Node> Node::Detach() {
    if (!_parent) return shared_from_this();
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const auto& c) { return c.get() == this; });
    // Copied before the erase, because the parent's list may hold the last owning pointer and the
    // node would die inside its own method.
    std::shared_ptr<Node> self = *it;
    siblings.erase(it);
    _parent = nullptr;
    return self;
}

int Node::SiblingIndex() const {
    if (!_parent) return 0;
    const auto& siblings = _parent->_children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return static_cast<int>(i);
    }
    return 0;
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        // For "Holder/Ball" the part is "Holder" and the path becomes "Ball", whose missing slash
        // makes the next part the whole rest. Each step takes the first child of that name and
        // never backtracks; an empty path gives this node.
        const std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (auto& child : current->_children) {
            if (child->_name == part) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Node*>(current);
}

Node* Node::FindDescendant(std::string_view name) const {
    for (auto& child : _children) {
        if (child->_name == name) return child.get();
        if (Node* found = child->FindDescendant(name)) return found;
    }
    return nullptr;
}

bool Node::IsDescendantOf(const Node& ancestor) const {
    for (const Node* n = _parent; n; n = n->_parent) {
        if (n == &ancestor) return true;
    }
    return false;
}

void Node::SetActive(bool active) {
    const bool wasActive = _active;
    _active = active;
    // Only a change from inactive to active queues anything, and only if the ancestors are active
    // too; otherwise activating the ancestor does it later.
    if (active && !wasActive) {
        if (Scene* scene = Scene::TryInstance(); scene && ActiveInHierarchy())
            QueueUnstarted(*scene);
    }
}

void Node::QueueUnstarted(Scene& scene) {
    // An inactive node hides its whole subtree, so the walk stops here.
    if (!_active) return;
    for (auto& c : _components) {
        if (c->_registered && !c->_started) scene.QueueStart(c.get());
    }
    for (auto& child : _children) child->QueueUnstarted(scene);
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->_parent) {
        if (!n->_active) return false;
    }
    return true;
}

Affine Node::WorldTransform() const {
    Affine world = LocalTransform();
    // Each ancestor multiplies from the left. A child at (10, 0) under a parent at (100, 0) with
    // scale 2 ends up at (120, 0).
    for (const Node* n = _parent; n; n = n->_parent) world = n->LocalTransform() * world;
    return world;
}

Vec2 Node::WorldScale() const {
    const Affine w = WorldTransform();
    return {std::hypot(w.a, w.b), std::hypot(w.c, w.d)};
}

Vec2 Node::WorldToLocal(Vec2 worldPoint) const {
    Affine inverse;
    // With a zero scale there is no inverse, and the point comes back unchanged.
    if (!WorldTransform().Invert(inverse)) return worldPoint;
    return inverse.Apply(worldPoint);
}

Vec2 Node::WorldCenter() const {
    const Vec2 lo = RectMin(), hi = RectMax();
    return WorldTransform().Apply({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2});
}

bool Node::ContainsWorldPoint(Vec2 point) const {
    Affine inverse;
    // A node flattened by a zero scale cannot be hit. Testing in local space lets the plain
    // rectangle check below work for rotated nodes; the edges count as inside.
    if (!WorldTransform().Invert(inverse)) return false;
    const Vec2 local = inverse.Apply(point);
    const Vec2 lo = RectMin(), hi = RectMax();
    return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

int Node::DrawOrder() const {
    for (const Node* n = this; n; n = n->_parent) {
        // The nearest override wins, starting with the node itself; orders are not added up.
        if (n->_orderOverride) return n->_order;
    }
    return 0;
}

void Node::Attach(Component* component) {
    component->_node = this;
    // The first of each kind stays cached. The cast also accepts derived types, so a Toggle is
    // found as the node's Button.
    if (!_image) _image = dynamic_cast<Image*>(component);
    if (!_text) _text = dynamic_cast<Text*>(component);
    if (!_button) _button = dynamic_cast<Button*>(component);
    if (!_group) _group = dynamic_cast<CanvasGroup*>(component);
    // Registration comes before Awake so that a SetWantsUpdate call in there can already reach the
    // scene.
    if (Scene* scene = Scene::TryInstance()) scene->Register(component);
    component->Awake();
}

void Node::MarkDestroyed() {
    if (_destroyed) return;
    // Set before the callbacks, so an OnDestroy that destroys this node again returns early.
    // Parents get their callback before their children.
    _destroyed = true;
    for (auto& c : _components) c->OnDestroy();
    for (auto& child : _children) child->MarkDestroyed();
}

void Node::Destroy(Node* node, float delay) {
    if (!node || node->_destroyed) return;
    FrameLoop* loop = FrameLoop::TryInstance();
    // The node is marked destroyed when its time comes and detached on the frame
    // after, so a component may destroy its own node from inside its own code.
    auto detach = [](const NodeRef& weak) {
        if (auto self = weak.lock()) self->Detach();
    };
    // Holds the node weakly, so a pending delay does not keep it alive; the lock then keeps it
    // alive while its callbacks run.
    auto destroy = [weak = node->Ref(), loop, detach] {
        auto self = weak.lock();
        if (!self || self->_destroyed) return;
        self->MarkDestroyed();
        // The loop may have gone or been replaced during the delay, so the stored pointer is
        // compared before it is used.
        if (loop && FrameLoop::TryInstance() == loop) {
            loop->CallNextFrame([weak, detach] { detach(weak); });
        } else {
            detach(weak);
        }
    };
    // Without a frame loop there is nothing to wait on: the delay is ignored and the node is
    // marked and detached at once.
    if (delay > 0 && loop) {
        loop->Delay(delay, destroy);
    } else {
        destroy();
    }
}
}  // namespace Kestrix
