#include "tutorial/Tutorial.h"

#include <algorithm>
#include <utility>

#include "backend/Global.h"
#include "base/AppEvent.h"
#include "platform/Device.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/scene/Scene.h"
#include "profile/UserData.h"
#include "round/BingoBall.h"
#include "round/BingoCard.h"
#include "round/BingoCardSlot.h"
#include "round/GameBingoButton.h"
#include "round/GameController.h"
#include "round/GamePowerUpMeter.h"
#include "round/GameScreen.h"
#include "tutorial/HighlighterOverlay.h"
#include "tutorial/HintArrowOverlay.h"
#include "tutorial/TutorialTemplates.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ToastNotification.h"

namespace Kestrix {
namespace {

using Hint = HintArrowOverlay::Hint;

Hint ForDevice(Hint phone, Hint tablet) {
    return Device::CurrentIsTablet() ? tablet : phone;
}

}  // namespace

Tutorial::Tutorial(GameController& controller) : _gameController(controller) {
    _numberChanged = controller.NumberChanged.Subscribe([this](int n) { OnNumberChanged(n); });
    _timePenalized = controller.TimePenalized.Subscribe([this](int n) { OnTimePenalized(n); });
    _powerUpUsed =
        controller.PowerUpUsed.Subscribe([this](const std::string& p) { OnPowerUpUsed(p); });
    _bingoClaimed = controller.BingoClaimed.Subscribe([this] { OnBingoClaimed(); });
    // A load can finish after the tutorial is gone, so both callbacks test this token before they
    // touch `this`. An overlay that arrives too late is already in the scene with nobody to own
    // it, so the callback destroys it.
    std::weak_ptr<bool> alive = _alive;
    HintArrowOverlay::Instantiate([this, alive](HintArrowOverlay* overlay) {
        if (alive.expired()) {
            if (overlay) Node::Destroy(&overlay->GetNode());
            return;
        }
        if (overlay) _hintArrow = &overlay->GetNode();
        OnOverlaysArrived();
    });
    HighlighterOverlay::Instantiate([this, alive](HighlighterOverlay* overlay) {
        if (alive.expired()) {
            if (overlay) Node::Destroy(&overlay->GetNode());
            return;
        }
        if (overlay) _highlighter = &overlay->GetNode();
        OnOverlaysArrived();
    });
}

// CleanUp may already have been called directly. The second run finds the handles empty but still
// writes TimeFrozen, so the controller must outlive the tutorial.
Tutorial::~Tutorial() {
    CleanUp();
}

HighlighterOverlay* Tutorial::Highlighter() const {
    Node* node = _highlighter.Get();
    return node ? node->GetComponent<HighlighterOverlay>() : nullptr;
}

// Looked up afresh on each call; null until the overlay has arrived, and for good if its load
// failed, so callers must test it.
HintArrowOverlay* Tutorial::HintArrow() const {
    Node* node = _hintArrow.Get();
    return node ? node->GetComponent<HintArrowOverlay>() : nullptr;
}

// ---- the fixed card and calls ---------------------------------------------------------

void Tutorial::ChangeCardNumbers(const std::vector<BingoCardSlot*>& cardSlots) {
    // The slots must come row by row: index 6 gets 24, the second square of the second row. The
    // shorter of the two lists ends the loop.
    for (size_t k = 0; k < cardSlots.size() && k < TUTORIAL_SPACES.size(); ++k) {
        if (cardSlots[k]) cardSlots[k]->Reset(TUTORIAL_SPACES[k]);
    }
}

void Tutorial::ChangeCallNumbers(const std::vector<BingoBall*>& remainingBalls) {
    // The other numbers are gathered before any ball is changed, because the second loop
    // overwrites the balls they are read from. For a queue that starts 5, 24, ... the first ball
    // becomes 24, the second 56, and 5 moves to index 12, the first place after the fixed calls.
    std::vector<int> others;
    for (BingoBall* ball : remainingBalls) {
        if (!ball) continue;
        const int n = ball->Number();
        if (std::find(FIRST_NUMBERS.begin(), FIRST_NUMBERS.end(), n) == FIRST_NUMBERS.end())
            others.push_back(n);
    }
    size_t next = 0;
    for (size_t i = 0; i < remainingBalls.size(); ++i) {
        if (!remainingBalls[i]) continue;
        if (i < FIRST_NUMBERS.size()) {
            remainingBalls[i]->SetNumber(FIRST_NUMBERS[i]);
        } else if (next < others.size()) {
            remainingBalls[i]->SetNumber(others[next++]);
        }
    }
}

// ---- the script -----------------------------------------------------------------------

// Once time is up the round only ends: a step would stop the clock or ask for a press
// that can no longer be answered (a claim after time up is refused).
bool Tutorial::TimeIsUp() const {
    return _gameController.HasStarted() && _gameController.HasFinished();
}

void Tutorial::OnNumberChanged(int number) {
    if (TimeIsUp()) return;
    switch (number) {
        case 24:
            return OnFirstMatch();
        case 56:
            return OnSecondMatch();
        case 75:
            return OnNoMatch();
        case 1:
            return OnTryYourOwn();
        case 12:
            return OnPowerReady();
        case 28:
            return OnHowToBingo();
        default:
            return;
    }
}

void Tutorial::OnFirstMatch() {
    AppEvent::Instance().FirstSquareHighlighted();
    BingoCard* card = _gameController.CardAt(0);
    BingoCardSlot* slot = card ? card->Contains(24) : nullptr;
    if (!slot) Log::Error(std::string(LOG_TAG) + " BingoCardSlot for 24 not found!");
    Highlight(slot ? &slot->GetNode() : nullptr);
    WithArrow([](HintArrowOverlay& arrow) {
        arrow.ShowArrow(ForDevice(Hint::TutorialFirstBall, Hint::TutorialFirstBallTablet));
    });
    ShowTextInstruction(Localization::Get("tutorial", "match"), ToastNotification::INDEFINITE_WAIT);
    StopClock();
    _firstBall = _gameController.CurBingoBall();
    if (BingoBall* ball = _firstBall.Get()) ball->MoveToFrontLayer();
}

void Tutorial::OnSecondMatch() {
    // This also restarts the clock that OnFirstMatch stopped.
    HideHighlighter();
    HideTextInstruction();
    if (BingoBall* ball = _firstBall.Get()) ball->MoveToNormalLayer();
    ShowTextInstruction(Localization::Get("tutorial", "another_match"),
                        ToastNotification::INDEFINITE_WAIT);
}

void Tutorial::OnNoMatch() {
    StopClock();
    GameScreen* screen = _gameController.Screen();
    Highlight(screen ? screen->NextBallButton : Ref<Node>());
    WithArrow([](HintArrowOverlay& arrow) {
        arrow.ShowArrow(ForDevice(Hint::TutorialNextButton, Hint::TutorialNextButtonTablet));
    });
    HideTextInstruction();
    const Localization* loc = Localization::TryInstance();
    const std::string lines =
        loc ? loc->GetTwoLines("tutorial", "no_match") : std::string(Localization::INVALID_STRING);
    ShowTextInstruction(lines, ToastNotification::INDEFINITE_WAIT);
    AppEvent::Instance().NextButtonHighlighted();
}

// Ends the next-ball step and lets the clock run. The toast is a timed one because the three calls
// that follow, 13, 54 and 47, start no step that would hide it.
void Tutorial::OnTryYourOwn() {
    HideHighlighter();
    HideTextInstruction();
    ShowTextInstruction(Localization::Get("tutorial", "try_your_own"), SHORT_TOAST);
}

// The daub that called this ball charges the meter just after the call: the meter is
// looked at on the next frame, while this ball is still the current one.
void Tutorial::OnPowerReady() {
    FrameLoop* loop = FrameLoop::TryInstance();
    if (!loop) return ExplainPowerUp();
    Ref<BingoBall> called = _gameController.CurBingoBall();
    std::weak_ptr<bool> alive = _alive;
    loop->CallNextFrame([this, alive, called] {
        if (alive.expired() || !called || called.Get() != _gameController.CurBingoBall()) return;
        if (!TimeIsUp()) ExplainPowerUp();
    });
}

// Only a meter that can be fired is explained: a second tutorial round of the same run
// has no power-up, content may charge the meter more slowly, and pointing at a meter
// with nothing to fire would hold the clock (and darken the call's square) for good.
void Tutorial::ExplainPowerUp() {
    if (!_gameController.IsPowerUpReady()) return;
    StopClock();
    auto* meter = Scene::FindFirst<GamePowerUpMeter>();
    Highlight(meter ? &meter->GetNode() : nullptr);
    ShowTextInstruction(Localization::Get("tutorial", "power_ready"),
                        ToastNotification::INDEFINITE_WAIT);
    AppEvent::Instance().PowerBarHighlighted();
}

void Tutorial::OnHowToBingo() {
    StopClock();
    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance()) {
        std::weak_ptr<bool> alive = _alive;
        auto next = [this, alive] {
            if (!alive.expired()) HighlightBingoButton();
        };
        // Closing it points at the button too: a new player still needs to find it.
        dialogs->ShowDialog(DialogScreenType::TutorialHowToBingo, next, {}, {},
                            std::string("tutorial_get_bingo"), {}, next);
    }
    AppEvent::Instance().BingoButtonHighlighted();
}

