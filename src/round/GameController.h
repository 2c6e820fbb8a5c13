#pragma once
// GameController: the one, process-wide controller of a bingo round.
//
// It lays out the cards, owns the 75-ball deck and calls balls by the calling rule
// (a new ball comes when no card in play still shows the current number undaubed,
// or on a next-ball press), runs the round clock every frame, routes claims to the
// cards, keeps the round's totals and hands them to the profile at the end.
//
// The same controller serves every round of the app's life. Main thread only.
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ItemCounterSelect.h"
#include "base/PowerUpType.h"
#include "gamedata/City.h"
#include "gamedata/Powerup.h"
#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/Singleton.h"
#include "platform/scene/Node.h"
#include "round/BingoBall.h"
#include "round/BingoCard.h"

namespace Kestrix {

class Game;
class GameScreen;
class GameTimer;
class GameScorePanel;
class GamePowerUpMeter;
class LevelMeter;
class ItemCounterButton;
class Tutorial;

class GameController : public Component, public ProcessWide<GameController> {
  public:
    static constexpr const char* LOG_TAG = "GameController";
    // The smallest time that counts as "still running" for the clock, freeze and spotlight.
    static constexpr float EPSILON = std::numeric_limits<float>::denorm_min();
    using CardTemplate = std::function<std::shared_ptr<Node>()>;

    // Kinds of the header counters refreshed through UpdateUI.
    using ItemCounterSelect = Kestrix::ItemCounterSelect;

    // How the last finished round ended, for its results; kept until the next round.
    struct RoundEnding {
        // TimeUp: the clock ran out with no last chance to offer; LastChance: the
        // last-chance window ran out or was closed; Perfect: every card blacked out.
        enum class Reason { TimeUp = 0, LastChance = 1, Perfect = 2 };
        Reason reason = Reason::TimeUp;
        float timeLeft = 0;      // seconds on the clock when the round finished
        float timeExtended = 0;  // seconds the time extenders added to the clock
    };

    GameController();
    ~GameController() override;

    // Set up with the screen's assets --------------------------------------
    std::vector<CardTemplate> Cards;  // one per card position (at least 8)
    CardTemplate BallTemplate;
    std::vector<Ref<ItemCounterButton>> ItemCounterSubscribers;

    // Events ------------------------------------------------------------------
    Event<int> NumberChanged;
    Event<int> TimePenalized;
    Event<std::string> PowerUpUsed;
    Event<Pickup::PickupType> PickupCollected;
    Event<> BingoClaimed;
    Event<> LastChanceEnded;

    // Round flow ------------------------------------------------------------
    // A round bought on the solo menu (`game` none) or a social turn: never the tutorial.
    void NewGame(int numCardsGame, std::shared_ptr<Game> game);
    // The new-player start's free one-card round: the first-time tutorial drives it while
    // the profile lacks the seen flag "finishedFTUI" (else it is an ordinary round).
    void NewTutorialGame();
    // The intro's "Go": the clock starts and the first ball is called (a round that has
    // already ended starts nothing; one given no time is up at once).
    void StartGame();
    BingoBall* GenerateBall();
    void ConditionallySkipBall(bool penalize);
    bool ClaimBingo(BingoCard* card);
    void PenalizeTime(int wiggleNumber);
    void FinishGame();
    void CleanupGame();
    void Pause() { _paused = true; }
    void Unpause() { _paused = false; }
    // The app went to the background (true) or came back (false).
    void OnApplicationPause(bool paused);
    // The exit dialog's destructive choice: leave the round without settling it.
    void LeaveRound();
    // The pause button in the round.
    void OnHomeButton();

