// Any byte sequence as the static data object's data: parsed by the loader's rules,
// never a crash, and the load callback is always reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrix;
    ProcessState::ResetAll();  // each input a fresh process
    Log::SetEnabled(false);
    auto parsed = ParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed || !parsed->IsMap()) return 0;
    GameDataManager::SetData(std::move(parsed->AsMap()));
    bool called = false;
    GameDataManager::GetData([&] { called = true; });
    if (!called) std::abort();

    // The readers of what was loaded.
    for (int32_t place = 0;
         place <= static_cast<int32_t>(GameDataManager::CitiesDisplayOrder().size()) + 1; ++place) {
        GameDataManager::GetCityByDisplayIndex(place);
    }
    for (const auto& [key, city] : GameDataManager::GetAllCities())
        GameDataManager::GetCityById(key);
    for (const auto& [key, store] : GameDataManager::GetStore())
        GameDataManager::GetProductByFullId(store->Item);
    GameDataManager::GetCollectionItemById("x");
    GameDataManager::GetSocialBotDetails();
    try {
        GameDataManager::GetGlobal<int32_t>("max_bingos", 3);
        GameDataManager::GetGlobal<float>("game_time");
    } catch (const GlobalReadError&) {
    }
    GameDataManager::NotifyLoaded(GameDataLoadedFlag::UserDataLoaded);
    GameDataManager::GetValueById("Store", "x");
    return 0;
}
