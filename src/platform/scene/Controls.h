#pragma once
// Interface controls built on the scene's buttons and pointer events: a toggle, a
// vertical scroll view and a vertical layout group.
#include <functional>

#include "platform/Event.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

// A button that flips between on and off when clicked. `onValueChanged` is raised
// with the new state after every change (a click or SetIsOn with notify).
class Toggle : public Button {
  public:
    Event<bool> onValueChanged;

    Toggle() {
        onClick = [this] { SetIsOn(!_isOn); };
    }
    bool IsOn() const { return _isOn; }
    void SetIsOn(bool on, bool notify = true) {
        if (on == _isOn) return;
        _isOn = on;
        if (notify) onValueChanged.Raise(on);
    }

  private:
    bool _isOn = false;
};

// Stacks its node's active children from the top, each below the one before with
// `Spacing` between them, centred horizontally; the node's height grows to hold them.
// Lays out every frame (it is cheap), so rows added in any order take their places.
class VerticalLayoutGroup : public Component {
  public:
    float Spacing = 8;
    float PaddingTop = 0;
    void Layout();

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Update(float) override { Layout(); }
};

// A vertical scroll view: dragging inside the viewport (its own node's rectangle)
// moves `Content` up and down, kept between its top (offset 0) and the point where its
// bottom meets the viewport's. A drag longer than DRAG_THRESHOLD is a scroll, not a
// tap: the button it began on is not clicked. The mouse wheel scrolls it while the
// pointer reaches it (Scene::Reaches). The viewport should carry a Mask.
class ScrollView : public Component {
  public:
    static constexpr float DRAG_THRESHOLD = 12;  // canvas units
    Ref<Node> Content;                           // pivot at its top centre

    void ScrollToTop() { SetOffset(0); }
    // How far the content is scrolled down (0 at the top).
    float Offset() const { return _offset; }
    void SetOffset(float offset);
    float MaxOffset() const;

  protected:
    void Start() override;
    void Update(float) override;

  private:
    void OnPressed(Vec2 point);
    void OnMoved(Vec2 point);
    void OnReleased(Vec2 point);

    float _offset = 0;
    bool _dragging = false;
    float _dragStartY = 0, _dragStartOffset = 0;
    Subscription _pressed, _moved, _released, _wheeled;
};

}  // namespace Kestrix
