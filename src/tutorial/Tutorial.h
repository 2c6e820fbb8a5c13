#pragma once
// Tutorial: the script of a new player's first round. The round controller makes one
// for the new-player start's free round (NewTutorialGame) while the profile lacks the
// seen flag "finishedFTUI" and drops it when the round is cleaned up.
//
// The card and the first twelve balls are fixed, so the player meets in order: a first
// match, a second match, a ball on no square (press next-ball), free play, the charged
// power-up meter and a diagonal bingo. The tutorial does not change the round's rules
// (the controller's own tutorial rules aside: no last chance, no mark for a wrong tap):
// it listens to the controller's events, stops the clock while it explains (the
// controller's TimeFrozen), points at controls with the highlighter (whose darkened
// rest takes no taps) and the hint arrow, shows instruction toasts, and answers the
// first mistake of each kind with a dialog. The clock stays stopped until the step that
// restarts it happens; once time is up no step comes, so the round always ends.
//
// Both overlays are loaded when the tutorial is made and arrive on a later frame; a
// step that comes before one has arrived is applied when it does. The tutorial owns
// them and destroys them in CleanUp. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Node.h"
#include "ui/ToastNotification.h"

namespace Kestrix {

class BingoBall;
class BingoCardSlot;
class GameController;
class HighlighterOverlay;
class HintArrowOverlay;

class Tutorial {
  public:
    static constexpr const char* LOG_TAG = "[Tutorial]";
    static constexpr const char* FINISHED_FLAG = "finishedFTUI";
    static constexpr const char* STRAIGHT_TO_GAME_STAMP = "straight_to_game_flow_d1_flag";
    static constexpr float SHORT_TOAST = 3;
    // The instructions' letters, in the narrow panel beside the card.
    static constexpr float INSTRUCTION_FONT_SIZE = 26;
    // Room between the instruction panel's edges and its text: the panel is narrow, so
    // its text takes all but the panel's rim.
    static constexpr Vec2 INSTRUCTION_MARGIN{16, 14};
    // The instruction panel stands above the highlighter's dim and the hint arrow, and
    // under the dialogs (a mistake's explanation dims it with the rest).
    static constexpr int INSTRUCTION_DRAW_ORDER = 540;

    // The fixed card, row-major; 0 is the free centre.
    static constexpr std::array<int, 25> TUTORIAL_SPACES = {12, 26, 38, 54, 71,  //
                                                            8,  24, 44, 57, 65,  //
                                                            9,  30, 0,  56, 70,  //
                                                            1,  20, 43, 47, 63,  //
                                                            5,  29, 41, 58, 68};
    // The first twelve calls, in order.
    static constexpr std::array<int, 12> FIRST_NUMBERS = {24, 56, 75, 1,  13, 54,
                                                          47, 12, 38, 68, 28, 41};

    explicit Tutorial(GameController& controller);
    ~Tutorial();
    Tutorial(const Tutorial&) = delete;
    Tutorial& operator=(const Tutorial&) = delete;

    // Square k gets TUTORIAL_SPACES[k] (the free centre stays free and daubed).
    void ChangeCardNumbers(const std::vector<BingoCardSlot*>& cardSlots);
    // The first twelve queued balls get FIRST_NUMBERS; the rest keep the other numbers
    // in their queue order, so the deck stays a permutation of 1 to 75.
    void ChangeCallNumbers(const std::vector<BingoBall*>& remainingBalls);

    void OnNumberChanged(int number);
    void OnTimePenalized(int number);
    void OnPowerUpUsed(const std::string& powerup);
    void OnBingoClaimed();

    // Hides the highlighter and the hint arrow and lets the clock run again.
    void HideHighlighter();
    void ShowTextInstruction(const std::string& instruction, float duration);
    void HideTextInstruction();
    // Once: sets "finishedFTUI" (with its analytics event), stamps the straight-to-game
    // time as now, and saves the profile. Runs at the first claimed bingo.
    void MarkFinished();
    // Hides the toast, unsubscribes, destroys the overlays and leaves the clock running.
    void CleanUp();

    HighlighterOverlay* Highlighter() const;
    HintArrowOverlay* HintArrow() const;

  private:
    bool TimeIsUp() const;
    void OnFirstMatch();
    void OnSecondMatch();
    void OnNoMatch();
    void OnTryYourOwn();
    void OnPowerReady();
    void ExplainPowerUp();
    void OnHowToBingo();
    void HighlightBingoButton();
    void ShowMistakeDialog(int dialogType);
    // The step stops the clock until HideHighlighter lets it run.
    void StopClock();
    // Highlights `target` (kept by handle) once the highlighter is there.
    void Highlight(Ref<Node> target);
    // Runs `step` on the arrow overlay once it is there.
    void WithArrow(std::function<void(HintArrowOverlay&)> step);
    void OnOverlaysArrived();
    // Where the instruction toast rests: the round screen's instruction area, clear of
    // the header, the card and the controls the steps point at (none: the top).
    std::optional<ToastNotification::Placement> InstructionPlace() const;

    GameController& _gameController;
    bool _penalizedNextBall = false;
    bool _penalizedBingo = false;
    bool _powerupUsed = false;
    bool _stepStopsClock = false;  // the current step holds the clock (not a mistake's dialog)
    Ref<ToastNotification> _toaster;
    Ref<Node> _hintArrow, _highlighter;  // the overlays' nodes, once arrived
    Ref<BingoBall> _firstBall;
    // Steps that came before their overlay: applied on arrival, the latest only.
    Ref<Node> _pendingHighlight;
    std::function<void(HintArrowOverlay&)> _pendingArrow;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // reset by CleanUp
    Subscription _numberChanged, _timePenalized, _powerUpUsed, _bingoClaimed;
};

}  // namespace Kestrix
