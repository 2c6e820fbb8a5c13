/*
 * Runs one player's rounds against the backend while stepping the headless game, so network
 * answers and frames advance in one loop. Login turns the server's reply into the global user and
 * profile, and makes the autoplayer last; PlayRound refuses to run without it. A round goes
 * through purchase, free spins, choice of city, menus, play and results, then waits for the
 * transactions to drain. Backend waits here go through RunUntil, which ends them on an error
 * notification or a time limit. Failures come back as false or an empty optional, with the text in
 * the caller's string. Clock, session and profile are process-wide, so careers must not overlap.
 */
#include "autoplay/Career.h"
#include "autoplay/MenuDriver.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "backend/Api.h"
#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "backend/Session.h"
#include "backend/TransactionManager.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "profile/AppUser.h"
#include "profile/Cache.h"
#include "profile/ObjectBase.h"
#include "profile/UserData.h"
#include "tutorial/Tutorial.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {
namespace {

HeadlessGame::Options GameOptions(const Autoplayer::Options& round) {
    HeadlessGame::Options game;
    game.platform.seed = round.seed;
    game.platform.tablet = round.tablet;
    game.platform.debugBuild = round.debugBuild;
    game.installRound = false;  // the game data comes from the backend first
    game.stringsDir = round.stringsDir;
    return game;
}

// Puts the step's name before the reason, as in "the static data: the backend did not answer in
// time". Returns false so that callers can return it directly.
bool Failed(const char* step, std::string& error) {
    error = std::string(step) + ": " + error;
    return false;
}

// Chips for `cards` cards in `city`: its card cost, and 2 for every further card.
int32_t RoundCost(const City& city, int cards) {
    // With a card cost of 5, three cards cost 5 + 2 * 2 = 9. `cards` must be at least 1.
    return city.CardCost + 2 * (cards - 1);
}

}  // namespace

Career::Career(Options options) : _options(std::move(options)), _game(GameOptions(_options.round)) {
    // Installed once _game exists, in place of the platform's clock, which the destructor puts
    // back.
    Clock::Install(&_clock);
    _store = std::make_unique<StoreManager>();  // starts with the game, after the login
    // The driver gets two ways to pass time: running frames until something holds, and moving the
    // clock. Waiting an hour for a free spin just adds 3600 to `skipped`, with no real delay.
    _economy = std::make_unique<EconomyDriver>(
        _game.dialogs,
        [this](const std::function<bool()>& done, std::string& error) {
            return RunUntil(done, error);
        },
        [this](int64_t seconds) { _clock.skipped += seconds; });
    if (_options.makeHttpClient) _http = _options.makeHttpClient();
    // The handler only records the text; RunUntil turns it into a failure on its next pass.
    // Nothing clears it, so later waits that are not already satisfied fail as well.
    _apiErrors = Api::Instance().ErrorEvent.Subscribe([this](Api::ErrorNotification notification) {
        _apiError = std::string("the backend failed: ") + Api::ToString(notification);
    });
}

// Takes down the users before what they use: the player, the economy driver and the store first,
// then the error subscription before the Api it listens to. The HTTP client is a member, so it
// outlives all of this body.
Career::~Career() {
    _player.reset();
    _economy.reset();
    _store.reset();
    _apiErrors = Subscription();
    TransactionManager::DestroyInstance();
    Api::DestroyInstance();
    Cache::Clear();
    Session::Reset();
    // The installed clock is a member of this object, so it must be replaced before the members
    // go.
    Clock::Install(&_game.platform.clock);
}

// TryInstance may find no manager, which counts as idle. The transaction under way is checked
// apart from the queue, so an empty queue alone is not enough.
bool Career::TransactionsIdle() {
    const TransactionManager* manager = TransactionManager::TryInstance();
    return !manager || (manager->QueueLength() == 0 && !manager->CurrentTransaction());
}

// The limit runs on the steady wall clock, so time skipped on the career's clock does not use it
// up. `done` is tested first: a condition that already holds succeeds without a frame, even if an
// error has been recorded.
bool Career::RunUntil(const std::function<bool()>& done, std::string& error) {
    using Wall = std::chrono::steady_clock;
    const auto deadline =
        Wall::now() + std::chrono::duration<double>(_options.networkTimeoutSeconds);
    while (!done()) {
        if (_apiError) {
            error = *_apiError;
            return false;
        }
        if (Wall::now() > deadline) {
            error = "the backend did not answer in time";
            return false;
        }
        if (_options.waitForNetwork) _options.waitForNetwork();
        _game.platform.Step();
    }
    return true;
}

