/*
 * Turns a press of the bingo button into a claim and shows the face for the next claim, or hides
 * the button for None.
 */
#include "round/GameBingoButton.h"

#include "round/GameController.h"

namespace Kestrix {

void GameBingoButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        Ref<GameBingoButton> self = this;
        button->onClick = [self] {
            if (GameBingoButton* b = self.Get()) b->OnPress();
        };
    }
}

void GameBingoButton::SetBingoButton(BingoCard::BingoButtonType face) {
    _face = face;
    const bool hidden = face == BingoCard::BingoButtonType::None;
    GetNode().SetActive(!hidden);
    if (!hidden) {
        if (Image* image = FaceImage.Get()) image->sprite = FaceSprites[static_cast<int>(face)];
    }
}

// Card may be null; the controller then claims for the selected card.
void GameBingoButton::OnPress() {
    if (GameController* controller = GameController::TryInstance())
        controller->ClaimBingo(Card.Get());
}

}  // namespace Kestrix
