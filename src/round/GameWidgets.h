#pragma once
// The round's small widgets: the score label, the power-up meter, the level meter,
// the header item counters and the three round buttons.
#include <optional>
#include <string>
#include <vector>

#include "platform/FrameLoop.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"
#include "round/BingoCard.h"
#include "round/GameController.h"

namespace Kestrix {

class HintArrowOverlay;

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
// A full meter plays its sound, starts its particles and, if it stays full, points
// the hint arrow overlay at itself after a while (loading the overlay the first time).
class GamePowerUpMeter : public Component {
  public:
    using PowerUpType = Kestrix::PowerUpType;
    static constexpr float HINT_DELAY = 3;     // seconds full before the hint shows
    static constexpr float HINT_DURATION = 5;  // seconds the hint stays

    // One entry per kind: the icon the meter shows for it.
    struct PowerUp {
        PowerUpType Type = PowerUpType::None;
        std::string Icon;
    };

    Ref<Node> BarMask;
    Ref<Image> IncomingIcon;
    Ref<Image> OutgoingIcon;  // the previous icon while it animates out (optional)
    Ref<Node> Particles;      // shown while the meter is full (optional)
    // Filled with "powerups/<record name>" pictures unless the screen sets it.
    std::vector<PowerUp> PowerUpIconList;

    void ResetPowerMeter();
    // Shows `kind`'s icon; the entry of that kind, or none if the list lacks it.
    std::optional<PowerUp> SetPowerUp(PowerUpType kind);
    void SetPowerUpProgress(float value);
    void OnClickPowerUpButton();
    PowerUpType Current() const { return _kind; }
    float ShownValue() const { return _lastValue; }
    bool ParticlesOn() const { return _particlesOn; }
    bool HintShown() const { return _hintShown; }
    // The hint arrow overlay, once loaded (nullptr before).
    HintArrowOverlay* HintOverlay() const;

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    const PowerUp* EntryFor(PowerUpType kind) const;
    void SwitchIcons(const PowerUp* entry);
    void OnFull();
    void OnEmpty();
    void ShowHint(bool show);
    void CancelHintTimers();

    PowerUpType _kind = PowerUpType::None;
    float _lastValue = -1;
    float _fullWidth = 0;
    bool _firstSwitch = true;
    bool _particlesOn = false;
    bool _hintShown = false;
    bool _hintLoading = false;
    Ref<Node> _hintOverlay;
    DelayedCall _showHint, _hideHint;
};

// The header's level display (the round's and the main menu's): the level that the
// player's XP reaches and a bar filled to the share of the way from that level's XP to
// the next one's. The XP is the profile's plus what the round in play has earned so
// far (which lands in the profile when the round ends), so the meter starts where the
// profile stands and moves as XP comes in. Level 1 and an empty bar until the profile
// and the level data are loaded. Recomputed when that XP changes.
class LevelMeter : public Component {
  public:
    struct Standing {
        int Level = 1;
        float Fill = 0;  // 0 to 1; 1 at the last level
    };
    Ref<Text> LevelText;
    Ref<Node> Bar;  // scaled along x from its pivot
    void SetLevel(int level, float fill);
    // The XP shown: the profile's, within the cap (a round's XP shows once it lands).
    static int ShownXp();
    // Where `xp` stands in the level table; none without level data.
    static std::optional<Standing> StandingFor(int xp);

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Start() override { SetLevel(1, 0); }
    void Update(float) override;

  private:
    std::optional<int> _shownXp;
};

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
