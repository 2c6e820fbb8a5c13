/*
 * Runs a round from dealing the cards to paying out the earnings. PrepareRound clears the last
 * round, shuffles the balls and places the cards; StartGame calls the first ball, and from then on
 * Tick drives the clock while taps and claims change the score and the ball. At 0 TimeUp starts
 * the last chance, from which the round is either extended or finished. Score, coins, XP, stats
 * and items gather in this object and reach the profile only in FinishGame. The phase of a round
 * is read from _started, _timeLeft, _paused and Finished together, so these must change in step.
 */
#include "round/GameController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "backend/Global.h"
#include "base/AppEvent.h"
#include "gamedata/GameDataManager.h"
#include "platform/Device.h"
#include "platform/ProcessState.h"
#include "platform/Shuffle.h"
#include "platform/scene/Scene.h"
#include "profile/Preferences.h"
#include "profile/UserData.h"
#include "round/BingoCardSlot.h"
#include "round/GamePowerUpMeter.h"
#include "round/GameScorePanel.h"
#include "round/GameScreen.h"
#include "round/GameTimer.h"
#include "round/ItemCounterButton.h"
#include "round/LevelMeter.h"
#include "social/Game.h"
#include "tutorial/Tutorial.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/PopupManager.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

AudioEngine* Audio() {
    return AudioEngine::TryInstance();
}

}  // namespace

GameController::GameController() {
    _startGameSubscription = Global::StartGame().Subscribe([this] { OnStartGame(); });
    // Without a frame loop no tick is registered, and the clock stands still.
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        _tick = loop->OnTick(FrameLoop::ORDER_ROUND, [this](float dt) { Tick(dt); });
    }
}

GameController::~GameController() = default;

// ---- set-up -------------------------------------------------------------------

void GameController::OnStartGame() {
    _gameTimer = Scene::FindFirst<GameTimer>();
    _scorePanel = Scene::FindFirst<GameScorePanel>();
    _powerUpMeter = Scene::FindFirst<GamePowerUpMeter>();
    _levelMeter = Scene::FindFirst<LevelMeter>();
    if (!_gameTimer) Log::Error("[GameController] Missing round clock display (GameTimer)");
    if (!_scorePanel) Log::Error("[GameController] Missing score label (GameScorePanel)");
    if (!_powerUpMeter) Log::Error("[GameController] Missing power-up meter (GamePowerUpMeter)");
    if (!_levelMeter) Log::Error("[GameController] Missing level meter (LevelMeter)");
    _gameCards.clear();
}

void GameController::Start() {
    _gameScreen = Scene::FindFirst<GameScreen>();
    if (!_gameScreen) Log::Error("[GameController] Missing game screen");
    // Makes the balls ahead of the first round. If the holder or template is missing, the list
    // stays empty and the next PrepareRound tries again.
    InitBalls();
}

Node* GameController::BallHolder() const {
    return _gameScreen ? _gameScreen->BallHolder.Get() : nullptr;
}

// ---- preparing a round ----------------------------------------------------------

void GameController::NewGame(int numCardsGame, std::shared_ptr<Game> game) {
    PrepareRound(numCardsGame, std::move(game), false);
}

// Only the round the welcome starts is scripted: a bought round of several cards would
// get copies of the one tutorial card, and its script, after a tutorial that timed out.
void GameController::NewTutorialGame() {
    PrepareRound(1, nullptr, !Global::CurrentUserData().HasSeenFlag(Tutorial::FINISHED_FLAG));
}

void GameController::PrepareRound(int numCardsGame, std::shared_ptr<Game> game, bool withTutorial) {
    _tutorial.reset();
    // The tutorial must exist before InitBalls, which hands it the shuffled balls, and before any
    // HasLastChance call, which refuses a last chance while it is set.
    if (withTutorial) _tutorial = std::make_unique<Tutorial>(*this);
    InitGameVariables(numCardsGame);
    InitBalls();
    _isOnlineGame = static_cast<bool>(game);
    if (game) {
        if (game->IsMatchComplete()) game->StartNextMatch();
        if (const City* city = game->GetLocale()) _city = *city;
    }
    // Moved only now because the lines above still read `game`; after the move the pointer is
    // empty.
    CurrentGame = std::move(game);
    Finished = false;
    GetNode().SetActive(true);
    _gameCards.clear();
    PlaceCards(numCardsGame);
    // PlaceCards shows up to four cards and leaves the last of them selected. A phone shows one at
    // a time, so the first card is selected here and the others are hidden.
    if (!Device::CurrentIsTablet()) ShowActiveCard(0, true);
    if (GameScorePanel* panel = _scorePanel.Get()) panel->SetScore(_score);
}