void Tutorial::HighlightBingoButton() {
    if (Device::CurrentIsTablet()) {
        BingoCard* card = _gameController.CardAt(0);
        GameBingoButton* own = card ? card->BingoButtonTablet.Get() : nullptr;
        Ref<Node> target = own ? &own->GetNode() : nullptr;
        Highlight(target);
        // The step may run later, when the arrow overlay arrives, so it captures a handle and
        // looks the button up again. If the button is gone by then, the arrow goes to the
        // predefined place.
        WithArrow([target](HintArrowOverlay& arrow) {
            const Node* button = target.Get();
            if (!button) return arrow.ShowArrow(Hint::TutorialBingoButtonTablet);
            // Half the arrow's length plus a gap of 8: 72 / 2 + 8 = 44 units. The tablet hint
            // points left from the button's right side, so a positive x moves the arrow away from
            // the button.
            const float d = TutorialTemplates::ARROW_LENGTH / 2 + 8;
            arrow.SetArrow(*button, Hint::TutorialBingoButtonTablet, {d, 0});
        });
        return;
    }
    GameScreen* screen = _gameController.Screen();
    GameBingoButton* button = screen ? screen->BingoButton.Get() : nullptr;
    Highlight(button ? &button->GetNode() : nullptr);
    WithArrow([](HintArrowOverlay& arrow) { arrow.ShowArrow(Hint::TutorialBingoButton); });
}

