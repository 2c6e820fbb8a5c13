#pragma once
// The head-to-head view of one social game: SocialVsScreen with its header of both
// players (SocialHeader) and the three-row score panel (SocialStatsPanel), which the
// social post-game panel shows too. The panel's play-now button pays for the next
// turn (opening the next match first when the current one is complete) and starts
// it; the resign button ends the game after a confirmation.
//
// What a row or the win record says comes from MatchList (social/); these
// components only put it on screen. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/Event.h"
#include "platform/scene/Components.h"
#include "ui/KestrixScreen.h"
#include "ui/UIAnimator.h"

namespace Kestrix {

class Game;
class Match;
class Round;

// Two looks of a score's marker: "Selected" when on, "Normal" when off.
class SocialStatsIndicator : public Component {
  public:
    Ref<Node> Normal, Selected;
    bool IsOn() const { return _isOn; }
    void SetOn(bool on);

  protected:
    void Awake() override { SetOn(false); }

  private:
    bool _isOn = false;
};

class SocialStatsRow : public Component {
  public:
    // "Your turn": a call to play.
    static constexpr Color RED{200 / 255.0f, 30 / 255.0f, 30 / 255.0f, 1};
    // "Their turn": a wait, in the colour of the "Waiting for ..." line.
    static constexpr Color WAITING{0.78f, 0.74f, 0.96f, 1};

    Ref<Text> RowNumberObject, Player1Text, Player2Text;
    Ref<SocialStatsIndicator> Player1Indicator, Player2Indicator;

    // Row `roundNum` (from 1) for `round` of `game`'s current match; the first row
    // without both scores is the current round and sets `currentRoundFound`.
    void Populate(Game& game, const Round& round, int roundNum, bool& currentRoundFound);
};

class SocialStatsPanel : public Component {
  public:
    static constexpr const char* LOG_TAG = "[SocialStatsPanel]";
    static constexpr Color TOTAL_RED{252 / 255.0f, 13 / 255.0f, 27 / 255.0f, 1};
    static constexpr Color TOTAL_GREEN{40 / 255.0f, 184 / 255.0f, 30 / 255.0f, 1};
    static constexpr const char* PLAY_NOW_TEMPLATE = "<sprite name=\"chip_icon\">{0} {1}";

    Ref<Text> RoundTab;
    std::array<Ref<SocialStatsRow>, 3> StatsRows;  // StatsRow1 .. StatsRow3
    Ref<Node> PlayNowButton, PlayNowButtonComplete;
    Ref<Text> PlayNowButtonText, PlayNowButtonTextComplete;
    Ref<Text> WaitingForText, TotalText, Player1TotalText, Player2TotalText;
    Ref<UIAnimator> Player1TotalAnimator, Player2TotalAnimator;
    Ref<Node> Player1WinRibbon, Player2WinRibbon;
    Ref<Text> WinRecord;

    void Populate(std::shared_ptr<Game> game);
    void OnClickPlayNow();
    // Pays for the turn and starts it (the flow of SocialTurnFlow).
    void StartGame(std::shared_ptr<Game> game);
    Game* GetGame() const { return _game.get(); }
    bool ButtonClicked() const { return _buttonClicked; }

  protected:
    void Start() override;

  private:
    void ShowTotals(bool complete);
    void StartPulse(int32_t winner);

    std::shared_ptr<Game> _game;
    bool _buttonClicked = false;
    Subscription _mainMenuEnter;
};

class SocialHeader : public Component {
  public:
    static constexpr const char* LOG_TAG = "[SocialHeader]";
    static constexpr float TABLET_SCALE = 1.33125f;

    struct Slot {
        Ref<Text> NameText, EliteCountText, PowerupCountText;
        Ref<Text> ScoreText;  // the side's total in the current match so far
        Ref<Image> Picture;
    };
    std::array<Slot, 2> Players;  // Player1... shows side 0, Player2... side 1
    std::string NoProfileSprite = "no_profile";
    Ref<UIAnimator> Animator;

    void Populate(std::shared_ptr<Game> game);
    // The player's name and power-up counts into the player's slot.
    void PopulateUserData();
    // Moves the header in from above its place.
    void PlayIntro();

  private:
    int PlayerSlot() const;
    void ShowScores();

    std::shared_ptr<Game> _game;
    float _startingPosY = 0, _height = 0;
    bool _placed = false;
    Subscription _inventory;
};

class SocialVsScreen : public KestrixScreen {
  public:
    static constexpr const char* LOG_TAG = "[SocialVsScreen]";
    static constexpr float TABLET_BACKGROUND_SCALE = 1.33125f;

    Ref<SocialHeader> Header;  // SocialHeader
    Ref<SocialStatsPanel> SocialStats;
    Ref<Node> ResignButton;
    Ref<Text> ResignButtonText;
    Ref<Image> BackgroundImage;
    Ref<UIAnimator> BackgroundAnimator;

    SocialVsScreen() { Transition = TransitionType::Fade; }
    KestrixScreenType ScreenType() const override { return KestrixScreenType::SocialVs; }

    void Populate(std::shared_ptr<Game> game);
    void OnClickHome();
    void OnClickResign();
    Game* GetGame() const { return _game.get(); }

  private:
    std::shared_ptr<Game> _game;
};

// Shared by the head-to-head screen, the match list and the social post-game panel.
class SocialTurnFlow {
  public:
    // Pays for a turn of `game` and starts it: too few chips lead to the slots or the
    // shop; the one-time power-up and key reminders may come first (their shop
    // button leaves the paid turn unstarted). `started` runs just before the round
    // is prepared (the caller's flag against a second start).
    static void PayAndStart(std::shared_ptr<Game> game, std::function<void()> started);
    // The confirmation, then the resignation (a loading dialog while it is saved),
    // then the main menu; `leaving` runs before the main menu is shown.
    static void Resign(std::shared_ptr<Game> game, std::function<void()> leaving);
    // Plays the "click" effect.
    static void Click();
};

}  // namespace Kestrix
