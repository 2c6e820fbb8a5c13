#pragma once
// SocialHost: what social play reaches outside its own records — the player's
// unlocked cities, the profile's list of games and scheduled challenges, the
// local-notification service and the backend's random-user search.
//
// The wiring installs one host (Install) when the profile and the services exist;
// tests install their own. Without a host the social rules that need one log a line
// and skip that step. Not owned; main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "social/BotGame.h"

namespace Kestrix {

class Game;

class SocialHost {
  public:
    using RandomUserCallback = std::function<void(std::optional<SocialBotUser> user)>;

    virtual ~SocialHost() = default;

    virtual bool HasUnlockedCity(const std::string& cityName) const = 0;
    // The profile's scheduled challenges ("botGames"), saved with its next save.
    virtual std::vector<BotGame>& BotGames() = 0;
    // Adds `game` to the profile's games (once).
    virtual void AddGame(const std::shared_ptr<Game>& game) = 0;
    virtual void SaveProfile() = 0;
    // The player's paid turn has its score stored: its held fee counts as spent
    // (it travels with the next profile save).
    virtual void SettleTurnFee() = 0;
    // A local notification `id` with `body`, shown at `time` (UTC seconds).
    virtual void ScheduleNotification(const std::string& id, const std::string& body,
                                      int64_t time) = 0;
    // A random other user of the backend as a player record, or none.
    virtual void FindRandomUser(RandomUserCallback callback) = 0;

    // The installed host, or nullptr.
    static SocialHost* Current() { return _current; }
    static void Install(SocialHost* host) { _current = host; }

  private:
    static inline SocialHost* _current = nullptr;
};

}  // namespace Kestrix
