/*
 * Converts player records and scheduled challenges to and from stored maps, and makes an
 * opponent's turn come due after a random delay. A record can start from an account, from loose
 * details or from a stored map; loading leaves a field as it was when its key is absent. A
 * challenge nests its opponent's map under "user" beside its start time. The notification step
 * changes the Game it is given: it sets and saves the delay first, and then asks the current
 * SocialHost to announce the turn.
 */
#include "social/BotGame.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "social/Game.h"
#include "social/SocialHost.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

// A 64-bit time; any other kind logs the development-data warning and gives now.
int64_t TimeOrNow(const Value& value, const char* warning) {
    // Accepts nothing but a real integer: a time stored as text gives the current time, even when
    // the text is numeric.
    if (value.IsInt()) return value.AsInt();
    Log::Warning(std::string(warning) + value.KindName());
    return DateUtil::GetUTCTimeStampInSeconds();
}

const std::string* InternalText(const ValueMap& map, const char* key) {
    const Value* value = map.Find(key);
    return value ? value->TryText() : nullptr;
}

}  // namespace

SocialBotUser SocialBotUser::FromAppUser(const ObjectBase& account) {
    SocialBotUser player;
    player.Id = account.Id.value_or("");
    player.Name = "Anonymous";
    // The name depends on the first name: "Ann" and "Lee" give "Ann Lee", "Ann" alone gives "Ann",
    // and a last name without a first leaves "Anonymous".
    if (const Value* user = account.Internal.Find("user"); user && user->IsMap()) {
        const std::string* first = InternalText(user->AsMap(), "first_name");
        const std::string* last = InternalText(user->AsMap(), "last_name");
        if (first && !first->empty())
            player.Name = last && !last->empty() ? *first + " " + *last : *first;
    }
    if (const Value* login = account.Internal.Find("login"))
        player.LastLoginTime = ConvertValue<int64_t>(*login).value_or(0);
    // A count that is absent or cannot be converted becomes 0, so an account without power-up data
    // still gives a usable record.
    auto count = [&account](const char* key) {
        const Value* value = account.ObjectData.Find(key);
        return value ? ConvertValue<int32_t>(*value).value_or(0) : 0;
    };
    player.NumNormalPowerups = count("numNormalPowerups");
    player.NumElitePowerups = count("numElitePowerups");
    return player;
}

ValueMap SocialBotUser::SaveToDictionary() const {
    ValueMap out;
    if (!Id.empty()) out.Set("id", Id);
    out.Set("name", Name);
    out.Set("picUrl", PicUrl);
    out.Set("lastLoginTime", LastLoginTime);
    out.Set("lastNudge", LastNudge);
    out.Set("numNormalPowerups", NumNormalPowerups);
    out.Set("numElitePowerups", NumElitePowerups);
    // Game's player reader looks for this flag to tell this form from a stored application user,
    // so dropping it would send the map down the other path.
    out.Set("isSocialBotUser", true);
    return out;
}

// Merges into the record: absent keys change nothing, and a text or count that cannot be converted
// keeps its old value. The two times differ, as a non-integer there is replaced by the current
// time.
void SocialBotUser::LoadFromDictionary(const ValueMap& data) {
    auto text = [&data](const char* key, std::string& field) {
        if (const Value* v = data.Find(key)) field = ConvertValue<std::string>(*v).value_or(field);
    };
    auto count = [&data](const char* key, int32_t& field) {
        if (const Value* v = data.Find(key)) field = ConvertValue<int32_t>(*v).value_or(field);
    };
    text("id", Id);
    text("name", Name);
    text("picUrl", PicUrl);
    count("numNormalPowerups", NumNormalPowerups);
    count("numElitePowerups", NumElitePowerups);
    if (const Value* v = data.Find("lastLoginTime"))
        LastLoginTime = TimeOrNow(*v, "[SocialBotUser] LastLoginTime - Development data found: ");
    if (const Value* v = data.Find("lastNudge"))
        LastNudge = TimeOrNow(*v, "[SocialBotUser] LastNudge - Development data found: ");
}

SocialBotUser SocialBotUser::Make(std::string name, std::string picUrl, int64_t lastLogin,
                                  int64_t lastNudge, int32_t numNormal, int32_t numElite) {
    SocialBotUser user;
    user.Name = std::move(name);
    user.PicUrl = std::move(picUrl);
    user.LastLoginTime = lastLogin;
    user.LastNudge = lastNudge;
    user.NumNormalPowerups = numNormal;
    user.NumElitePowerups = numElite;
    return user;
}

void SocialBotUser::SendNotification(Game& game, const std::string& /*message*/) const {
    // While the opponent's own score is recorded the indexes are swapped: nothing to do.
    if (game.GetCurrentPlayerInd() != Game::PLAYER_1) return;
    const int64_t delay =
        Random::Range(static_cast<int>(HALF_HOUR), static_cast<int>(HOUR_AND_HALF));
    // BotUpdate receives the delay itself, for example 2700, while the notification below gets the
    // current time plus 2700. Saving comes before the host check so that the delay is stored even
    // when nothing can announce it.
    game.BotUpdate = delay;
    game.Save(nullptr);
    Log::Info(std::string(LOG_TAG) + " Scheduling local notif for " + std::to_string(delay) +
              " seconds in the future");
    SocialHost* host = SocialHost::Current();
    if (!host) {
        Log::Warning(std::string(LOG_TAG) + " No notification service; the turn is not announced");
        return;
    }
    // A delay of 2700 gives "social_bot_round_played|2700". Both placeholders must stay in the
    // template, because replace throws when find returns npos.
    std::string id = NOTIF_TEMPLATE;
    id.replace(id.find("{0}"), 3, "social_bot_round_played");
    id.replace(id.find("{1}"), 3, std::to_string(delay));
    host->ScheduleNotification(id, Localization::Get("social", "played_turn", {{"{name}", Name}}),
                               DateUtil::GetUTCTimeStampInSeconds() + delay);
}

// Never fails on bad input: a missing user or one that is not a map is logged and leaves a default
// opponent.
BotGame::BotGame(const ValueMap& data) {
    const Value* user = data.Find("user");
    if (!user) {
        Log::Warning("[BotGame] Data user not found");
    } else if (const ValueMap* map = user->TryMap()) {
        User.LoadFromDictionary(*map);
    } else {
        Log::Warning(std::string("[BotGame] Load Player1 invalid data type: ") + user->KindName());
    }
    const Value* start = data.Find("startTime");
    if (!start) {
        Log::Warning("[BotGame] Parameter startTime not found");
    } else {
        // A start time that is present but cannot be converted becomes 0 without a log entry.
        StartTime = ConvertValue<int64_t>(*start).value_or(0);
    }
}

ValueMap BotGame::SaveToDictionary() const {
    ValueMap out;
    out.Set("user", Value(User.SaveToDictionary()));
    out.Set("startTime", StartTime);
    return out;
}

}  // namespace Kestrix