void Tutorial::OnPowerUpUsed(const std::string& /*powerup*/) {
    // Only the first use ends a step. A later one must not hide what another step is showing, such
    // as the bingo button, or restart the clock under it.
    if (_powerupUsed) return;
    _powerupUsed = true;
    HideHighlighter();
    HideTextInstruction();
}

// The claimed bingo is what the tutorial teaches last: it is done from here on, stored
// at once, so a game closed or killed before the round ends does not start it again.
void Tutorial::OnBingoClaimed() {
    HideHighlighter();
    MarkFinished();
}

void Tutorial::OnTimePenalized(int number) {
    if (TimeIsUp()) return;
    if (number <= 0) {
        if (_penalizedBingo) return;
        _penalizedBingo = true;
        ShowMistakeDialog(static_cast<int>(DialogScreenType::TutorialBingoMistake));
        AppEvent::Instance().BingoCallMistakeMade();
        return;
    }
    if (_penalizedNextBall) return;
    _penalizedNextBall = true;
    ShowMistakeDialog(static_cast<int>(DialogScreenType::TutorialDaubMistake));
    AppEvent::Instance().NextBallMistakeMade();
}

// The clock stands while the dialog explains; closing it gives the clock back to the
// step, which may be holding it still.
void Tutorial::ShowMistakeDialog(int dialogType) {
    _gameController.TimeFrozen = true;
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    if (!dialogs) return;
    std::weak_ptr<bool> alive = _alive;
    auto restart = [this, alive] {
        if (!alive.expired()) _gameController.TimeFrozen = _stepStopsClock;
    };
    dialogs->ShowDialog(static_cast<DialogScreenType>(dialogType), restart, {}, {}, {}, {},
                        restart);
}

// ---- overlays and toasts ----------------------------------------------------------------

void Tutorial::Highlight(Ref<Node> target) {
    if (!target) Log::Error(std::string(LOG_TAG) + " Nothing to highlight: the control is missing");
    HighlighterOverlay* highlighter = Highlighter();
    if (!highlighter) {
        _pendingHighlight = target;
        return;
    }
    if (const Node* node = target.Get()) {
        highlighter->SetHighlightTarget(*node);
    } else {
        // Still dim the screen: the instruction is shown either way.
        highlighter->GetNode().SetActive(true);
    }
}

