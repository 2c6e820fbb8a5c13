#include "social/BotGame.h"

#include "platform/Clock.h"
#include "platform/Log.h"

namespace Kestrix {
namespace {

// A 64-bit time; any other kind logs the development-data warning and gives now.
int64_t TimeOrNow(const Value& value, const char* warning) {
    if (value.IsInt()) return value.AsInt();
    Log::Warning(std::string(warning) + value.KindName());
    return DateUtil::GetUTCTimeStampInSeconds();
}

}  // namespace

ValueMap SocialBotUser::SaveToDictionary() const {
    ValueMap out;
    if (!Id.empty()) out.Set("id", Id);
    out.Set("name", Name);
    out.Set("picUrl", PicUrl);
    out.Set("lastLoginTime", LastLoginTime);
    out.Set("lastNudge", LastNudge);
    out.Set("numNormalPowerups", NumNormalPowerups);
    out.Set("numElitePowerups", NumElitePowerups);
    out.Set("isSocialBotUser", true);
    return out;
}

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