void GameController::PlaceCards(int numCardsGame) {
    const bool tablet = Device::CurrentIsTablet();
    if (tablet && _gameScreen) _gameScreen->SetTabletLayoutCardsContainer(numCardsGame);
    const float s = GameScreen::GetCardScale(numCardsGame, tablet);
    for (int i = 0; i < numCardsGame; ++i) {
        // Cards holds functions that each make a card; an index past its end and an empty function
        // both count as missing, and that card is skipped.
        const bool missing = i >= static_cast<int>(Cards.size()) || !Cards[static_cast<size_t>(i)];
        auto card = missing ? nullptr : Cards[static_cast<size_t>(i)]();
        BingoCard* bingoCard = card ? card->GetComponent<BingoCard>() : nullptr;
        if (!bingoCard) continue;
        // On tablets cards 0 to 3 go into the first container and later ones into the second;
        // phones use the first for all.
        const size_t containerIndex = tablet ? static_cast<size_t>(std::min(i / 4, 1)) : 0;
        Node* container = nullptr;
        if (_gameScreen && containerIndex < _gameScreen->CardContainers.size()) {
            container = _gameScreen->CardContainers[containerIndex].Get();
        }
        if (!container) {
            Log::Error("[GameController] Missing card container " + std::to_string(containerIndex));
            continue;
        }
        card->SetName("Card " + std::to_string(i + 1));
        // The number of cards sharing this container, which decides the layout: with 6 cards, i =
        // 1 gives min(4, 6) = 4 and i = 5 gives min(4, 6 - 4) = 2.
        const int inContainer = std::min(4, numCardsGame - (i / 4) * 4);
        // _gameScreen needs no test here, since a container can only have come from it.
        card->position = _gameScreen->CardCellPosition(i % 4, inContainer, tablet);
        card->scale = {s, s};
        container->AddChild(std::move(card));
        _gameCards.push_back(bingoCard);
        // The position in _gameCards, not i: a card skipped above leaves no gap in the list.
        const int index = ActiveCards() - 1;
        if (i < std::min(numCardsGame, 4)) {
            ShowCard(index, true);
        } else {
            bingoCard->Show(false);
        }
    }
}

// Brings the round's state back to its start and destroys cards left from the last one. _started
// stays false until StartGame, which keeps the clock and claims shut while the intro runs.
void GameController::InitGameVariables(int numCards) {
    const float base = Preferences::GetPref("longGame")
                           ? 600.0f
                           : GameDataManager::GetGlobal<float>("game_time", 70.0f);
    const float extra = GameDataManager::GetGlobal<float>("extra_time_per_card", 22.0f);
    for (auto& card : _gameCards) {
        if (BingoCard* c = card.Get()) Node::Destroy(&c->GetNode());
    }
    _gameCards.clear();
    _remainingNumbers.clear();
    _timeElapsed = 0;
    // The first card is covered by the base time and each further one adds to it: with the
    // defaults, 4 cards get 70 + 22 * 3 = 136 seconds.
    _totalTime = _timeLeft = base + extra * static_cast<float>(numCards - 1);
    _score = 0;
    _scoreMultiplier = 1;
    _lastChanceTimeLeft = GameDataManager::GetGlobal<float>("last_chance_time", 5.0f);
    _numTimeExtends = 0;
    _lastChanceOffered = false;
    _ending = {};
    _paused = false;
    _coinsMultiplier = _xpMultiplier = 1;
    _totalXp = _totalCoins = 0;
    _gameStats.clear();
    _items.clear();
    _chests = 0;
    _selectedCardIdx = 0;
    PowerUpMeter = 0;
    _numPowerupsUsed = _numChestsDaubed = _numCoinsDaubed = NumBingosClaimed = 0;
    _started = Finished = false;
    // The last round's ball is no call of this one: a tap before "Go" daubs nothing.
    _curBingoBall = nullptr;
    _currentPowerUp.reset();
    _freezeTimeLeft = _spotlightTimeLeft = 0;
    StopSpotlightRandomizers();
    // Drops a skip handler left from the last round, which would otherwise end this one at its
    // first LastChanceEnded.
    _skipStep.Reset();
    if (GameTimer* timer = _gameTimer.Get()) timer->FreezeTime(false);
}

