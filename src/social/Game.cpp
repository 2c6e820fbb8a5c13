/*
 * Keeps a two-player game made of three-round matches and turns it to and from a stored map. A
 * game starts blank and is then filled either with two players and a fresh match or from stored
 * data; both ways work out which of the two player slots belongs to the logged-in user. Scores
 * then go into the first incomplete round, the turn passes between the slots, and a finished match
 * moves into the history when the next one starts. The members hold the working state, and saving
 * rebuilds the stored map from them. Because stored data may be damaged, loading repairs the
 * current match to three rounds before the rest of the code relies on its third round.
 */
#include "social/Game.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "backend/Global.h"
#include "backend/Session.h"
#include "gamedata/City.h"
#include "gamedata/GameDataManager.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/Random.h"
#include "profile/UserData.h"
#include "social/SocialHost.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

int64_t Now() {
    return DateUtil::GetUTCTimeStampInSeconds();
}

void Tagged(LogLevel level, const std::string& message) {
    Log::Write(level, std::string(Game::LOG_TAG) + " " + message);
}

// Stops a load: the message is logged as an error and raised to Load.
[[noreturn]] void Fail(const std::string& message) {
    Log::Error(message);
    throw SocialDataError(message);
}

// The logged-in application user as a player record (its id alone before the
// account has been fetched).
SocialBotUser LoggedInPlayer() {
    if (Session::CurrentUser) return SocialBotUser::FromAppUser(*Session::CurrentUser);
    SocialBotUser player;
    // With nobody logged in the id is empty. DetermineIndexes falls back to an empty id as well,
    // so a game created in that state still finds its creator in the first slot.
    player.Id = Session::CurrentUserId().value_or("");
    player.Name = "Anonymous";
    return player;
}

// A player entry as stored: an application-user object, a simulated-player form or an
// application user's stored form.
SocialBotUser ReadPlayer(const Value& entry) {
    if (ObjectPtr account = entry.TryObjectPtr()) return SocialBotUser::FromAppUser(*account);
    const ValueMap* map = entry.TryMap();
    if (!map) Fail(std::string("[GAME] Load Player invalid data type: ") + entry.KindName());
    const Value* bot = map->Find("isSocialBotUser");
    // Only a stored boolean true selects the simulated form. A missing flag, or one of another
    // kind, lets the entry go on to be read as an application user.
    if (bot && bot->IsBool() && bot->AsBool()) {
        SocialBotUser player;
        player.LoadFromDictionary(*map);
        return player;
    }
    const Value* id = map->Find("id");
    const auto userId = Session::CurrentUserId();
    // The logged-in user's own entry is taken from the session instead of the stored copy, so an
    // old name or power-up count in the game data is not brought back.
    if (id && userId && id->TryText() && *id->TryText() == *userId) return LoggedInPlayer();
    ObjectBase account("_ZUAppUser");
    if (id && id->TryText()) account.Id = *id->TryText();
    // An account's fields may sit under "data" or directly in the entry; in the second case the
    // whole map serves as the account's data.
    if (const Value* data = map->Find("data"); data && data->IsMap()) {
        account.ObjectData = data->AsMap();
    } else {
        account.ObjectData = *map;
    }
    return SocialBotUser::FromAppUser(account);
}

// Returns null when the match is too short, which callers use as "no such round". The pointer
// leads into the match's own list, so it must not be kept once that list is resized or the match
// replaced.
const Round* RoundOf(const Match& match, size_t index) {
    return index < match.Rounds.size() ? &match.Rounds[index] : nullptr;
}

}  // namespace

Game::Game() : ObjectBase(CLASS_NAME) {
    SetDefaultData();
}

// These values are also what Load falls back on: a key absent from the stored data leaves its
// member as set here. _matchNum is deliberately absent from the list, since starting it again
// could hand out a match number twice.
void Game::SetDefaultData() {
    Player1.reset();
    Player2.reset();
    CurrentMatch = Match();
    OldMatches.clear();
    _winCount = {0, 0};
    _isCompleted = false;
    ActivePlayer = 0;
    BotUpdate = 0;
    _creationTime = Now();
    CurrentPlayerIndex = OtherPlayerIndex = -1;
    _isNew = false;
    _playersParsed = false;
    _loadFailed = false;
    _tempLocale.clear();
}

