/*
 * Plays both sides of the request queue: the tests ask for a service as game code would, then
 * answer or fail the recorded HTTP request themselves and look at what follows. Callers' answers
 * land in one list and error notifications in another, so a test can tell a request that was
 * answered from one that was dropped or is stalled. The configuration tests begin at Api::Init
 * instead, whose config.get answer decides whether the queue goes on or is suspended. The token
 * and the managers are process-wide, so state left by one step is still there for the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/Api.h"
#include "backend/BuildSettings.h"
#include "backend/CrashReporting.h"
#include "backend/Session.h"
#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "profile/Config.h"
#include "support/BackendWorld.h"

namespace Kestrix {
namespace {

using Testing::BackendWorldTest;
using Testing::Envelope;
using Notification = Api::ErrorNotification;

class Transactions : public BackendWorldTest {
  protected:
    Transactions() {
        UseEndpoint();
        _errors = Api::Instance().ErrorEvent.Subscribe(
            [this](Notification n) { notifications.push_back(n); });
    }
    TransactionManager& Manager() { return TransactionManager::Instance(); }
    // Requests `service` and records the caller's callbacks under `name`.
    void Request(const std::string& name, TransServiceType service = TransServiceType::ObjectGet,
                 ValueMap params = {}) {
        // The callback keeps its own copy of `name`, since it runs after this call has returned. A
        // request "a" answered without an error is recorded as "a:0"; one that is dropped or
        // stalled leaves no entry at all.
        Manager().Request(service, std::move(params), [this, name](TransactionResponse r) {
            answered.push_back(name + ":" + std::to_string(r.Error.ErrorCode));
        });
    }
    // Answers one pending request with a good envelope. When several are pending, the oldest gets
    // the answer.
    void AnswerOk(const std::string& id = "1") {
        http.AnswerBody(Envelope(Value(ValueMap{{"id", id}})));
    }
    // Null means the header was not sent, which is not the same as sent with an empty value. The
    // pointer leads into `request` itself, so it must not outlive that request. Names are compared
    // exactly, case included.
    const std::string* Header(const HttpRequest& request, const std::string& name) {
        for (const auto& [key, value] : request.headers)
            if (key == name) return &value;
        return nullptr;
    }

    std::vector<Notification> notifications;
    std::vector<std::string> answered;

  private:
    // Declared last, so it is destroyed first, before the vector its handler writes to.
    Subscription _errors;
};

// With an empty parameter map there is no body and no `data` query on the URL, not even an empty
// JSON object.
TEST_F(Transactions, RequestWithoutParametersSendsOnlyTheHeaders) {
    Api::ApplicationId = "123456789012345678";
    Request("a", TransServiceType::ConfigGet);
    ASSERT_EQ(http.requests.size(), 1u);
    const HttpRequest& r = http.requests[0];
    EXPECT_EQ(r.verb, "GET");
    EXPECT_EQ(r.url, "http://backend.test/1.2/config.get");
    EXPECT_EQ(r.body, "");
    ASSERT_NE(Header(r, "X_ZUL_APP_ID"), nullptr);
    EXPECT_EQ(*Header(r, "X_ZUL_APP_ID"), "123456789012345678");
    EXPECT_EQ(Header(r, "X_ZUL_TOKEN"), nullptr);  // absent, not empty
}

TEST_F(Transactions, ParametersTravelAsCompactJsonInInsertionOrder) {
    TransactionManager::Token = "tok";
    // The keys run z, a, m, so a map that sorted its keys would send a, m, z and fail the
    // comparison below.
    ValueMap params{{"z", 1},
                    {"a", Value(ValueList{Value("x"), Value(2.5)})},
                    {"m", Value(ValueMap{{"k", true}})}};
    Request("a", TransServiceType::ObjectSet, params);
    const HttpRequest& r = http.LastRequest();
    EXPECT_EQ(r.verb, "PUT");
    EXPECT_EQ(r.body, R"({"z":1,"a":["x",2.5],"m":{"k":true}})");
    // The same JSON goes out twice: as the body, and escaped in the query of the URL.
    EXPECT_EQ(r.url, "http://backend.test/1.2/object.set?data=" +
                         SimpleHttpClient::EscapeQueryValue(r.body));
    ASSERT_NE(Header(r, "X_ZUL_TOKEN"), nullptr);
    EXPECT_EQ(*Header(r, "X_ZUL_TOKEN"), "tok");
}

TEST_F(Transactions, OneAtATimeAndTheNextIsSentBeforeTheCallerHears) {
    size_t sentWhenAnswered = 0;
    // The first answer sends "second", which makes two requests, and only then runs this callback,
    // which reads 2 and queues "follow-up" behind it. The next two answers serve "second" and
    // "follow-up", in that order.
    Manager().Request(TransServiceType::ObjectGet, {}, [&](TransactionResponse) {
        sentWhenAnswered = http.requests.size();
        Request("follow-up");
    });
    Request("second");
    EXPECT_EQ(http.requests.size(), 1u);
    AnswerOk();
    EXPECT_EQ(sentWhenAnswered, 2u);  // "second" went out before the first callback ran
    AnswerOk();
    AnswerOk();
    EXPECT_EQ(answered, (std::vector<std::string>{"second:0", "follow-up:0"}));
    EXPECT_EQ(Manager().QueueLength(), 0u);
    EXPECT_EQ(Manager().CurrentTransaction(), nullptr);
}

// Without a network each start fails at once, so all five attempts are used up inside the first
// Request call. That gives one notification for the five failures, and the request stays current.
TEST_F(Transactions, OfflineStartsFiveTimesAtOnceThenWaitsForRetry) {
    http.reachable = false;
    Request("first");
    EXPECT_EQ(Manager().CurrentTransaction()->NumRetries(), 5);
    EXPECT_EQ(notifications, std::vector<Notification>{Notification::ErrorNetworkUnavailable});
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(log.Count("Network connection not available"), 0);  // not logged, answered
    // Requests made while the first is stalled queue up behind it; their callers hear nothing yet.
    Request("second");
    Request("third");
    EXPECT_TRUE(answered.empty());

    http.reachable = true;
    // This call sets the stalled queue going again. The count in the log includes the stalled
    // request itself: "first", "second" and "third" make 3.
    Manager().RetryLastTransaction();
    EXPECT_TRUE(log.Contains("Retrying last transaction, 3 objects(s) remain"));
    AnswerOk();
    AnswerOk();
    AnswerOk();
    EXPECT_EQ(answered, (std::vector<std::string>{"first:0", "second:0", "third:0"}));
}

TEST_F(Transactions, AManualRetryIsASingleAttempt) {
    Request("first");
    // The first send and four automatic retries make five attempts, and the notification comes
    // after the last of them.
    for (int i = 0; i < 5; ++i) http.Fail();
    EXPECT_EQ(notifications, std::vector<Notification>{Notification::ErrorApiUnavailable});
    Manager().RetryLastTransaction();
    // One failure is enough this time: a second notification arrives and nothing is pending, so
    // the manual retry did not start a new series of five.
    http.Fail();
    EXPECT_EQ(notifications.size(), 2u);
    EXPECT_EQ(http.PendingCount(), 0u);
    EXPECT_NE(Manager().CurrentTransaction(), nullptr);  // still stalled
}

TEST_F(Transactions, ServerErrorsAreRetriedThenDropTheWholeQueue) {
    std::vector<std::string> reports;
    // The sink is handed a view that owns no characters, so each message is copied into a string.
    // `sink` is declared after `reports` and so goes out of scope before it.
    auto sink = CrashReporting::AddSink([&](std::string_view m) { reports.emplace_back(m); });
    Request("first");
    Request("second");
    // An envelope with error 0 but no data counts as a failed attempt. All five requests are for
    // "first"; "second" is thrown away with the queue without being sent, and neither caller is
    // called back.
    for (int i = 0; i < 5; ++i) http.AnswerBody(R"({"error":0,"time":1})");
    EXPECT_EQ(http.requests.size(), 5u);
    EXPECT_EQ(notifications, std::vector<Notification>{Notification::ErrorUnrecoverable});
    EXPECT_EQ(Manager().QueueLength(), 0u);
    EXPECT_EQ(Manager().CurrentTransaction(), nullptr);
    EXPECT_TRUE(answered.empty());
    EXPECT_TRUE(log.Contains("Retrying transaction (retry: 2 of 5, 2 object(s) remain in queue"));
    EXPECT_EQ(reports.back(), "Transaction failed. (Generic)");
}

TEST_F(Transactions, AnErrorStatusGoesByTheCodeOfItsEnvelope) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        Notification notification;
        bool stalled;  // stays current, waiting for RetryLastTransaction
    };
    // The error code in the envelope decides, not the HTTP status. Status 500 appears twice: with
    // error 1 the queue is dropped as unrecoverable, with error 0 the request stays current as if
    // the service were unavailable. A body that is no envelope, such as an HTML page, ends like
    // the latter.
    const Case cases[] = {
        {"request too large", 413, R"({"error":7,"message":"too large"})",
         Notification::ErrorUnrecoverable, false},
        {"bad request", 400, R"({"error":7,"message":"malformed"})",
         Notification::ErrorUnrecoverable, false},
        {"server error with an envelope", 500, R"({"error":1,"message":"oops"})",
         Notification::ErrorUnrecoverable, false},
        {"no envelope", 404, "<html>not found</html>", Notification::ErrorApiUnavailable, true},
        {"an envelope without an error", 500, R"({"error":0,"data":{}})",
         Notification::ErrorApiUnavailable, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A stalled case leaves its two requests in the queue. Without the reset they would stand
        // ahead of this case's requests and take its answers.
        Manager().Reset();
        notifications.clear();
        answered.clear();
        Request("first");
        Request("second");
        // Each case uses up all five attempts, so the single notification below stands for the
        // whole series.
        for (int i = 0; i < 5; ++i) http.AnswerBody(c.body, c.status);
        EXPECT_EQ(notifications, std::vector<Notification>{c.notification});
        EXPECT_EQ(Manager().CurrentTransaction() != nullptr, c.stalled);
        // The current request counts towards the length, so a stalled "first" with "second" behind
        // it gives 2.
        EXPECT_EQ(Manager().QueueLength(), c.stalled ? 2u : 0u);
        EXPECT_TRUE(answered.empty());
        EXPECT_EQ(http.PendingCount(), 0u);
    }
}

// An invalid token is not treated as a plain failure: the token is cleared in memory and in the
// store, the same request goes out again without it, and the queue carries on with no
// notification.
TEST_F(Transactions, AnInvalidTokenAnswerWithAnErrorStatusForgetsTheTokenAndGoesOn) {
    TransactionManager::Token = "old";
    platform.store.SetString(TransactionManager::TOKEN_KEY, "old");
    Request("r");
    Request("next");
    http.AnswerBody(R"({"error":3,"message":"invalid token"})", 401);
    EXPECT_EQ(TransactionManager::Token, "");
    // With "?" as the fallback, an empty result cannot be mistaken for the default.
    EXPECT_EQ(platform.store.GetString(TransactionManager::TOKEN_KEY, "?"), "");
    EXPECT_EQ(Header(http.LastRequest(), "X_ZUL_TOKEN"), nullptr);  // the retry, without it
    AnswerOk();
    AnswerOk();
    EXPECT_EQ(answered, (std::vector<std::string>{"r:0", "next:0"}));
    EXPECT_TRUE(notifications.empty());
}

// Both codes, 2 and 3, must end the session and clear the token before the request is sent again.
TEST_F(Transactions, InvalidTokenForgetsTheLoginBeforeTheRetry) {
    platform.store.SetString(Session::APP_USER_ID_KEY, "u1");
    platform.store.SetString(Session::USER_DATA_ID_KEY, "d1");
    Session::Init("anon");
    ASSERT_TRUE(Session::IsSessionValid());
    TransactionManager::Token = "old";
    for (int code : {2, 3}) {
        SCOPED_TRACE(code);
        // Each pass clears the token, so it has to be set again for the next code; otherwise the
        // header check below would find nothing.
        TransactionManager::Token = "old";
        Request("r");
        EXPECT_NE(Header(http.LastRequest(), "X_ZUL_TOKEN"), nullptr);
        http.AnswerBody(R"({"error":)" + std::to_string(code) + R"(,"message":"x"})");
        EXPECT_EQ(TransactionManager::Token, "");
        EXPECT_EQ(Header(http.LastRequest(), "X_ZUL_TOKEN"), nullptr);  // the retry
        EXPECT_FALSE(Session::IsSessionValid());
        EXPECT_EQ(platform.store.GetString(Session::USER_DATA_ID_KEY, "?"), "");
        EXPECT_EQ(platform.store.GetString(TransactionManager::TOKEN_KEY, "?"), "");
        // Answers the retry, so the next code starts with nothing left in the queue.
        AnswerOk();
    }
    EXPECT_TRUE(log.Contains("Removed invalid cached token"));
}

TEST_F(Transactions, AnswerArrivingAfterResetIsDropped) {
    Request("old");
    // Reset empties the queue but does not take back the HTTP request already sent, which is why
    // two are pending once "new" goes out.
    Manager().Reset();
    Request("new");
    ASSERT_EQ(http.PendingCount(), 2u);
    // Error 1 would make a live request go out again. Here the request count stays at 2, so the
    // late failure neither retries "old" nor holds up "new".
    http.AnswerBody(R"({"error":1,"message":"late"})");  // the old one's answer
    EXPECT_TRUE(log.Contains("Transaction was cancelled"));
    EXPECT_EQ(http.requests.size(), 2u);  // no retry of the dropped one
    AnswerOk();
    EXPECT_EQ(answered, std::vector<std::string>{"new:0"});
}

// The counterpart with a good answer: it must not be taken for the answer to "new", which stays
// queued until its own arrives.
TEST_F(Transactions, SuccessfulLateAnswerAfterResetDoesNotTouchTheNewQueue) {
    Request("old");
    Manager().Reset();
    Request("new");
    AnswerOk();  // answers "old"
    EXPECT_TRUE(answered.empty());
    EXPECT_EQ(Manager().QueueLength(), 1u);
    AnswerOk();
    EXPECT_EQ(answered, std::vector<std::string>{"new:0"});
}

TEST_F(Transactions, ResponsesArriveThroughTheFrameLoop) {
    http.SetHandler([](const HttpRequest&) {
        return Testing::Ok(Envelope(Value(ValueMap{{"id", "1"}})));
    });
    Request("a");
    EXPECT_TRUE(answered.empty());
    // The handler supplies an answer by itself, yet the caller hears of it only when a frame is
    // run, not from within Request.
    platform.Step();
    EXPECT_EQ(answered, std::vector<std::string>{"a:0"});
}

// ---- the configuration check -------------------------------------------------

class ConfigurationCheck : public Transactions {
  protected:
    // Base constructors run first, so this takes effect after the base fixture has called
    // UseEndpoint. BaseUrl is shared by the whole process, so the destructor puts the default
    // back.
    ConfigurationCheck() { BuildSettings::BaseUrl = BASE_URL; }
    ~ConfigurationCheck() override { BuildSettings::BaseUrl = BuildSettings::DEFAULT_BASE_URL; }
    // Init comes first because it sends the config.get request that the last line answers.
    // `className` lets a test send an object of the wrong class with otherwise good contents.
    void StartWith(ValueMap internal, const std::string& className = Config::CLASS_NAME) {
        Api::Instance().Init(APP_ID, [this] { ++loaded; });
        ValueMap config = Testing::WireObject(className, "cfg", {});
        config.Set("internal", Value(std::move(internal)));
        http.AnswerBody(Envelope(Value(std::move(config))));
    }
    int loaded = 0;
};

TEST_F(ConfigurationCheck, Outcomes) {
    struct Case {
        const char* name;
        ValueMap internal;
        std::optional<Notification> notification;
    };
    // The client speaks version 1.2. Versions are compared part by part as numbers: minimum 1.1.9
    // passes because 1 is below 2, while 1.10 is too new because 10 is above 2, although as text
    // "1.10" sorts before "1.2". Availability may be text or a boolean; if it is missing or empty,
    // the result is the version error, not the unrecoverable one.
    const Case cases[] = {
        {"current", {{"api_available", "true"}, {"api_min_version", "1.2"}}, std::nullopt},
        {"older minimum", {{"api_available", "yes"}, {"api_min_version", "1.1.9"}}, std::nullopt},
        {"out of date",
         {{"api_available", "true"}, {"api_min_version", "1.10"}},
         Notification::ErrorInvalidApiVersion},
        {"unavailable",
         {{"api_available", "false"}, {"api_min_version", "1.0"}},
         Notification::ErrorUnrecoverable},
        {"unavailable as a boolean", {{"api_available", false}}, Notification::ErrorUnrecoverable},
        {"availability missing",
         {{"api_min_version", "1.0"}},
         Notification::ErrorInvalidApiVersion},
        {"availability empty", {{"api_available", ""}}, Notification::ErrorInvalidApiVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a process that has not been initialized, since a second Init does
        // nothing. Classes and the error handler are therefore set up again after the reset, and
        // before StartWith sends anything.
        Testing::ResetProcessState();
        ObjectBase::RegisterClasses();
        auto sub = Api::Instance().ErrorEvent.Subscribe(
            [this](Notification n) { notifications.push_back(n); });
        notifications.clear();
        loaded = 0;
        StartWith(c.internal);
        EXPECT_EQ(loaded, c.notification ? 0 : 1);
        // Any failed check leaves the queue suspended and the loaded callback uncalled; a passed
        // one does neither.
        EXPECT_EQ(TransactionManager::Instance().IsSuspended(), c.notification.has_value());
        if (c.notification) {
            EXPECT_EQ(notifications, std::vector<Notification>{*c.notification});
        } else {
            EXPECT_TRUE(notifications.empty());
            EXPECT_NE(Config::SharedInstance, nullptr);
        }
    }
}

TEST_F(ConfigurationCheck, AnObjectOfAnotherClassIsNoConfiguration) {
    // The contents alone would not refuse service, so it is the class name that fails here.
    StartWith({{"api_available", "true"}}, "_StaticObject");
    EXPECT_EQ(Config::SharedInstance, nullptr);
    EXPECT_EQ(notifications, std::vector<Notification>{Notification::ErrorInvalidApiVersion});
    EXPECT_TRUE(log.Contains("Global Data config failed to load"));
    // Suspended: a new request waits.
    Request("later");
    EXPECT_EQ(http.PendingCount(), 0u);
}

TEST_F(ConfigurationCheck, InitIgnoresAStoredTokenThatCannotBeSent) {
    // 1 << 20 is 1048576 characters, the byte count the log line reports. Init goes on without a
    // token instead of failing, and the stored one is never put in a header.
    platform.store.SetString(TransactionManager::TOKEN_KEY, std::string(1 << 20, 'a'));
    StartWith({{"api_available", "true"}, {"api_min_version", "1.2"}});
    EXPECT_EQ(TransactionManager::Token, "");
    EXPECT_EQ(Header(http.requests[0], "X_ZUL_TOKEN"), nullptr);
    EXPECT_TRUE(log.Contains("Ignoring a stored token that cannot be sent (1048576 bytes)"));
}

TEST_F(ConfigurationCheck, InitUsesTheStoredTokenAndTracksTheInstall) {
    platform.store.SetString(TransactionManager::TOKEN_KEY, "stored");
    StartWith({{"api_available", "true"}, {"api_min_version", "1.2"}});
    EXPECT_EQ(http.requests[0].url, "http://backend.test/1.2/config.get");
    EXPECT_EQ(TransactionManager::Token, "stored");
    EXPECT_EQ(platform.store.GetInt(Session::INSTALL_TRACKED_KEY), 1);
    EXPECT_EQ(loaded, 1);
    Api::Instance().Init(APP_ID, [this] { ++loaded; });  // a second Init does nothing
    // Called directly, the manager logs the repeat. Neither repeated call sends anything, so the
    // request count stays at 1.
    TransactionManager::Instance().Init("x");
    EXPECT_TRUE(log.Contains("TransactionManager.init called more than once"));
    EXPECT_EQ(http.requests.size(), 1u);
}

}  // namespace
}  // namespace Kestrix
