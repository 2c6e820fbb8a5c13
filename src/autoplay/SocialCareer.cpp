/*
 * Plays social turns one at a time and turns each into a JSON line. Login must succeed first,
 * since it creates the autoplayer that PlayTurn needs. A turn then moves the clock ahead, opens
 * the social menu, chooses between a new game and a waiting one, plays the round and sees its
 * results through. The totals are not kept here but counted from the profile's games whenever a
 * line or summary is made.
 */
#include "autoplay/SocialCareer.h"

#include <algorithm>

#include "backend/Global.h"
#include "platform/Random.h"
#include "profile/UserData.h"
#include "social/BotGame.h"
#include "social/Game.h"
#include "ui/SocialMenu.h"

namespace Kestrix {
namespace {

// Null entries in the profile's list are skipped rather than counted.
int ActiveGames(const UserData& profile) {
    const auto& games = profile.GetGames();
    return static_cast<int>(std::count_if(
        games.begin(), games.end(), [](const auto& game) { return game && !game->IsCompleted(); }));
}

}  // namespace

// The options are copied before they are moved into the career. This relies on _options being
// declared ahead of _career, since members initialize in declaration order.
SocialCareer::SocialCareer(Career::Options options)
    : _options(options), _career(std::move(options)), _driver(_career) {
    Clock::Install(&_clock);
}

SocialCareer::~SocialCareer() {
    // The autoplayer was built on the career's game, so it goes while that game still exists.
    _player.reset();
}

bool SocialCareer::Login(std::string& error) {
    if (!_career.Login(error)) return false;
    _player = std::make_unique<Autoplayer>(_options.round, _career.Game());
    return true;
}

std::optional<SocialCareer::Line> SocialCareer::PlayTurn(std::string& error) {
    if (!_player) {
        error = "not logged in";
        return std::nullopt;
    }
    _clock.Skip(SocialBotUser::HOUR_AND_HALF);
    SubMenu_Social* menu = _driver.OpenSocialMenu(error);
    if (!menu) return std::nullopt;
    UserData& profile = Global::CurrentUserData();
    PlayerList* mine = menu->ListOf(PlayerListType::YourTurn);
    const bool waiting = mine && !mine->Buttons().empty();
    // A new game is also asked for when none is waiting, even with two active, so the number of
    // games can pass MAX_GAMES.
    const bool newGame = ActiveGames(profile) < MAX_GAMES || !waiting;
    // Each round's deal follows from the seed and the turn's number alone.
    Random::InitState(_options.round.seed ^
                      static_cast<uint32_t>((_turnsPlayed + 1) * 0x9E3779B9u));
    std::shared_ptr<Game> game = _driver.EnterTurn(newGame, error);
    if (!game) return std::nullopt;
    // These are read before the round so that the line describes the turn being played, whatever
    // the game moves on to afterwards. With two old matches, the match number is 3.
    const int32_t me = game->GetCurrentPlayerInd();
    const int32_t roundIndex = game->GetRoundToBePlayedIndex();
    const size_t matchNumber = game->OldMatches.size() + 1;
    const Autoplayer::Result result = _player->PlayRound(2, false);
    if (!result.finished) {
        error = "the social round did not finish";
        return std::nullopt;
    }
    if (!_driver.FinishTurn(error)) return std::nullopt;
    ++_turnsPlayed;
    Line line;
    line["turn"] = _turnsPlayed;
    line["new_game"] = newGame;
    const SocialBotUser* opponent = game->GetOtherPlayer();
    line["opponent"] = opponent ? opponent->Name : "";
    line["match"] = matchNumber;
    // The index counts from zero. A negative one has no round to look up, so "recorded" becomes
    // -1.
    line["round"] = roundIndex + 1;
    line["city"] = result.city;
    line["score"] = result.score;
    // What the game holds for the round (the score, or a forfeit).
    line["recorded"] = roundIndex >= 0
                           ? game->CurrentMatch.Rounds[static_cast<size_t>(roundIndex)].Scores[me]
                           : -1;
    line["chips"] = profile.GetChips();
    line["social"] = SummaryJson();
    return line;
}

SocialCareer::Tally SocialCareer::Count() const {
    Tally tally;
    for (const auto& game : Global::CurrentUserData().GetGames()) {
        if (!game) continue;
        ++tally.games;
        const int32_t me = game->GetCurrentPlayerInd();
        // Forfeits count in an unfinished match too, but a win or loss only in a finished one. Any
        // winner other than the player counts as a loss.
        auto count = [&](const Match& match, bool finished) {
            for (const Round& round : match.Rounds)
                if (round.Scores[me] == Game::FORFEIT_SCORE) ++tally.forfeits;
            if (!finished) return;
            (Game::DetermineWinner(match) == me ? tally.matchesWon : tally.matchesLost) += 1;
        };
        for (const Match& match : game->OldMatches) count(match, true);
        count(game->CurrentMatch, game->IsMatchComplete());
    }
    return tally;
}

// Since the profile is counted anew, games from before this career are included.
SocialCareer::Line SocialCareer::SummaryJson() const {
    const Tally tally = Count();
    Line json;
    json["games"] = tally.games;
    json["matches_won"] = tally.matchesWon;
    json["matches_lost"] = tally.matchesLost;
    json["forfeits"] = tally.forfeits;
    return json;
}

}  // namespace Kestrix
