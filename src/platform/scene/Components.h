#pragma once
// The user-interface components the game's screens are built from.
#include <functional>
#include <string>

#include "platform/scene/Node.h"

namespace Kestrix {

// An opacity group: multiplies the alpha of its subtree and decides whether the
// subtree takes input.
class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;    // buttons below respond
    bool blocksRaycasts = true;  // the subtree can be hit at all
};

// A picture by asset name, tinted.
class Image : public Component {
  public:
    // The sprite name of a flat rectangle in `color` (no picture): dimming layers and
    // backdrops, which a renderer fills directly instead of blending a texture.
    static constexpr const char* FLAT_COLOR = "#flat";
    // How the picture meets what is below: blended by its alpha, or added (glows).
    enum class Blend { Alpha, Additive };

    std::string sprite;  // asset name; empty draws nothing
    Color color = Color::White();
    bool raycastTarget = true;  // catches taps over its rectangle
    Blend blend = Blend::Alpha;
    // Its size changes every frame (particles): a renderer may draw it from a picture
    // made at a nearby size instead of making one for every size it passes through.
    bool resizes = false;
    // Canvas units of each edge kept at the picture's own proportions when it is
    // stretched (frames whose rim must not thicken with their size): the picture is drawn
    // square, 3 x border across, and its middle third stretched. 0: stretched whole.
    float border = 0;
};

// A rectangular mask: everything below this node draws only inside the node's
// rectangle (its canvas-space bounding box; nested masks intersect). The node's
// own picture, if any, is not cut. Hit testing ignores masks.
class Mask : public Component {};

// Text with inline <sprite name="..."> tags.
class Text : public Component {
  public:
    enum class Align { Left, Center, Right };
    std::string text;
    float fontSize = 24;
    Color color = Color::Black();
    Align align = Align::Center;
    bool raycastTarget = false;
    // An outline around the letters, in canvas units (0: none), in outlineColor: keeps
    // a text readable on any background.
    float outlineWidth = 0;
    Color outlineColor = Color::Black();
    // False: the text stays on one line and is drawn smaller where it is wider than its
    // rectangle (button labels, titles), instead of wrapping into lines.
    bool wrap = true;
};

// Calls onClick when pressed and released over its node's rectangle.
class Button : public Component {
  public:
    std::function<void()> onClick;
    bool interactable = true;
    // Pictures for the normal and pressed looks (a sprite pair); optional.
    std::string normalSprite, pressedSprite;

    void Press() {
        if (onClick) onClick();
    }
};

}  // namespace Kestrix
