/*
 * Turns key presses into taps on the round's buttons. OnKey gives way to an open dialog, then
 * sends the key to a button, a claim or a card choice; OnBack works separately and handles the
 * dialog itself. Phones leave the selected card to the controller, while tablets show several
 * cards at once, so _focus remembers which one the keys mean. Card choices write it through
 * SetFocus, and claims and Tab read it through FocusedCard.
 */
#include "app/window/RoundKeys.h"

#include "app/window/UiBuild.h"
#include "platform/Device.h"
#include "platform/scene/Scene.h"
#include "round/BingoCard.h"
#include "round/BingoCardControls.h"
#include "round/GameBingoButton.h"
#include "round/GameController.h"
#include "round/GameScreen.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {
namespace {

GameScreen* Screen() {
    return Scene::FindFirst<GameScreen>();
}

BingoCardControls* Selector() {
    GameScreen* screen = Screen();
    return screen ? screen->CardSelector.Get() : nullptr;
}

}  // namespace

// An inactive node is turned down before the scene is asked, so the key counts as unused.
bool RoundKeys::Tap(Node* node) {
    Scene* scene = Scene::TryInstance();
    return node && scene && node->ActiveInHierarchy() && scene->TapNode(*node);
}

bool RoundKeys::OnKey(Key key) {
    GameScreen* screen = Screen();
    if (!screen) return false;
    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
        dialogs && dialogs->GetActiveDialog()) {
        return false;  // the dialog's own buttons answer; Esc closes it
    }
    switch (key) {
        case Key::Space:
            return Tap(screen->NextBallButton.Get());
        case Key::B:
            return ClaimBingo();
        case Key::P: {
            Node* buttons = screen->GameButtonContainer.Get();
            return Tap(buttons ? buttons->FindDescendant("PowerUpMeter") : nullptr);
        }
        case Key::Tab: {
            GameController* controller = GameController::TryInstance();
            const int n = controller ? controller->ActiveCards() : 0;
            // Without a controller n is 0, so this return also protects the controller call below.
            if (n < 2) return false;
            const int current =
                Device::CurrentIsTablet() ? FocusedCard() : controller->SelectedCardIndex();
            // The remainder wraps the last card to the first: with 4 cards, 3 becomes 0. A
            // FocusedCard result of -1 also leads to card 0.
            return SelectCard((current + 1) % n);
        }
        default:
            break;
    }
    const int digit = DigitIndex(key);
    return digit >= 0 && SelectCard(digit);
}

// On phones this is just a tap on the card's selector button and _focus is not touched. On tablets
// the focus moves, after the card's group has been brought up if needed.
bool RoundKeys::SelectCard(int index) {
    GameController* controller = GameController::TryInstance();
    BingoCard* card = controller ? controller->CardAt(index) : nullptr;
    if (!card) return false;
    BingoCardControls* selector = Selector();
    if (!Device::CurrentIsTablet()) {
        BingoCardSelectButton* button = selector ? selector->ButtonAt(index) : nullptr;
        return button && Tap(&button->GetNode());
    }
    if (!card->IsVisible) {
        BingoCardSelectButton* group =
            selector ? selector->ButtonAt(index / GameScreen::MAX_VISIBLE_CARDS) : nullptr;
        // If the group cannot be opened, the focus stays where it was rather than moving to a
        // hidden card.
        if (!group || !Tap(&group->GetNode())) return false;
    }
    SetFocus(index);
    return true;
}

// Falls back to the first visible card when the remembered one is hidden, without changing _focus,
// so the old choice counts again once its group is back. Returns -1 if no card is visible.
int RoundKeys::FocusedCard() const {
    GameController* controller = GameController::TryInstance();
    if (!controller) return -1;
    BingoCard* focused = controller->CardAt(_focus);
    if (focused && focused->IsVisible) return _focus;
    for (int i = 0; i < controller->ActiveCards(); ++i) {
        if (BingoCard* card = controller->CardAt(i); card && card->IsVisible) return i;
    }
    return -1;
}

// Clears the frame from every card before adding one, so two cards never end up marked, and
// choosing the same card twice does not stack frames.
void RoundKeys::SetFocus(int index) {
    GameController* controller = GameController::TryInstance();
    if (!controller) return;
    for (BingoCard* card : controller->AllCards()) {
        if (Node* frame = card->GetNode().Find(FOCUS_NODE)) Node::Destroy(frame);
    }
    _focus = index;
    BingoCard* card = controller->CardAt(index);
    if (!card) return;
    // The frame is larger than the card so that it shows around it: a 200 by 300 card gets a 228
    // by 336 frame.
    Node& frame = UiBuild::Child(card->GetNode(), FOCUS_NODE, {0, -2},
                                 {card->GetNode().size.x + 28, card->GetNode().size.y + 36});
    UiBuild::AddImage(frame, "card_focus");
}

// Phones share one bingo button on the screen; on tablets each card has its own, so the focused
// card decides which is tapped.
bool RoundKeys::ClaimBingo() {
    GameScreen* screen = Screen();
    if (!Device::CurrentIsTablet())
        return Tap(screen && screen->BingoButton ? &screen->BingoButton->GetNode() : nullptr);
    GameController* controller = GameController::TryInstance();
    BingoCard* card = controller ? controller->CardAt(FocusedCard()) : nullptr;
    GameBingoButton* button = card ? card->BingoButtonTablet.Get() : nullptr;
    return Tap(button ? &button->GetNode() : nullptr);
}

// The order matters: a dialog takes the key before the round does. During a tutorial in a running
// round the key does nothing.
void RoundKeys::OnBack() {
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    if (dialogs && dialogs->GetActiveDialog()) {
        dialogs->OnDialogButtonClick(KestrixButtonType::DialogClose);
        return;
    }
    GameController* controller = GameController::TryInstance();
    if (controller && controller->IsPlaying()) {
        if (!controller->CurrentTutorial()) controller->OnHomeButton();
        return;
    }
    if (controller && controller->HasStarted() && !controller->Finished)
        return;  // outro, last chance
    // Reached without a controller, before a round has started or after it has finished.
    if (dialogs) dialogs->ShowDialog(DialogScreenType::ExitApp);
}

}  // namespace Kestrix
