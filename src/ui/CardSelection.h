#pragma once
// The card selection of the solo menu: eight card-count buttons for the chosen
// city, each reading its cost in chips (the city's card cost, 2 more for every
// further card); as many are enabled as the newest unlocked city allows. A tap
// pays the chips, saves the profile and starts the round.
//
// Main thread only.
#include <vector>

#include "gamedata/City.h"
#include "platform/Event.h"
#include "ui/MainMenu.h"

namespace Kestrix {

// One card-count button: one of eight card pictures, its cost, a steady wiggle;
// while disabled, the level that opens it.
class SelectCardButton : public Component {
  public:
    float WiggleDelay = 0.25f;
    float MaxWiggleRotation = 4.0f;
    Ref<Text> Label;
    Ref<Text> CountText;  // the number of cards
    Ref<Image> CardImage;
    Ref<Node> LockBadge;  // shown while disabled, with the level in LevelText
    Ref<Text> LevelText;
    // Enabled, or disabled until `openingLevel` (0: no level opens it; no badge).
    void SetEnabled(bool enabled, int openingLevel = 0);
    bool IsEnabled() const { return _enabled; }

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Update(float dt) override;

  private:
    bool _enabled = false;
    float _time = 0;
};

class SubMenu_Solo_SelectCard : public SubMenu {
  public:
    static constexpr const char* LOG_TAG = "[SubMenu_Solo_SelectCard]";
    static constexpr const char* CARD_BUTTON_TEMPLATE = "<sprite name=\"chip_icon\">{0}";
    static constexpr int MAX_CARDS = 8;

    Ref<Image> TitleImage;

    SubMenu_Solo_SelectCard() { SubMenuType = MainMenuSelect::Solo_SelectCard; }
    void Activate() override;
    void Deactivate() override;
    // Enables the buttons the newest unlocked city allows, with their costs.
    void UpdateButtons();
    // Pays for `numCards` cards (1 to 8) and starts the round; short of chips, the
    // slots or the shop instead.
    void OnClick(int numCards);
    // Chips for `numCards` cards of `city`.
    static int Cost(const City& city, int numCards) { return city.CardCost + 2 * numCards - 2; }
    // The level at which `numCards` cards open for a player at `level`: that of the
    // first city still locked (by the level it needs) that allows as many; 0 if none.
    static int OpeningLevel(int numCards, int level);
    SelectCardButton* CardButton(int index) const;
    bool CardClicked() const { return _cardClicked; }

  private:
    bool _cardClicked = false;
    Subscription _enter;
};

}  // namespace Kestrix