// The balls are made once and kept; each round reshuffles them and fills the queue of remaining
// calls anew.
void GameController::InitBalls() {
    _remainingNumbers.clear();
    if (_allBalls.empty()) MakeBalls();
    std::vector<Ref<BingoBall>> deck(_allBalls.begin(), _allBalls.end());
    Shuffle(deck);
    _allBalls.assign(deck.begin(), deck.end());
    for (auto& ball : _allBalls) _remainingNumbers.push_back(ball);
    // The tutorial gets the balls in calling order, so this has to follow the shuffle.
    if (_tutorial) {
        std::vector<BingoBall*> balls;
        for (auto& ball : _remainingNumbers) balls.push_back(ball.Get());
        _tutorial->ChangeCallNumbers(balls);
    }
}

// Makes the balls 1 to 75 under the holder, inactive until GenerateBall calls them.
void GameController::MakeBalls() {
    Node* holder = BallHolder();
    if (!holder || !BallTemplate) {
        Log::Error("[GameController] Missing ball holder or ball template; no balls made");
        return;
    }
    for (int i = 1; i <= 75; ++i) {
        auto node = BallTemplate();
        BingoBall* ball = node ? node->GetComponent<BingoBall>() : nullptr;
        if (!ball) {
            Log::Error("[GameController] The ball template has no BingoBall");
            return;
        }
        node->SetName("ball " + std::to_string(i));
        node->position = {0, 0};
        node->scale = {1, 1};
        // The holder takes over the node here; `ball` is a component of that node and stays usable
        // after the move.
        Node& placed = holder->AddChild(std::move(node));
        ball->SetNumber(i);
        placed.SetActive(false);
        _allBalls.push_back(ball);
    }
}

// ---- calling balls ---------------------------------------------------------------

void GameController::StartGame() {
    if (Finished) return;  // the round ended before its intro said "Go"
    _started = true;
    // Leaves GenerateBall no earlier ball to play out when it makes the first call.
    _curBingoBall = nullptr;
    GenerateBall();
    GeneratePowerUp();
    // A round given no time at all is up at once: its clock would never tick down to 0.
    if (_timeLeft <= EPSILON) TimeUp();
}

// Takes the next ball from the front of the queue. Once the queue is empty the current ball stays
// in play and is returned again, with no new call or event.
BingoBall* GameController::GenerateBall() {
    if (_remainingNumbers.empty()) return CurBingoBall();
    Ref<BingoBall> next = _remainingNumbers.front();
    _remainingNumbers.pop_front();
    _numBallsRemaining = static_cast<int>(_remainingNumbers.size());
    BingoBall* ball = next.Get();
    if (!ball) {
        Log::Error("_remainingNumbers.Count=" + std::to_string(_remainingNumbers.size()) + "\n");
        return CurBingoBall();
    }
    ball->GetNode().SetActive(true);
    if (BingoBall* previous = _curBingoBall.Get()) previous->PlayOutro();
    _curBingoBall = ball;
    ball->PlayIntro();
    if (AudioEngine* audio = Audio()) audio->PlayBallCall(ball->Number());
    if (IsSpotlightActive()) DoSpotLight(ball);
    // Raised after the new ball is in place, so a listener that asks for the current ball gets
    // this one.
    NumberChanged.Raise(ball->Number());
    return ball;
}

// Calls the next ball only when no active card still has the current number undaubed. With 12 open
// on two cards, daubing the first keeps the ball and daubing the second moves on. With `penalize`
// set, leaving an open number costs time and the ball stays.
void GameController::ConditionallySkipBall(bool penalize) {
    if (BingoBall* current = CurBingoBall()) {
        const int number = current->Number();
        for (auto& ref : _gameCards) {
            BingoCard* card = ref.Get();
            if (!card || !card->GetNode().ActiveInHierarchy()) continue;
            if (card->HasNumber(number, false)) {
                if (penalize) PenalizeTime(number);
                return;
            }
        }
    }
    GenerateBall();
}