// The new game is not saved here; that first happens in RecordRoundScore. It has to be owned by a
// shared_ptr, because the save callback there finds the game through weak_from_this.
std::shared_ptr<Game> Game::Create(const SocialBotUser& otherPlayer) {
    auto game = std::make_shared<Game>();
    game->Init(std::nullopt);
    game->InitialSetup(LoggedInPlayer(), otherPlayer);
    return game;
}

void Game::InitialSetup(const SocialBotUser& player1, const SocialBotUser& player2) {
    if (Player1) Log::Error("Game- ERROR: trying to re-setup an already existing game");
    _isNew = true;
    Player1 = player1;
    Player2 = player2;
    _playersParsed = false;
    // The order matters from here on: the turn and the match's StartingUser both come from the
    // indexes, and the round ids begin with _creationTime, so all of these must be set before
    // MakeNewMatch runs.
    DetermineIndexes();
    _creationTime = Now();
    ActivePlayer = CurrentPlayerIndex;
    CurrentMatch = MakeNewMatch(_matchNum);
    ++_matchNum;
    OldMatches.clear();
    _winCount = {0, 0};
}

void Game::Init(const std::optional<ValueMap>& gameData) {
    Reset();
    SetDefaultData();
    if (gameData) Load(*gameData);
}

// ---- players ---------------------------------------------------------------------

void Game::DetermineIndexes() {
    _playersParsed = true;
    const auto userId = Session::CurrentUserId();
    // Only the first slot is compared. If it is missing or holds another id, the logged-in user is
    // taken to be the second player, without checking that slot's id.
    const bool first = Player1 && Player1->Id == userId.value_or("");
    CurrentPlayerIndex = first ? PLAYER_1 : PLAYER_2;
    OtherPlayerIndex = 1 - CurrentPlayerIndex;
}

// Works the indexes out on first use. Later calls return the members as they stand, so between two
// calls of SwapPlayerIndexes "current" means the opponent.
int32_t Game::GetCurrentPlayerInd() {
    if (!_playersParsed || CurrentPlayerIndex < 0) DetermineIndexes();
    return CurrentPlayerIndex;
}

int32_t Game::GetOtherPlayerInd() {
    if (!_playersParsed || OtherPlayerIndex < 0) DetermineIndexes();
    return OtherPlayerIndex;
}

// The pointer leads into this game's own player slot and is null when that slot is empty.
const SocialBotUser* Game::GetOtherPlayer() {
    const auto& player = GetOtherPlayerInd() == PLAYER_1 ? Player1 : Player2;
    return player ? &*player : nullptr;
}

void Game::SetOpponentPicture(const std::string& sprite) {
    auto& player = GetOtherPlayerInd() == PLAYER_1 ? Player1 : Player2;
    if (player) player->ProfilePic = sprite;
}

// BOTH_PLAYERS is set once a match is complete, when either side may act.
bool Game::GetCurrentPlayerIsActive() {
    return ActivePlayer == BOTH_PLAYERS || ActivePlayer == GetCurrentPlayerInd();
}

// A blank game passes, because missing players count only after the indexes have been worked out.
// Load does that at its end, so a stored game lacking a player is reported as invalid.
bool Game::ArePlayersValid() const {
    return !_playersParsed || (Player1 && Player2);
}

void Game::SwapPlayerIndexes() {
    // Makes sure the indexes are known before the swap. Swapping two unset values of -1 would do
    // nothing, and the next getter would work them out afresh, losing the swap. A second call
    // restores the original order.
    GetCurrentPlayerInd();
    std::swap(CurrentPlayerIndex, OtherPlayerIndex);
}

// ---- rounds and matches ----------------------------------------------------------

int32_t Game::GetRoundToBePlayedIndex() const {
    // Rounds are played in order, so the first incomplete one is the next to play. The result is
    // -1 when all are complete.
    for (size_t i = 0; i < CurrentMatch.Rounds.size(); ++i)
        if (!CurrentMatch.Rounds[i].IsComplete()) return static_cast<int32_t>(i);
    return -1;
}

Round* Game::GetRoundToBePlayed() {
    const int32_t index = GetRoundToBePlayedIndex();
    return index < 0 ? nullptr : &CurrentMatch.Rounds[static_cast<size_t>(index)];
}

