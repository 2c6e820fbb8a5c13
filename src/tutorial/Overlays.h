#pragma once
// What the two hint overlays share: loading one by name under the root layout object,
// and moving between canvas coordinates and a node's own.
#include <functional>
#include <string>

#include "platform/scene/Node.h"

namespace Kestrix::Overlays {

// Loads template `name` and places it under the root layout object ("RootCanvas"),
// then calls `placed` with it, or with nullptr after logging (with `tag`) when the
// template is missing or there is no root layout object. Completes on a later frame.
void Load(const std::string& name, const std::string& tag, std::function<void(Node*)> placed);

// The lengths of a node's unit axes on the canvas.
Vec2 WorldScale(const Node& node);
// A canvas point in `node`'s local coordinates.
Vec2 CanvasToLocal(const Node& node, Vec2 canvasPoint);
// A node's pivot (the point its position refers to) on the canvas.
inline Vec2 CanvasPosition(const Node& node) {
    return node.WorldTransform().Apply({0, 0});
}

}  // namespace Kestrix::Overlays