bool Career::Login(std::string& error) {
    ObjectBase::RegisterClasses();
    BuildSettings::BaseUrl = _options.baseUrl;
    bool apiLoaded = false;
    Api::Instance().Init(BuildSettings::APPLICATION_ID, [&apiLoaded] { apiLoaded = true; });
    if (!RunUntil([&] { return apiLoaded; }, error)) return Failed("the configuration", error);

    bool dataLoaded = false;
    GameDataManager::LoadFromCloud([&dataLoaded] { dataLoaded = true; });
    if (!RunUntil([&] { return dataLoaded; }, error)) return Failed("the static data", error);
    // Data that loaded but is empty is refused here; without cities neither TutorialRound nor
    // ChooseRound has anything to offer.
    if (GameDataManager::GetAllCities().empty() || GameDataManager::GetLevels().empty()) {
        error = "the backend's static data has no cities or levels";
        return false;
    }

    // The device identity: registered once, signed in to from then on.
    ValueMap user;
    user.Set("anon", _options.player);
    user.Set("game", UserData::GenerateRandomName());
    user.Set("include_numbers", false);
    ValueMap params;
    params.Set("user", Value(std::move(user)));
    std::optional<TransactionResponse> answer;
    TransactionManager::Instance().Request(
        TransServiceType::UserRegister, std::move(params),
        [&answer](TransactionResponse response) { answer = std::move(response); });
    if (!RunUntil([&] { return answer.has_value(); }, error))
        return Failed("the registration", error);
    std::shared_ptr<AppUser> appUser;
    std::shared_ptr<UserData> profile;
    // An error answer, a missing entry or an object of another class leaves a pointer null, and
    // the check after this block reports them all alike.
    if (answer->Data && !answer->Error.IsError()) {
        try {
            if (const Value* v = answer->Data->Find("app_user"))
                appUser = std::dynamic_pointer_cast<AppUser>(ObjectBase::UpdateOrCreateObject(*v));
            if (const Value* v = answer->Data->Find("user_data"))
                profile = std::dynamic_pointer_cast<UserData>(ObjectBase::UpdateOrCreateObject(*v));
        } catch (const ObjectBaseError& e) {
            error = e.what();
            return false;
        }
    }
    if (!appUser || !profile) {
        error = "Didn't receive correct response from server";
        return false;
    }
    // Must come before the Save below, which would write over the stored profile.
    if (profile->LoadFailed()) {
        error = "the stored profile is damaged; it is left as it is";
        return false;
    }
    // The session and the globals are filled before listeners hear that the user data is loaded,
    // and before the round is installed, so both find the new profile in place.
    profile->User = appUser;
    Session::CurrentUser = appUser;
    Global::SetAppUser(appUser);
    Global::SetUserData(profile);
    GameDataManager::NotifyLoaded(GameDataLoadedFlag::UserDataLoaded);
    _game.InstallRound();

    // After any login: first-time items and the upgrade bonus. A new player's first
    // round is the tutorial round (PlayRound).
    profile->ConditionallyAddFirstTimeItems();
    profile->ConditionallyAwardUpgradeBonus();
    profile->Save();
    if (!RunUntil([] { return TransactionsIdle(); }, error))
        return Failed("the profile's first save", error);
    // This constructor keeps the current profile, where the other one would reset it to a new
    // player's.
    _player = std::make_unique<Autoplayer>(_options.round, _game);
    return true;
}

std::optional<std::pair<const City*, int>> Career::TutorialRound() {
    const City* first = GameDataManager::GetCityByDisplayIndex(1);
    if (!first) return std::nullopt;
    return std::make_pair(first, 1);
}

// Tries the unlocked cities from the highest level needed downwards and drops cards until the
// chips suffice. With 8 chips, a card cost of 5 and 4 cards wanted, the costs 11 and 9 are too
// high, and 2 cards for 7 are chosen.
std::optional<std::pair<const City*, int>> Career::ChooseRound() const {
    const UserData& profile = Global::CurrentUserData();
    std::vector<const City*> unlocked;
    for (const auto& [key, city] : GameDataManager::GetAllCities()) {
        if (city->LevelNeeded <= profile.GetLevel()) unlocked.push_back(city.get());
    }
    // The stable sort keeps the map's order for cities needing the same level, so the choice is
    // repeatable.
    std::stable_sort(unlocked.begin(), unlocked.end(), [](const City* a, const City* b) {
        return a->LevelNeeded > b->LevelNeeded;  // newest first
    });
    for (const City* city : unlocked) {
        // A city whose CardsNumber is below 1 is treated as allowing one card.
        int cards = std::min(_options.round.cards, std::max(city->CardsNumber, 1));
        while (cards > 0 && RoundCost(*city, cards) > profile.GetChips()) --cards;
        if (cards > 0) return std::make_pair(city, cards);
    }
    return std::nullopt;
}

