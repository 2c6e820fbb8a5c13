// A transaction's round trip on loopback — parameters to JSON, the query, the
// request through the frame-loop-driven libcurl client, the envelope decoded and the
// caller called back — against a bare libcurl request of the same URL to the same
// peer, in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <optional>
#include <string>

#include "backend/Api.h"
#include "backend/SimpleHttpClient.h"
#include "backend/TransactionManager.h"
#include "platform/FrameLoop.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/net/CurlHttpClient.h"
#include "support/ScriptedHttpPeer.h"

namespace {

using namespace Kestrix;

// Both benchmarks receive this same body, so their difference does not come from the size of the
// reply.
const char* const ANSWER =
    R"({"error":0,"time":1700000000,"data":{"id":"g1","className":"Game","data":{"round":2,"scores":[120,80]},"internal":{},"version":3,"created_at":1}})";

// Both benchmarks reach the one peer through here. The function-local statics start and script it
// on the first call, and later calls only return it.
Testing::ScriptedHttpPeer& Peer() {
    static Testing::ScriptedHttpPeer peer;
    static const bool scripted = [] {
        peer.AnswerAlways(ANSWER);
        return true;
    }();
    (void)scripted;
    return peer;
}

// The same three values that BM_BareLibcurlRequest writes out as JSON by hand; keep the two in
// step or the requests differ.
ValueMap Params() {
    return ValueMap{{"id", "g1"}, {"className", "Game"}, {"references", 1}};
}

void BM_BareLibcurlRequest(benchmark::State& state) {
    const std::string url =
        Peer().BaseUrl() + "1.2/object.get?data=" +
        SimpleHttpClient::EscapeQueryValue(R"({"id":"g1","className":"Game","references":1})");
    // One handle serves every iteration, so libcurl can keep its connection open between requests.
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs.
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
            static_cast<std::string*>(out)->append(d, s * n);
            return s * n;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    // libcurl does not copy the list, so it is freed only after the last request.
    curl_slist* headers = curl_slist_append(nullptr, "X_ZUL_APP_ID: 123456789012345678");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(body.data());
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_BareLibcurlRequest)->Unit(benchmark::kMicrosecond);

void BM_TransactionRoundTrip(benchmark::State& state) {
    Log::SetEnabled(false);
    FrameLoop loop;
    MemoryKeyValueStore store;
    CurlHttpClient curl;
    SimpleHttpClient simpleHttp;
    Api::ApplicationId = "123456789012345678";
    TransactionManager::Endpoint = Peer().BaseUrl() + "1.2/";
    TransactionManager& manager = TransactionManager::Instance();
    for (auto _ : state) {
        // Set only by an answer without an error; an error reply, like silence, runs the loop
        // below to its 100000 passes and ends in "no answer".
        bool answered = false;
        manager.Request(TransServiceType::ObjectGet, Params(),
                        [&](TransactionResponse r) { answered = !r.Error.IsError(); });
        for (int frames = 0; !answered && frames < 100000; ++frames) {
            curl.WaitForActivity(100);
            loop.Tick(0);
        }
        if (!answered) state.SkipWithError("no answer");
    }
    // Runs while the loop, the store and both clients still exist, since locals are destroyed only
    // on return.
    ProcessState::ResetAll();
}
BENCHMARK(BM_TransactionRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
