#pragma once
// SocialDriver: the autoplayer's hands on the social menus — the main menu's social
// tab, the social sub-menu's rows, new-game and refresh buttons, the new-game dialog,
// the head-to-head screen's play-now button and the reminders in the way — with the
// same taps a person makes, up to a started social round; and through its results
// (the social panel's home button) back to the main menu after it.
//
// Every wait runs frames while it waits on the network, bounded by the career's
// network time-out. Main thread only.
#include <memory>
#include <string>

#include "autoplay/HeadlessGame.h"

namespace Kestrix {

class Career;
class Game;
class SubMenu_Social;

class SocialDriver {
  public:
    explicit SocialDriver(Career& career);

    // The main menu's social sub-menu shown and refreshed (the opponents' due turns
    // played); nullptr (with `error`) when it did not come.
    SubMenu_Social* OpenSocialMenu(std::string& error);
    // From the open sub-menu into a round: a new game when `newGame`, else the game
    // waiting longest for the player (through the head-to-head screen's play-now, which
    // opens the next match of a complete one). Returns the round's game; nullptr
    // (with `error`) when no round started.
    std::shared_ptr<Game> EnterTurn(bool newGame, std::string& error);
    // After the round: through its results back to the main menu.
    bool FinishTurn(std::string& error);

  private:
    bool WaitFor(KestrixScreenType screen);
    bool WaitForDialog(DialogScreenType type);
    // No dialog open (popups answered on the way) and nothing under way with the
    // backend.
    bool WaitUntilSettled();
    // A one-time reminder in the way is answered with "play anyway".
    void AnswerReminders();
    // A dialog in the way (a popup of the main menu): closed, else answered.
    bool AnswerDialog();

    Career& _career;
    HeadlessGame& _game;
};

}  // namespace Kestrix
