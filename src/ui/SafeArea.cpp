/*
 * Keeps a node matched to the safe area by polling it each frame and recomputing the rectangle
 * just when the reported area differs from the remembered one. The bleed helper instead enlarges
 * its node once, at start, by a factor that grows with the share of the screen lost. Both work on
 * ratios of safe area to screen, so pixels never mix with layout units.
 */
#include "ui/SafeArea.h"

#include <algorithm>
#include <string>

#include "platform/Log.h"

namespace Kestrix {
namespace {

bool Same(const Device::SafeArea& a, const Device::SafeArea& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

void SafeArea::Update(float /*dt*/) {
    const Device* device = Device::TryInstance();
    if (!device) return;
    const Device::SafeArea area = device->GetSafeArea();
    // The flag forces the first pass through, even if the device's area happens to equal the
    // initial value of _last.
    if (_seen && Same(area, _last)) return;
    _seen = true;
    _last = area;
    Apply(area, device->GetScreen());
}

void SafeArea::Apply(const Device::SafeArea& area, const Device::Screen& screen) {
    if (screen.width <= 0 || screen.height <= 0) return;
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    AnchorMin = {area.x / w, area.y / h};
    AnchorMax = {(area.x + area.width) / w, (area.y + area.height) / h};
    Node& node = GetNode();
    const Node* parent = node.Parent();
    if (!parent) return;
    const Vec2 lo = parent->RectMin(), hi = parent->RectMax();
    const Vec2 span = hi - lo;
    node.pivot = {0, 0};
    // Fractions map onto the parent's rectangle: anchors 0.05 and 0.95 across a parent 1000 wide
    // give an offset of 50 and a width of 900.
    node.position = {lo.x + span.x * AnchorMin.x, lo.y + span.y * AnchorMin.y};
    node.size = {span.x * (AnchorMax.x - AnchorMin.x), span.y * (AnchorMax.y - AnchorMin.y)};
}

float SafeAreaBleed::BleedScale(const Device::SafeArea& area, const Device::Screen& screen) {
    if (screen.width <= 0 || screen.height <= 0) return 1;
    const float share = std::min(area.width / static_cast<float>(screen.width),
                                 area.height / static_cast<float>(screen.height));
    // A smallest share of 0.9 gives 1 + 3 x 0.1 = 1.3; a full-screen safe area gives 1, no change.
    return 1 + PADDING * (1 - share);
}

void SafeAreaBleed::Start() {
    const Device* device = Device::TryInstance();
    if (!device) return;
    const float s = BleedScale(device->GetSafeArea(), device->GetScreen());
    // Multiplies the scale already set, so the node's own proportions survive.
    GetNode().scale = GetNode().scale * s;
}

void LayoutForeground::Start() {
    const Vec2 size = GetNode().size;
    Log::Info("[LayoutForeground] " + GetNode().Name() +
              " size: " + std::to_string(static_cast<int>(size.x)) + " x " +
              std::to_string(static_cast<int>(size.y)));
}

}  // namespace Kestrix
