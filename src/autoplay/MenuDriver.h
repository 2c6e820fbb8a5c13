#pragma once
// MenuDriver: the autoplayer's hands on the menus — it taps through the main menu's
// city carousel and card selection into a round, and through the results (every
// chest opened while keys last, every panel dismissed, the social results left by
// their home button) back to the main menu, with
// the same taps on the same buttons a person uses.
//
// Every wait is bounded in game time. Main thread only.
#include <string>

#include "autoplay/HeadlessGame.h"

namespace Kestrix {

class MenuDriver {
  public:
    static constexpr float MAX_WAIT_SECONDS = 60;

    explicit MenuDriver(HeadlessGame& game) : _game(game) {}

    // From wherever the game stands to a started round of `cards` cards in `city`,
    // paid at the card selection. False (with `error`) when a step did not happen.
    bool EnterRound(const std::string& city, int cards, std::string& error);
    // The new-player start: its welcome dialog accepted, into the tutorial round.
    bool EnterTutorialRound(std::string& error);
    // Through the results of a finished round back to the main menu.
    bool FinishResults(std::string& error);

  private:
    bool WaitFor(KestrixScreenType screen);
    bool AnswerDialog();

    HeadlessGame& _game;
};

}  // namespace Kestrix
