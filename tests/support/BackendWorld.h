#pragma once
// BackendWorld: a headless world with the backend client on a scripted transport —
// the fake HTTP client, the start-up scene's SimpleHttpClient, the registered
// persistent classes and an application id. Every class-level state of the process
// (ProcessState) is emptied when the world begins and ends.
#include <functional>
#include <string>

#include "backend/SimpleHttpClient.h"
#include "base/Value.h"
#include "support/FakeHttpClient.h"
#include "support/HeadlessWorld.h"

namespace Kestrix::Testing {

class BackendWorldTest : public HeadlessWorldTest {
  protected:
    static constexpr const char* APP_ID = "123456789012345678";
    static constexpr const char* BASE_URL = "http://backend.test/";

    BackendWorldTest();
    ~BackendWorldTest() override;

    // Sets the endpoint as TransactionManager::Init would, without the configuration
    // check.
    void UseEndpoint();
    // Frames until `done` holds, at most `frames` of them; false when it never did.
    bool RunUntil(const std::function<bool()>& done, int frames = 20);

    FakeHttpClient http;
    SimpleHttpClient simpleHttp;
};

// The parameters of a request, read back from its body or its "data" query.
ValueMap RequestParams(const HttpRequest& request);

// An envelope {"error": 0, "time": 1, "data": <data>} as text.
std::string Envelope(const Value& data);
// The wire form of an object with `data` as its content.
ValueMap WireObject(const std::string& className, const std::string& id, ValueMap data,
                    int version = 1);

}  // namespace Kestrix::Testing