    bool IsPlaying() const;
    bool HasStarted() const { return _started; }
    bool HasFinished() const;
    bool InLastChance() const;
    int TimeLeft() const;
    bool IsPaused() const { return _paused; }
    int ActiveCards() const { return static_cast<int>(_gameCards.size()); }
    std::vector<BingoCard*> AllCards() const;
    BingoCard* CardAt(int index) const;
    void ShowActiveCard(int cardIndex, bool exclusively);
    void ShowCard(int cardIndex, bool show);
    int SelectedCardIndex() const { return _selectedCardIdx; }
    // The game screen found at start-up, or nullptr.
    GameScreen* Screen() const { return _gameScreen; }
    BingoBall* CurBingoBall() const { return _curBingoBall.Get(); }
    int RemainingBallCount() const { return static_cast<int>(_remainingNumbers.size()); }
    std::vector<int> RemainingNumbers() const;

    // Totals ----------------------------------------------------------------
    void AddScore(int delta);
    void AddXp(int delta) { _totalXp += delta * _xpMultiplier; }
    void AddCoins(int delta);
    void IncrementStat(const std::string& name, int amount);
    int GetStat(const std::string& name) const;
    void AddItem(const std::string& item);
    int GetItemCount(const std::string& item) const;
    void ResetScoreMultiplier() { _scoreMultiplier = 1; }
    int GetScore() const { return _score; }
    int GetScoreMultiplier() const { return _scoreMultiplier; }
    int GetTotalXp() const { return _totalXp; }
    int GetTotalCoins() const { return _totalCoins; }
    int XpMultiplier() const { return _xpMultiplier; }
    int CoinsMultiplier() const { return _coinsMultiplier; }
    const std::map<std::string, int>& GameStats() const { return _gameStats; }
    const std::map<std::string, int>& Items() const { return _items; }
    void AddChest();
    int GetChests() const { return _chests; }
    int ChestOpened() { return --_chests; }
    bool IsPerfect() const;
    // Counts a coin award paid inline (not through AddCoins).
    void CountCoinAward() { ++_numCoinsDaubed; }

    // Power-ups ---------------------------------------------------------------
    // The power-up waiting in the meter: its kind, the name it was drawn under and
    // its record (none when the content lacks it).
    struct PowerUpEntry {
        PowerUpType Type = PowerUpType::None;
        std::string Name;
        std::optional<Powerup> ServerPowerup;
    };
    void ChargePowerUp();
    bool IsPowerUpReady() const;
    void PowerUpProgress(float value);  // shows `value` on the meter, if there is one
    void GeneratePowerUp();
    bool UsePowerUp();
    void DaubRandom(int count);
    // Runs `callback` on half the cards (rounded up), the selected card first.
    void DropPowerupsOnCards(const std::function<void(BingoCard&)>& callback);
    bool IsSpotlightActive() const;
    void DoSpotLight(BingoBall* ball);
    const std::optional<PowerUpEntry>& CurrentPowerUp() const { return _currentPowerUp; }
    float SpotlightTimeLeft() const { return _spotlightTimeLeft; }
    float PowerUpMeter = 0;

    // Clock and last chance --------------------------------------------------
    bool HasLastChance() const;
    void UseLastChance();
    float GetTimeExtenderTime() const;
    void StopLastChanceTimer() { _stopLastChanceTimer = true; }
    float GetLastChanceTimeLeft() const { return _lastChanceTimeLeft; }
    // The game screen's skip step runs once when the last-chance window ends.
    void AttachSkipLastChance();
    float TotalTime() const { return _totalTime; }
    float TimeElapsed() const { return _timeElapsed; }
    float ExactTimeLeft() const { return _timeLeft; }
    float FreezeTimeLeft() const { return _freezeTimeLeft; }
    // Stops the clock for `seconds` more (the freeze power-up): frozen time is not
    // clock time, and the clock shows its frozen look until it runs again.
    void AddFreezeTime(float seconds);
    int NumTimeExtends() const { return static_cast<int>(_numTimeExtends); }
    const RoundEnding& Ending() const { return _ending; }
    // The tutorial stops the clock of play; once time is up the round ends as any does.
    bool TimeFrozen = false;

    // Header counters -------------------------------------------------------
    void UpdateUI(ItemCounterSelect type, int amount);

