// Decoding and parsing a 1 MiB static data object: the "object.get" answer text
// through the response decoder, the object wire form and the static data loader —
// everything between the transport handing over the body and the load callback.
#include <benchmark/benchmark.h>

#include <string>

#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/Cache.h"
#include "profile/ObjectBase.h"
#include "profile/StaticObject.h"

namespace {

using namespace Kestrix;

// The body comes without its braces, which are added here, and the caller puts the comma between
// records: Record(7, b) gives "r7":{b}.
std::string Record(int i, const char* body) {
    return "\"r" + std::to_string(i) + "\":{" + body + "}";
}

// A static data object of about `bytes`, spread over the record kinds the game has.
std::string StaticObjectAnswer(size_t bytes) {
    // The three arrays run in parallel: sets[k] collects the records built from bodies[k] and is
    // written out under names[k], so a new kind needs an entry in each and a new count in both
    // loops.
    std::string sets[6];
    const char* names[6] = {"Achievements", "ChestItems", "CollectionItems",
                            "FirstNames",   "Store",      "SlotMachine"};
    const char* bodies[6] = {
        R"("description":"Daub 500 squares in solo rounds","friendly_name":"Dauber","game_stat":"squares_daubed","icon":"achievements/dauber.png","icon_new":"achievements/dauber_new.png","id":"dauber","loc_key":"ach_dauber","reward_type":"coins","reward_value":250,"value_required":500)",
        R"("id":"chest","reward_type":"collection_item","reward_value":1,"weight":12.5,"weight_2":10,"weight_3":7.25)",
        R"("collection_id":"none","friendly_name":"Golden Gate","id":"item","image":"collections/item.png","in_chest":true,"index":4)",
        R"("id":"name","name":"Alexandra")",
        R"("amount":40,"category":"chips","currency":"iap","cost":4.99,"display_name":"Bucket of chips","image":"shop_screen/shop_40_chips.png","item":"40_chips","store_category":"chips")",
        R"("id":"slot","reward_type":"chips","reward_value":25,"spin_again":false,"symbol":"cherry","weight":30,"weight_2":20,"weight_3":10)",
    };
    // Counts record text plus a byte for the comma, not the set names, Globals or the envelope, so
    // the answer comes out somewhat longer than `bytes`.
    size_t size = 0;
    for (int i = 0; size < bytes; ++i) {
        // Kinds take turns while i keeps counting, so no key repeats in any set: i = 13 puts "r13"
        // into sets[1], ChestItems.
        std::string& set = sets[i % 6];
        if (!set.empty()) set += ',';
        const std::string record = Record(i, bodies[i % 6]);
        set += record;
        size += record.size() + 1;
    }
    // Globals goes first so that each set after it can start with a comma.
    std::string data = R"("Globals":{"game_time":{"value":70},"max_bingos":{"value":3}})";
    for (int k = 0; k < 6; ++k) data += ",\"" + std::string(names[k]) + "\":{" + sets[k] + "}";
    return R"({"error":0,"time":1700000000,"data":{"id":"sd","className":"_StaticObject","data":{)" +
           data + R"(},"internal":{},"version":1,"created_at":1}})";
}

void BM_DecodeAndParseStaticData(benchmark::State& state) {
    MemoryKeyValueStore store;
    Log::SetEnabled(false);
    ObjectBase::RegisterClasses();
    const std::string answer = StaticObjectAnswer(1 << 20);
    for (auto _ : state) {
        TransactionResponse response =
            TransactionManager::FinishProcessingTransaction(answer, {"object.get", "GET"});
        // The decoded data is handed over by move, so response.Data is spent here and each pass
        // has to decode the answer anew.
        auto object = std::dynamic_pointer_cast<StaticObject>(
            ObjectBase::UpdateOrCreateObject(Value(std::move(*response.Data))));
        GameDataManager::SetData(object->ObjectData);
        GameDataManager::GetData(nullptr);
        benchmark::DoNotOptimize(GameDataManager::GetStore().size());

        // Clean-up is not timed. Every pass decodes the same object id, so the manager and the
        // cache are emptied in between; the local pointer is released here because its scope ends
        // only after timing resumes.
        state.PauseTiming();
        GameDataManager::Reset();
        Cache::Clear();
        object.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
    state.counters["answer_bytes"] = static_cast<double>(answer.size());
    ProcessState::ResetAll();
}
BENCHMARK(BM_DecodeAndParseStaticData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
