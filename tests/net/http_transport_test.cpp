/*
 * Checks HTTP requests against a scripted local peer, first one at a time and then as whole
 * transactions. A test sets the peer's script before sending, steps frames until a callback has
 * filled in the result, and compares that and the peer's recorded request with what is expected.
 * Single requests go through simpleHttp, or through curl directly where the test sets its own URL
 * and time limit. Transaction tests call UsePeer first; the start-up test sets the base URL and
 * goes through Api::Init instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "NetWorld.h"
#include "backend/Api.h"
#include "backend/BuildSettings.h"
#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"

namespace Kestrix {
namespace {

using Testing::NetWorldTest;
using Testing::ScriptedHttpPeer;
using Reply = ScriptedHttpPeer::Reply;

class HttpTransport : public NetWorldTest {
  protected:
    // Returns an empty optional if no answer came in time; the tests that read the result assert
    // on it first. The path is joined directly to the base URL, which already ends in a slash.
    std::optional<SimpleHttpClient::Result> Send(const std::string& verb, const std::string& data,
                                                 const std::string& path = "1.2/svc") {
        std::optional<SimpleHttpClient::Result> result;
        simpleHttp.SendRequest(peer.BaseUrl() + path, verb, {{"X_ZUL_APP_ID", "42"}}, data,
                               [&](SimpleHttpClient::Result r) { result = std::move(r); });
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
        return result;
    }
    // Bypasses SimpleHttpClient, so the test fills in the whole request, ending with the time
    // limit in seconds.
    std::optional<HttpResult> SendRaw(HttpRequest request) {
        std::optional<HttpResult> result;
        curl.Send(std::move(request), [&](HttpResult r) { result = std::move(r); });
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
        return result;
    }
};

TEST_F(HttpTransport, GetWithoutDataIsTheBareEndpoint) {
    peer.AnswerAlways("{}");
    auto result = Send("GET", "");
    ASSERT_TRUE(result && !result->failed);
    EXPECT_EQ(result->text, "{}");
    const auto request = peer.Records().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/1.2/svc");
    EXPECT_EQ(request.body, "");
    ASSERT_NE(request.Header("X_ZUL_APP_ID"), nullptr);
    EXPECT_EQ(*request.Header("X_ZUL_APP_ID"), "42");
}

// The same JSON travels twice: as it is in the body and percent-encoded in the query. There the
// braces become %7B and %7D, the quotes %22 and the colon %3A, which turns {"a":1} into
// %7B%22a%22%3A1%7D.
TEST_F(HttpTransport, PutCarriesTheJsonInTheQueryAndTheBody) {
    peer.AnswerAlways("{}");
    Send("PUT", R"({"a":1})");
    const auto request = peer.Records().at(0);
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.target, "/1.2/svc?data=%7B%22a%22%3A1%7D");
    EXPECT_EQ(request.body, R"({"a":1})");
    // libcurl can add Expect: 100-continue to an upload and then hold the body back until the peer
    // agrees, so the header must be absent.
    EXPECT_EQ(request.Header("Expect"), nullptr);
}

// Unlike PUT, POST carries its data in the query alone.
TEST_F(HttpTransport, PostHasAnEmptyBodyAndNoFormContentType) {
    peer.AnswerAlways("{}");
    Send("POST", R"({"a":1})");
    const auto request = peer.Records().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.Query(), "data=%7B%22a%22%3A1%7D");
    EXPECT_EQ(request.body, "");
    ASSERT_NE(request.Header("Content-Length"), nullptr);
    EXPECT_EQ(*request.Header("Content-Length"), "0");
    // libcurl gives a POST a form content type by default, so its absence shows that the header
    // was removed.
    EXPECT_EQ(request.Header("Content-Type"), nullptr);
}

TEST_F(HttpTransport, ErrorStatusIsAFailureWithoutTheBody) {
    // The body looks like a successful envelope. It must not reach the caller, who could otherwise
    // take error 0 for success.
    peer.SetScript([](const auto&) { return Reply{500, R"({"error":0,"data":{}})"}; });
    auto result = Send("GET", "");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->failed);
    EXPECT_EQ(result->text, "");
    EXPECT_EQ(result->error, "HTTP/1.1 500 Internal Server Error");
}

TEST_F(HttpTransport, HangUpAndRefusedConnectionAreFailures) {
    // The last member makes the peer close the connection instead of answering.
    peer.SetScript([](const auto&) { return Reply{200, "", {}, true}; });
    auto hungUp = Send("GET", "");
    ASSERT_TRUE(hungUp);
    EXPECT_TRUE(hungUp->failed);

    std::string closedUrl;
    {
        // Starting a peer and destroying it yields an address where nothing listens any more, so
        // the connection is refused.
        ScriptedHttpPeer gone;
        closedUrl = gone.BaseUrl();
    }
    auto refused = SendRaw({"GET", closedUrl + "x", {}, "", 5});
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->failed);
    EXPECT_FALSE(refused->error.empty());
}

TEST_F(HttpTransport, HttpsToAPeerWithoutTlsFailsAsATransportFailure) {
    peer.AnswerAlways("{}");
    std::string url = peer.BaseUrl();
    // Replaces the four letters of "http" and keeps host and port, so the TLS handshake meets a
    // peer that speaks plain HTTP.
    url.replace(0, 4, "https");
    auto result = SendRaw({"GET", url + "x", {}, "", 5});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->failed);
    EXPECT_FALSE(result->error.empty());
}

TEST_F(HttpTransport, ARequestOverItsTimeLimitFailsAsATimeOut) {
    // The peer answers after 2 seconds and the request below allows 0.2, so the limit runs out
    // first.
    peer.SetScript([](const auto&) { return Reply{200, "{}", std::chrono::milliseconds(2000)}; });
    auto result = SendRaw({"GET", peer.BaseUrl() + "slow", {}, "", 0.2});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->failed);
    EXPECT_NE(result->error.find("Timeout"), std::string::npos) << result->error;
}

TEST_F(HttpTransport, SendingAndPollingNeverWaitForThePeer) {
    std::promise<void> release;
    // A shared future can be copied, so the script that captures it can be copied too.
    auto released = release.get_future().share();
    peer.SetScript([released](const auto&) {
        // The wait is bounded, so the peer's handler returns even if the release never comes.
        released.wait_for(std::chrono::seconds(5));
        return Reply{200, "late"};
    });
    std::optional<HttpResult> result;
    curl.Send({"GET", peer.BaseUrl() + "held", {}, "", 10},
              [&](HttpResult r) { result = std::move(r); });
    // Were sending or stepping to block until the peer answers, its 5 second wait would run out
    // here and the check below would already find a result.
    for (int i = 0; i < 20; ++i) platform.Step();  // frames go on while the peer holds
    EXPECT_FALSE(result);
    release.set_value();
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->body, "late");
}

// ---- answers the client must not take -----------------------------------------

// An answer written as these bytes, after which the peer holds the connection open.
Reply RawReply(std::string bytes) {
    Reply reply;
    reply.raw = std::move(bytes);
    return reply;
}

// Lowers a process-wide limit for its tests. The destructor puts the default back, or later tests
// in the same process would run with 4096 bytes.
class AnswerSizeLimit : public HttpTransport {
  protected:
    AnswerSizeLimit() { BuildSettings::MaxAnswerBytes = LIMIT; }
    ~AnswerSizeLimit() override {
        BuildSettings::MaxAnswerBytes = HttpRequest::DEFAULT_MAX_BODY_BYTES;
    }
    // The expected error text in the test below spells this number out, so the two have to change
    // together.
    static constexpr size_t LIMIT = 4096;
};

TEST_F(AnswerSizeLimit, AnAnswerPastTheLimitFailsAsSoonAsItShows) {
    // The raw answers never end: only giving up early delivers a result at all.
    struct Case {
        const char* name;
        Reply reply;
        bool passes;
    };
    // 4097 bytes, one more than the limit allows.
    const std::string chunk = std::string(LIMIT + 1, 'x');
    char size[16];
    // Chunk sizes are written in hexadecimal, so 4097 becomes "1001".
    std::snprintf(size, sizeof size, "%zx", chunk.size());
    // The announced case sends just ten bytes of body, so its Content-Length is all that gives the
    // excess away. The chunked case announces no total, so the bytes have to be counted as they
    // arrive.
    const Case cases[] = {
        {"exactly at the limit", Reply{200, std::string(LIMIT, 'x')}, true},
        {"one byte past the limit", Reply{200, std::string(LIMIT + 1, 'x')}, false},
        {"200 MB announced",
         RawReply("HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n{\"error\":0"), false},
        {"chunked, no length",
         RawReply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) +
                  "\r\n" + chunk + "\r\n"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.SetScript([reply = c.reply](const auto&) { return reply; });
        auto result = Send("GET", "");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->failed, !c.passes);
        if (c.passes) {
            EXPECT_EQ(result->text.size(), LIMIT);
        } else {
            // The part that had arrived before the client gave up is not handed on.
            EXPECT_EQ(result->text, "");
            EXPECT_EQ(result->error, "The answer is larger than the limit of 4096 bytes");
        }
    }
}

// Answers every request with a redirect to a second peer. The transaction must end in an error
// notification, with the second peer never contacted and no token taken over.
TEST_F(HttpTransport, ARedirectIsAFailureAndIsNotFollowed) {
    ScriptedHttpPeer elsewhere;
    // Both the redirect's own body and the second peer carry this valid envelope. Reading the one
    // or following to the other would therefore show up as the token "adopted".
    const std::string envelope = R"({"error":0,"token":"adopted","data":{"id":"x"}})";
    elsewhere.AnswerAlways(envelope);
    peer.SetScript([&](const auto&) {
        Reply reply{302, envelope};
        reply.headers = {{"Location", elsewhere.BaseUrl() + "1.2/config.get"}};
        return reply;
    });
    UsePeer();
    std::vector<Api::ErrorNotification> notifications;
    auto subscription = Api::Instance().ErrorEvent.Subscribe(
        [&](Api::ErrorNotification n) { notifications.push_back(n); });
    bool answered = false;
    TransactionManager::Instance().Request(TransServiceType::ConfigGet, {},
                                           [&](TransactionResponse) { answered = true; });
    // Waits for the notification, because the request's callback is not called in this case.
    ASSERT_TRUE(WaitUntil([&] { return !notifications.empty(); }));
    EXPECT_EQ(notifications,
              std::vector<Api::ErrorNotification>{Api::ErrorNotification::ErrorApiUnavailable});
    EXPECT_FALSE(answered);
    // The transaction is sent five times in all before the error is reported.
    EXPECT_EQ(peer.RequestCount(), 5u);
    EXPECT_EQ(elsewhere.RequestCount(), 0u);
    // The token is checked in memory and, on the next line, in the platform's store, since an
    // accepted one would be in both.
    EXPECT_EQ(TransactionManager::Token, "");
    EXPECT_EQ(platform.store.GetString(TransactionManager::TOKEN_KEY, ""), "");
    EXPECT_TRUE(log.Contains("302 Found (redirects are not followed)"));
}

// One request is refused for good and the next must still go through. The peer answers by path:
// object.set gets status 413 with an error envelope, everything else succeeds.
TEST_F(HttpTransport, TheServersErrorAnswersKeepTheQueueGoing) {
    // The server's own answer to an oversized request: its envelope decides.
    peer.SetScript([](const ScriptedHttpPeer::Request& request) {
        if (request.Path() == "/1.2/object.set")
            return Reply{413, R"({"error":7,"message":"request larger than the limit"})"};
        return Reply{200, R"({"error":0,"data":{"id":"c"}})"};
    });
    UsePeer();
    std::vector<Api::ErrorNotification> notifications;
    auto subscription = Api::Instance().ErrorEvent.Subscribe(
        [&](Api::ErrorNotification n) { notifications.push_back(n); });
    TransactionManager& manager = TransactionManager::Instance();
    manager.Request(TransServiceType::ObjectSet, {{"className", "Game"}});
    ASSERT_TRUE(WaitUntil([&] { return !notifications.empty(); }));
    // The envelope makes this ErrorUnrecoverable, where the redirect above, with status 302, ended
    // in ErrorApiUnavailable.
    EXPECT_EQ(notifications,
              std::vector<Api::ErrorNotification>{Api::ErrorNotification::ErrorUnrecoverable});
    EXPECT_EQ(peer.RequestCount(), 5u);
    EXPECT_EQ(manager.CurrentTransaction(), nullptr);  // not stalled

    std::optional<TransactionResponse> later;
    manager.Request(TransServiceType::ConfigGet, {},
                    [&](TransactionResponse r) { later = std::move(r); });
    ASSERT_TRUE(WaitUntil([&] { return later.has_value(); }));
    EXPECT_FALSE(later->Error.IsError());
}

TEST_F(HttpTransport, ProfileSizedRequestArrivesWhole) {
    peer.AnswerAlways(R"({"error":0,"data":{"id":"p"}})");
    UsePeer();
    ValueMap inventory;
    // An entry with a four-digit number, such as "collection_item_5999":5999 and its comma, takes
    // 28 bytes. The 5,000 of those alone come to 140,000, and the shorter ones carry the total
    // past 150,000.
    for (int i = 0; i < 6000; ++i) inventory.Set("collection_item_" + std::to_string(i), i);
    // The name mixes a non-ASCII letter, quotes and an ampersand. The quotes need escaping in
    // JSON, and a bare ampersand would end the data parameter in the query.
    ValueMap params{
        {"className", "_ZUUserData"},
        {"id", "p"},
        {"version", 3},
        {"data", Value(ValueMap{{"inventory", Value(inventory)}, {"name", "Zoë \"Z\" & co"}})}};
    std::optional<TransactionResponse> response;
    TransactionManager::Instance().Request(TransServiceType::ObjectSet, params,
                                           [&](TransactionResponse r) { response = std::move(r); });
    ASSERT_TRUE(WaitUntil([&] { return response.has_value(); }));
    EXPECT_FALSE(response->Error.IsError());

    const auto request = peer.Records().at(0);
    const std::string json = ToJsonText(Value(params));
    ASSERT_GT(json.size(), 150'000u);
    EXPECT_EQ(request.body, json);
    // The expected query is built with the client's own escaping function; the small PUT test
    // above spells out its form by hand.
    EXPECT_EQ(request.Query(), "data=" + SimpleHttpClient::EscapeQueryValue(json));
}

// Runs two transactions in a row: the first has no token to send and receives one, the second must
// send it back.
TEST_F(HttpTransport, TransactionEndToEndTakesOverTheToken) {
    peer.AnswerAlways(R"({"error":0,"time":7,"token":"fresh","data":{"id":"a","n":1}})");
    UsePeer();
    std::optional<TransactionResponse> response;
    TransactionManager::Instance().Request(TransServiceType::ConfigGet, {},
                                           [&](TransactionResponse r) { response = std::move(r); });
    ASSERT_TRUE(WaitUntil([&] { return response.has_value(); }));
    EXPECT_EQ(response->Data->Find("n")->AsInt(), 1);
    EXPECT_EQ(response->Time, 7);
    EXPECT_EQ(platform.store.GetString(TransactionManager::TOKEN_KEY), "fresh");
    EXPECT_EQ(peer.Records().at(0).Header(TransactionManager::TOKEN_HEADER), nullptr);

    // Emptied first, or the next wait would end at once on the old response.
    response.reset();
    TransactionManager::Instance().Request(TransServiceType::ConfigGet, {},
                                           [&](TransactionResponse r) { response = std::move(r); });
    ASSERT_TRUE(WaitUntil([&] { return response.has_value(); }));
    const auto second = peer.Records().at(1);
    ASSERT_NE(second.Header(TransactionManager::TOKEN_HEADER), nullptr);
    EXPECT_EQ(*second.Header(TransactionManager::TOKEN_HEADER), "fresh");
    EXPECT_EQ(peer.ConnectionCount(), 1u);  // the connection was kept
}

// Start-up takes two requests: the configuration names the static data object "sd", and its id is
// then used to fetch the game data.
TEST_F(HttpTransport, StartUpFetchesTheConfigurationAndTheStaticData) {
    peer.SetScript([](const ScriptedHttpPeer::Request& request) {
        if (request.Path() == "/1.2/config.get") {
            return Reply{200, R"({"error":0,"data":{"id":"cfg","className":"_Config","data":null,
                "internal":{"api_available":"true","api_min_version":"1.0",
                "static_data":{"id":"sd","className":"_StaticObject","type":"Reference"}},
                "version":1,"created_at":1}})"};
        }
        return Reply{200, R"({"error":0,"data":{"id":"sd","className":"_StaticObject","version":1,
            "created_at":1,"internal":{},"data":{"Globals":{"minimum_app_version":{"value":55}}}}})"};
    });
    // Has to be set before Init, which sends the first request.
    BuildSettings::BaseUrl = peer.BaseUrl();
    bool loaded = false;
    Api::Instance().Init("123456789012345678",
                         [&] { GameDataManager::LoadFromCloud([&] { loaded = true; }); });
    // EXPECT lets the test go on after a failure, so the next line still restores the base URL for
    // later tests.
    EXPECT_TRUE(WaitUntil([&] { return loaded; }));
    BuildSettings::BaseUrl = BuildSettings::DEFAULT_BASE_URL;
    // The value sits under Globals, then the name, then "value" in the answer above, and is read
    // here by its name alone.
    EXPECT_EQ(GameDataManager::GetGlobal<int>("minimum_app_version"), 55);
    const auto records = peer.Records();
    // Exactly two requests, and the assertion also guards the access to the second record.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(
        records[1].target,
        "/1.2/object.get?data=" + SimpleHttpClient::EscapeQueryValue(
                                      R"({"id":"sd","className":"_StaticObject","references":1})"));
}

}  // namespace
}  // namespace Kestrix
