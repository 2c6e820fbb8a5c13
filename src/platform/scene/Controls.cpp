/*
 * Stacks a node's active children from top to bottom, and scrolls a content node inside a view by
 * drag or wheel. Each scroll path ends in SetOffset(), which clamps the offset and places the
 * content. A drag is measured from the point and offset stored at the press.
 */
#include "platform/scene/Controls.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Scene.h"

namespace Kestrix {

void VerticalLayoutGroup::Layout() {
    Node& node = GetNode();
    float y = PaddingTop;
    for (const auto& child : node.Children()) {
        if (!child->ActiveSelf()) continue;
        // The position is the pivot's: at y = 10 a child 40 high with pivot 0.5 lands at 30, and
        // the next starts at 50 plus Spacing.
        child->position = {0, y + child->size.y * child->pivot.y};
        y += child->size.y + Spacing;
    }
    // Takes off the gap after the last child; with no active children there is none.
    if (y > PaddingTop) y -= Spacing;
    node.size.y = y;
}

float ScrollView::MaxOffset() const {
    const Node* content = Content.Get();
    if (!content) return 0;
    return std::max(0.0f, content->size.y - GetNode().size.y);
}

void ScrollView::SetOffset(float offset) {
    _offset = std::clamp(offset, 0.0f, MaxOffset());
    if (Node* content = Content.Get()) content->position.y = GetNode().RectMin().y - _offset;
}

void ScrollView::Start() {
    SetWantsUpdate(true);
    Scene* scene = Scene::TryInstance();
    if (!scene) return;
    _pressed = scene->PointerPressed.Subscribe([this](Vec2 p) { OnPressed(p); });
    _moved = scene->PointerMoved.Subscribe([this](Vec2 p) { OnMoved(p); });
    _released = scene->PointerReleased.Subscribe([this](Vec2 p) { OnReleased(p); });
    _wheeled = scene->PointerWheeled.Subscribe([this, scene](Vec2 p, float dy) {
        if (IsActiveAndEnabled() && scene->Reaches(GetNode(), p)) SetOffset(_offset + dy);
    });
    SetOffset(_offset);
}

// The content may grow or shrink (rows arriving): keep the offset in range.
void ScrollView::Update(float) {
    SetOffset(_offset);
}

void ScrollView::OnPressed(Vec2 point) {
    if (!IsActiveAndEnabled() || !GetNode().ContainsWorldPoint(point)) return;
    _dragging = true;
    _dragStartY = GetNode().WorldToLocal(point).y;
    _dragStartOffset = _offset;
}

void ScrollView::OnMoved(Vec2 point) {
    if (!_dragging) return;
    const float moved = GetNode().WorldToLocal(point).y - _dragStartY;
    if (std::fabs(moved) > DRAG_THRESHOLD) {
        if (Scene* scene = Scene::TryInstance()) scene->CancelPress();
    }
    // From offset 100, a drag from y 300 to 260 gives 140, before clamping.
    SetOffset(_dragStartOffset - moved);
}

void ScrollView::OnReleased(Vec2 /*point*/) {
    _dragging = false;
}

}  // namespace Kestrix