std::vector<int> GameController::RemainingNumbers() const {
    std::vector<int> numbers;
    for (auto& ball : _remainingNumbers) {
        if (BingoBall* b = ball.Get()) numbers.push_back(b->Number());
    }
    return numbers;
}

// ---- claims and penalties --------------------------------------------------------

bool GameController::ClaimBingo(BingoCard* card) {
    // Claims before "Go" or after time is up are turned away without a penalty.
    if (!_started || _timeLeft <= EPSILON) return false;
    if (!card) card = CardAt(_selectedCardIdx);
    if (!card) return false;
    if (!card->ClaimBingo(false)) {
        // -1 stands for no number, so no square wiggles.
        PenalizeTime(-1);
        return false;
    }
    ++NumBingosClaimed;
    BingoClaimed.Raise();
    return true;
}

// The sums expect time_penalty as a negative number of seconds. A running freeze pays first and
// the clock bears the rest: with -5 and 8 seconds of freeze, 3 remain and the clock loses nothing;
// with 3 seconds of freeze, 2.99 are used up and the clock loses 2.01.
void GameController::PenalizeTime(int wiggleNumber) {
    const float penalty = GameDataManager::GetGlobal<float>("time_penalty");
    float d = -penalty;
    if (_freezeTimeLeft > EPSILON) {
        const float f = _freezeTimeLeft;
        const float nf = std::max(penalty + f, 0.01f);
        d -= f - nf;
        _freezeTimeLeft = nf;
        if (nf <= 0.01f) {
            if (GameTimer* timer = _gameTimer.Get()) timer->FreezeTime(false);
        }
    }
    // Only the elapsed time changes here; TickClock works out _timeLeft from it and notices if the
    // penalty has used up the round.
    _timeElapsed += d;
    _scoreMultiplier = 1;
    if (AudioEngine* audio = Audio()) audio->PlaySoundEffect("incorrect");
    if (wiggleNumber > 0 && CurBingoBall()) {
        const bool tablet = Device::CurrentIsTablet();
        for (int i = 0; i < ActiveCards(); ++i) {
            BingoCard* card = CardAt(i);
            BingoCardSlot* slot = card ? card->HasNumber(wiggleNumber, false) : nullptr;
            if (!slot) continue;
            slot->PlayDaubTextWiggle();
            // A tablet button stands for four cards, so card index 5 wiggles button 1; on phones
            // each card has its own.
            if (_gameScreen) _gameScreen->CardSelectButtonsPlayTextWiggle(tablet ? i / 4 : i);
        }
    }
    if (GameTimer* timer = _gameTimer.Get()) timer->TriggerPenaltyText();
    TimePenalized.Raise(wiggleNumber);
}

// ---- the clock -------------------------------------------------------------------

bool GameController::IsPlaying() const {
    return _started && _timeLeft > EPSILON && !_paused;
}

bool GameController::HasFinished() const {
    return _timeLeft <= EPSILON;
}

// The main clock is at 0 but the short countdown for buying more time still runs.
bool GameController::InLastChance() const {
    return _lastChanceTimeLeft > EPSILON && _started && _timeLeft <= EPSILON;
}

// Whole seconds, rounded down: 9.7 gives 9, and nothing below 0 is returned.
int GameController::TimeLeft() const {
    return std::max(static_cast<int>(std::floor(_timeLeft)), 0);
}

void GameController::Tick(float dt) {
    // The clock goes first, so when time runs out in this frame the perfect check that follows no
    // longer ends the round.
    TickClock(dt);
    GameSceneUpdate();
    // The header counters follow the profile's chips, coins and power-ups.
    Global::CurrentUserData().RefreshUI();
}