// Records a score for whichever player is current, so the opponent's result goes through the same
// code after SwapPlayerIndexes. Returns false, with nothing changed or saved, when the match has
// no open round or this player has already scored in the open one.
bool Game::RecordRoundScore(int32_t score) {
    const int32_t current = GetCurrentPlayerInd();
    const int32_t other = GetOtherPlayerInd();
    Round* round = GetRoundToBePlayed();
    if (!round) {
        Tagged(LogLevel::Error, "RecordRoundScore: no round left to play in the current match");
        return false;
    }
    // The open round does not advance until it is complete. If player 0 has scored in round 0 and
    // player 1 has not, a second score from player 0 is refused instead of overwriting the first
    // or slipping into round 1.
    if (round->HasScore(current)) {
        Tagged(LogLevel::Error, "RecordRoundScore: the round has this player's score already");
        return false;
    }
    round->Scores[current] = score;
    round->ActionTimes[current] = Now();
    // The score must be written before this test, since it may be the one that completes the third
    // round. In that case neither side is waited for; otherwise the turn passes to the other
    // player.
    ActivePlayer = IsMatchComplete() ? BOTH_PLAYERS : other;
    // The player's own score (not the opponent's, recorded between two swaps of the
    // indexes) settles the fee of the paid turn once the game is stored with it.
    const bool playersTurn = IsLoggedInPlayer(current);
    if (_isNew && score == FORFEIT_SCORE) {  // a new game left at once is never listed
        // This path returns before Save, so the callback that normally settles the fee does not
        // run and the fee has to be settled here.
        if (SocialHost* host = SocialHost::Current(); host && playersTurn) {
            host->SettleTurnFee();
            host->SaveProfile();
        }
        return true;
    }
    // The flag is cleared before saving, so a later score does not list the game again; the
    // callback works with the copied value.
    const bool listing = std::exchange(_isNew, false);
    // A weak pointer lets the game be released while the save is under way; the callback then does
    // nothing.
    std::weak_ptr<ObjectBase> weak = weak_from_this();
    Save([weak, listing, playersTurn](bool, const Error&) {
        auto game = std::static_pointer_cast<Game>(weak.lock());
        if (!game) return;
        SocialHost* host = SocialHost::Current();
        if (host && (listing || playersTurn)) {
            if (listing) host->AddGame(game);
            if (playersTurn) host->SettleTurnFee();
            host->SaveProfile();
        }
        if (listing) game->SendPushNotif();
    });
    // A game that was already listed notifies without waiting for the save. A new one notifies
    // from the callback, after the host, if there is one, has added it.
    if (!listing) SendPushNotif();
    return true;
}

// False when nobody is logged in, unlike DetermineIndexes, where an empty id can match. A fee is
// therefore not settled without a real user.
bool Game::IsLoggedInPlayer(int32_t index) const {
    const auto& player = index == PLAYER_1 ? Player1 : Player2;
    const auto userId = Session::CurrentUserId();
    return player && userId && player->Id == *userId;
}

// The third round alone decides, because scores go into the first incomplete round and so the
// third is reached last.
bool Game::IsMatchComplete() const {
    const Round* third = RoundOf(CurrentMatch, Match::NUM_ROUNDS - 1);
    return third && third->IsComplete();
}

int32_t Game::GetMatchScore(int32_t playerIndex, const Match& match) {
    int32_t total = 0;
    // Negative entries count as 0, so special values such as a forfeit do not reduce the total:
    // 120, -1 and 80 give 200.
    for (const Round& round : match.Rounds) total += std::max(0, round.Scores.at(playerIndex));
    return total;
}

int32_t Game::GetMatchScore(int32_t playerIndex) {
    return GetMatchScore(playerIndex, GetMatchToBeShown());
}

int32_t Game::DetermineWinner(const Match& match) {
    // The comparison is strict, so a tie such as 300 to 300 goes to PLAYER_1.
    return GetMatchScore(PLAYER_2, match) > GetMatchScore(PLAYER_1, match) ? PLAYER_2 : PLAYER_1;
}

int32_t Game::GetWinningPlayerInd() const {
    return IsMatchComplete() ? DetermineWinner(CurrentMatch) : -1;
}

