/*
 * Plays the game as a person at the window would, by queueing SDL mouse and key events and running
 * session frames until a condition holds. EnterRound walks from the main menu into a round, and
 * PlayRoundAndResults then plays it and clicks through the results back to the menu. Both read the
 * state of the game to decide what to press, but act through input events. An event has its effect
 * only once a later frame takes it, so clicks are followed by frames before their result is
 * checked. A step that fails leaves its reason in `failure`.
 */
#include "WindowPlayer.h"

#include <filesystem>
#include <vector>

#include "Offscreen.h"
#include "backend/Global.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "results/PostGameSocial.h"
#include "round/BingoCardSlot.h"
#include "round/GameBingoButton.h"
#include "ui/CardSelection.h"
#include "ui/CityCarousel.h"

namespace Kestrix::Testing {
namespace {

void PushButton(Uint32 type, Vec2 pixel) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    // The cast drops the fraction, so 120.9 becomes pixel 120.
    e.button.x = static_cast<int>(pixel.x);
    e.button.y = static_cast<int>(pixel.y);
    SDL_PushEvent(&e);
}

// Gives the first match under the scene's root, or null when there is none.
template <class T>
T* Find(WindowGame& game) {
    auto found = game.scene.Root().GetComponentsInChildren<T>();
    return found.empty() ? nullptr : found.front();
}

}  // namespace

// Press and release are queued together at the node's centre, converted from scene to window
// coordinates. The node must be in view for the click to reach it; ClickAndSettle checks that it
// is active first.
void WindowPlayer::Click(const Node& node) {
    const Vec2 pixel = _session.View().ToPixels(node.WorldCenter());
    PushButton(SDL_MOUSEBUTTONDOWN, pixel);
    PushButton(SDL_MOUSEBUTTONUP, pixel);
}

void WindowPlayer::Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

// Asks `done` before each frame and once more after the last, so a condition met by the final
// frame still counts. When the session's frame or update returns false the run ends at once with
// false, without asking again. `done` may also act, as PlayRoundAndResults uses it.
bool WindowPlayer::RunUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0; t < seconds; t += FRAME) {
        if (done()) return true;
        if (!(drawFrames ? _session.Frame(FRAME) : _session.Update(FRAME))) return false;
    }
    return done();
}

// A null or inactive node gives false without a click, so callers can pass the result of a lookup
// directly. The condition that is never met makes the frames run for the whole settle time.
bool WindowPlayer::ClickAndSettle(const Node* node, float settle) {
    if (!node || !node->ActiveInHierarchy()) return false;
    Click(*node);
    RunUntil([] { return false; }, settle);
    return true;
}

// A screen that is still in transition does not count as reached.
bool WindowPlayer::On(KestrixScreenType type) const {
    return _game.screens.CurrentScreenType() == type && !_game.screens.Transitioning();
}

// Returns false so that a caller can record the reason and leave in one statement.
bool WindowPlayer::Fail(const std::string& what) {
    failure = what;
    return false;
}

// Tries the buttons in a fixed order, so a dialog with both accept and cancel is accepted. False
// means that nothing was clicked: no dialog, one still coming in, or one with none of these
// buttons.
bool WindowPlayer::AnswerDialog() {
    DialogScreen* top = _game.dialogs.GetActiveDialog();
    if (!top || !top->Shown()) return false;
    for (auto type : {KestrixButtonType::DialogAccept, KestrixButtonType::DialogClose,
                      KestrixButtonType::DialogCancel}) {
        if (Node* button = top->ButtonNode(type)) {
            Click(*button);
            return true;
        }
    }
    return false;
}

int WindowPlayer::CardShowing(int number) const {
    const std::vector<BingoCard*> cards = _game.Controller().AllCards();
    for (size_t i = 0; i < cards.size(); ++i) {
        if (cards[i]->HasNumber(number, false)) return static_cast<int>(i);
    }
    return -1;
}

