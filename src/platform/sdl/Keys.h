#pragma once
// Keys a desktop player presses, as plain values (no SDL type leaves the window
// layer). The app maps them onto the same buttons a tap would press.
namespace Kestrix {

enum class Key {
    Unknown,
    Space,
    B,
    P,
    Tab,
    Escape,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
};

// Digit1 ... Digit8 as 0 ... 7; -1 for any other key.
inline int DigitIndex(Key key) {
    const int i = static_cast<int>(key) - static_cast<int>(Key::Digit1);
    return i >= 0 && i < 8 ? i : -1;
}

}  // namespace Kestrix