void GameController::TickClock(float dt) {
    // A dt of 0 while TimeFrozen is set holds the spotlight and freeze countdowns as well as the
    // clock.
    if (IsPlaying()) RunPlayClock(TimeFrozen ? 0 : dt);
    // Until time is up the remaining time follows the elapsed time every frame, also
    // while the clock stands (a tutorial step, a freeze) or a dialog pauses the round:
    // a penalty shows on the clock at once.
    if (_started && _timeLeft > EPSILON) {
        _timeLeft = _totalTime - _timeElapsed;
        if (_timeLeft <= EPSILON) TimeUp();
        // The last-chance countdown therefore starts with the next frame at the earliest.
        return;
    }
    if (InLastChance() && !_stopLastChanceTimer) {
        // Reaching 0 also makes InLastChance false, so the event below is raised once per
        // countdown.
        _lastChanceTimeLeft = std::max(0.0f, _lastChanceTimeLeft - dt);
        if (_lastChanceTimeLeft <= 0) LastChanceEnded.Raise();
    }
}

// A frame of play: the spotlight and the freeze run down, and what is left of `dt`
// after the freeze is clock time.
void GameController::RunPlayClock(float dt) {
    // Comes before the freeze takes its share of dt, so the spotlight keeps running down during a
    // freeze.
    if (_spotlightTimeLeft > EPSILON) {
        _spotlightTimeLeft = std::max(_spotlightTimeLeft - dt, 0.0f);
        if (_spotlightTimeLeft <= EPSILON) {
            for (auto& card : _gameCards) {
                if (BingoCard* c = card.Get()) c->SetSpotlightParticles(false);
            }
        }
    }
    if (_freezeTimeLeft > EPSILON) {
        const float old = _freezeTimeLeft;
        _freezeTimeLeft = std::max(old - dt, 0.0f);
        // With 0.01 seconds of freeze left and a frame of 0.03, the freeze takes 0.01 and the
        // clock advances by 0.02.
        dt -= old - _freezeTimeLeft;
        if (_freezeTimeLeft <= 0) {
            if (GameTimer* timer = _gameTimer.Get()) timer->FreezeTime(false);
        }
    }
    if (dt > EPSILON) _timeElapsed += dt;
}

void GameController::TimeUp() {
    _stopLastChanceTimer = false;
    // Drops any overshoot past the end. UseLastChance relies on this: time added to the total then
    // becomes exactly the time left.
    _timeElapsed = _totalTime;
    _timeLeft = 0;
    // Kept for FinishGame, which names the reason for the ending later.
    _lastChanceOffered = HasLastChance();
    if (_gameScreen) _gameScreen->StartLastChance();
    if (!_lastChanceOffered) {
        // With nothing to offer, the countdown is cut to one second and its end leads straight on
        // to the finish.
        _lastChanceTimeLeft = 1;
        AttachSkipLastChance();
    }
}

// Freezes add up: a second one lengthens the first.
void GameController::AddFreezeTime(float seconds) {
    _freezeTimeLeft += seconds;
    if (GameTimer* timer = _gameTimer.Get()) timer->FreezeTime(true);
}

void GameController::AttachSkipLastChance() {
    _skipStep = LastChanceEnded.Subscribe([this] {
        // The handler works once; dropping its subscription keeps a later countdown from skipping
        // again.
        _skipStep.Reset();
        if (_gameScreen) {
            _gameScreen->SkipLastChance();
        } else {
            FinishGame();
        }
    });
}

// Ends the round early once every card is complete.
void GameController::GameSceneUpdate() {
    if (_timeLeft > EPSILON && !Finished && IsPerfect()) {
        _paused = true;
        // Must come before FinishGame, which books the stats on the profile and then clears the
        // cards.
        if (ActiveCards() > 1) IncrementStat("perfect_2", 1);
        FinishGame();
    }
}

bool GameController::HasLastChance() const {
    if (_tutorial) return false;
    return _numTimeExtends <
           static_cast<float>(GameDataManager::GetGlobal<int32_t>("last_chance_max_uses"));
}

float GameController::GetTimeExtenderTime() const {
    const float base = GameDataManager::GetGlobal<float>("time_extender_base_time");
    // Each extension already used halves the time, rounded up: a base of 15 gives 15, then 8, then
    // 4.
    return std::ceil(base * std::pow(2.0f, -_numTimeExtends));
}

