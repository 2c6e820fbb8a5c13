/*
 * Simulates opponents by recording scores into games on their behalf. A challenge waits in the
 * host's BotGames list, becomes a game once its start time has come and gets its first score at
 * once. Later turns go through ConditionallyPlayTurn, which draws a score around the player's own.
 * Both paths end in PlayTurn, which hands the move back to the player. FindOpponent supplies users
 * for new games and marks them so that ConditionallyPlayTurn will act for them.
 */
#include "social/SocialBot.h"

#include "gamedata/SimpleRecords.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "profile/Preferences.h"
#include "social/Game.h"
#include "social/SocialHost.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

int64_t Now() {
    return DateUtil::GetUTCTimeStampInSeconds();
}

int32_t GetInt(const char* key, int32_t fallback) {
    return GameDataManager::GetGlobal<int32_t>(key, fallback);
}

// The upper bound of Range is exclusive, so the fallback values give 3400 to 4599.
int32_t BaseScore() {
    const int32_t inc = GetInt("base_bot_score_increment", 600);
    return GetInt("base_bot_score", 4000) + Random::Range(-inc, inc);
}

SocialHost* RequireHost(const char* what) {
    SocialHost* host = SocialHost::Current();
    if (!host) Log::Warning(std::string(SocialBot::LOG_TAG) + " " + what + ": no profile linked");
    return host;
}

// The key is drawn from the same map that Find searches, and a null or empty map has already
// returned without a key.
std::optional<SocialBotUser> RandomDetailsOpponent() {
    const auto* details = GameDataManager::GetSocialBotDetails();
    const auto key = SocialBot::GetRandomKey(details);
    if (!key) return std::nullopt;
    return SocialBot::MakeOpponent(**details->Find(*key));
}

}  // namespace

std::optional<std::string> SocialBot::GetRandomKey(const RecordMap<SocialBotDetail>* details) {
    if (!details || details->empty()) return std::nullopt;
    const int index = Random::Range(0, static_cast<int>(details->size()));
    auto it = details->begin() + index;
    return it->first;
}

SocialBotUser SocialBot::MakeOpponent(const SocialBotDetail& detail) {
    return SocialBotUser::Make(detail.Name, detail.Url, 0, 0, Random::Range(10, 20), 0);
}

bool SocialBot::StartGameNotif(const std::string& notifName, int64_t delay) {
    if (!GameDataManager::GetGlobal<bool>("social_bot_on", false)) return false;
    std::optional<SocialBotUser> opponent = RandomDetailsOpponent();
    if (!opponent) {
        Log::Error(std::string(LOG_TAG) + " StartGameNotif - Invalid random bot selected");
        return false;
    }
    SocialHost* host = RequireHost("StartGameNotif");
    if (!host) return false;
    BotGame challenge;
    challenge.User = *opponent;
    challenge.StartTime = Now() + delay;
    host->BotGames().push_back(challenge);
    host->ScheduleNotification(
        notifName, Localization::Get("social", "challenge", {{"{name}", opponent->Name}}),
        challenge.StartTime);
    return true;
}

void SocialBot::ConditionallyCreateGames() {
    SocialHost* host = SocialHost::Current();
    if (!host) return;
    std::vector<BotGame> due;
    std::vector<BotGame> waiting;
    const int64_t now = Now();
    for (BotGame& challenge : host->BotGames())
        (challenge.StartTime > now ? waiting : due).push_back(std::move(challenge));
    // Written back before any game is created, so a challenge is already off the list while its
    // game is being made.
    host->BotGames() = std::move(waiting);
    for (const BotGame& challenge : due) {
        std::shared_ptr<Game> game = Game::Create(challenge.User);
        PlayTurn(*game, BaseScore());
    }
}

// Round index 1 lands within the increment around the player's first score. Later rounds subtract
// from the player's second score, and capping the draw at that score keeps the result from going
// below zero: with 300 and an increment of 600 the draw is 0 to 299, giving 1 to 300.
int32_t SocialBot::DrawScore(const Game& game, int32_t roundIndex) {
    const int32_t inc = GetInt("base_bot_score_increment", 600);
    const auto player = [&game](size_t round) {
        return game.CurrentMatch.Rounds.at(round).Scores[Game::PLAYER_1];
    };
    switch (roundIndex) {
        case 0:
            return BaseScore();
        case 1:
            return player(0) + Random::Range(std::min(0, -inc), inc);
        default:
            return player(1) - Random::Range(0, std::min(player(1), inc));
    }
}

void SocialBot::ConditionallyPlayTurn(const std::shared_ptr<Game>& game) {
    if (!game) return;
    const SocialBotUser* opponent = game->GetOtherPlayer();
    if (!opponent || !opponent->IsSocialBotUser) return;
    const int32_t round = game->GetRoundToBePlayedIndex();
    if (round < 0 || game->IsCompleted()) return;
    // The preference replaces only the waiting time; the checks before and after it still apply.
    const bool due = Now() - game->GetLastActionTime() >= game->BotUpdate ||
                     Preferences::GetPref("fastBotTurns");
    if (!due || game->GetCurrentPlayerIsActive()) return;
    PlayTurn(*game, DrawScore(*game, round));
}

void SocialBot::PlayTurn(Game& game, int32_t score) {
    // Looked up before the swap, which changes who counts as the other player.
    const int32_t other = game.GetOtherPlayerInd();
    auto& opponent = other == Game::PLAYER_1 ? game.Player1 : game.Player2;
    if (opponent) opponent->LastLoginTime = Now();
    // The opponent is the current player only while the score is recorded; the second swap
    // restores the player's view. Integer division drops the last digit, so 4237 is recorded as
    // 4230.
    game.SwapPlayerIndexes();
    game.RecordRoundScore(score / 10 * 10);
    game.SwapPlayerIndexes();
    // The player's turn next; a match the opponent has just completed stays complete.
    if (!game.IsMatchComplete()) game.ActivePlayer = game.GetCurrentPlayerInd();
}

void SocialBot::FindOpponent(OpponentCallback callback) {
    auto fallback = [callback = std::move(callback)](std::optional<SocialBotUser> user) {
        if (!user) {
            Log::Info(std::string(LOG_TAG) + " No other player found; a simulated opponent plays");
            user = RandomDetailsOpponent();
        }
        // Backend users get the mark too, because ConditionallyPlayTurn skips opponents without
        // it.
        if (user) user->IsSocialBotUser = true;
        callback(std::move(user));
    };
    if (SocialHost* host = SocialHost::Current()) {
        host->FindRandomUser(std::move(fallback));
    } else {
        // Without a host the callback runs before FindOpponent returns.
        fallback(std::nullopt);
    }
}

}  // namespace Kestrix
