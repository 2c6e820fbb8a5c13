// Any byte sequence as a transaction's response body: decoded or refused, never a
// crash. The JSON reader must accept exactly what a reference reader accepts (apart
// from its nesting limit). A decoded "data" object is also read as an object wire
// form, the way fetches, queries and registration read it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "backend/Api.h"
#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "profile/Cache.h"
#include "profile/Config.h"
#include "profile/ObjectBase.h"

namespace {

struct World {
    Kestrix::MemoryKeyValueStore store;
    World() {
        Kestrix::Log::SetEnabled(false);
        Kestrix::ObjectBase::RegisterClasses();
        Kestrix::Api::ApplicationId = "123456789012345678";
    }
};

// Objects may refer to each other (and to themselves); clearing the cache between
// inputs frees them all, cycles included, so nothing is kept.
void ForgetObjects() {
    Kestrix::Cache::Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    using namespace Kestrix;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const bool accepted = ParseJson(text, &error).has_value();
    // A NUL byte is never valid JSON (the reference reader takes it for the end).
    const bool reference =
        text.find('\0') == std::string_view::npos && nlohmann::json::accept(text);
    if (accepted != reference && error.find("nesting") == std::string::npos) std::abort();

    TransactionResponse response =
        TransactionManager::FinishProcessingTransaction(text, {"object.get", "GET"});
    if (response.Data) {
        try {
            ObjectPtr object = ObjectBase::UpdateOrCreateObject(Value(*response.Data));
            if (auto config = std::dynamic_pointer_cast<Config>(object)) config->CreateStaticData();
            // A second fill of the same object, as a refresh would do.
            ObjectBase::UpdateOrCreateObject(Value(std::move(*response.Data)));
        } catch (const ObjectBaseError&) {
        }
    }
    ForgetObjects();
    TransactionManager::Token.clear();
    return 0;
}
