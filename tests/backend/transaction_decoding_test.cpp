/*
 * Raw answer texts go straight into the transaction manager's decoding step, without a request or
 * a network, and the resulting error, data, token, log and crash reports are checked. An answer
 * passes through three stages that the tests take apart: the envelope is judged, a token in an
 * accepted envelope is taken over, and a failure is reported. The token lives both in a static
 * member and in the device's store, so the tests check the two together. The last test covers the
 * error type alone and needs no fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/CrashReporting.h"
#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "support/BackendWorld.h"

namespace Kestrix {
namespace {

using Testing::BackendWorldTest;

class TransactionDecoding : public BackendWorldTest {
  protected:
    TransactionDecoding() {
        // The message is copied into the list because the view is good for the length of the call
        // alone.
        _reports = CrashReporting::AddSink([this](std::string_view m) { reports.emplace_back(m); });
    }
    TransactionResponse Decode(std::string_view text) {
        // The transaction is the same for each text, so differences in the results come from the
        // text.
        return TransactionManager::FinishProcessingTransaction(text, {"object.get", "GET"});
    }
    std::vector<std::string> reports;

  private:
    // Declared after the list it fills, so it is destroyed first and no report can reach a list
    // that is already gone.
    Subscription _reports;
};

TEST_F(TransactionDecoding, EnvelopeCases) {
    struct Case {
        const char* name;
        const char* text;
        int32_t error;
        const char* message;
        bool hasData;
    };
    // An error above zero stands on its own and needs no data. Zero or less is success, with the
    // message dropped, but then data must be an object, or the answer becomes error 1. So -4 with
    // "m" and an empty object gives 0 and no message. An empty text has its own code, 5.
    const Case cases[] = {
        {"success", R"({"error":0,"time":5,"data":{"id":"a"}})", 0, "", true},
        {"no error member", R"({"data":{"id":"a"}})", 0, "", true},
        {"negative error is success", R"({"error":-4,"message":"m","data":{}})", 0, "", true},
        {"keys in any case", R"({"ERROR":7,"Message":"bad","DaTa":{}})", 7, "bad", true},
        {"error without data", R"({"error":3,"message":"x"})", 3, "x", false},
        {"no data, no error", R"({"error":0,"time":1})", 1,
         "Error trying to parse response from server", false},
        {"empty", "", 5, "No data received from server", false},
        {"not json", "<html>oops</html>", 1, "Error trying to parse response from server", false},
        {"data not an object", R"({"error":0,"data":[1]})", 1,
         "Error trying to parse response from server", false},
        {"not an object", "[1,2]", 1, "Error trying to parse response from server", false},
        {"error of the wrong kind", R"({"error":{},"data":{}})", 1,
         "Error trying to parse response from server", false},
        {"null data", R"({"error":0,"data":null})", 1, "Error trying to parse response from server",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TransactionResponse r = Decode(c.text);
        EXPECT_EQ(r.Error.ErrorCode, c.error);
        EXPECT_EQ(r.Error.Message, c.message);
        EXPECT_EQ(r.Data.has_value(), c.hasData);
    }
}

TEST_F(TransactionDecoding, UnreadableTextIsLoggedWithoutItsToken) {
    // The data is no object, so the whole text gets logged. The token holds an escaped quote, and
    // masking must run on to the real closing quote or the rest would show. The second key shows
    // that the case of its letters does not matter.
    Decode(R"({"token": "s3cr\"et", "data": 5, "Token":"other"})");
    ASSERT_TRUE(log.Contains("trying to parse response from server. Received string was: "));
    EXPECT_FALSE(log.Contains("s3cr"));
    EXPECT_FALSE(log.Contains("other"));
    EXPECT_TRUE(log.Contains(R"("token": "***")"));
}

TEST_F(TransactionDecoding, UnreadableTextIsLoggedAsABoundedPrefixAndItsLength) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The first two texts are over 10 MiB. In the last one the limit falls between the two bytes
    // of one character, so the cut must not leave half of it in the log.
    const Case cases[] = {
        {"garbage", std::string(10 << 20, '#')},
        {"a string that never ends", "{\"data\":{\"a\":\"" + std::string(10 << 20, 'x')},
        {"a token cut by the prefix", "{\"token\":\"" + std::string(5000, 't') + "\"}x"},
        {"a cut UTF-8 sequence",
         std::string(TransactionManager::LOGGED_TEXT_BYTES - 1, '#') + "\xC3\xA9 and more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the one error line counted below belongs to this case.
        log.Clear();
        const TransactionResponse r = Decode(c.text);
        EXPECT_EQ(r.Error.ErrorCode, 1);
        std::vector<std::string> errors;
        for (const auto& line : log.Lines())
            if (line.level == LogLevel::Error) errors.push_back(line.text);
        ASSERT_EQ(errors.size(), 1u);
        const std::string& line = errors[0];
        // The 300 bytes leave room for the words around the logged prefix.
        EXPECT_LT(line.size(), TransactionManager::LOGGED_TEXT_BYTES + 300);
        // The length given is that of the whole text, not of the prefix.
        EXPECT_NE(line.find(" (" + std::to_string(c.text.size()) + " bytes in all)"),
                  std::string::npos)
            << line.substr(0, 200);
        // A token whose closing quote lies beyond the cut must be masked too.
        EXPECT_EQ(line.find("tttt"), std::string::npos);
        EXPECT_TRUE(IsValidUtf8(line));
    }
}

TEST_F(TransactionDecoding, ATokenThatCannotTravelInAHeaderMakesTheAnswerMalformed) {
    struct Case {
        const char* name;
        std::string token;
        bool accepted;
    };
    // The limit itself is still accepted and one byte more is not. The NUL case passes its length,
    // 4, because a string built from the literal alone would end after "ab".
    const Case cases[] = {
        {"4 KiB", std::string(GenericResponse::MAX_TOKEN_BYTES, 'a'), true},
        {"one byte more", std::string(GenericResponse::MAX_TOKEN_BYTES + 1, 'a'), false},
        {"1 MiB", std::string(1 << 20, 'a'), false},
        {"a line break", "abc\r\nX-Other: 1", false},
        {"a NUL", std::string("ab\0c", 4), false},
        {"beyond ASCII", "ab\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both places start with a known token, so a refused one must leave both untouched.
        TransactionManager::Token = "kept";
        platform.store.SetString(TransactionManager::TOKEN_KEY, "kept");
        std::string text = R"({"error":0,"data":{"id":"a"},"token":)";
        // Escapes the token, so the text is valid JSON and a refusal can come from the token
        // alone.
        AppendJsonString(text, c.token);
        text += "}";
        const TransactionResponse r = Decode(text);
        EXPECT_EQ(r.Error.ErrorCode, c.accepted ? 0 : 1);
        EXPECT_EQ(r.Data.has_value(), c.accepted);
        const std::string expected = c.accepted ? c.token : "kept";
        EXPECT_EQ(TransactionManager::Token, expected);
        EXPECT_EQ(platform.store.GetString(TransactionManager::TOKEN_KEY), expected);
    }
}

TEST_F(TransactionDecoding, TokenIsTakenOverAndStoredEvenWithAnError) {
    Decode(R"({"error":3,"message":"x","token":"t-1"})");
    EXPECT_EQ(TransactionManager::Token, "t-1");
    EXPECT_EQ(platform.store.GetString(TransactionManager::TOKEN_KEY), "t-1");
    // The token is saved at once and not just set in memory.
    EXPECT_GE(platform.store.SaveCount(), 1);
    Decode(R"({"error":0,"data":{},"token":""})");
    EXPECT_EQ(TransactionManager::Token, "t-1");  // an empty token keeps the old one
}

TEST_F(TransactionDecoding, ARejectedEnvelopeDoesNotReplaceTheToken) {
    TransactionManager::Token = "kept";
    // Error 0 without data is turned into error 1, and the token next to it is not taken. In the
    // test above, error 3 without data is a valid answer, so its token is.
    Decode(R"({"error":0,"token":"new"})");  // no data: unreadable
    EXPECT_EQ(TransactionManager::Token, "kept");
}

TEST_F(TransactionDecoding, EveryFailedResponseIsReportedByName) {
    Decode(R"({"error":3,"message":"x"})");
    Decode(R"({"error":42,"message":"y"})");
    Decode(R"({"error":0,"data":{}})");
    // Code 3 has a name and 42 has none, so its number stands in. The successful third answer adds
    // no report.
    EXPECT_EQ(reports, (std::vector<std::string>{"Transaction failed: x (InvalidToken)",
                                                 "Transaction failed: y (42)"}));
}

TEST_F(TransactionDecoding, NestedRealsAreSinglePrecisionTopLevelOnesAreNot) {
    const auto r = Decode(
        R"({"data":{"top":0.1,"n":7,"o":{"r":0.1,"deep":{"r":0.1}},"l":[0.1,{"r":0.1},[{"r":0.1}]]}})");
    ASSERT_TRUE(r.Data);
    const ValueMap& d = *r.Data;
    // 0.1 rounded to single precision and widened again is about 0.1000000015, not 0.1, so exact
    // comparison shows which values were narrowed.
    const double single = static_cast<float>(0.1);
    EXPECT_EQ(d.Find("top")->AsReal(), 0.1);
    EXPECT_EQ(d.Find("n")->AsInt(), 7);
    EXPECT_EQ(d.Find("o")->AsMap().Find("r")->AsReal(), single);
    EXPECT_EQ(d.Find("o")->AsMap().Find("deep")->AsMap().Find("r")->AsReal(), single);
    const ValueList& l = d.Find("l")->AsList();
    EXPECT_EQ(l[0].AsReal(), 0.1);                        // list elements stay as read
    EXPECT_EQ(l[1].AsMap().Find("r")->AsReal(), single);  // a list's maps are nested objects
    EXPECT_EQ(l[2].AsList()[0].AsMap().Find("r")->AsReal(), 0.1);  // a list in a list is left alone
}

// An error of -1 becomes 0 and loses its message, so a caller can test for success by comparing
// with zero. A code without a name is written as its digits.
TEST(Error, CodesOfZeroOrBelowAreSuccessWithoutMessage) {
    EXPECT_EQ(Error(-1, "m").ErrorCode, 0);
    EXPECT_EQ(Error(-1, "m").Message, "");
    EXPECT_EQ(Error(2, "m").Message, "m");
    EXPECT_EQ(ErrorCodeName(10002), "HostNotAvailable");
    EXPECT_EQ(ErrorCodeName(99), "99");
}

}  // namespace
}  // namespace Kestrix
