/*
 * Resolves on/off switches against a fixed table that gives each known key its default and its
 * kind. GetPref and SetPref look the key up there first, so an unknown key never reaches the
 * store. A developer switch then also needs a debug build, which means a value stored by a debug
 * build is ignored elsewhere.
 */
#include "profile/Preferences.h"

#include <map>

#include "platform/Device.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace Kestrix {
namespace {

using Type = Preferences::DefaultValueType;

const std::map<std::string, Type>& DefaultValues() {
    // Built on the first call and never changed afterwards, so the pointers DefaultFor hands out
    // stay valid.
    static const std::map<std::string, Type> values = {
        {"effectsEnabled", Type::True},     {"musicEnabled", Type::True},
        {"AnnouncerEnabled", Type::True},   {"NotifsEnabled", Type::True},
        {"longGame", Type::Cheat},          {"extraChests", Type::Cheat},
        {"extraCoins", Type::Cheat},        {"extraKeys", Type::Cheat},
        {"extraDaubs", Type::Cheat},        {"fastPowerups", Type::Cheat},
        {"doubleCoinPowerup", Type::Cheat}, {"spotlightPowerup", Type::Cheat},
        {"extraInstantBingo", Type::Cheat}, {"fastBotTurns", Type::Cheat},
    };
    return values;
}

bool IsDebugBuild() {
    // With no Device instance the build counts as a release one, and developer switches stay off.
    Device* device = Device::TryInstance();
    return device && device->IsDebugBuild();
}

}  // namespace

const Preferences::DefaultValueType* Preferences::DefaultFor(const std::string& key) {
    auto it = DefaultValues().find(key);
    return it == DefaultValues().end() ? nullptr : &it->second;
}

bool Preferences::GetPref(const std::string& key) {
    const Type* type = DefaultFor(key);
    if (!type) {
        Log::Error("[Preferences] Unknown preference " + key);
        return false;
    }
    if (*type == Type::Cheat && !IsDebugBuild()) return false;
    // The enum value doubles as the default number: Cheat is 2, which fails the test for 1 below,
    // so a developer switch with nothing stored reads off even in a debug build.
    int64_t value = static_cast<int64_t>(*type);
    if (KeyValueStore* store = KeyValueStore::TryInstance(); store && store->HasKey(key)) {
        value = store->GetInt(key);
    }
    return value == 1;
}

void Preferences::SetPref(const std::string& key, bool value) {
    const Type* type = DefaultFor(key);
    if (!type) {
        Log::Error("[Preferences] Unknown preference " + key);
        return;
    }
    if (*type == Type::Cheat && !IsDebugBuild()) return;
    KeyValueStore* store = KeyValueStore::Instance();
    if (!store) return;
    store->SetInt(key, value ? 1 : 0);
    store->Save();
}

}  // namespace Kestrix