void Game::StartNextMatch() {
    if (!IsMatchComplete()) {
        Log::Error("[GAME] Cannot start new match when previous match is not complete");
        return;
    }
    // The finished match has to be counted and archived before CurrentMatch is overwritten. The
    // player who calls this gets the first turn and becomes the new match's StartingUser.
    _winCount[static_cast<size_t>(DetermineWinner(CurrentMatch))] += 1;
    OldMatches.push_back(CurrentMatch);
    CurrentMatch = MakeNewMatch(NextMatchNumber());
    ActivePlayer = GetCurrentPlayerInd();
    Save(nullptr);
}

void Game::ResignFromGame(SaveCallback callback) {
    _isCompleted = true;
    // Set before saving so that the stored game carries it. With NEITHER_PLAYER,
    // GetCurrentPlayerIsActive is false for both sides.
    ActivePlayer = NEITHER_PLAYER;
    Save(std::move(callback));
    AppEvent::Instance().GameResigned();
}

void Game::RecordRoundSeen(const Match& /*match*/, Round& round) {
    round.HasSeenOutcome.at(GetCurrentPlayerInd()) = true;
    Save(nullptr);
}

// ---- views -----------------------------------------------------------------------

const Match& Game::GetMatchToBeShown() {
    // After StartNextMatch the previous match stays on show until the current player has seen the
    // outcome of its third round. The flag is kept per player, so the two sides can be shown
    // different matches.
    if (!OldMatches.empty()) {
        const Round* third = RoundOf(OldMatches.back(), Match::NUM_ROUNDS - 1);
        if (third && !third->HasSeenOutcome[GetCurrentPlayerInd()]) return OldMatches.back();
    }
    return CurrentMatch;
}

// Looks first for an unseen final round of the previous match, then for the latest round of the
// current match that the opponent has scored and this player has not seen, and falls back on the
// third round. With rounds 0 and 1 both scored by the opponent and unseen, round 1 is returned.
// The pointer must not be kept across StartNextMatch, which changes both lists.
const Round* Game::GetRoundToShow() {
    const int32_t current = GetCurrentPlayerInd();
    const int32_t other = GetOtherPlayerInd();
    if (!OldMatches.empty()) {
        const Round* third = RoundOf(OldMatches.back(), Match::NUM_ROUNDS - 1);
        if (third && !third->HasSeenOutcome[current]) return third;
    }
    for (auto it = CurrentMatch.Rounds.rbegin(); it != CurrentMatch.Rounds.rend(); ++it)
        if (it->HasScore(other) && !it->HasSeenOutcome[current]) return &*it;
    return RoundOf(CurrentMatch, Match::NUM_ROUNDS - 1);
}

int64_t Game::GetLastActionTime() const {
    const Round* first = RoundOf(CurrentMatch, 0);
    // A match counts as started once either player has a time in its first round. Until then the
    // last action is the later time of the previous match's third round: 100 and 160 give 160. A
    // game with no previous match reports the present time.
    const bool started = first && (first->ActionTimes[0] != Round::NO_TIME ||
                                   first->ActionTimes[1] != Round::NO_TIME);
    if (!started) {
        if (OldMatches.empty()) return Now();
        const Round* third = RoundOf(OldMatches.back(), Match::NUM_ROUNDS - 1);
        return third ? std::max(third->ActionTimes[0], third->ActionTimes[1]) : Now();
    }
    int64_t latest = Round::NO_TIME;
    for (const Round& round : CurrentMatch.Rounds)
        latest = std::max({latest, round.ActionTimes[0], round.ActionTimes[1]});
    return latest;
}

// Gives the city to show for the round to be played, or for the round on show when none is left. A
// city the player has not unlocked is replaced for display; the round itself keeps its own Locale.
// Without a host the round's city is used as it is.
const City* Game::GetLocale() {
    const Round* round = GetRoundToBePlayed();
    if (!round) round = GetRoundToShow();
    if (!round) return nullptr;
    std::string name = round->Locale;
    const SocialHost* host = SocialHost::Current();
    if (!host || host->HasUnlockedCity(name)) {
        _tempLocale.clear();
    } else {
        // The replacement is drawn once and kept, so repeated calls do not jump between cities. It
        // is dropped when a call finds the round's own city unlocked, and it is not stored with
        // the game.
        if (_tempLocale.empty()) {
            const auto picks = GetRandomLocales(1);
            if (!picks.empty()) _tempLocale = picks.front();
        }
        name = _tempLocale;
    }
    const auto* city = GameDataManager::GetAllCities().Find(name);
    if (!city) {
        Tagged(LogLevel::Warning, "GetLocale: no city named '" + name + "'");
        return nullptr;
    }
    return city->get();
}

