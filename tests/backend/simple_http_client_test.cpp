/*
 * Checks how SimpleHttpClient turns a verb and its data into a request, and how it turns the
 * answer into a result. A test sends through the fixture, inspects the request recorded by the
 * fake HTTP layer, then answers or fails it and reads the stored result. The order matters: for a
 * supported verb there is no result until the test has answered. The cases cover the request
 * forms, the rewriting of empty answers, error statuses, the size limit and broken text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backend/BuildSettings.h"
#include "backend/SimpleHttpClient.h"
#include "support/BackendWorld.h"

namespace Kestrix {
namespace {

using Testing::BackendWorldTest;

// Keeps the latest result in a member, which the completion callback fills in. Tests therefore
// read it only after AnswerBody() or Fail(), except for a verb that is refused at once.
class SimpleHttp : public BackendWorldTest {
  protected:
    // Sends one request; the result, once the test has answered it.
    void Send(const std::string& verb, const std::string& data) {
        // Clears the previous answer, so that ASSERT_TRUE(result) can't pass on a result left over
        // from an earlier request.
        result.reset();
        simpleHttp.SendRequest("http://h/1.2/svc", verb, {{"X_ZUL_APP_ID", "1"}}, data,
                               [this](SimpleHttpClient::Result r) { result = std::move(r); });
    }
    std::optional<SimpleHttpClient::Result> result;
};

TEST_F(SimpleHttp, RequestFormsByVerb) {
    Send("GET", "");
    EXPECT_EQ(http.LastRequest().url, "http://h/1.2/svc");
    EXPECT_EQ(http.LastRequest().verb, "GET");
    EXPECT_EQ(http.LastRequest().body, "");
    EXPECT_EQ(http.LastRequest().timeoutSeconds, SimpleHttpClient::GET_TIMEOUT_SECONDS);

    // A PUT carries its data twice, escaped in the query and as it stands in the body. In the
    // query { becomes %7B, the quote %22, the colon %3A and } %7D, while a and 1 stay.
    Send("PUT", R"({"a":1})");
    EXPECT_EQ(http.LastRequest().url, "http://h/1.2/svc?data=%7B%22a%22%3A1%7D");
    EXPECT_EQ(http.LastRequest().body, R"({"a":1})");
    EXPECT_EQ(http.LastRequest().timeoutSeconds, SimpleHttpClient::WRITE_TIMEOUT_SECONDS);

    // A POST carries its data in the query alone and leaves the body empty.
    Send("POST", R"({"a":1})");
    EXPECT_EQ(http.LastRequest().url, "http://h/1.2/svc?data=%7B%22a%22%3A1%7D");
    EXPECT_EQ(http.LastRequest().body, "");
    EXPECT_EQ(http.LastRequest().timeoutSeconds, SimpleHttpClient::WRITE_TIMEOUT_SECONDS);
    ASSERT_FALSE(http.LastRequest().headers.empty());
    EXPECT_EQ(http.LastRequest().headers.front(),
              (std::pair<std::string, std::string>{"X_ZUL_APP_ID", "1"}));
}

// Escaping works on UTF-8 bytes, so the two bytes of é give %C3%A9. A space becomes %20 rather
// than +, and a real + becomes %2B, so the two can't be confused.
TEST_F(SimpleHttp, QueryValueEscapesAllButUnreservedCharacters) {
    EXPECT_EQ(SimpleHttpClient::EscapeQueryValue("aZ09-._~ +&=/?é"),
              "aZ09-._~%20%2B%26%3D%2F%3F%C3%A9");
}

TEST_F(SimpleHttp, EmptyAnswerToAWriteWithAnIdIsRewrittenAsSuccess) {
    // Fixes the clock, because the rewritten answer carries the current time.
    platform.clock.Set(1700000000);
    Send("POST", R"({"id":"x1","className":"Game"})");
    http.AnswerBody("");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->failed);
    EXPECT_EQ(result->text, R"({"data": {"id": "x1"}, "time": 1700000000, "error": 0})");
    EXPECT_TRUE(log.Contains("Empty response received, rewriting it as {\"data\""));
}

TEST_F(SimpleHttp, EmptyAnswerWithoutAnIdStaysEmpty) {
    // The data has no usable id in any of these: an object without one, nothing at all, text that
    // isn't JSON, and an array that merely contains the word.
    for (const char* data : {R"({"className":"Game"})", "", "not json", R"(["id"])"}) {
        Send("PUT", data);
        http.AnswerBody("");
        ASSERT_TRUE(result) << data;
        EXPECT_FALSE(result->failed) << data;
        EXPECT_EQ(result->text, "") << data;
    }
    Send("GET", R"({"id":"x1"})");  // GET answers are never rewritten
    http.AnswerBody("");
    EXPECT_EQ(result->text, "");
}

TEST_F(SimpleHttp, ErrorStatusIsAFailureWithItsBodyBeside) {
    Send("GET", "");
    http.AnswerBody(R"({"error":0,"data":{}})", 500);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->failed);
    // The text stays empty on a failure, so a body that looks like a success can't be taken for
    // one.
    EXPECT_EQ(result->text, "");
    EXPECT_EQ(result->error, "HTTP/1.1 500");
    EXPECT_EQ(result->errorBody, R"({"error":0,"data":{}})");  // beside, for the caller
    EXPECT_TRUE(log.Contains("GetData http://h/1.2/svc failed, error : HTTP/1.1 500"));

    Send("POST", R"({"a":1})");
    // A failure of the transport has no status, so the log shows its message and its code instead.
    http.Fail("Timeout was reached");
    EXPECT_TRUE(result->failed);
    EXPECT_TRUE(log.Contains("PostData failed, error : Timeout was reached (7)"));
}

// Runs each status with a GET and a POST. The body looks like a valid answer, so only the status
// can decide the outcome.
TEST_F(SimpleHttp, OnlyA2xxAnswerIsPassedOn) {
    struct Case {
        int status;
        bool passed;
        const char* error;
    };
    const Case cases[] = {
        {200, true, ""},
        {204, true, ""},
        {301, false, "HTTP/1.1 301 (redirects are not followed)"},
        {302, false, "HTTP/1.1 302 (redirects are not followed)"},
        {303, false, "HTTP/1.1 303 (redirects are not followed)"},
        {307, false, "HTTP/1.1 307 (redirects are not followed)"},
        {308, false, "HTTP/1.1 308 (redirects are not followed)"},
        {101, false, "HTTP/1.1 101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        for (const char* verb : {"GET", "POST"}) {
            Send(verb, R"({"id":"x1"})");
            http.AnswerBody(R"({"error":0,"token":"t","data":{}})", c.status);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->failed, !c.passed);
            EXPECT_EQ(result->text, c.passed ? R"({"error":0,"token":"t","data":{}})" : "");
            EXPECT_EQ(result->error, c.error);
            // This holds for the 101 too, whereas a 500 keeps its body in errorBody.
            EXPECT_EQ(result->errorBody, "");  // a redirect's body is nobody's business
        }
    }
}

TEST_F(SimpleHttp, RequestsCarryTheAnswerSizeLimit) {
    // The limit is read when a request is sent, so changing the setting affects the next request.
    // The default is put back below, since the setting is static and would carry over to other
    // tests.
    BuildSettings::MaxAnswerBytes = 1234;
    Send("GET", "");
    EXPECT_EQ(http.LastRequest().maxBodyBytes, 1234u);
    Send("PUT", "{}");
    EXPECT_EQ(http.LastRequest().maxBodyBytes, 1234u);
    BuildSettings::MaxAnswerBytes = HttpRequest::DEFAULT_MAX_BODY_BYTES;
    Send("POST", "{}");
    // 16 shifted left by 20 is 16777216 bytes, or 16 MiB.
    EXPECT_EQ(http.LastRequest().maxBodyBytes, size_t{16} << 20);
}

// The byte FF can't occur in UTF-8. It is replaced by U+FFFD, whose bytes are EF BF BD, and the
// rest of the text stays as it was.
TEST_F(SimpleHttp, InvalidUtf8BodyIsPassedOnAsText) {
    Send("GET", "");
    http.AnswerBody("{\"a\":\"\xff\"}");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "{\"a\":\"\xEF\xBF\xBD\"}");
}

// The callback runs inside SendRequest here, so the result is there without an answer from the
// test.
TEST_F(SimpleHttp, UnsupportedVerbFailsAtOnceWithoutSending) {
    Send("DELETE", R"({"id":"1"})");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->failed);
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(log.Contains("ERROR: Unsupported verb DELETE, please fix!"));
}

}  // namespace
}  // namespace Kestrix
