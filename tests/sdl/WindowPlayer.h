#pragma once
// Test support: a person at the window. Every action is an SDL mouse or key event
// through the window's session, chosen after a look at what the game shows: the
// square with the ball's number, B for a bingo, a digit for the card that has the
// number, Space when no card has it, a dialog's button, the main menu's arrows, city
// card and card-count buttons, the results' open and continue buttons.
#include <SDL.h>

#include <functional>
#include <string>

#include "app/WindowSession.h"

namespace Kestrix::Testing {

class WindowPlayer {
  public:
    // Frames of game time: coarser than the screen's, so that a round's minute and a
    // half draws in a few seconds.
    static constexpr float FRAME = 1.0f / 20;
    // A person's pace: one look and one action this often.
    static constexpr float THINK_TIME = 1.2f;

    WindowPlayer(SdlWindow& window, WindowSession& session, WindowGame& game)
        : _window(window), _session(session), _game(game) {}

    void Click(const Node& node);
    void Key(SDL_Keycode key);
    // Frames until `done` holds (at most `seconds` of game time); false when it did not,
    // or when the window closed.
    bool RunUntil(const std::function<bool()>& done, float seconds);
    // Clicks `node` (false when it is not shown) and looks on for `settle` seconds.
    bool ClickAndSettle(const Node* node, float settle = 1.0f);
    bool On(KestrixScreenType type) const;

    // One action in a round after a look at it; false when there is nothing to do.
    bool ActInRound();
    // One action on the results screen; false when there is nothing to do yet.
    bool ActOnResults();
    // Answers the dialog on top (accept, else close or cancel); false when none.
    bool AnswerDialog();

    // From the main menu into a round of `cards` cards in the first city: back from
    // the card selection if the menu kept it, a look at the next city (locked for a
    // new player) and back, the city card, the card count. Pictures named `shot`_...
    bool EnterRound(int cards, const std::string& shot);
    // The started round played to its end, then its results to the main menu.
    bool PlayRoundAndResults();
    void Shoot(const std::string& name) const;

    // Frames are drawn as they go (else only for a picture): off for players who need
    // no pictures, whose frames then cost a fraction.
    bool drawFrames = true;
    int chestsOpened = 0;
    std::string failure;  // what did not happen, when a step returned false

  private:
    bool Fail(const std::string& what);
    int CardShowing(int number) const;

    SdlWindow& _window;
    WindowSession& _session;
    WindowGame& _game;
};

}  // namespace Kestrix::Testing
