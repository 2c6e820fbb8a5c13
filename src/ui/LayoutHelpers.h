#pragma once
// Small builders the menu and results templates share: a positioned child, a
// picture, a text, a button with its pressed look.
#include <functional>
#include <string>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix::Layout {

inline const Color GOLD{1, 0.84f, 0.32f, 1};
inline const Color PAPER{1, 0.97f, 0.92f, 1};
inline const Color LILAC{0.78f, 0.74f, 0.96f, 1};
inline const Color INK{0.12f, 0.08f, 0.25f, 1};
inline const Color NIGHT{0.09f, 0.06f, 0.2f, 0.78f};

inline Node& Child(Node& parent, const std::string& name, Vec2 position, Vec2 size) {
    Node& node = parent.CreateChild(name);
    node.position = position;
    node.size = size;
    return node;
}

inline Image& Picture(Node& node, const std::string& sprite, bool raycast = false,
                      Color color = Color::White()) {
    auto& image = node.AddComponent<Image>();
    image.sprite = sprite;
    image.raycastTarget = raycast;
    image.color = color;
    return image;
}

inline Text& Label(Node& node, const std::string& text, float size, Color color = PAPER,
                   Text::Align align = Text::Align::Center) {
    auto& t = node.AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.align = align;
    return t;
}

// A button drawn with `sprite` (and "<sprite>_pressed" while pressed) and a label.
inline Button& PushButton(Node& node, const std::string& sprite, std::function<void()> onClick) {
    Picture(node, sprite, true);
    auto& button = node.AddComponent<Button>();
    button.normalSprite = sprite;
    button.pressedSprite = sprite + "_pressed";
    button.onClick = std::move(onClick);
    return button;
}

}  // namespace Kestrix::Layout