void Game::SendPushNotif() {
    const int32_t current = GetCurrentPlayerInd();
    const SocialBotUser* opponent = GetOtherPlayer();
    if (!opponent) return;
    const SocialBotUser me = LoggedInPlayer();
    // A name without a blank is kept whole, because find then returns npos and substr takes
    // everything: "Anonymous" stays "Anonymous".
    const std::string firstName = me.Name.substr(0, me.Name.find(' '));
    const char* id = CurrentMatch.StartingUser == current ? "challenge" : "played_turn";
    const std::string message = Localization::Get("social", id, {{"{name}", firstName}});
    opponent->SendNotification(*this, message);
}

void Game::AddRoundCompletedFields(Game* game, AppEvent::RoundCompletedParams& params) {
    // Having no game is the normal case of a solo round, and a game without rounds is reported the
    // same way.
    if (!game || game->CurrentMatch.Rounds.empty()) {
        params.typeOfGame = "solo";
        params.originator = true;
        params.round = 0;
        params.won = params.rematch = params.socialBot = false;
        return;
    }
    const int32_t toPlay = game->GetRoundToBePlayedIndex();
    const int32_t current = game->GetCurrentPlayerInd();
    const int32_t other = game->GetOtherPlayerInd();
    const SocialBotUser* opponent = game->GetOtherPlayer();
    params.typeOfGame = "social";
    params.originator = current == PLAYER_1 || game->OldMatches.size() % 2 == 1;
    params.round = toPlay < 0 ? 1 : toPlay + 1;
    // Won: the player leads the match being played.
    params.won =
        GetMatchScore(current, game->CurrentMatch) > GetMatchScore(other, game->CurrentMatch);
    params.rematch = !game->OldMatches.empty();
    params.socialBot = opponent && opponent->IsSocialBotUser;
}

// ---- builders --------------------------------------------------------------------

std::optional<int32_t> Game::MatchNumberOf(const std::string& uniqueId) {
    // Reads the middle part of an id made by MakeNewMatch: "1700000000_4_2" gives 4. The "+" that
    // NormalizeRounds appends comes after the second underscore, so padded rounds still yield
    // their number.
    const size_t first = uniqueId.find('_');
    if (first == std::string::npos) return std::nullopt;
    const size_t second = uniqueId.find('_', first + 1);
    if (second == std::string::npos) return std::nullopt;
    int32_t number = 0;
    const char* begin = uniqueId.data() + first + 1;
    const char* end = uniqueId.data() + second;
    const auto [ptr, error] = std::from_chars(begin, end, number);
    // The whole middle part must be a non-negative number that fits; "4x", an empty part or an
    // overflow gives no number instead of a partial one.
    if (error != std::errc() || ptr != end || begin == end || number < 0) return std::nullopt;
    return number;
}

int32_t Game::NextMatchNumber() {
    // Every match's round ids share the game's creation time as prefix, and games made
    // in the same second share it too: the number goes past every number this game's
    // matches carry (stored ones included) and every number given out in this run.
    int32_t next = std::max(static_cast<int32_t>(OldMatches.size()), _matchNum);
    // Raises next above the number in each readable round id. With two old matches, _matchNum at 3
    // and a stored id carrying 5, next goes from 3 to 6 and _matchNum becomes 7.
    auto passUsed = [&next](const Match& match) {
        for (const Round& round : match.Rounds) {
            if (const auto used = MatchNumberOf(round._uniqueId)) next = std::max(next, *used + 1);
        }
    };
    passUsed(CurrentMatch);
    for (const Match& match : OldMatches) passUsed(match);
    // Keeps _matchNum at the next free number, which InitialSetup uses directly without scanning
    // any ids.
    _matchNum = next + 1;
    return next;
}

