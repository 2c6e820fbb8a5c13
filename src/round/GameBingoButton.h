#pragma once
#include <string>

#include "platform/scene/Components.h"
#include "round/BingoCard.h"

namespace Kestrix {

// The bingo button: one on phones for the selected card, one per card on tablets.
class GameBingoButton : public Component {
  public:
    // Face pictures for Bingo1, Bingo2, Bingo3 and Blackout.
    std::string FaceSprites[4] = {"button_bingo", "button_bingo_double", "button_bingo_triple",
                                  "button_blackout"};
    Ref<BingoCard> Card;  // tablets: the card this button claims for
    Ref<Image> FaceImage;

    void SetBingoButton(BingoCard::BingoButtonType face);
    BingoCard::BingoButtonType Face() const { return _face; }
    void OnPress();

  protected:
    void Awake() override;

  private:
    BingoCard::BingoButtonType _face = BingoCard::BingoButtonType::Bingo1;
};

}  // namespace Kestrix
