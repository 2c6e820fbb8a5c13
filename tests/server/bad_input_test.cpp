// Malformed requests answer the protocol's error envelope with a clear message and change
// nothing stored; long request lines (whole objects in the query) are served.
#include <gtest/gtest.h>

#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Sends requests that must be refused, and some very large ones that must be served, to a backend
// on SQLite. The refusal tests first store a game at version 1, send their requests, then read the
// game back: unchanged data and version 1 prove that nothing got through. The last two tests go
// the other way and check that a long request line and a PUT with a body are both accepted.
class BadInputTest : public BackendTest {};
INSTANTIATE_TEST_SUITE_P(, BadInputTest, ::testing::Values(StorageKind::Sqlite), StorageName);

// One raw request and the answer it must get. `status` is the HTTP status and `error` the code in
// the envelope: most faults answer 200 with an error code, while a wrong method gives 405 and an
// unknown path 404.
struct Case {
    const char* name;
    std::string method;
    std::string target;  // sent as it is
    int status;
    int error;
    const char* message;  // a fragment of the envelope's message
};

TEST_P(BadInputTest, MalformedRequestsAreRefusedAndChangeNothing) {
    Player player = Server().Register("careful-device");
    TestClient client = Server().ClientFor(player);
    std::string game = client.Call("object.set", NewGame(Json{{"n", 1}})).Data()["id"];
    // Percent-encodes the JSON, so that a case fails for what it says and not for its encoding.
    // The broken encoding case skips this helper and ends in a lone %7.
    auto data = [](const std::string& json) { return "?data=" + PercentEncode(json); };
    std::string set = "/1.2/object.set";
    // An unfinished update of the stored game: each case adds the last member and the closing
    // brace. Version 2 is the right next version, so only the added part is wrong. The case with a
    // version of the wrong kind cuts off the last 12 characters, which are exactly "version":2,
    // with its quotes and comma, and puts a string there instead.
    std::string update = R"({"className":"Game","id":")" + game + R"(","version":2,)";

    const std::vector<Case> cases{
        {"not JSON", "GET", "/1.2/object.get" + data("{oops"), 200, 7, "not JSON"},
        {"not an object", "GET", "/1.2/object.get" + data("[1,2]"), 200, 7, "JSON object"},
        {"nested too deeply", "GET", "/1.2/object.get" + data(std::string(100, '[')), 200, 7,
         "nested"},
        {"broken encoding", "GET", "/1.2/object.get?data=%7", 200, 7, "percent-encoding"},
        {"missing id", "GET", "/1.2/object.get" + data(R"({"className":"Game"})"), 200, 7,
         "missing parameter \"id\""},
        {"id of the wrong kind", "GET", "/1.2/object.get" + data(R"({"id":5,"className":"Game"})"),
         200, 7, "\"id\" must be a string"},
        {"unknown class", "GET", "/1.2/object.get" + data(R"({"id":"1","className":"Nope"})"), 200,
         6, "unknown class"},
        {"unknown object", "GET", "/1.2/object.get" + data(R"({"id":"x9","className":"Game"})"),
         200, 5, "no Game"},
        {"unknown service", "POST", "/1.2/object.fly", 200, 1, "unknown service"},
        {"data of the wrong kind", "PUT", set + data(update + R"("data":[1]})"), 200, 7,
         "\"data\" must be an object"},
        {"malformed access list", "PUT", set + data(update + R"("acls":{"0":{"0":99}}})"), 200, 7,
         "\"acls\""},
        {"update without version", "PUT",
         set + data(R"({"className":"Game","id":")" + game + R"(","data":{"n":7}})"), 200, 7,
         "missing parameter \"version\""},
        {"version of the wrong kind", "PUT",
         set + data(update.substr(0, update.size() - 12) + R"("version":"9","data":{"n":7}})"), 200,
         7, "\"version\" must be an integer"},
        {"query on an odd attribute", "POST",
         "/1.2/object.query" + data(R"({"className":"Game","attribute":"a.b","value":1})"), 200, 7,
         "plain name"},
        {"method not allowed", "DELETE", "/1.2/object.get", 405, 1, "method"},
        {"no such path", "GET", "/2.0/object.get", 404, 1, "no such path"},
    };
    // Send takes the target as it stands, so the app id and the token are given by hand. With a
    // valid session, the refusals below are about the request itself.
    std::vector<std::pair<std::string, std::string>> headers{{"X_ZUL_APP_ID", DEFAULT_APP_ID},
                                                             {"X_ZUL_TOKEN", player.token}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = client.Send(c.method, c.target, headers);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.Error(), c.error) << reply.raw;
        // Only a fragment is compared, so the wording around it may change without breaking the
        // test.
        EXPECT_NE(reply.Message().find(c.message), std::string::npos) << reply.Message();
        EXPECT_FALSE(reply.body.contains("data"));
    }
    Reply stored = client.Call("object.get", Json{{"id", game}, {"className", "Game"}});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(stored.Data()["data"], (Json{{"n", 1}}));
    EXPECT_EQ(stored.Data()["version"], 1);
}

