#pragma once
#include "platform/scene/Components.h"
#include "round/GameController.h"

namespace Kestrix {

// A header counter of chips, coins or power-ups (the round's and the main menu's). A
// press plays "click" and opens the shop (OpenShop): the power-ups page for the
// power-up counter, chips and coins for the others; in a round the counter's own items.
class ItemCounterButton : public Component {
  public:
    GameController::ItemCounterSelect Kind = GameController::ItemCounterSelect::Chips;
    Ref<Text> AmountText;
    int Amount() const { return _amount; }
    void SetAmount(int amount);
    void OnPress();

  protected:
    void Awake() override;

  private:
    int _amount = -1;
};

}  // namespace Kestrix
