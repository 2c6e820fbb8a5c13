#pragma once
// The round's small widgets: the score label, the power-up meter, the level meter,
// the header item counters and the three round buttons.
#include <string>

#include "platform/scene/Animation.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"
#include "round/BingoCard.h"
#include "round/GameController.h"
#include "round/PowerUpType.h"

namespace Kestrix {

// The score label: writes the score as text and pulses.
class GameScorePanel : public Component {
  public:
    Ref<Text> ScoreText;
    void SetScore(int value);
    void TriggerPulseAnimation();

  protected:
    void Start() override;
};

// The power-up meter: the bar, the waiting power-up's icon and the tap that fires it.
class GamePowerUpMeter : public Component {
  public:
    using PowerUpType = Kestrix::PowerUpType;

    Ref<Node> BarMask;
    Ref<Image> IncomingIcon;

    void ResetPowerMeter();
    void SetPowerUp(PowerUpType kind);
    void SetPowerUpProgress(float value);
    void OnClickPowerUpButton();
    PowerUpType Current() const { return _kind; }
    float ShownValue() const { return _lastValue; }

  protected:
    void Start() override;

  private:
    PowerUpType _kind = PowerUpType::None;
    float _lastValue = -1;
    float _fullWidth = 0;
};

// The header's level display: level 1 and an empty bar until the profile fills it.
class LevelMeter : public Component {
  public:
    Ref<Text> LevelText;
    Ref<Node> Bar;
    void SetLevel(int level, float fill);

  protected:
    void Start() override { SetLevel(1, 0); }
};

// A header counter of chips, coins or power-ups.
class ItemCounterButton : public Component {
  public:
    GameController::ItemCounterSelect Kind = GameController::ItemCounterSelect::Chips;
    Ref<Text> AmountText;
    int Amount() const { return _amount; }
    void SetAmount(int amount);

  private:
    int _amount = -1;
};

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

// The next-ball button: only while playing.
class GameNextBallButton : public Component {
  protected:
    void Awake() override;
};

// The pause button: only while playing.
class GameHomeButton : public Component {
  protected:
    void Awake() override;
};

}  // namespace Kestrix