TEST_P(BadInputTest, ARequestOverTheSizeLimitIsRefusedWholeCountingItsRequestLine) {
    Player player = Server().Register("big-device");
    TestClient client = Server().ClientFor(player);
    std::string game = client.Call("object.set", NewGame(Json{{"n", 1}})).Data()["id"];
    // The blob alone has 1,100,000 bytes, more than the limit of 1,048,576, so the request is too
    // large before its other members are counted. Everything else in it is a valid update to
    // version 2.
    Json huge{{"className", "Game"},
              {"id", game},
              {"version", 2},
              {"data", {{"blob", std::string(1100 * 1000, 'x')}}}};
    for (const char* method : {"GET", "PUT"}) {
        SCOPED_TRACE(method);
        Reply reply = client.Call(method, "object.set", huge);
        EXPECT_EQ(reply.status, 413);
        // The raw reply is cut to 200 characters, so a failure does not flood the test log.
        EXPECT_EQ(reply.Error(), 7) << reply.raw.substr(0, 200);
        EXPECT_NE(reply.Message().find("limit of 1048576 bytes"), std::string::npos);
    }
    Reply stored = client.Call("object.get", Json{{"id", game}, {"className", "Game"}});
    // Still version 1: neither method stored the object, not even in part.
    EXPECT_EQ(stored.Data()["version"], 1);
}

TEST_P(BadInputTest, AProfileSizedRequestLineIsServed) {
    Player player = Server().Register("long-line-device");
    TestClient client = Server().ClientFor(player);
    // About 300 KB of JSON, some 500 KB once percent-encoded in the request line.
    Json profile{{"inventory", Json::object()}};
    // The padding makes each key 77 to 80 characters long, so a few thousand entries are enough to
    // reach the size wanted.
    for (int i = 0; i < 3000; ++i) {
        profile["inventory"]["collection_item_" + std::to_string(i) + std::string(60, 'k')] = i;
    }
    // Registration has already made this record, so the save is an update and must name version 2.
    Reply saved = client.Call("PUT", "object.set",
                              Json{{"className", "_ZUUserData"},
                                   {"id", player.userDataId},
                                   {"version", 2},
                                   {"data", profile}});
    ASSERT_EQ(saved.Error(), 0) << saved.raw.substr(0, 200);
    Reply fetched =
        client.Call("object.get", Json{{"id", player.userDataId}, {"className", "_ZUUserData"}});
    // Both sides go through SortedJson, so the comparison is about content and not about the order
    // of keys.
    EXPECT_EQ(SortedJson(fetched.Data()["data"]), SortedJson(profile));
}

TEST_P(BadInputTest, APutCarriesItsRequestInTheBodyToo) {
    Player player = Server().Register("put-device");
    // The target has no data parameter, so the service can only have found the request in the
    // body.
    Reply reply = Server().Client().Send(
        "PUT", "/1.2/object.set", {{"X_ZUL_APP_ID", DEFAULT_APP_ID}, {"X_ZUL_TOKEN", player.token}},
        NewGame(Json{{"from", "body"}}).dump());
    EXPECT_EQ(reply.Error(), 0) << reply.raw;
}

}  // namespace
}  // namespace Kestrix::Server::Testing
