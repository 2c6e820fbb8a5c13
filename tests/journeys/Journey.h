#pragma once
// Test support: a player who knows where to go. From wherever the game stands (a new
// player's consent, the tutorial, a round, the results, any sub-menu or dialog) GoTo
// takes the way a person takes to one of the game's places: it answers what is asked,
// plays the round it is in, moves through the results and taps through the menus —
// every action a click or a key in the window (WindowPlayer), at a quick player's pace.
#include <optional>
#include <string>

#include "JourneyGame.h"
#include "ui/DialogScreen.h"

namespace Kestrix::Testing {

// The places a journey goes to (and where a journey's player is stopped, quit or killed).
enum class Stop {
    Consent,          // a new player's analytics consent
    Tutorial,         // the first-time round, under way
    TutorialResults,  // its results
    MainMenu,         // the cities
    CardSelection,
    SoloRound,    // a paid round, under way
    Results,      // a paid round's results
    Shop,         // the main menu's shop
    SlotMachine,  // the spin-for-chips dialog
    Settings,
    SocialMenu,   // the match list
    VersusRound,  // a new social game's round, under way
    VersusTurn,   // the turn of the game waiting longest for the player, under way
};
const char* ToString(Stop stop);
std::optional<Stop> StopNamed(const std::string& name);

class Journey {
  public:
    // One look and one action this often (a quick player).
    static constexpr float PACE = 0.25f;
    // GoTo's default bound in game time.
    static constexpr float MAX_SECONDS = 400;

    explicit Journey(JourneyGame& game) : _game(game) {}

    // Plays towards `stop` until the game is there (true) or `seconds` of game time
    // have passed (false, with `failure` saying where the game stood).
    bool GoTo(Stop stop, float seconds = MAX_SECONDS);
    bool At(Stop stop) const;
    // Where a start led, once it has settled there: "consent", "welcome", "tutorial" or
    // "main_menu" (else "nowhere" and where the game stands).
    std::string Arrival(float seconds = 60);
    // Where the game stands, in words (for failures).
    std::string Where() const;

    // The dialog on top once it is shown, else None.
    DialogScreenType OpenDialog() const;
    // Clicks `node` if it is shown; false otherwise.
    bool Tap(const Node* node);

    std::string failure;

  private:
    // One action towards `stop`; false when the game is busy (nothing to do yet).
    bool Step(Stop stop);
    bool StepInDialog(DialogScreen& dialog);
    bool StepOnMainMenu(Stop stop);
    // Closes a popup the way a player dismisses it (close, cancel, else accept).
    bool Dismiss(DialogScreen& dialog);

    JourneyGame& _game;
};

}  // namespace Kestrix::Testing