// Does nothing unless the profile holds an extender, which is used up here.
void GameController::UseLastChance() {
    UserData& profile = Global::CurrentUserData();
    if (!profile.HasItem("time_extender", 1)) return;
    if (AudioEngine* audio = Audio()) audio->PlaySoundEffect("use_powerup");
    profile.RemoveItem("time_extender", 1);
    const float t = GetTimeExtenderTime() + 1;
    // Total and remaining time grow by the same amount, so the next tick agrees with this one:
    // after a round of 70 seconds, adding 16 gives 86 - 70 = 16.
    _totalTime += t;
    _timeLeft += t;
    _ending.timeExtended += t;
    _numTimeExtends += 1;
    // The use has been counted by now, so this asks about yet another one. If none is left, TimeUp
    // sets the short countdown itself.
    if (HasLastChance())
        _lastChanceTimeLeft = GameDataManager::GetGlobal<float>("last_chance_time");
    AppEvent::Instance().UseTimeExtender(_numTimeExtends);
}

// Falls back to the first city in display order and keeps a copy; null only when neither is there.
// The pointer leads into _city, so it is not to be kept past a change of city.
const City* GameController::GetCity() {
    if (!_city) {
        if (const City* first = GameDataManager::GetCityByDisplayIndex(1)) _city = *first;
    }
    return _city ? &*_city : nullptr;
}

// ---- cards -----------------------------------------------------------------------

std::vector<BingoCard*> GameController::AllCards() const {
    std::vector<BingoCard*> cards;
    for (auto& card : _gameCards) {
        if (BingoCard* c = card.Get()) cards.push_back(c);
    }
    return cards;
}

// Null for an index out of range and for a card that no longer exists.
BingoCard* GameController::CardAt(int index) const {
    if (index < 0 || index >= ActiveCards()) return nullptr;
    return _gameCards[static_cast<size_t>(index)].Get();
}

void GameController::ShowActiveCard(int cardIndex, bool exclusively) {
    BingoCard* card = CardAt(cardIndex);
    if (!card) return;
    card->Show(true);
    _selectedCardIdx = cardIndex;
    if (!exclusively) return;
    for (int i = 0; i < ActiveCards(); ++i) {
        if (i == cardIndex) continue;
        if (BingoCard* other = CardAt(i)) other->Show(false);
    }
}

void GameController::ShowCard(int cardIndex, bool show) {
    BingoCard* card = CardAt(cardIndex);
    if (!card) return;
    card->Show(show);
    _selectedCardIdx = cardIndex;
}

// Cards that are gone are passed over, so an empty list counts as perfect; callers must ask before
// the cards are cleared.
bool GameController::IsPerfect() const {
    for (auto& card : _gameCards) {
        BingoCard* c = card.Get();
        if (c && !c->IsComplete()) return false;
    }
    return true;
}

// ---- totals ----------------------------------------------------------------------

void GameController::AddScore(int delta) {
    // The multiplier applies first and rises afterwards: 10 points a time score 10, 20, 30 and so
    // on, up to the limit of 5 by default. A penalty puts it back to 1.
    const int m = _scoreMultiplier;
    _score += delta * m;
    bool pulse = false;
    if (_score != _oldScore) {
        // _oldScore trails the score by half the gap: from 0 with a score of 10 it moves to 5, and
        // at 30 it moves on by 25 / 2 = 12 to 17. A gap of 1 closes at once.
        const int d = _score - _oldScore;
        if (d >= 2) {
            _oldScore += d / 2;
        } else {
            _oldScore = _score;
        }
        pulse = true;
    }
    if (m < GameDataManager::GetGlobal<int32_t>("max_multiplier", 5)) _scoreMultiplier = m + 1;
    if (GameScorePanel* panel = _scorePanel.Get()) {
        panel->SetScore(_score);
        if (pulse) panel->TriggerPulseAnimation();
    }
}

void GameController::AddCoins(int delta) {
    // Counts calls, not coins: one call adds one, whatever the amount.
    ++_numCoinsDaubed;
    _totalCoins += delta * _coinsMultiplier;
}

void GameController::IncrementStat(const std::string& name, int amount) {
    _gameStats[name] += amount;
}

int GameController::GetStat(const std::string& name) const {
    // Uses find because operator[] would add an entry of 0, which FinishGame would then pass on to
    // the profile.
    auto it = _gameStats.find(name);
    return it == _gameStats.end() ? 0 : it->second;
}