void Tutorial::WithArrow(std::function<void(HintArrowOverlay&)> step) {
    // The step runs either at once or on a later frame, so it must capture values or handles,
    // never references to the caller's locals.
    if (HintArrowOverlay* arrow = HintArrow()) {
        step(*arrow);
        return;
    }
    _pendingArrow = std::move(step);
}

void Tutorial::OnOverlaysArrived() {
    // Runs once per load, in whichever order the two finish, so each waiting request is checked
    // against its own overlay. The target is taken out first and put back if it was the arrow that
    // arrived.
    if (_pendingHighlight) {
        Ref<Node> target = std::exchange(_pendingHighlight, Ref<Node>());
        if (Highlighter())
            Highlight(target);
        else
            _pendingHighlight = target;
    }
    // The step is removed from its slot before it is called, so the other overlay's arrival cannot
    // run it again.
    if (_pendingArrow && HintArrow()) std::exchange(_pendingArrow, nullptr)(*HintArrow());
}

void Tutorial::StopClock() {
    _stepStopsClock = true;
    _gameController.TimeFrozen = true;
}

void Tutorial::HideHighlighter() {
    _stepStopsClock = false;
    _pendingHighlight = Ref<Node>();
    _pendingArrow = nullptr;
    if (HighlighterOverlay* highlighter = Highlighter()) highlighter->Hide();
    if (HintArrowOverlay* arrow = HintArrow()) arrow->HideArrow();
    _gameController.TimeFrozen = false;
}

void Tutorial::ShowTextInstruction(const std::string& instruction, float duration) {
    // Only the handle is replaced, so HideTextInstruction reaches just the latest toast. A step
    // that replaces a toast therefore hides the old one before it calls this.
    _toaster = ToastNotification::CreateToaster(instruction, duration, InstructionPlace());
}

std::optional<ToastNotification::Placement> Tutorial::InstructionPlace() const {
    GameScreen* screen = _gameController.Screen();
    const Node* area = screen ? screen->InstructionArea.Get() : nullptr;
    if (!area) return std::nullopt;
    const Vec2 scale = area->WorldScale();
    return ToastNotification::Placement{
        area->WorldCenter(),   {area->size.x * scale.x, area->size.y * scale.y},
        INSTRUCTION_FONT_SIZE, "toast_panel_tall",
        INSTRUCTION_MARGIN,    INSTRUCTION_DRAW_ORDER};
}

void Tutorial::HideTextInstruction() {
    if (ToastNotification* toast = _toaster.Get()) toast->Hide();
}

// ---- the end --------------------------------------------------------------------------

void Tutorial::MarkFinished() {
    UserData& profile = Global::CurrentUserData();
    // The flag is stored in the profile, so it also holds for tutorials made later, and the event
    // and the time stamp are not repeated.
    if (profile.HasSeenFlag(FINISHED_FLAG)) return;
    AppEvent::Instance().TutorialComplete();
    profile.SetSeenFlag(FINISHED_FLAG);
    profile.ResetTimeStamp(STRAIGHT_TO_GAME_STAMP);
    profile.MarkDirty();  // a flag alone would wait for the next change to travel
    profile.Save();
}

void Tutorial::CleanUp() {
    HideTextInstruction();
    _toaster = nullptr;
    _numberChanged.Reset();
    _timePenalized.Reset();
    _powerUpUsed.Reset();
    _bingoClaimed.Reset();
    _pendingHighlight = Ref<Node>();
    _pendingArrow = nullptr;
    for (Ref<Node>* overlay : {&_hintArrow, &_highlighter}) {
        if (Node* node = overlay->Get()) Node::Destroy(node);
        *overlay = Ref<Node>();
    }
    if (BingoBall* ball = _firstBall.Get()) ball->MoveToNormalLayer();
    _firstBall = nullptr;
    // A round left while a step had stopped the clock must not leave it stopped for
    // the rounds that follow: the controller serves them all.
    _stepStopsClock = false;
    _gameController.TimeFrozen = false;
    _alive.reset();  // answers still on their way find the tutorial gone
}

}  // namespace Kestrix
