#pragma once
// HighlighterOverlay: darkens the whole canvas except a rectangle around one control.
// Six pieces make it: the top scrim, the middle row (left scrim, the highlight frame,
// right scrim) and the bottom scrim; SetHighlightTarget(s) sizes them around the
// target (or the union of several) and switches the overlay on, switching it off hides
// it again. The scrims catch the taps on what they darken, so only the control in the
// hole can be pressed while it is pointed out.
//
// Loaded by name on demand (Instantiate) and placed under the root layout object.
// Users: the first-time tutorial and the game screen's card-wheel hint. Main thread only.
#include <functional>
#include <optional>
#include <span>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class HighlighterOverlay : public Component {
  public:
    static constexpr const char* LOG_TAG = "[HighlighterOverlay]";
    static constexpr const char* TEMPLATE = "HighlighterOverlay";
    static constexpr int DRAW_ORDER = 500;  // above the screens, below dialogs and toasts
    static constexpr Color SCRIM_COLOR{0, 0, 0, 0.75f};
    static constexpr float HIGHLIGHT_MARGIN = 20;  // canvas units added to each dimension

    Ref<Node> ScrimTop, MiddleContainer, ScrimMiddleLeft, Highlight, ScrimMiddleRight, ScrimBottom;
    Ref<Node> Outline;  // a glowing frame over the hole, sized with it (optional)

    // Loads the overlay, puts it under the root layout object and hands it over; none
    // (after a log line) when it cannot be loaded or placed. Completes on a later frame.
    static void Instantiate(std::function<void(HighlighterOverlay*)> callback);

    // Shows the overlay with a hole around `target`. `anchor` is the point of the
    // target's rectangle that its position refers to, x from the left and y from the
    // bottom; by default the target's own pivot, which is what a node's position refers to.
    void SetHighlightTarget(const Node& target, std::optional<Vec2> anchor = std::nullopt);
    // Shows the overlay with one hole around all of `targets` (the smallest canvas
    // rectangle holding every target's rectangle); nothing when there are none.
    void SetHighlightTargets(std::span<const Node* const> targets);
    void Hide() { GetNode().SetActive(false); }
    bool Showing() const { return GetNode().ActiveSelf(); }

  protected:
    void Awake() override;

  private:
    // Shows the overlay with the hole over the canvas rectangle [lo, hi] (y down),
    // widened by the margin and kept on the canvas.
    void ShowHole(Vec2 lo, Vec2 hi);
};

}  // namespace Kestrix