void GameController::AddItem(const std::string& item) {
    _items[item] += 1;
}

int GameController::GetItemCount(const std::string& item) const {
    auto it = _items.find(item);
    return it == _items.end() ? 0 : it->second;
}

void GameController::AddChest() {
    ++_chests;
    ++_numChestsDaubed;
}

void GameController::UpdateUI(ItemCounterSelect type, int amount) {
    if (ItemCounterSubscribers.size() <= 2) {
        Log::Warning(
            "Expecting Button_ItemCounter buttons to be in GameController.Item Counter_Subscribers "
            "list!\n");
    }
    for (auto& ref : ItemCounterSubscribers) {
        ItemCounterButton* counter = ref.Get();
        if (counter && counter->Kind == type) counter->SetAmount(amount);
    }
}

// ---- the end of a round -----------------------------------------------------------

void GameController::FinishGame() {
    // Also stops a payout after LeaveRound, since CleanupGame sets Finished there without booking
    // anything.
    if (Finished) return;
    Finished = true;
    using Reason = RoundEnding::Reason;
    // A perfect card set outranks an offered last chance as the reason. It is decided while the
    // cards are still listed.
    _ending.reason = IsPerfect()          ? Reason::Perfect
                     : _lastChanceOffered ? Reason::LastChance
                                          : Reason::TimeUp;
    _ending.timeLeft = std::max(_timeLeft, 0.0f);
    UserData& profile = Global::CurrentUserData();
    profile.AddXp(_totalXp);
    profile.AddCoins(_totalCoins);
    for (auto& [key, amount] : _gameStats) profile.IncrementStat(key, amount);
    for (auto& [id, count] : _items) profile.AddItem(id, count, false);
    // What the round earned (and the chips it cost) reaches the server now, not
    // with some later save: a player who quits after the round keeps it.
    profile.MarkDirty();
    profile.Save();
    int best = 0, squares = 0;
    bool saw3 = false, saw4 = false;
    for (BingoCard* card : AllCards()) {
        best = std::max(best, card->GetNumBingos());
        squares += card->GetNumValidDaubs();
        // Both flags follow the best count so far. A card with 4 sets saw4 in whatever order the
        // cards come, and that alone rules out the popup for players who stopped at 3.
        saw3 = saw3 || best == 3;
        saw4 = saw4 || best == 4;
    }
    if (CurrentGame && _isOnlineGame) CurrentGame->RecordRoundScore(_score);
    SendRoundCompleted(squares);
    if (NumBingosClaimed >= 2) QueueRoundPopups(saw3, saw4);
    GameDataManager::SetSessionData(
        "num_games_played", GameDataManager::GetSessionData<int32_t>("num_games_played", 0) + 1);
    if (_gameScreen) {
        // Asked before CleanupGame, which empties the card list and would make every round look
        // perfect.
        if (IsPerfect()) {
            _gameScreen->FinishGameOutroPerfect();
        } else {
            _gameScreen->FinishGameOutro();
        }
    }
    CleanupGame();
}

void GameController::SendRoundCompleted(int squares) {
    AppEvent::RoundCompletedParams params;
    params.xpAwarded = _totalXp;
    params.coinsAwarded = _totalCoins;
    params.score = _score;
    // Reads the live card list, so the event has to be sent before the cards are cleared.
    params.numberCards = ActiveCards();
    params.powerUpsUsed = _numPowerupsUsed;
    params.chestsDaubed = _numChestsDaubed;
    params.coinsDaubed = _numCoinsDaubed;
    params.bingosClaimed = NumBingosClaimed;
    params.squaresDaubed = squares;
    Game::AddRoundCompletedFields(CurrentGame.get(), params);
    AppEvent::Instance().RoundCompleted(params);
}