Match Game::MakeNewMatch(int32_t matchNum) {
    // The rounds of a match share one seed and differ by id: creation time 1700000000 and match 4
    // give "1700000000_4_0" to "1700000000_4_2".
    const int64_t seed = Now();
    const std::string prefix = std::to_string(_creationTime) + "_" + std::to_string(matchNum) + "_";
    const auto cities = GetRandomLocales(Match::NUM_ROUNDS);
    Match match;
    for (int i = 0; i < Match::NUM_ROUNDS; ++i) {
        // The list of cities is empty when none is open at the player's level; the rounds are
        // still made, with an empty city, so that the match keeps its full length.
        const std::string city = static_cast<size_t>(i) < cities.size() ? cities[i] : "";
        match.Rounds.push_back(MakeNewRound(city, 2, seed, prefix + std::to_string(i)));
    }
    match.StartingUser = GetCurrentPlayerInd();
    return match;
}

Round Game::MakeNewRound(const std::string& locale, int32_t numCards, int64_t seed,
                         const std::string& uniqueId) {
    Round round;
    round._uniqueId = uniqueId;
    round.Locale = locale;
    round.NumCards = numCards;
    round._seed = seed;
    return round;
}

// Returns either numNeeded names or, when no city is open at the logged-in user's level, an empty
// list, which callers must allow for.
std::vector<std::string> Game::GetRandomLocales(int numNeeded) {
    const int32_t level = Global::CurrentUserData().GetLevel();
    std::vector<std::string> eligible;
    for (const auto& [key, city] : GameDataManager::GetAllCities())
        if (city && city->LevelNeeded <= level) eligible.push_back(city->CityName);
    std::vector<std::string> picks;
    if (eligible.empty()) {
        Tagged(LogLevel::Error, "GetRandomLocales: no city is open at the player's level");
        return picks;
    }
    // Each pick is drawn from the full list, so a city can come up more than once; with a single
    // open city all picks are the same.
    for (int i = 0; i < numNeeded; ++i)
        picks.push_back(
            eligible[static_cast<size_t>(Random::Range(0, static_cast<int>(eligible.size())))]);
    return picks;
}

// ---- stored form -----------------------------------------------------------------

Value Game::PlayerEntry(const SocialBotUser& player) const {
    // The logged-in user is stored as an account and anyone else in the player form. ReadPlayer
    // tells the two apart by the "isSocialBotUser" flag, so a change to either form has to be
    // matched there.
    const auto userId = Session::CurrentUserId();
    if (Session::CurrentUser && userId && player.Id == *userId)
        return Value(Session::CurrentUser->SaveParameters());
    return Value(player.SaveToDictionary());
}

// The keys must agree with those in LoadMembers. The indexes, _isNew, _tempLocale and _matchNum
// are left out: the indexes depend on who is logged in, and NextMatchNumber recovers used numbers
// from the round ids.
ValueMap Game::ToStoredForm() const {
    ValueMap data;
    if (Player1) data.Set("player1", PlayerEntry(*Player1));
    if (Player2) data.Set("player2", PlayerEntry(*Player2));
    data.Set("currentMatch", Value(CurrentMatch.ToJSON()));
    data.Set("winCount", Value(ValueList{Value(_winCount[0]), Value(_winCount[1])}));
    data.Set("isCompleted", _isCompleted);
    data.Set("activePlayer", ActivePlayer);
    data.Set("creationTime", _creationTime);
    data.Set("botUpdate", BotUpdate);
    ValueList old;
    for (const Match& match : OldMatches) old.push_back(Value(match.ToJSON()));
    data.Set("oldMatches", Value(std::move(old)));
    return data;
}

void Game::Save(SaveCallback callback) {
    // Merges into ObjectData key by key, so entries not produced by ToStoredForm stay. The
    // temporary map lives until the loop ends, which allows its values to be moved out.
    for (auto& [key, value] : ToStoredForm()) ObjectData.Set(key, std::move(value));
    MarkDirty();
    ObjectBase::Save(std::move(callback));
}

void Game::Load(const ValueMap& data) {
    _loadFailed = false;
    // Bad data does not reach the caller as a SocialDataError; _loadFailed records it instead, and
    // the repairs below run in either case.
    try {
        LoadMembers(data);
    } catch (const SocialDataError&) {
        _loadFailed = true;  // logged where it was found; the values read so far stay
    }
    // Whatever was read, the match being played has its three rounds: a game whose
    // match was missing or damaged stays playable from its first round.
    NormalizeRounds(CurrentMatch);
    // Has to follow the reading of the players, since it compares the first player's id with the
    // logged-in user's.
    DetermineIndexes();
}

