/*
 * Frames a hole in a dark layer by resizing pieces around it. A target's position, size, scale and
 * anchor become a canvas rectangle in AreaOf, several of these may be merged into one, and
 * ShowHole widens and clamps the result. Cover then turns each piece's canvas corners into its
 * parent's local units, so the pieces may sit at different depths of the node tree.
 */
#include "tutorial/HighlighterOverlay.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/scene/Scene.h"
#include "tutorial/Overlays.h"

namespace Kestrix {
namespace {

// Puts `piece` over the canvas rectangle [lo, hi] (clamped to nothing when inverted).
void Cover(Node* piece, Vec2 lo, Vec2 hi) {
    if (!piece || !piece->Parent()) return;
    const Vec2 a = piece->Parent()->WorldToLocal(lo);
    const Vec2 b = piece->Parent()->WorldToLocal(hi);
    piece->pivot = {0, 0};
    piece->position = {std::min(a.x, b.x), std::min(a.y, b.y)};
    piece->size = {std::max(0.0f, std::abs(b.x - a.x)), std::max(0.0f, std::abs(b.y - a.y))};
    // Tested on the canvas corners because the absolute values above would give an inverted
    // rectangle a positive size.
    if (hi.x <= lo.x || hi.y <= lo.y) piece->size = {0, 0};
}

// A target's rectangle on the canvas (y down).
struct Area {
    Vec2 lo, hi;
};

// `target`'s rectangle on the canvas, its position referring to the point `anchor` of
// it (x from the left, y from the bottom).
Area AreaOf(const Node& target, Vec2 anchor) {
    // The anchor counts y from the bottom while the canvas counts it downwards, hence the 1 -
    // anchor.y above the position. A 100 by 40 target at (200, 300) with anchor (0.5, 1) spans
    // (150, 300) to (250, 340).
    const Vec2 scale = target.WorldScale();
    const float w = target.size.x * scale.x;
    const float h = target.size.y * scale.y;
    const Vec2 p = target.WorldPosition();
    return {{p.x - w * anchor.x, p.y - h * (1 - anchor.y)},
            {p.x + w * (1 - anchor.x), p.y + h * anchor.y}};
}

}  // namespace

// The callback also runs on failure, with nullptr.
void HighlighterOverlay::Instantiate(std::function<void(HighlighterOverlay*)> callback) {
    Overlays::Load(TEMPLATE, LOG_TAG, [callback](Node* node) {
        HighlighterOverlay* overlay = node ? node->GetComponent<HighlighterOverlay>() : nullptr;
        if (node && !overlay) Log::Error(std::string(LOG_TAG) + " Error: template has no overlay");
        if (callback) callback(overlay);
    });
}

void HighlighterOverlay::Awake() {
    // MiddleContainer is left out: it spans the whole row, so tinting it would darken the hole as
    // well.
    for (const Ref<Node>& piece :
         {ScrimTop, ScrimMiddleLeft, Highlight, ScrimMiddleRight, ScrimBottom}) {
        if (Node* node = piece.Get()) {
            if (auto* image = node->GetComponent<Image>()) image->color = SCRIM_COLOR;
        }
    }
    GetNode().SetActive(false);
}

void HighlighterOverlay::SetHighlightTarget(const Node& target, std::optional<Vec2> anchor) {
    const Area area = AreaOf(target, anchor.value_or(Vec2{target.pivot.x, 1 - target.pivot.y}));
    ShowHole(area.lo, area.hi);
}

// Null entries are skipped, and the first real target seeds the union. When none is left the
// overlay keeps its current state, shown or hidden.
void HighlighterOverlay::SetHighlightTargets(std::span<const Node* const> targets) {
    std::optional<Area> all;
    for (const Node* target : targets) {
        if (!target) continue;
        const Area area = AreaOf(*target, {target->pivot.x, 1 - target->pivot.y});
        if (!all) all = area;
        all->lo = {std::min(all->lo.x, area.lo.x), std::min(all->lo.y, area.lo.y)};
        all->hi = {std::max(all->hi.x, area.hi.x), std::max(all->hi.y, area.hi.y)};
    }
    if (all) ShowHole(all->lo, all->hi);
}

void HighlighterOverlay::ShowHole(Vec2 lo, Vec2 hi) {
    GetNode().SetActive(true);
    const float m = HIGHLIGHT_MARGIN / 2;  // on each side of the target
    Scene* scene = Scene::TryInstance();
    const Vec2 screen = scene ? scene->Root().size : GetNode().size;
    // Each far edge is clamped from its near edge, so the bounds stay ordered as std::clamp
    // requires. On a canvas 1000 wide, a target spanning x 100 to 200 gives a hole from 90 to 210,
    // and one starting at 1200 gives left = right = 1000, an empty hole.
    const float left = std::clamp(lo.x - m, 0.0f, screen.x);
    const float right = std::clamp(hi.x + m, left, screen.x);
    const float top = std::clamp(lo.y - m, 0.0f, screen.y);
    const float bottom = std::clamp(hi.y + m, top, screen.y);
    Cover(ScrimTop.Get(), {0, 0}, {screen.x, top});
    // The row is placed before the pieces within it, because Cover measures a piece in its
    // parent's frame and moving the parent afterwards would shift it.
    Cover(MiddleContainer.Get(), {0, top}, {screen.x, bottom});
    Cover(ScrimMiddleLeft.Get(), {0, top}, {left, bottom});
    Cover(Highlight.Get(), {left, top}, {right, bottom});
    Cover(ScrimMiddleRight.Get(), {right, top}, {screen.x, bottom});
    Cover(ScrimBottom.Get(), {0, bottom}, {screen.x, screen.y});
    // Runs after Highlight has been covered, since it copies the size computed there.
    if (Node* outline = Outline.Get(); outline && Highlight) {
        outline->pivot = {0, 0};
        outline->position = {0, 0};
        outline->size = Highlight->size;
    }
}

}  // namespace Kestrix