void GameController::QueueRoundPopups(bool saw3, bool saw4) {
    // Accepting an elite offer gives one elite power-up and saves the profile.
    auto elite = [] {
        UserData& profile = Global::CurrentUserData();
        profile.AddPowerups(1, true);
        profile.MarkDirty();
        profile.Save();
    };
    auto show = [](DialogScreenType type, std::function<void()> accept) {
        // Returns a function that opens the dialog when the popup's turn comes. It copies type and
        // accept because this method has long returned by then.
        return [type, accept] {
            if (DialogScreenManager* d = DialogScreenManager::TryInstance())
                d->ShowDialog(type, accept);
        };
    };
    using P = PopupManager;
    auto once = [](const char* name, int priority) {
        P::Options options;
        options.Name = name;
        options.Priority = priority;
        options.Once = true;
        return options;
    };
    const char* group = P::PopupGroup::MAIN_MENU;
    P::QueueWithOptions(group, once(P::FREE_ELITE_POWER_WITH_2_BINGOS, 3),
                        show(DialogScreenType::FreeElitePower2Bingos, elite));
    P::QueueWithOptions(
        group, once(P::RATE_APP_WITH_2_BINGOS, 1),
        show(DialogScreenType::RateApp2Bingos, [] { DialogScreenManager::OpenRatingPage(); }));
    // Some card reached three bingos and none a fourth.
    if (saw3 && !saw4) {
        P::QueueWithOptions(group, once(P::POST_BLACKOUT_MESSAGING, 1),
                            show(DialogScreenType::PostBlackoutMessaging, elite));
    }
}

// Shared by a finished round and one that was left; it books nothing on the profile.
void GameController::CleanupGame() {
    StopSpotlightRandomizers();
    if (_tutorial) {  // a claimed bingo has marked it finished already
        _tutorial->CleanUp();
        _tutorial.reset();
    }
    OnGameExit();
    if (GamePowerUpMeter* meter = _powerUpMeter.Get()) meter->ResetPowerMeter();
    // A freeze still running when the round ends ends with it: no snow over what follows.
    _freezeTimeLeft = 0;
    if (GameTimer* timer = _gameTimer.Get()) {
        timer->FreezeTime(false);
        timer->ResetTimer();
    }
}

void GameController::OnGameExit() {
    Finished = true;
    _timeLeft = 0;
    if (BingoBall* ball = CurBingoBall()) ball->Hide();
    _paused = false;
    for (auto& card : _gameCards) {
        // The nodes stay in the scene for two more seconds, but the list is emptied now, so claims
        // and searches no longer reach them.
        if (BingoCard* c = card.Get()) Node::Destroy(&c->GetNode(), 2.0f);
    }
    _gameCards.clear();
}

// ---- leaving and pausing ---------------------------------------------------------

void GameController::OnHomeButton() {
    // Ignored before "Go", while paused and during the last chance.
    if (!IsPlaying()) return;
    if (AudioEngine* audio = Audio()) audio->PlaySoundEffect("click");
    Pause();
    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance()) {
        dialogs->ShowDialog(DialogScreenType::MessageGameExit);
    }
}

// Leaves without FinishGame, so the coins, XP, stats and items of this round are not booked. An
// online round is recorded with -2 in place of its score.
void GameController::LeaveRound() {
    if (ScreenManager* screens = ScreenManager::TryInstance()) {
        screens->ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromLeft);
    }
    if (_isOnlineGame && CurrentGame) CurrentGame->RecordRoundScore(-2);
    CleanupGame();
}

void GameController::OnApplicationPause(bool paused) {
    if (paused) {
        // A round that is not running, or is paused already, gets no second dialog.
        if (!IsPlaying()) return;
        if (AudioEngine* audio = Audio()) audio->FadeMusicToVolume(0, 0.5f);
        _paused = true;
        // A tutorial round shows no pause dialog; it goes on when the app returns, through the
        // last line of this method.
        if (_tutorial) return;
        auto resume = [this] {
            if (AudioEngine* audio = Audio()) {
                audio->ResumeMusic();
                audio->FadeMusicToVolume(0.25f, 0.5f);
            }
            _paused = false;
        };
        if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance()) {
            dialogs->ShowDialog(DialogScreenType::GamePaused, resume, {}, {}, {}, {}, resume);
        }
        return;
    }
    // Other rounds stay paused when the app returns, until the dialog runs `resume`.
    if (_tutorial) _paused = false;
}

namespace {
// Registered during static initialisation, so the reset function is known without a controller
// having been made.
const ProcessState::Registration registration{"GameController", ProcessState::RANK_ROUND,
                                              &GameController::ResetClassState};
}  // namespace

}  // namespace Kestrix