// The order decides what survives a failure: a winCount of the wrong kind leaves the players,
// current match and turn loaded but oldMatches unread. Simple values that cannot be converted keep
// what they had and do not stop the load.
void Game::LoadMembers(const ValueMap& data) {
    if (const Value* p1 = data.Find("player1")) Player1 = ReadPlayer(*p1);
    if (const Value* p2 = data.Find("player2")) Player2 = ReadPlayer(*p2);
    if (const Value* match = data.Find("currentMatch")) {
        const ValueMap* map = match->TryMap();
        if (!map)
            Fail(std::string("[GAME] Error invalid Game, Match Dictionary<string, ") +
                 "object> expected: " + match->KindName());
        CurrentMatch = Match::FromJSON(*map);
    }
    if (const Value* v = data.Find("activePlayer"))
        ActivePlayer = ConvertValue<int32_t>(*v).value_or(ActivePlayer);
    if (const Value* v = data.Find("botUpdate"))
        BotUpdate = ConvertValue<int64_t>(*v).value_or(BotUpdate);
    if (const Value* v = data.Find("isCompleted"))
        _isCompleted = ConvertValue<bool>(*v).value_or(_isCompleted);
    if (const Value* v = data.Find("creationTime")) {
        // Only an integer is accepted, because this value becomes the prefix of new round ids;
        // anything else is replaced by the present time.
        if (v->IsInt()) {
            _creationTime = v->AsInt();
        } else {
            Log::Warning(std::string("[GAME] _creationTime - Development data found: ") +
                         v->KindName());
            _creationTime = Now();
        }
    }
    if (const Value* v = data.Find("winCount")) {
        const ValueList* list = v->TryList();
        if (!list) Fail(std::string("[GAME] Load Win Count invalid data type: ") + v->KindName());
        // Entries beyond the second are ignored, and missing or unreadable ones count as 0: a list
        // holding just 2 gives {2, 0}.
        _winCount = {0, 0};
        for (size_t i = 0; i < _winCount.size() && i < list->size(); ++i)
            _winCount[i] = ConvertValue<int32_t>((*list)[i]).value_or(0);
    }
    if (const Value* v = data.Find("oldMatches")) {
        const ValueList* list = v->TryList();
        if (!list) Fail(std::string("[GAME] Load Old Matches invalid data type: ") + v->KindName());
        // Cleared before reading, so loading replaces the history. When an item is invalid, the
        // matches read before it remain.
        OldMatches.clear();
        for (const Value& element : *list) {
            const ValueMap* map = element.TryMap();
            if (!map)
                Fail(std::string("[GAME] Load Old Matches invalid item dictionary: ") +
                     element.KindName());
            OldMatches.push_back(Match::FromJSON(*map));
            NormalizeRounds(OldMatches.back());
        }
    }
    Tagged(LogLevel::Info,
           "Online Game Data loaded: _creationTime " + std::to_string(_creationTime));
}

// Surplus rounds are cut from the end, and a short match is filled with unplayed ones, leaving
// existing scores alone. IsMatchComplete and the views depend on this, as they look at the third
// round.
void Game::NormalizeRounds(Match& match) {
    if (match.Rounds.size() == static_cast<size_t>(Match::NUM_ROUNDS)) return;
    Tagged(LogLevel::Warning, "Match with " + std::to_string(match.Rounds.size()) +
                                  " rounds kept at " + std::to_string(Match::NUM_ROUNDS));
    if (match.Rounds.size() > static_cast<size_t>(Match::NUM_ROUNDS))
        match.Rounds.resize(Match::NUM_ROUNDS);
    while (match.Rounds.size() < static_cast<size_t>(Match::NUM_ROUNDS)) {
        const std::string city = match.Rounds.empty() ? "" : match.Rounds.back().Locale;
        // Both strings are copied before push_back, which may move the list's storage. The added
        // "+" keeps ids distinct: a lone "17_4_0" is followed by "17_4_0+" and "17_4_0++".
        const std::string id = match.Rounds.empty() ? "" : match.Rounds.back()._uniqueId + "+";
        match.Rounds.push_back(MakeNewRound(city, 2, 0, id));
    }
}

namespace {
// Constructed during static initialisation, so the class-wide reset is registered without any game
// having been created.
const ProcessState::Registration registration{"Game", ProcessState::RANK_SOCIAL,
                                              &Game::ResetClassState};
}  // namespace

}  // namespace Kestrix
