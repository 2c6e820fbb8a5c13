/*
 * Runs the scene tree from one place: it starts and updates components, flattens the tree into a
 * sorted draw list and turns pointer input into button clicks. Components enter and leave through
 * Register and Unregister, and the lists they sit in are walked by index while callbacks may
 * change them, so departures leave null entries that the end of Update sweeps out. Drawing and hit
 * testing walk the tree separately but rank nodes alike, by draw order and then tree order, so the
 * node seen on top is the one hit. A press lives in _pressedButton and _pressedNode from
 * PointerDown to PointerUp, and drawing reads it too.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/FrameLoop.h"
#include "platform/Guard.h"

namespace Kestrix {

Scene::Scene() : _root(Node::Create("RootCanvas")) {
    _root->size = {1136, 640};
    // With the pivot at the corner, canvas coordinates run from (0, 0) at the top left to (1136,
    // 640).
    _root->pivot = {0, 0};
    // Without a frame loop nothing here drives Update, so the owner has to call it.
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        _tick = loop->OnTick(FrameLoop::ORDER_SCENE, [this](float dt) { Update(dt); });
    }
}

Scene::~Scene() {
    // The order matters: left to the implicit destruction, members go in reverse order of
    // declaration, so the lists would be gone before the root, whose components still unregister
    // from them.
    _tick.Reset();
    // Components unregister as the tree goes; keep the lists valid meanwhile.
    _root.reset();
    _updaters.clear();
    _pendingStart.clear();
    _starting.clear();
}

// The component joins _updaters at once if it wants updates, but Update passes over it until it
// has started.
void Scene::Register(Component* component) {
    component->_registered = true;
    QueueStart(component);
    if (component->_wantsUpdate) _updaters.push_back(component);
}

void Scene::QueueStart(Component* component) {
    // The flag keeps a component to one waiting entry however often its node is switched on, and
    // tells Unregister whether the waiting lists need searching.
    if (component->_queued) return;
    component->_queued = true;
    _pendingStart.push_back(component);
}

void Scene::UpdateWanted(Component* component, bool wants) {
    if (wants) {
        _updaters.push_back(component);
    } else {
        // Nulled, not erased: Update may be walking this list, and erasing would shift the next
        // component into a slot already passed, costing it a frame.
        std::replace(_updaters.begin(), _updaters.end(), component,
                     static_cast<Component*>(nullptr));
    }
}

void Scene::Unregister(Component* component) {
    auto clear = [component](std::vector<Component*>& list) {
        std::replace(list.begin(), list.end(), component, static_cast<Component*>(nullptr));
    };
    if (component->_wantsUpdate) clear(_updaters);
    if (component->_queued) {
        clear(_pendingStart);
        clear(_starting);
    }
    if (_pressedButton == component) _pressedButton = nullptr;
}

void Scene::Update(float dt) {
    // Start: only components that were waiting when the frame began.
    _starting.swap(_pendingStart);
    for (size_t i = 0; i < _starting.size(); ++i) {
        Component* c = _starting[i];  // Unregister nulls entries that go meanwhile
        if (!c) continue;
        // Cleared before the checks, so that a component dropped here because its node is inactive
        // can be queued again later.
        c->_queued = false;
        if (c->_started || !c->IsActiveAndEnabled()) continue;  // re-queued on activation
        c->_started = true;
        Guarded("component start", [c] { c->Start(); });
    }
    _starting.clear();
    // Chosen once per frame, after the starts: a cover added by a Start counts in this frame, one
    // added by an Update from the next.
    const Node* cover = TopCover();
    // Updates may append to the list, so the count is fixed first and newcomers wait for the next
    // frame. Indexing also survives the reallocation an append can cause.
    const size_t count = _updaters.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _updaters[i];
        if (c && c->_started && c->_wantsUpdate && c->IsActiveAndEnabled()) {
            if (cover && HeldUnder(*c, *cover)) continue;
            Guarded("component update", [c, dt] { c->Update(dt); });
        }
    }
    std::erase(_updaters, nullptr);
    std::erase(_pendingStart, nullptr);
}

void Scene::AddCover(Node& cover) {
    // Removing it first avoids duplicates and moves a cover that is added again to the top.
    RemoveCover(cover);
    _covers.push_back(cover.Ref());
}

void Scene::RemoveCover(const Node& cover) {
    std::erase_if(_covers, [&cover](const NodeRef& ref) { return ref.lock().get() == &cover; });
}

const Node* Scene::TopCover() {
    std::erase_if(_covers, [](const NodeRef& ref) {
        const auto node = ref.lock();
        return !node || node->IsDestroyed();
    });
    // Inactive covers are passed over but stay listed, so they count again in their old place once
    // reactivated.
    for (auto it = _covers.rbegin(); it != _covers.rend(); ++it) {
        const auto node = it->lock();
        if (node->ActiveInHierarchy()) return node.get();
    }
    return nullptr;
}

bool Scene::HeldUnder(const Component& component, const Node& cover) {
    bool decorative = false;
    for (const Node* n = &component.GetNode(); n; n = n->Parent()) {
        // Reaching the cover settles it, whatever was decorative on the way: decoration inside the
        // dialog keeps moving.
        if (n == &cover) return false;
        decorative = decorative || n->decorative;
    }
    return decorative;
}

namespace {

// The canvas-space bounding box of `node`'s rectangle, intersected with `outer`.
Scene::Clip IntersectClip(const Node& node, const Affine& world, Scene::Clip outer) {
    const Vec2 lo = node.RectMin(), hi = node.RectMax();
    const Vec2 corners[] = {world.Apply(lo), world.Apply({hi.x, lo.y}), world.Apply(hi),
                            world.Apply({lo.x, hi.y})};
    Scene::Clip clip{true, corners[0], corners[0]};
    for (const Vec2& c : corners) {
        clip.min = {std::min(clip.min.x, c.x), std::min(clip.min.y, c.y)};
        clip.max = {std::max(clip.max.x, c.x), std::max(clip.max.y, c.y)};
    }
    if (outer.on) {
        clip.min = {std::max(clip.min.x, outer.min.x), std::max(clip.min.y, outer.min.y)};
        clip.max = {std::min(clip.max.x, outer.max.x), std::min(clip.max.y, outer.max.y)};
    }
    return clip;
}

}  // namespace

void Scene::CollectDraw(const Node& node, const Affine& parent, float opacity, Clip clip,
                        bool decorative, DrawList& out) const {
    if (!node.ActiveSelf() || node.IsDestroyed()) return;
    decorative = decorative || node.decorative;
    const Affine world = parent * node.LocalTransform();
    if (auto* group = node.GetComponent<CanvasGroup>(); group && group->Enabled()) {
        opacity *= group->alpha;
    }
    // Opacity multiplies down the tree, so nothing below could become visible again and the whole
    // subtree is skipped.
    if (opacity <= 0) return;
    const int order = node.DrawOrder();
    auto place = [&](DrawItem& item) {
        item.node = &node;
        item.rectMin = node.RectMin();
        item.rectMax = node.RectMax();
        item.transform = world;
        item.opacity = opacity;
        item.order = order;
        item.clipped = clip.on;
        item.clipMin = clip.min;
        item.clipMax = clip.max;
        item.decorative = decorative;
    };
    if (auto* image = node.GetComponent<Image>();
        image && image->Enabled() && !image->sprite.empty() && image->color.a > 0) {
        DrawItem item;
        item.kind = DrawItem::Kind::Image;
        item.sprite = image->sprite;
        // A held button shows its pressed picture in place of its normal one.
        const Button* button = node.GetComponent<Button>();
        // Only the draw item changes, so letting go needs no restoring. A sprite other than the
        // normal one, set by other code, is left as it is.
        if (button && button == _pressedButton && !_pressedNode.expired() &&
            !button->pressedSprite.empty() && image->sprite == button->normalSprite) {
            item.sprite = button->pressedSprite;
        }
        item.tint = image->color;
        item.blend = image->blend;
        item.resizes = image->resizes;
        item.border = image->border;
        place(item);
        out.push_back(std::move(item));
    }
    if (auto* text = node.GetComponent<Text>();
        text && text->Enabled() && !text->text.empty() && text->color.a > 0) {
        DrawItem item;
        item.kind = DrawItem::Kind::Text;
        item.text = text->text;
        item.fontSize = text->fontSize;
        item.align = text->align;
        item.tint = text->color;
        item.outlineWidth = text->outlineWidth;
        item.outlineColor = text->outlineColor;
        item.wrap = text->wrap;
        place(item);
        out.push_back(std::move(item));
    }
    // The clip narrows after the node's own items are placed, so a mask cuts its children but not
    // its own picture. It is passed by value, so siblings keep the outer clip.
    if (auto* mask = node.GetComponent<Mask>(); mask && mask->Enabled()) {
        clip = IntersectClip(node, world, clip);
        if (clip.max.x <= clip.min.x || clip.max.y <= clip.min.y) return;
    }
    for (auto& child : node.Children()) CollectDraw(*child, world, opacity, clip, decorative, out);
}

DrawList Scene::BuildDrawList() const {
    DrawList list;
    CollectDraw(*_root, Affine{}, 1.0f, Clip{}, false, list);
    // Stability keeps tree order among equals: orders 0, 5, 0 become 0, 0, 5 with the two zeros as
    // they were.
    std::stable_sort(list.begin(), list.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.order < b.order; });
    return list;
}

namespace {

struct Candidate {
    const Node* node = nullptr;
    int order = 0;
    long sequence = -1;
};

// Opacity plays no part, so a fully transparent image marked as a raycast target still catches the
// pointer.
bool CatchesRays(const Node& node) {
    if (auto* image = node.GetComponent<Image>(); image && image->Enabled() && image->raycastTarget)
        return true;
    if (auto* text = node.GetComponent<Text>(); text && text->Enabled() && text->raycastTarget)
        return true;
    if (auto* button = node.GetComponent<Button>(); button && button->Enabled()) return true;
    return false;
}

void FindTopmost(const Node& node, Vec2 point, long& sequence, Candidate& best) {
    if (!node.ActiveSelf() || node.IsDestroyed()) return;
    if (auto* group = node.GetComponent<CanvasGroup>();
        group && group->Enabled() && !group->blocksRaycasts)
        return;
    ++sequence;
    if (CatchesRays(node) && node.ContainsWorldPoint(point)) {
        const int order = node.DrawOrder();
        if (!best.node || order > best.order || (order == best.order && sequence > best.sequence)) {
            best = {&node, order, sequence};
        }
    }
    // Children are searched even when the point misses the parent, since they may lie outside its
    // rectangle.
    for (auto& child : node.Children()) FindTopmost(*child, point, sequence, best);
}

bool GroupsAllowInteraction(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent()) {
        if (auto* group = n->GetComponent<CanvasGroup>();
            group && group->Enabled() && !group->interactable)
            return false;
    }
    return true;
}

}  // namespace

Scene::Hit Scene::HitTest(Vec2 point) const {
    Candidate best;
    long sequence = 0;
    FindTopmost(*_root, point, sequence, best);
    if (!best.node) return {};
    // The nearest enabled button at or above the hit node takes the tap, so a label on a button
    // counts as the button. If that button can't be used the search ends there: no outer button
    // gets the tap, and the node still blocks what lies beneath.
    for (const Node* n = best.node; n; n = n->Parent()) {
        if (auto* button = n->GetComponent<Button>(); button && button->Enabled()) {
            if (!button->interactable || !GroupsAllowInteraction(*n)) return {best.node, nullptr};
            return {best.node, button};
        }
    }
    return {best.node, nullptr};
}

Button* Scene::ButtonAt(Vec2 point) const {
    return HitTest(point).button;
}

void Scene::PointerDown(Vec2 point) {
    const Hit hit = HitTest(point);
    // Recorded before the event is raised, so that a listener can already call CancelPress.
    _pressedButton = hit.button;
    _pressedNode = hit.button ? hit.button->GetNode().Ref() : NodeRef();
    PointerPressed.Raise(point);
}

void Scene::PointerMove(Vec2 point) {
    PointerMoved.Raise(point);
}

void Scene::PointerUp(Vec2 point) {
    Button* pressed = _pressedButton;
    const bool pressedAlive = !_pressedNode.expired();
    _pressedButton = nullptr;
    _pressedNode.reset();
    PointerReleased.Raise(point);
    if (!pressed || !pressedAlive) return;
    // The hit test runs after the release listeners, so a button they hid or covered is not
    // clicked. The pointer is followed only once the test has returned that same button.
    if (HitTest(point).button == pressed) Guarded("tap", [pressed] { pressed->Press(); });
}

void Scene::PointerWheel(Vec2 point, float notches) {
    // One notch towards the player (-1) gives +60, which scrolls down.
    PointerWheeled.Raise(point, -notches * WHEEL_STEP);
}

bool Scene::Reaches(const Node& node, Vec2 point) const {
    if (!node.ActiveInHierarchy() || !node.ContainsWorldPoint(point)) return false;
    for (const Node* n = &node; n; n = n->Parent()) {
        if (auto* group = n->GetComponent<CanvasGroup>();
            group && group->Enabled() && !(group->interactable && group->blocksRaycasts))
            return false;
    }
    const Node* hit = HitTest(point).node;
    if (!hit) return false;
    for (const Node* n = hit; n; n = n->Parent()) {
        if (n == &node) return true;
    }
    // Covers a node that catches no rays itself, where the pointer lands on a backdrop among its
    // ancestors.
    for (const Node* n = &node; n; n = n->Parent()) {
        if (n == hit) return true;
    }
    return false;
}

bool Scene::Tap(Vec2 point) {
    // Taken before the press, because listeners and the click itself may change the tree.
    const Hit hit = HitTest(point);
    PointerDown(point);
    PointerUp(point);
    return hit.button != nullptr;
}

bool Scene::TapNode(const Node& node) {
    // Whatever lies on top at that point receives the tap, even if it isn't this node.
    return Tap(node.WorldCenter());
}

}  // namespace Kestrix
