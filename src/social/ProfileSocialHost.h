#pragma once
// ProfileSocialHost: the SocialHost of a running game — the logged-in profile
// (Global::CurrentUserData) for unlocked cities, games and scheduled challenges, the
// application user's "_Random" query for opponents, and the game's notification
// service (NotificationService) for local notifications.
//
// The owner (the window's or the headless game's wiring) installs it for as long as
// it lives. Main thread only.
#include <functional>

#include "social/SocialHost.h"

namespace Kestrix {

class ProfileSocialHost final : public SocialHost {
  public:
    static constexpr const char* LOG_TAG = "[SocialHost]";
    // Game seconds the backend has to name a random user; a query with no answer by
    // then (a failed query is never answered) counts as no user found.
    static constexpr float RANDOM_USER_TIMEOUT = 20;
    using Scheduler =
        std::function<void(const std::string& id, const std::string& body, int64_t time)>;

    // Installs itself; `schedule` posts local notifications (empty: through the
    // game's notification service).
    explicit ProfileSocialHost(Scheduler schedule = {});
    ~ProfileSocialHost() override;
    ProfileSocialHost(const ProfileSocialHost&) = delete;
    ProfileSocialHost& operator=(const ProfileSocialHost&) = delete;

    bool HasUnlockedCity(const std::string& cityName) const override;
    std::vector<BotGame>& BotGames() override;
    void AddGame(const std::shared_ptr<Game>& game) override;
    void SaveProfile() override;
    void SettleTurnFee() override;
    void ScheduleNotification(const std::string& id, const std::string& body,
                              int64_t time) override;
    // The backend's random other user; none when there is no logged-in account, the
    // answer is not a user record, the only user found is the player, or no answer
    // came within RANDOM_USER_TIMEOUT. The callback runs once.
    void FindRandomUser(RandomUserCallback callback) override;

  private:
    Scheduler _schedule;
};

}  // namespace Kestrix
