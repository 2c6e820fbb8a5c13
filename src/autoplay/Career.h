#pragma once
// Career: one player's solo rounds in a row against a real backend, played by the
// autoplayer.
//
// Login: the configuration check, the static data from the backend, then the
// device identity is registered ("user.register"; an identity already known signs
// in to its account) and the two objects it answers become the logged-in
// application user and profile, with the first-time items and the upgrade bonus
// settled as after any login. Each round then pays its chips, is played, lands in
// the profile and is saved; the round's line is reported only once the backend has
// acknowledged everything the round sent, so a reported round is a stored one.
//
// Choices: a new player's first round is the tutorial round (one card in the first
// city, free), again until a bingo has been claimed in it; then the newest unlocked
// city the player can afford, as many cards as that city allows and the chips pay for
// (at most Options::round.cards). Before each round the free spins are spun; a player
// whose chips pay for no round goes to the slot machine or the shop as the game offers
// them, and without spins or coins waits for the next free spin (EconomyDriver): the
// career's clock is the real one plus the time it has waited.
//
// Test purchases: with Options::purchaseEvery N, before every Nth round (the first
// included) the career buys PURCHASE_PRODUCT with the sandbox store, confirming the
// test-purchase dialog as a player does; the spin it brings is spun before the round.
//
// The network is the caller's: it hands in the platform's HTTP client (made once
// the headless platform exists) and a way to wait for network activity.
//
// Main thread only. Every wait is bounded (Options::networkTimeoutSeconds).
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "autoplay/Autoplayer.h"
#include "autoplay/EconomyDriver.h"
#include "autoplay/HeadlessGame.h"
#include "backend/SimpleHttpClient.h"
#include "economy/StoreManager.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/HttpClient.h"

namespace Kestrix {

class Career {
  public:
    using Line = nlohmann::ordered_json;

    struct Options {
        Autoplayer::Options round;  // skill, seed, tablet, debug build; cards = the most cards
        int rounds = 1;
        std::string baseUrl;  // the backend, e.g. "http://127.0.0.1:8787/"
        std::string player;   // the device identity the backend knows the player by
        std::function<std::unique_ptr<HttpClient>()> makeHttpClient;
        // Sleeps until the network may have news (a few milliseconds at most).
        std::function<void()> waitForNetwork;
        double networkTimeoutSeconds = 30;
        // Steps towards chips before a round that none pays for is given up.
        int maxRecoveries = 40;
        // A sandbox-store purchase before every this many rounds; 0: none.
        int purchaseEvery = 0;
    };

    // What a test purchase of the career buys: one spin of the slot machine.
    static constexpr const char* PURCHASE_PRODUCT = "1_spin";

    explicit Career(Options options);
    ~Career();
    Career(const Career&) = delete;
    Career& operator=(const Career&) = delete;

    // Logs in; false with `error` set when the backend could not be reached or
    // answered something unusable.
    bool Login(std::string& error);
    // Plays the next round and reports its line; none (with `error`) when no round
    // can be played or its results could not be stored.
    std::optional<Line> PlayRound(std::string& error);
    // The profile as the final line reports it.
    Line ProfileJson() const;

    HeadlessGame& Game() { return _game; }
    StoreManager& Store() { return *_store; }
    // Seconds the career has let pass on its clock so far.
    int64_t WaitedSeconds() const { return _clock.skipped; }

    // Frames until `done` holds, waiting on the network in between; false on time-out
    // or when the backend raised an error notification.
    bool RunUntil(const std::function<bool()>& done, std::string& error);
    // Nothing is queued or under way with the backend.
    static bool TransactionsIdle();

  private:
    // The newest unlocked city with the most cards the chips pay for; none when the
    // chips pay for no card anywhere.
    std::optional<std::pair<const City*, int>> ChooseRound() const;
    // The tutorial round: one card in the first city.
    static std::optional<std::pair<const City*, int>> TutorialRound();
    // Buys `product` with the sandbox store through its confirmation dialog; false (with
    // `error`) when the purchase failed or did not finish in time.
    bool BuyWithSandboxStore(const std::string& product, std::string& error);

    // Real UTC time (profile times are real times) plus the time the career has waited.
    struct CareerClock final : Clock {
        int64_t NowUtcSeconds() const override { return system.NowUtcSeconds() + skipped; }
        SystemClock system;
        int64_t skipped = 0;
    };

    Options _options;
    CareerClock _clock;
    HeadlessGame _game;
    std::unique_ptr<StoreManager> _store;
    std::unique_ptr<EconomyDriver> _economy;
    std::unique_ptr<HttpClient> _http;
    SimpleHttpClient _simpleHttp;
    std::unique_ptr<Autoplayer> _player;
    Subscription _apiErrors;
    std::optional<std::string> _apiError;
    int _roundsPlayed = 0;
};

}  // namespace Kestrix