std::optional<Career::Line> Career::PlayRound(std::string& error) {
    if (!_player) {
        error = "not logged in";
        return std::nullopt;
    }
    // Counts completed rounds: with purchaseEvery at 3 it buys before rounds 1, 4 and 7. A round
    // that fails after the purchase leaves the count alone, so another try buys again.
    const bool buys = _options.purchaseEvery > 0 && _roundsPlayed % _options.purchaseEvery == 0;
    if (buys && !BuyWithSandboxStore(PURCHASE_PRODUCT, error)) return std::nullopt;
    if (!_economy->SpinFreeSpins(error)) return std::nullopt;
    UserData& profile = Global::CurrentUserData();
    // Until the tutorial is finished, a round is the tutorial round: one card in the
    // first city, for free, as the new-player start begins it.
    const bool tutorial = !profile.HasSeenFlag(Tutorial::FINISHED_FLAG);
    auto choice = tutorial ? TutorialRound() : ChooseRound();
    // The choice is made again after each recovery step, so it stops as soon as one round is
    // affordable. The tutorial round is free and needs no recovery.
    for (int step = 0; !choice && !tutorial && step < _options.maxRecoveries; ++step) {
        if (!_economy->Recover(error)) return std::nullopt;
        choice = ChooseRound();
    }
    if (!choice) {
        error = "out of chips: no unlocked city's round is affordable";
        return std::nullopt;
    }
    const auto [city, cards] = *choice;
    // Only for the report; the chips themselves are paid in the menus.
    const int32_t cost = tutorial ? 0 : RoundCost(*city, cards);
    const int32_t levelBefore = profile.GetLevel();
    // Each round's deal follows from the seed and the round's number alone, whatever
    // frames the waits on the network took before it.
    Random::InitState(_options.round.seed ^
                      static_cast<uint32_t>((_roundsPlayed + 1) * 0x9E3779B9u));
    // Through the menus, as a person plays: the carousel, the card selection (which
    // pays), the round, then the results with their chests. The tutorial round comes
    // from the new-player start's welcome instead.
    MenuDriver menus(_game);
    const bool entered =
        tutorial ? menus.EnterTutorialRound(error) : menus.EnterRound(city->CityName, cards, error);
    if (!entered) return std::nullopt;
    // The menus have started the round already, so the card count passed here only goes into the
    // result.
    const Autoplayer::Result result = _player->PlayRound(cards, false);
    if (!result.finished) {
        error = "the round did not finish";
        return std::nullopt;
    }
    if (!menus.FinishResults(error)) return std::nullopt;
    if (!RunUntil([this] { return TransactionsIdle(); }, error)) return std::nullopt;
    // Moves on only when the backend has acknowledged everything, so a failed round keeps its
    // number, and with it its random seed, for another try.
    ++_roundsPlayed;
    Line line;
    line["round"] = _roundsPlayed;
    // Present only for a tutorial round, as "sandbox_purchase" is only for a round with a
    // purchase; readers must take a missing key as no.
    if (tutorial) line["tutorial"] = true;
    line["city"] = city->CityName;
    line["cards"] = cards;
    line["cost"] = cost;
    line["score"] = result.score;
    line["xp"] = result.xp;
    line["coins"] = result.coins;
    line["bingos"] = result.bingos;
    line["perfect"] = result.perfect;
    line["levels_gained"] = profile.GetLevel() - levelBefore;
    line["economy"] = _economy->Take().ToJson();
    if (buys) line["sandbox_purchase"] = PURCHASE_PRODUCT;
    line["profile"] = ProfileJson();
    return line;
}

bool Career::BuyWithSandboxStore(const std::string& product, std::string& error) {
    // Shared with the callback: an answer may come after a wait here has given up.
    auto outcome = std::make_shared<std::optional<bool>>();
    _store->PurchaseProduct(product, [outcome](bool success) { *outcome = success; });
    DialogScreenManager& dialogs = _game.dialogs;
    // Ends on either the dialog or an answer, since a purchase may be settled without asking. The
    // dialog is accepted only while there is no answer yet.
    if (!RunUntil([&] { return outcome->has_value() || dialogs.OpenCount() > 0; }, error))
        return Failed("the test purchase", error);
    if (!outcome->has_value()) dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    if (!RunUntil([&] { return outcome->has_value(); }, error))
        return Failed("the test purchase", error);
    // The first star reaches the shared optional, the second its value, which is the store's
    // success flag.
    if (!**outcome) {
        error = "the test purchase of " + product + " failed";
        return false;
    }
    return true;
}

// Reads the global profile at the time of the call, so it needs a finished login. The empty object
// and arrays are set first, so a new player's report still has those keys.
Career::Line Career::ProfileJson() const {
    const UserData& profile = Global::CurrentUserData();
    Line json;
    json["id"] = profile.Id.value_or("");
    json["level"] = profile.GetLevel();
    json["xp"] = profile.GetXp();
    json["chips"] = profile.GetChips();
    json["coins"] = profile.GetCoins();
    json["tutorial_finished"] = profile.HasSeenFlag(Tutorial::FINISHED_FLAG);
    json["inventory"] = Line::object();
    for (const auto& [item, count] : profile.Inventory()) json["inventory"][item] = count;
    json["cities_unlocked"] = Line::array();
    // Uses the same level test as ChooseRound, but lists the map's keys rather than the cities'
    // CityName.
    for (const auto& [key, city] : GameDataManager::GetAllCities()) {
        if (city->LevelNeeded <= profile.GetLevel()) json["cities_unlocked"].push_back(key);
    }
    json["achievements"] = Line::array();
    for (const auto& [id, progress] : profile.Achievements()) {
        // Achievements still in progress are left out.
        if (progress.Unlocked) json["achievements"].push_back(id);
    }
    return json;
}

}  // namespace Kestrix
