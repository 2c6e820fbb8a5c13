/*
 * Plays a round by tapping scene nodes on a timer. Update counts the pause down and calls Act,
 * which tries its choices in a fixed order: an open dialog, the last chance banner, then a claim,
 * the power-up and a daub. Claims and daubs first go through Reach, since the card concerned may
 * be off screen. The state kept between updates is the pause itself; everything else is read
 * afresh from the live dialogs, controller and screen.
 */
#include "app/window/DemoPlayer.h"

#include "platform/Device.h"
#include "platform/scene/Scene.h"
#include "round/BingoCard.h"
#include "round/BingoCardControls.h"
#include "round/BingoCardSlot.h"
#include "round/GameBingoButton.h"
#include "round/GameController.h"
#include "round/GameScreen.h"
#include "round/LastChanceNotification.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {
namespace {

GameScreen* Screen() {
    return Scene::FindFirst<GameScreen>();
}

}  // namespace

DemoPlayer& DemoPlayer::Install(Node& root) {
    return root.CreateChild("DemoPlayer").AddComponent<DemoPlayer>();
}

// The pause restarts after a successful action; otherwise _wait stays at or below zero and Act is
// tried again on the next update. With ThinkTime 0.3 and 60 updates a second, actions come about
// 18 updates apart.
void DemoPlayer::Update(float dt) {
    _wait -= dt;
    if (_wait > 0) return;
    if (Act()) _wait = ThinkTime;
}

// Takes null, so callers can pass the result of a lookup straight in; false also means there is no
// scene or the scene refused the tap.
bool DemoPlayer::Tap(Node* node) {
    Scene* scene = Scene::TryInstance();
    return node && scene && scene->TapNode(*node);
}

// An open dialog uses up the turn even if Answer pressed nothing, so the round behind it is left
// alone.
bool DemoPlayer::Act() {
    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance()) {
        if (DialogScreen* dialog = dialogs->GetActiveDialog()) {
            Answer(*dialog);
            return true;
        }
    }
    if (LastChanceNotification* banner = LastChanceNotification::Instance();
        banner && banner->ButtonsEnabled() && !banner->ChanceEnded()) {
        return banner->CloseButton && Tap(&banner->CloseButton->GetNode());
    }
    GameController* controller = GameController::TryInstance();
    // ClaimIfAny and DaubCurrent use the controller without a null test and rely on this check.
    if (!controller || !controller->IsPlaying()) return false;
    return ClaimIfAny() || FirePowerUp() || DaubCurrent();
}

// The button the demo presses on a dialog, in order of preference: the one that plays
// on. A dialog without any (a loading overlay) is waited out: its owner closes it.
std::vector<KestrixButtonType> DemoPlayer::Choices(DialogScreenType type) {
    using B = KestrixButtonType;
    if (type == DialogScreenType::NoPowerups || type == DialogScreenType::NoKeys)
        return {B::DialogCancel};  // "play anyway": the turn starts
    // Asked after a continue beside unopened chests: "leave them", as the continue
    // meant; "open" would only close the question and keep the results where they were.
    if (type == DialogScreenType::MessageChests) return {B::DialogDestructive};
    return {B::DialogAccept, B::DialogCancel, B::DialogClose};
}

void DemoPlayer::Answer(DialogScreen& dialog) {
    if (!dialog.Shown()) return;  // its panel is still popping in
    // Stops at the first choice that is present, active and accepts the tap, so a dialog gets at
    // most one press per turn.
    for (KestrixButtonType type : Choices(dialog.Type)) {
        Node* button = dialog.ButtonNode(type);
        if (button && button->ActiveInHierarchy() && Tap(button)) return;
    }
}

// A full meter is fired at once.
bool DemoPlayer::FirePowerUp() {
    GameController* controller = GameController::TryInstance();
    GameScreen* screen = controller ? controller->Screen() : nullptr;
    if (!controller || !screen || !controller->IsPowerUpReady()) return false;
    Node* buttons = screen->GameButtonContainer.Get();
    return Tap(buttons ? buttons->FindDescendant("PowerUpMeter") : nullptr);
}

// Returns whether the card is visible after the tap. Phones have one selector button per card,
// tablets one per group: with groups of four, card index 5 uses button 1.
bool DemoPlayer::Reach(BingoCard& card) {
    if (card.IsVisible) return true;
    GameController* controller = GameController::TryInstance();
    GameScreen* screen = Screen();
    BingoCardControls* selector = screen ? screen->CardSelector.Get() : nullptr;
    if (!controller || !selector) return false;
    const auto cards = controller->AllCards();
    for (size_t i = 0; i < cards.size(); ++i) {
        if (cards[i] != &card) continue;
        const int index = Device::CurrentIsTablet()
                              ? static_cast<int>(i) / GameScreen::MAX_VISIBLE_CARDS
                              : static_cast<int>(i);
        if (BingoCardSelectButton* b = selector->ButtonAt(index)) Tap(&b->GetNode());
    }
    return card.IsVisible;
}

bool DemoPlayer::ClaimIfAny() {
    GameScreen* screen = Screen();
    for (BingoCard* card : GameController::TryInstance()->AllCards()) {
        if (!card->CheckBingo()) continue;
        // The turn is spent on switching cards; the bingo is found again on a later turn.
        if (!Reach(*card)) return true;
        GameBingoButton* button = Device::CurrentIsTablet() ? card->BingoButtonTablet.Get()
                                  : screen                  ? screen->BingoButton.Get()
                                                            : nullptr;
        if (button) Tap(&button->GetNode());
        return true;
    }
    return false;
}

// Daubs one card per turn. While the same ball is current, later turns find the remaining cards,
// and the next ball is requested once no card returns a slot.
bool DemoPlayer::DaubCurrent() {
    GameController* controller = GameController::TryInstance();
    BingoBall* ball = controller->CurBingoBall();
    if (!ball) return false;
    for (BingoCard* card : controller->AllCards()) {
        BingoCardSlot* slot = card->HasNumber(ball->Number(), false);
        if (!slot) continue;
        if (Reach(*card)) Tap(&slot->GetNode());
        return true;
    }
    GameScreen* screen = Screen();
    // Returns the tap's own result, so a refused request is repeated on the next update without a
    // pause.
    return screen && Tap(screen->NextBallButton.Get());
}

}  // namespace Kestrix