// Does at most one thing per call, in order of urgency: dialog, bingo, power-up, square, then
// another card or the next ball. True means that input was queued, which starts the caller's
// pause; false lets it try again on the next frame.
bool WindowPlayer::ActInRound() {
    if (AnswerDialog()) return true;
    GameController& controller = _game.Controller();
    BingoBall* ball = controller.CurBingoBall();
    if (!controller.IsPlaying() || !ball) return false;
    BingoCard& shown = *controller.CardAt(controller.SelectedCardIndex());
    if (shown.CheckBingo()) {
        Key(SDLK_b);
        return true;
    }
    // A full meter is fired (the tutorial waits for it, the rest of its screen darkened).
    if (controller.IsPowerUpReady()) {
        Key(SDLK_p);
        return true;
    }
    // Tablets: every card in sight has its own bingo button.
    for (GameBingoButton* button : _game.scene.Root().GetComponentsInChildren<GameBingoButton>()) {
        BingoCard* card = button->Card.Get();
        if (card && card->IsVisible && card->CheckBingo() &&
            button->GetNode().ActiveInHierarchy()) {
            Click(button->GetNode());
            return true;
        }
    }
    // A card in sight with the number (on tablets up to four are): its square.
    for (BingoCard* card : controller.AllCards()) {
        // Hidden cards are skipped because a click at their squares would land on the visible card
        // lying over them.
        BingoCardSlot* slot = card->IsVisible ? card->HasNumber(ball->Number(), false) : nullptr;
        if (slot) {
            Click(slot->GetNode());
            return true;
        }
    }
    if (int other = CardShowing(ball->Number()); other >= 0) {
        // SDL's digit key codes are consecutive, so card index 2 gives SDLK_3.
        Key(SDLK_1 + other);  // the number is on a card out of sight: switch to it
    } else {
        Key(SDLK_SPACE);  // on no card: the next ball
    }
    return true;
}

bool WindowPlayer::ActOnResults() {
    if (DialogScreen* top = _game.dialogs.GetActiveDialog(); top && top->Shown()) {
        // Unopened chests are left behind; any other dialog is answered.
        Node* leave = top->ButtonNode(KestrixButtonType::DialogDestructive);
        if (top->Type == DialogScreenType::MessageChests && leave) {
            Click(*leave);
            return true;
        }
        return AnswerDialog();
    }
    PostGame* results = Find<PostGame>(_game);
    PostGameContent* shown = results ? results->ShownContent() : nullptr;
    // While the panel's intro runs nothing is clicked, and the false return has the caller ask
    // again next frame.
    if (!shown || !shown->IntroFinished()) return false;
    auto* chests = dynamic_cast<PostGameChests*>(shown);
    // Opening a chest takes a key. With 3 chests and no key, this branch and the next two are all
    // passed over and the panel is dismissed with its chests unopened.
    if (chests && chests->Chests() > 0 && Global::CurrentUserData().HasItem("key")) {
        Click(*chests->OpenButton.Get());
        ++chestsOpened;
    } else if (chests && chests->Chests() <= 0) {
        Click(*chests->OpenButton.Get());  // "continue": the panel's own way on
    } else if (auto* versus = dynamic_cast<PostGameSocial*>(shown)) {
        Click(*versus->HomeButton.Get());  // its way on; there is no dismiss button
    } else {
        Click(*results->DismissButton.Get());
    }
    return true;
}

