/*
 * Plays whole rounds in a headless game and records what happened. PlayRound subscribes to the
 * controller's events, then alternates Act with one step of the platform until the round finishes
 * or a time limit passes, and finally copies the totals into _result. Act makes one decision at a
 * time, spaced by random pauses measured on the game's loop clock. The player's choices draw on
 * their own generator, _player, so the order and number of draws affect how a seed plays out.
 */
#include "autoplay/Autoplayer.h"

#include "backend/Global.h"
#include "profile/UserData.h"
#include "round/BingoCardControls.h"
#include "round/BingoCardSlot.h"
#include "round/GameBingoButton.h"
#include "round/GamePowerUpMeter.h"
#include "round/LastChanceNotification.h"

namespace Kestrix {
namespace {

// These names become the keys of the pickup counts in the JSON. A value outside the listed cases
// is counted as "unknown".
const char* PickupName(Pickup::PickupType type) {
    switch (type) {
        case Pickup::PickupType::Chest:
            return "chest";
        case Pickup::PickupType::Coin:
            return "coin";
        case Pickup::PickupType::Freeze:
            return "freeze";
        case Pickup::PickupType::InstantBingo:
            return "instant_bingo";
        case Pickup::PickupType::Key:
            return "key";
        case Pickup::PickupType::Spotlight:
            return "spotlight";
        case Pickup::PickupType::DoubleCoins:
            return "double_coins";
    }
    return "unknown";
}

// Used when the player makes its own game. The skill is not passed on, as it concerns the player's
// behaviour and not the game's.
HeadlessGame::Options GameOptions(const Autoplayer::Options& options) {
    HeadlessGame::Options game;
    game.platform.seed = options.seed;
    game.platform.tablet = options.tablet;
    game.platform.debugBuild = options.debugBuild;
    game.contentFile = options.contentFile;
    game.stringsDir = options.stringsDir;
    return game;
}

}  // namespace

const char* Autoplayer::ToString(Skill skill) {
    return skill == Skill::Perfect ? "perfect" : "sloppy";
}

// Plays in a game owned by the caller, which must outlive this object; the profile is left as it
// is. The XOR gives the player's generator a different seed from the one in the options: seed 1
// becomes 0x9E3779B8.
Autoplayer::Autoplayer(const Options& options, HeadlessGame& game)
    : _options(options), _game(game), _player(options.seed ^ 0x9E3779B9u) {}

// _game refers to the object held by _ownGame, so _ownGame has to be initialised first. C++
// follows the order of the members in the class, not the order of this list.
Autoplayer::Autoplayer(const Options& options)
    : _options(options),
      _ownGame(std::make_unique<HeadlessGame>(GameOptions(options))),
      _game(*_ownGame),
      _player(options.seed ^ 0x9E3779B9u) {
    // A new player's profile and first-time items, with the first-time tutorial
    // behind them.
    UserData& profile = Global::CurrentUserData();
    profile.SetDefaultData();
    profile.ConditionallyAddFirstTimeItems();
    profile.SetSeenFlag("finishedFTUI");
}

// The draw lies from 0 up to but not including 1, so p = 0 never succeeds and p = 1 does. Each
// call uses up a draw whatever the outcome; adding or moving a call changes the later choices for
// a seed.
bool Autoplayer::Chance(double p) {
    return std::uniform_real_distribution<double>(0, 1)(_player) < p;
}

float Autoplayer::ThinkTime() {
    const bool perfect = _options.skill == Skill::Perfect;
    std::uniform_real_distribution<float> think(perfect ? 0.25f : 0.45f, perfect ? 0.45f : 1.0f);
    return think(_player);
}

bool Autoplayer::Tap(const Node& node) {
    return _game.platform.scene.TapNode(node);
}

// Pass startRound as false to play a round the caller has already begun; cards is then merely
// noted in the result.
Autoplayer::Result Autoplayer::PlayRound(int cards, bool startRound) {
    _result = Result();
    GameController& controller = _game.Controller();
    // The subscriptions are made before the round starts, so that its first events are counted,
    // and are held in locals until the outro has run. In a round already begun, earlier events are
    // missing from the result.
    Subscription balls =
        controller.NumberChanged.Subscribe([this](int n) { _result.balls.push_back(n); });
    Subscription penalties =
        controller.TimePenalized.Subscribe([this](int) { ++_result.penalties; });
    Subscription powerups = controller.PowerUpUsed.Subscribe(
        [this](const std::string& name) { ++_result.powerupsUsed[name]; });
    Subscription pickups = controller.PickupCollected.Subscribe(
        [this](Pickup::PickupType type) { ++_result.pickups[PickupName(type)]; });
    if (startRound) _game.StartSoloRound(cards);
    const double start = _game.platform.loop.Time();
    // The limit keeps a stuck round from looping forever: with a TotalTime of 60, play stops after
    // 180 seconds on the loop clock and finished stays false. TotalTime is read again on each
    // pass, so a change to it moves the limit.
    while (!controller.Finished &&
           _game.platform.loop.Time() - start < controller.TotalTime() + 120.0) {
        Act();
        // Checked while the round runs, because the cards are cleaned up afterwards. Once seen,
        // the flag stays set for the round.
        if (!controller.Finished && controller.ActiveCards() > 0 && controller.IsPerfect()) {
            _result.perfect = true;
        }
        _game.platform.Step();
    }
    // Let the outro and the cards' clean-up run.
    _game.platform.Advance(3.0f);
    _result.finished = controller.Finished;
    _result.cards = cards;
    if (const City* city = controller.GetCity()) _result.city = city->CityName;
    _result.seed = _options.seed;
    _result.skill = _options.skill;
    _result.score = controller.GetScore();
    _result.xp = controller.GetTotalXp();
    _result.coins = controller.GetTotalCoins();
    _result.chests = controller.GetChests();
    _result.keys = controller.GetItemCount("key");
    _result.stats = controller.GameStats();
    _result.timeUsed = controller.TimeElapsed();
    _result.roundLength = controller.TotalTime();
    _result.bingos = controller.NumBingosClaimed;
    _result.extensions = controller.NumTimeExtends();
    // This is the loop's own count, with no starting value subtracted, and it includes the outro's
    // frames.
    _result.frames = _game.platform.loop.FrameCount();
    return _result;
}

// Sets the next deadline only after an action; otherwise it looks again on the next step. An
// action at 10.0 seconds with a pause of 0.5 allows the next one from 10.5.
void Autoplayer::Act() {
    if (_game.platform.loop.Time() < _nextActionTime) return;
    // Evaluation stops at the first handler that returns true. The mistake comes before the
    // correct moves so that it can take their place, and a bingo is claimed before more numbers
    // are daubed.
    const bool acted = HandleDialog() || HandleLastChance() ||
                       (_game.Controller().IsPlaying() &&
                        (SloppyMistake() || ClaimIfAny() || FirePowerUp() || DaubCurrent()));
    if (acted) _nextActionTime = _game.platform.loop.Time() + ThinkTime();
}

// Accepts whatever dialog is open by calling the manager directly, with no button node involved.
bool Autoplayer::HandleDialog() {
    if (!_game.dialogs.GetActiveDialog()) return false;
    _game.dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    return true;
}

bool Autoplayer::HandleLastChance() {
    LastChanceNotification* banner = LastChanceNotification::Instance();
    if (!banner || !banner->ButtonsEnabled() || banner->ChanceEnded()) return false;
    // A player who owns a time extender presses the buy button and carries on; one without closes
    // the banner.
    const bool owns = Global::CurrentUserData().HasItem("time_extender", 1);
    Button* button = owns ? banner->BuyButton.Get() : banner->CloseButton.Get();
    return button && Tap(button->GetNode());
}

// Taps the selector button for a hidden card and reports whether the card is visible right after.
// With groups of four, card index 6 is button 6 on a phone and button 1 on a tablet.
bool Autoplayer::Reach(BingoCard& card) {
    if (card.IsVisible) return true;
    GameController& controller = _game.Controller();
    BingoCardControls* selector = _game.Screen().CardSelector.Get();
    if (!selector) return false;
    const auto cards = controller.AllCards();
    for (size_t i = 0; i < cards.size(); ++i) {
        if (cards[i] != &card) continue;
        const int button = _options.tablet ? static_cast<int>(i) / GameScreen::MAX_VISIBLE_CARDS
                                           : static_cast<int>(i);
        if (BingoCardSelectButton* b = selector->ButtonAt(button)) Tap(b->GetNode());
        break;
    }
    return card.IsVisible;
}

// Handles one bingo per action; further ones wait for later turns. It returns true even if there
// was no button to tap, so the usual pause follows.
bool Autoplayer::ClaimIfAny() {
    for (BingoCard* card : _game.Controller().AllCards()) {
        if (!card->CheckBingo()) continue;
        if (!Reach(*card)) return true;  // switched cards; claim on the next action
        GameBingoButton* button =
            _options.tablet ? card->BingoButtonTablet.Get() : _game.Screen().BingoButton.Get();
        if (button) Tap(button->GetNode());
        return true;
    }
    return false;
}

// Returns true whenever there is a current ball. If the number is open on two cards, two actions
// daub them and a third asks for the next ball.
bool Autoplayer::DaubCurrent() {
    GameController& controller = _game.Controller();
    BingoBall* ball = controller.CurBingoBall();
    if (!ball) return false;
    for (BingoCard* card : controller.AllCards()) {
        BingoCardSlot* slot = card->HasNumber(ball->Number(), false);
        if (!slot) continue;
        if (Reach(*card)) Tap(slot->GetNode());
        return true;
    }
    // The number is on no card, or daubed everywhere: ask for the next ball.
    if (Node* next = _game.Screen().NextBallButton.Get()) Tap(*next);
    // A refused or missing button counts as an action too, so the next request waits for a full
    // pause.
    return true;
}

// A full meter is fired at once.
bool Autoplayer::FirePowerUp() {
    if (!_game.Controller().IsPowerUpReady()) return false;
    // The meter is looked up by component from the scene root; if there are several, the first one
    // found is tapped.
    auto meters = _game.platform.scene.Root().GetComponentsInChildren<GamePowerUpMeter>();
    return !meters.empty() && Tap(meters.front()->GetNode());
}

// Tries at most one kind of mistake per turn. The rolls follow one another, so the later ones are
// rarer than their figures: 6% for a wrong tap, 0.94 x 3% = 2.8% for an early ball and about 1.8%
// for a false claim. False lets Act go on to the correct move.
bool Autoplayer::SloppyMistake() {
    if (_options.skill != Skill::Sloppy) return false;
    GameController& controller = _game.Controller();
    BingoBall* ball = controller.CurBingoBall();
    if (!ball) return false;
    BingoCard* selected = controller.CardAt(controller.SelectedCardIndex());
    if (!selected || !selected->IsVisible) return false;
    if (Chance(0.06)) {
        // A wrong tap: a square that does not hold the number just called.
        std::vector<BingoCardSlot*> wrong;
        for (BingoCardSlot* slot : selected->GetAllCardSlots()) {
            if (!slot->IsFilled() && slot->BingoNumber() != ball->Number()) wrong.push_back(slot);
        }
        // Also protects the next line, where size() - 1 on an empty list would wrap round to a
        // huge index.
        if (wrong.empty()) return false;
        std::uniform_int_distribution<size_t> pick(0, wrong.size() - 1);
        // Counts the attempt, whether or not the scene accepts the tap.
        ++_result.wrongTaps;
        Tap(wrong[pick(_player)]->GetNode());
        return true;
    }
    if (Chance(0.03)) {
        bool stillShown = false;
        for (BingoCard* card : controller.AllCards())
            stillShown |= card->HasNumber(ball->Number(), false) != nullptr;
        Node* next = _game.Screen().NextBallButton.Get();
        // Asking for the next ball is a mistake only while some card still has the number open;
        // otherwise it is the normal move and is not counted.
        if (!stillShown || !next) return false;
        ++_result.earlyNextBalls;
        Tap(*next);
        return true;
    }
    // A card that really has a bingo is excluded, as claiming it would be correct.
    if (Chance(0.02) && !selected->CheckBingo()) {
        GameBingoButton* button =
            _options.tablet ? selected->BingoButtonTablet.Get() : _game.Screen().BingoButton.Get();
        // A hidden button is left alone, so it does not add to the false claims.
        if (!button || !button->GetNode().ActiveInHierarchy()) return false;
        ++_result.falseClaims;
        Tap(button->GetNode());
        return true;
    }
    return false;
}

// ordered_json keeps keys in the order they are inserted, so moving these lines changes the layout
// of the output.
nlohmann::ordered_json Autoplayer::ToJson(const Result& r) {
    nlohmann::ordered_json json;
    json["cards"] = r.cards;
    json["seed"] = r.seed;
    json["city"] = r.city;
    json["skill"] = ToString(r.skill);
    json["balls"] = r.balls;
    json["score"] = r.score;
    json["xp"] = r.xp;
    json["coins"] = r.coins;
    // Creating the object first makes a round without stats write an empty object; the loop alone
    // would leave the key out. The power-ups and pickups below do the same.
    json["stats"] = nlohmann::ordered_json::object();
    for (auto& [key, value] : r.stats) json["stats"][key] = value;
    json["chests"] = r.chests;
    json["keys"] = r.keys;
    json["time_used"] = r.timeUsed;
    json["penalties"] = r.penalties;
    json["bingos"] = r.bingos;
    json["perfect"] = r.perfect;
    json["round_length"] = r.roundLength;
    json["extensions"] = r.extensions;
    json["finished"] = r.finished;
    json["frames"] = r.frames;
    json["powerups_used"] = nlohmann::ordered_json::object();
    for (auto& [name, count] : r.powerupsUsed) json["powerups_used"][name] = count;
    json["pickups"] = nlohmann::ordered_json::object();
    for (auto& [kind, count] : r.pickups) json["pickups"][kind] = count;
    // nlohmann turns a list of pairs that each start with a string into an object, so this becomes
    // three named counts.
    json["mistakes"] = {{"wrong_taps", r.wrongTaps},
                        {"early_next_balls", r.earlyNextBalls},
                        {"false_claims", r.falseClaims}};
    return json;
}

}  // namespace Kestrix