    // The city of the round; when none is set, the first city of the display order
    // becomes it. Nullptr when no cities are loaded.
    const City* GetCity();
    void SetCity(const City& city) { _city = city; }

    // A wrong tap puts a mark on its square, except in the tutorial round: there a new
    // player's stray mark would look like a daub on a square still to be called.
    bool MarksWrongTaps() const { return !_tutorial; }
    bool IsOnline() const { return _isOnlineGame; }
    std::shared_ptr<Game> CurrentGame;
    Tutorial* CurrentTutorial() const { return _tutorial.get(); }
    bool Finished = true;
    int NumBingosClaimed = 0;
    int NumPowerupsUsed() const { return _numPowerupsUsed; }
    int NumChestsDaubed() const { return _numChestsDaubed; }
    int NumCoinsDaubed() const { return _numCoinsDaubed; }

    // Forgets that this run handed out the tutorial's power-up (a fresh test world).
    static void ResetClassState() { _usedTutorialPowerup = false; }

    // The per-frame tick (run by the frame loop; public for tests).
    void Tick(float dt);

  protected:
    void Start() override;

  private:
    void OnStartGame();
    void PrepareRound(int numCardsGame, std::shared_ptr<Game> game, bool withTutorial);
    void FindWidgets();
    void InitGameVariables(int numCards);
    void InitBalls();
    void MakeBalls();
    void PlaceCards(int numCardsGame);
    void TickClock(float dt);
    void RunPlayClock(float dt);
    void TimeUp();
    void GameSceneUpdate();
    void QueueRoundPopups(bool saw3, bool saw4);
    void SendRoundCompleted(int squares);
    void OnGameExit();
    void ApplyPowerUp(const PowerUpEntry& entry);
    std::string PowerUpWeightColumn() const;
    void StartSpotlight(float duration);
    Routine SpotlightRandomizer(Ref<BingoCard> card);
    void StopSpotlightRandomizers();
    Node* BallHolder() const;

    GameScreen* _gameScreen = nullptr;
    Ref<GameTimer> _gameTimer;
    Ref<GameScorePanel> _scorePanel;
    Ref<GamePowerUpMeter> _powerUpMeter;
    Ref<LevelMeter> _levelMeter;

    std::vector<Ref<BingoCard>> _gameCards;
    std::vector<Ref<BingoBall>> _allBalls;
    std::deque<Ref<BingoBall>> _remainingNumbers;
    int _numBallsRemaining = 0;
    Ref<BingoBall> _curBingoBall;

    float _totalTime = 0;
    float _timeElapsed = 0;
    float _timeLeft = 0;
    float _lastChanceTimeLeft = 0;
    bool _stopLastChanceTimer = false;
    float _numTimeExtends = 0;
    bool _lastChanceOffered = false;  // at the last time up
    RoundEnding _ending;
    bool _started = false;
    bool _paused = false;

    int _score = 0;
    int _scoreMultiplier = 1;
    int _oldScore = 0;
    int _coinsMultiplier = 1;
    int _xpMultiplier = 1;
    int _totalXp = 0;
    int _totalCoins = 0;
    std::map<std::string, int> _gameStats;
    std::map<std::string, int> _items;
    int _chests = 0;
    int _selectedCardIdx = 0;

    std::optional<PowerUpEntry> _currentPowerUp;
    std::vector<RoutineHandle> _spotlightRandomizers;
    static inline bool _usedTutorialPowerup = false;  // handed out once per app run
    float _freezeTimeLeft = 0;
    float _spotlightTimeLeft = 0;
    int _numPowerupsUsed = 0;
    int _numChestsDaubed = 0;
    int _numCoinsDaubed = 0;
    bool _isOnlineGame = false;
    std::optional<City> _city;
    std::unique_ptr<Tutorial> _tutorial;

    Subscription _startGameSubscription;
    Subscription _tick;
    Subscription _skipStep;
};

}  // namespace Kestrix
