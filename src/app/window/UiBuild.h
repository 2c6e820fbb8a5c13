#pragma once
// Small helpers for building the window's own overlays out of scene nodes.
#include <string>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"
#include "ui/LayoutHelpers.h"

namespace Kestrix::UiBuild {

using Layout::Child;

inline Image& AddImage(Node& node, const std::string& sprite, bool raycast = false,
                       Color color = Color::White()) {
    return Layout::Picture(node, sprite, raycast, color);
}

inline Text& AddText(Node& node, const std::string& text, float fontSize,
                     Color color = Color::White()) {
    auto& t = node.AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    return t;
}

// A button with a sprite pair and a label.
inline Button& AddButton(Node& node, const std::string& sprite, const std::string& label,
                         float fontSize) {
    AddImage(node, sprite, true);
    auto& button = node.AddComponent<Button>();
    button.normalSprite = sprite;
    button.pressedSprite = sprite + "_pressed";
    AddText(Child(node, "Label", {0, -2}, {node.size.x - 16, node.size.y - 8}), label, fontSize);
    return button;
}

}  // namespace Kestrix::UiBuild
