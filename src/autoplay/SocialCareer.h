#pragma once
// SocialCareer: a career of social turns against a real backend, played through the
// social menus by the autoplayer. The player keeps up to MAX_GAMES games going: with
// fewer it starts a new one (an opponent from the backend's other users, else a
// simulated one), otherwise it plays the game waiting longest for it — a complete
// match's play-now opens the rematch.
//
// The opponents play on an accelerated clock: before each visit of the social menu
// the game's clock (the UTC time stamps of the social records) jumps ahead by the
// longest delay an opponent waits, so every opponent whose turn came due plays at
// the menu's refresh, as after a real hour and a half.
//
// Main thread only. Every wait is bounded (the career's network time-out, the
// drivers' game-time limits).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "autoplay/Career.h"
#include "autoplay/SocialDriver.h"
#include "platform/Clock.h"

namespace Kestrix {

class SocialCareer {
  public:
    using Line = nlohmann::ordered_json;
    static constexpr int MAX_GAMES = 2;

    // The system clock, ahead by what the career has skipped.
    class AcceleratedClock final : public Clock {
      public:
        int64_t NowUtcSeconds() const override { return _system.NowUtcSeconds() + _skipped; }
        void Skip(int64_t seconds) { _skipped += seconds; }

      private:
        SystemClock _system;
        int64_t _skipped = 0;
    };

    struct Tally {
        int games = 0, matchesWon = 0, matchesLost = 0, forfeits = 0;
    };

    explicit SocialCareer(Career::Options options);
    ~SocialCareer();
    SocialCareer(const SocialCareer&) = delete;
    SocialCareer& operator=(const SocialCareer&) = delete;

    bool Login(std::string& error);
    // Plays the next social turn and reports its line; none (with `error`) when no
    // turn could be played or its results could not be stored.
    std::optional<Line> PlayTurn(std::string& error);
    // Over the profile's games: the games, the finished matches the player won and
    // lost, and the rounds the player forfeited.
    Tally Count() const;
    // The final line's social part: "games", "matches_won", "matches_lost", "forfeits".
    Line SummaryJson() const;
    Career& Base() { return _career; }
    AcceleratedClock& GameClock() { return _clock; }

  private:
    AcceleratedClock _clock;
    Career::Options _options;
    Career _career;
    SocialDriver _driver;
    std::unique_ptr<Autoplayer> _player;
    int _turnsPlayed = 0;
};

}  // namespace Kestrix
