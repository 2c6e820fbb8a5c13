#pragma once
// RoundKeys: a desktop player's keys in a round, mapped onto the very buttons a tap
// presses (through the scene, so a hidden or blocked button stays unpressed):
//
//   Space  next ball          B  bingo (phones: the screen's button; tablets: the
//   P      power-up meter        focused card's own button)
//   1-8    card 1-8 (phones: its selector button; tablets: focus that card, showing
//          its group of four first)
//   Tab    the next card (phones: the next selector button; tablets: focus moves on)
//   Esc    the back key: closes the open dialog; over a running round opens the exit
//          dialog (the round pauses while it shows); else offers to quit
//
// On tablets the focused card wears a frame once the player has used a card key.
#include "platform/scene/Node.h"
#include "platform/sdl/Keys.h"

namespace Kestrix {

class BingoCard;

class RoundKeys {
  public:
    static constexpr const char* FOCUS_NODE = "KeyboardFocus";

    // True when the key pressed something.
    bool OnKey(Key key);
    // The back key (Escape, or the device's back button).
    void OnBack();
    // Tablets: the card B claims for (the first visible card until a card key is used).
    int FocusedCard() const;

  private:
    bool Tap(Node* node);
    bool SelectCard(int index);
    bool ClaimBingo();
    void SetFocus(int index);

    int _focus = -1;
};

}  // namespace Kestrix
