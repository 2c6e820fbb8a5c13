/*
 * Sets up the backend client for tests and converts between its wire format and values. The
 * constructor prepares the class-level state that requests rely on, and a test calls UseEndpoint()
 * when it needs an address without the configuration check. RunUntil() then steps the platform,
 * while the free functions read what was sent and build what is answered.
 */
#include "support/BackendWorld.h"

#include "backend/Api.h"
#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"
#include "platform/ProcessState.h"
#include "profile/Cache.h"
#include "profile/Config.h"
#include "profile/ObjectBase.h"

namespace Kestrix::Testing {

BackendWorldTest::BackendWorldTest() {
    ObjectBase::RegisterClasses();
    Api::ApplicationId = APP_ID;
}

// Before the HTTP clients go: the transaction manager may still hold their requests.
BackendWorldTest::~BackendWorldTest() {
    ProcessState::ResetAll();
}

void BackendWorldTest::UseEndpoint() {
    TransactionManager::Endpoint = std::string(BASE_URL) + TransactionManager::API_VERSION + "/";
}

bool BackendWorldTest::RunUntil(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames; ++i) {
        // Checked before each step and once more after the last, so 20 frames mean up to 21
        // checks, and 0 frames still give one.
        if (done()) return true;
        platform.Step();
    }
    return done();
}

ValueMap RequestParams(const HttpRequest& request) {
    std::string json = request.body;
    // An empty body means that the parameters are in the URL, percent-encoded after "?data=".
    if (json.empty()) {
        const auto at = request.url.find("?data=");
        const std::string escaped = at == std::string::npos ? "" : request.url.substr(at + 6);
        for (size_t k = 0; k < escaped.size(); ++k) {
            // "%7B" becomes "{" and skips two further characters; an escape cut off by the end of
            // the text is copied as it stands.
            if (escaped[k] == '%' && k + 2 < escaped.size()) {
                json += static_cast<char>(std::stoi(escaped.substr(k + 1, 2), nullptr, 16));
                k += 2;
            } else {
                json += escaped[k] == '+' ? ' ' : escaped[k];
            }
        }
    }
    // Anything that isn't a JSON object gives an empty map, so a caller can't tell it from a
    // request without parameters.
    auto parsed = ParseJson(json);
    return parsed && parsed->IsMap() ? parsed->AsMap() : ValueMap();
}

std::string Envelope(const Value& data) {
    return "{\"error\":0,\"time\":1,\"data\":" + ToJsonText(data) + "}";
}

ValueMap WireObject(const std::string& className, const std::string& id, ValueMap data,
                    int version) {
    ValueMap out;
    out.Set("id", id);
    out.Set("className", className);
    out.Set("data", Value(std::move(data)));
    out.Set("internal", Value(ValueMap()));
    out.Set("version", version);
    out.Set("created_at", 100);
    return out;
}

}  // namespace Kestrix::Testing