// Goes through the menu in order and stops at the first step that fails. The carousel must start
// at the city with DisplayIndex 1: the next arrow has to lead to 2 and the previous one back to 1
// before the city card is clicked.
bool WindowPlayer::EnterRound(int cards, const std::string& shot) {
    if (!RunUntil([&] { return On(KestrixScreenType::MainMenu); }, 20))
        return Fail("the main menu did not come");
    // The menu's own popups first (out of chips, a multi-bingo reward, ...).
    for (int i = 0; i < 5 && _game.dialogs.GetActiveDialog(); ++i) {
        // AnswerDialog refuses a dialog that is not fully shown, so this wait lets it come in. The
        // wait after the answer lets it leave and a following one appear before the loop looks
        // again.
        RunUntil([] { return false; }, 0.5f);
        if (!AnswerDialog()) return Fail("a dialog on the main menu has no button");
        RunUntil([] { return false; }, 0.5f);
    }
    Shoot(shot + "_main_menu");
    MainMenu* menu = Find<MainMenu>(_game);
    // The menu may open on the card selection instead of the cities; the back button is clicked
    // only in that case.
    if (menu->ActiveSubMenu() == MainMenuSelect::Solo_SelectCard &&
        !ClickAndSettle(
            Find<SubMenu_Solo_SelectCard>(_game)->GetNode().FindDescendant("BackButton")))
        return Fail("no way back from the card selection");
    if (menu->ActiveSubMenu() != MainMenuSelect::Solo) return Fail("the cities are not shown");
    SubMenu_Solo& carousel = *Find<SubMenu_Solo>(_game);
    if (!ClickAndSettle(carousel.NextCityButton.Get()) || carousel.CurrentCity()->DisplayIndex != 2)
        return Fail("the next arrow did not step");
    Shoot(shot + "_next_city");
    if (!ClickAndSettle(carousel.PreviousCityButton.Get()) ||
        carousel.CurrentCity()->DisplayIndex != 1)
        return Fail("the previous arrow did not step back");
    if (!ClickAndSettle(carousel.IncomingContainer()->Find("Card")) ||
        menu->ActiveSubMenu() != MainMenuSelect::Solo_SelectCard)
        return Fail("the city card did not lead to the card selection");
    Shoot(shot + "_card_selection");
    // Buttons count from 0, so a round with 3 cards uses button 2.
    SelectCardButton* count = Find<SubMenu_Solo_SelectCard>(_game)->CardButton(cards - 1);
    // A short settle is enough here, as the wait below runs the frames until the round's screen is
    // in place.
    if (!count || !count->IsEnabled() || !ClickAndSettle(&count->GetNode(), 0.1f))
        return Fail("no button for " + std::to_string(cards) + " cards");
    if (!RunUntil([&] { return On(KestrixScreenType::Game); }, 10))
        return Fail("the round did not start");
    return true;
}

bool WindowPlayer::PlayRoundAndResults() {
    float wait = 0;
    // Counts the pause down by one frame per call and acts once it runs out. Only a successful
    // action starts a new THINK_TIME; after a false one the next frame tries again.
    auto paced = [&](bool (WindowPlayer::*act)()) {
        if ((wait -= FRAME) <= 0 && (this->*act)()) wait = THINK_TIME;
    };
    if (!RunUntil(
            [&] {
                paced(&WindowPlayer::ActInRound);
                // The type alone is enough here, even in mid-transition, because ActOnResults
                // waits for its panel itself. The return to the menu below uses On, so the
                // transition has finished when this method returns true.
                return _game.screens.CurrentScreenType() == KestrixScreenType::PostGame;
            },
            300))
        return Fail("the round did not end in its results");
    wait = 0;
    if (!RunUntil(
            [&] {
                paced(&WindowPlayer::ActOnResults);
                return On(KestrixScreenType::MainMenu);
            },
            180))
        return Fail("the results did not lead back to the main menu");
    return true;
}

void WindowPlayer::Shoot(const std::string& name) const {
    // RunUntil may have updated the game without drawing it, so the window is brought up to date
    // before its picture is saved.
    _session.DrawIfChanged();
    std::filesystem::create_directories(ArtifactDirectory() / "render");
    _window.SaveScreenshot(ArtifactDirectory() / "render" / (name + ".png"));
}

}  // namespace Kestrix::Testing
