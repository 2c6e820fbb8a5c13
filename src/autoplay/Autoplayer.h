#pragma once
// Autoplayer: plays one solo round by itself through the same taps a player makes
// — daubs, next-ball presses, bingo claims, card switches, dialog buttons — while
// game time advances frame by frame (1/60 s) as fast as the CPU allows.
//
// A "perfect" player reacts quickly and never errs. A "sloppy" one is slower and
// also makes wrong taps, early next-ball presses and false claims. The player's
// choices come from a generator of its own, seeded from the run's seed, so the
// deck and the cards are the same for both skills.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "autoplay/HeadlessGame.h"

namespace Kestrix {

class BingoCard;
class BingoCardSlot;

class Autoplayer {
  public:
    enum class Skill { Perfect, Sloppy };

    struct Options {
        int cards = 4;
        uint32_t seed = 1;
        Skill skill = Skill::Perfect;
        bool tablet = false;
        bool debugBuild = false;  // developer switches count only in debug builds
        std::string contentFile;
        std::string stringsDir;  // the string tables; empty: no texts
    };

    struct Result {
        int cards = 0;
        uint32_t seed = 0;
        std::string city;
        Skill skill = Skill::Perfect;
        std::vector<int> balls;
        int score = 0, xp = 0, coins = 0, chests = 0, keys = 0;
        std::map<std::string, int> stats;
        float timeUsed = 0, roundLength = 0;
        int penalties = 0, bingos = 0, extensions = 0;
        bool perfect = false;
        bool finished = false;
        int64_t frames = 0;
        int wrongTaps = 0, earlyNextBalls = 0, falseClaims = 0;
        std::map<std::string, int> powerupsUsed;  // by record name
        std::map<std::string, int> pickups;       // collected, by kind
    };

    // Plays in a game of its own, as a new player.
    explicit Autoplayer(const Options& options);
    // Plays in `game` (whose round is installed) with the current profile as it is.
    Autoplayer(const Options& options, HeadlessGame& game);

    // Plays a round of `Options::cards` cards to its end (or gives up after the
    // round's length plus two minutes of game time) and reports it. May be called
    // again for the next round.
    Result PlayRound() { return PlayRound(_options.cards); }
    // `startRound` false: the round has been started already (through the menus).
    Result PlayRound(int cards, bool startRound = true);

    static nlohmann::ordered_json ToJson(const Result& result);
    static const char* ToString(Skill skill);

    HeadlessGame& Game() { return _game; }
    // The run's own generator of the player's choices.
    std::mt19937& Choices() { return _player; }

  private:
    void Act();
    bool HandleDialog();
    bool HandleLastChance();
    bool ClaimIfAny();
    bool DaubCurrent();
    bool FirePowerUp();
    bool SloppyMistake();
    // Makes `card` tappable (switching cards through the selector); true when it is.
    bool Reach(BingoCard& card);
    bool Tap(const Node& node);
    float ThinkTime();
    bool Chance(double p);

    Options _options;
    std::unique_ptr<HeadlessGame> _ownGame;
    HeadlessGame& _game;
    std::mt19937 _player;
    double _nextActionTime = 0;
    Result _result;
};

}  // namespace Kestrix
