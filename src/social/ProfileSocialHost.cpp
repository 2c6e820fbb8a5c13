/*
 * Connects social play to the logged-in profile, the account's random-user query and local
 * notifications. The object registers itself as the current SocialHost on construction and
 * withdraws on destruction. The profile is looked up through Global on every call instead of being
 * kept, so a call acts on whichever profile is current then.
 */
#include "social/ProfileSocialHost.h"

#include <utility>

#include "backend/Global.h"
#include "backend/NotificationService.h"
#include "backend/Session.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "profile/AppUser.h"
#include "profile/UserData.h"

namespace Kestrix {

ProfileSocialHost::ProfileSocialHost(Scheduler schedule) : _schedule(std::move(schedule)) {
    SocialHost::Install(this);
}

ProfileSocialHost::~ProfileSocialHost() {
    // Another host may have been installed since; it must stay in place.
    if (SocialHost::Current() == this) SocialHost::Install(nullptr);
}

bool ProfileSocialHost::HasUnlockedCity(const std::string& cityName) const {
    return Global::CurrentUserData().HasUnlockedCity(cityName);
}

std::vector<BotGame>& ProfileSocialHost::BotGames() {
    return Global::CurrentUserData().BotGames;
}

void ProfileSocialHost::AddGame(const std::shared_ptr<Game>& game) {
    Global::CurrentUserData().AddGame(game);
}

void ProfileSocialHost::SaveProfile() {
    UserData& profile = Global::CurrentUserData();
    // Callers can edit the list behind BotGames() directly, without going through a UserData
    // method, so the profile is marked here before saving.
    profile.MarkDirty();
    profile.Save();
}

void ProfileSocialHost::SettleTurnFee() {
    Global::CurrentUserData().SettleTurnFee();
}

void ProfileSocialHost::ScheduleNotification(const std::string& id, const std::string& body,
                                             int64_t time) {
    if (_schedule) {
        _schedule(id, body, time);
        return;
    }
    Log::Info(std::string(LOG_TAG) + " Notification " + id + " at " + std::to_string(time) + ": " +
              body);
}

// Without an application user the callback runs before this returns; otherwise it runs on the
// answer or the time-out.
void ProfileSocialHost::FindRandomUser(RandomUserCallback callback) {
    AppUser* me = Global::CurrentAppUser();
    if (!me) {
        Log::Warning(std::string(LOG_TAG) + " No application user: no random opponent");
        callback(std::nullopt);
        return;
    }
    // Whichever comes first — the answer or the time-out — answers the caller.
    auto pending = std::make_shared<RandomUserCallback>(std::move(callback));
    // The callback is emptied before it is called, so a late answer, or one arriving while it
    // runs, finds nothing to do. The lambdas hold `pending` and not `this`, so they do not depend
    // on the host's lifetime.
    auto answer = [pending](std::optional<SocialBotUser> user) {
        if (!*pending) return;
        RandomUserCallback done = std::exchange(*pending, nullptr);
        done(std::move(user));
    };
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        loop->Delay(RANDOM_USER_TIMEOUT, [pending, answer] {
            // The timer is not cancelled by an answer; this check keeps it from logging a false
            // time-out.
            if (!*pending) return;
            Log::Warning(std::string(LOG_TAG) + " No answer to the random-user query in time");
            answer(std::nullopt);
        });
    }
    const std::string myId = me->Id.value_or("");
    me->GetRandom([answer, myId](std::shared_ptr<AppUser> user, const Error&) {
        if (!user) {
            Log::Warning("[SubMenu_Social] Invalid type returned from GetRandom: none");
            answer(std::nullopt);
        } else if (user->Id.value_or("") == myId) {
            answer(std::nullopt);  // the only user there is: the player
        } else {
            answer(SocialBotUser::FromAppUser(*user));
        }
    });
}

}  // namespace Kestrix
