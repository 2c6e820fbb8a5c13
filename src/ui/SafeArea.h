#pragma once
// The small layout helpers of the interface: fitting an object to the device's safe
// area, letting a background bleed under the unsafe edges, a graphic that catches
// taps without drawing, and a marker that reports its size.
#include "platform/Device.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

// Every frame: when the device's safe area has changed since it last looked, the
// object's anchors become the safe area divided by the screen size, and the object
// takes that part of its parent's rectangle.
class SafeArea : public Component {
  public:
    Vec2 AnchorMin{0, 0}, AnchorMax{1, 1};  // fractions of the parent's rectangle

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Update(float dt) override;

  private:
    void Apply(const Device::SafeArea& area, const Device::Screen& screen);
    bool _seen = false;
    Device::SafeArea _last;
};

// Once, at start: scales the object uniformly by 1 + PADDING x (1 - the smaller of the
// safe area's share of the screen's width and height), so a background reaches past
// the edges that the safe area leaves out.
class SafeAreaBleed : public Component {
  public:
    static constexpr float PADDING = 3.0f;
    static float BleedScale(const Device::SafeArea& area, const Device::Screen& screen);

  protected:
    void Start() override;
};

// A graphic that draws nothing (it has no picture, ever) but still takes taps over
// its rectangle: the invisible surface of scroll and swipe areas.
class NonRenderGraphic : public Image {
  public:
    NonRenderGraphic() { raycastTarget = true; }
};

// Logs its rectangle's size when it starts, and does nothing else.
class LayoutForeground : public Component {
  protected:
    void Start() override;
};

}  // namespace Kestrix
