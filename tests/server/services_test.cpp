// Every service the game issues, against every storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "server/content/ContentCheck.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

class ServiceTest : public BackendTest {};
KESTRIX_ALL_STORAGES(ServiceTest);

// `references` tells the server whether to put the objects that the data refers to in place of the
// references: 1 expands them, 0 leaves them as they are. Calls that don't care take the default of
// 1.
Json GetParams(const std::string& id, const std::string& className, int references = 1) {
    return Json{{"id", id}, {"className", className}, {"references", references}};
}

// This follows a client that has no session yet. The config answer names an object by id and
// class, and object.get with that pair returns the content. Neither call carries a token, so both
// must stay open to anonymous callers.
TEST_P(ServiceTest, ConfigPointsAtTheStaticDataThatHoldsTheContent) {
    TestClient anonymous = Server().Client();
    Reply config = anonymous.Call("config.get");
    ASSERT_EQ(config.Error(), 0) << config.raw;
    EXPECT_EQ(config.Data()["className"], "_Config");
    const Json& internal = config.Data()["internal"];
    // Both values are JSON strings, not a boolean and a number, and the comparison fails if their
    // type changes.
    EXPECT_EQ(internal["api_available"], "true");
    EXPECT_EQ(internal["api_min_version"], "1.2");
    const Json& reference = internal["static_data"];
    EXPECT_EQ(reference["type"], "Reference");

    Reply data = anonymous.Call(
        "object.get", GetParams(reference["id"], reference["className"].get<std::string>()));
    ASSERT_EQ(data.Error(), 0) << data.raw;
    EXPECT_EQ(data.Data()["data"], ReadContentFile(KESTRIX_CONTENT_FILE))
        << "the content comes back whole and in its own order";
}

TEST_P(ServiceTest, RegistrationMakesTheAccountAndASessionToken) {
    TestClient client = Server().Client();
    // The single name "Ava Moreno" comes back split at the space into a first and a last name. The
    // token stands at the top level of the answer, beside `data` and not inside it. The raw text
    // is searched for the anonymous id because a leak could sit in any field.
    Reply reply = client.Call(
        "user.register",
        Json{{"user", {{"anon", "device-1"}, {"game", "Ava Moreno"}, {"include_numbers", false}}}});
    ASSERT_EQ(reply.Error(), 0) << reply.raw;
    const Json& data = reply.Data();
    EXPECT_EQ(data["success"], true);
    EXPECT_EQ(data["app_user"]["className"], "_ZUAppUser");
    EXPECT_EQ(data["app_user"]["internal"]["user"],
              (Json{{"first_name", "Ava"}, {"last_name", "Moreno"}}));
    EXPECT_TRUE(data["app_user"]["internal"]["login"].is_number_integer());
    EXPECT_EQ(data["user_data"]["className"], "_ZUUserData");
    EXPECT_EQ(data["user_data"]["data"], Json::object());
    std::string token = reply.body["token"];
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(reply.raw.find("device-1"), std::string::npos) << "the anonymous id is a secret";

    client.SetToken(token);
    Reply profile = client.Call("object.get", GetParams(data["user_data"]["id"], "_ZUUserData"));
    EXPECT_EQ(profile.Error(), 0) << profile.raw;
}

// The identity string alone decides the account: the same one gives the same two ids with a fresh
// token, and another one gives another user. The read with the second token shows that the new
// session reaches the old profile.
TEST_P(ServiceTest, RegisteringAnIdentityAgainKeepsTheAccountWithANewToken) {
    Player first = Server().Register("device-2");
    Player again = Server().Register("device-2");
    EXPECT_EQ(again.appUserId, first.appUserId);
    EXPECT_EQ(again.userDataId, first.userDataId);
    EXPECT_NE(again.token, first.token);
    Reply reply =
        Server().ClientFor(again).Call("object.get", GetParams(again.userDataId, "_ZUUserData"));
    EXPECT_EQ(reply.Error(), 0) << reply.raw;
    EXPECT_NE(Server().Register("device-3").appUserId, first.appUserId);
}

TEST_P(ServiceTest, RacingRegistrationsOfOneIdentityMakeOneAccount) {
    constexpr int RACERS = 8;
    // The vector has its full size before the threads start, and each thread writes only its own
    // element, so no lock is needed. The results are read after every thread has been joined.
    std::vector<std::string> ids(RACERS);
    std::vector<std::thread> threads;
    for (int i = 0; i < RACERS; ++i) {
        threads.emplace_back([&, i] { ids[i] = Server().Register("racing-device").appUserId; });
    }
    for (auto& thread : threads) thread.join();
    // A set drops duplicates, so eight equal ids leave one entry. A second account made during the
    // race would leave two.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u);
}

// All eight threads send version 2 for a game that starts at version 1, so whichever is stored
// first makes the others stale. Each save carries its thread's index as data, which later tells
// whose save was kept. The starting value -1 matches no index, so a game that no save reached
// would be noticed.
TEST_P(ServiceTest, RacingSavesOfOneVersionKeepOneAndRefuseTheRest) {
    Player player = Server().Register("racing-saves");
    TestClient client = Server().ClientFor(player);
    std::string id = client.Call("object.set", NewGame(Json{{"by", -1}})).Data()["id"];
    constexpr int RACERS = 8;
    std::vector<int> errors(RACERS);
    std::vector<std::thread> threads;
    for (int i = 0; i < RACERS; ++i) {
        threads.emplace_back([&, i] {
            Json save{{"className", "Game"}, {"id", id}, {"version", 2}, {"data", {{"by", i}}}};
            errors[i] = Server().ClientFor(player).Call("object.set", save).Error();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), 0), 1);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), 7), RACERS - 1) << "version conflicts";
    Reply stored = client.Call("object.get", GetParams(id, "Game"));
    // The position of the only 0 among the errors is the winner's index. With errors 7, 7, 0, 7
    // and so on it is 2, and the stored data must then be {"by": 2}. This catches a server that
    // tells one caller it won but keeps the data of another.
    int winner = static_cast<int>(std::find(errors.begin(), errors.end(), 0) - errors.begin());
    EXPECT_EQ(stored.Data()["data"], (Json{{"by", winner}}));
    EXPECT_EQ(stored.Data()["version"], 2);
}

TEST_P(ServiceTest, LogoutRevokesTheToken) {
    Player player = Server().Register("device-4");
    TestClient client = Server().ClientFor(player);
    EXPECT_EQ(client.Call("session.logout", Json{{"anon", "device-4"}}).Error(), 0);
    // Error 3 is the answer to a token that is not valid, as distinct from error 2, which a valid
    // session gets for something it may not read.
    Reply after = client.Call("object.get", GetParams(player.userDataId, "_ZUUserData"));
    EXPECT_EQ(after.Error(), 3) << after.raw;
}

TEST_P(ServiceTest, MessagesAreEmptyAndOnlyForTheirUser) {
    Player player = Server().Register("device-5");
    Player other = Server().Register("device-6");
    TestClient client = Server().ClientFor(player);
    Reply own = client.Call("message.get", Json{{"id", player.appUserId}});
    ASSERT_EQ(own.Error(), 0) << own.raw;
    EXPECT_EQ(own.Data(), (Json{{"messages", Json::object()}}));
    // The session is valid here and only the id belongs to someone else, so the answer is 2 and
    // not 3.
    EXPECT_EQ(client.Call("message.get", Json{{"id", other.appUserId}}).Error(), 2);
}

// The client has no token, yet the answer is error 1 for each name in the list and not an error
// about the session. The answer must also leave out `data` altogether, so a caller cannot take an
// empty result for success.
TEST_P(ServiceTest, ServicesThisServerDoesNotOfferSaySo) {
    TestClient client = Server().Client();
    for (const char* service :
         {"session.start", "session.link", "object.delete", "message.add", "message.delete",
          "file.add", "graph.subscribe", "graph.notify", "push.register_device",
          "push.send_notification", "push.subscribe", "push.unsubscribe", "leaderboard.track",
          "leaderboard.global", "leaderboard.query"}) {
        Reply reply = client.Call("POST", service, Json{{"id", "1"}});
        EXPECT_EQ(reply.Error(), 1) << service;
        EXPECT_NE(reply.Message().find("not supported"), std::string::npos) << service;
        EXPECT_FALSE(reply.body.contains("data")) << service;
    }
}

TEST_P(ServiceTest, ASavedGameIsCreatedThenUpdatedByVersion) {
    Player player = Server().Register("device-8");
    TestClient client = Server().ClientFor(player);
    // A save without an id creates the object, and the server answers with the id it chose. A save
    // with an id updates that object and needs a version above the stored one, here 2 above the
    // first version, 1.
    Reply created = client.Call("object.set", NewGame(Json{{"activePlayer", 0}}));
    ASSERT_EQ(created.Error(), 0) << created.raw;
    std::string id = created.Data()["id"];

    Reply updated = client.Call(
        "object.set",
        Json{{"className", "Game"}, {"id", id}, {"version", 2}, {"data", {{"activePlayer", 1}}}});
    ASSERT_EQ(updated.Error(), 0) << updated.raw;
    Reply fetched = client.Call("object.get", GetParams(id, "Game"));
    ASSERT_EQ(fetched.Error(), 0) << fetched.raw;
    EXPECT_EQ(fetched.Data()["data"], (Json{{"activePlayer", 1}}));
    EXPECT_EQ(fetched.Data()["version"], 2);
    // No access list was sent with either save. The server gave the new game one that names only
    // its creator, with the value 15, and the update left it in place.
    EXPECT_EQ(fetched.Data()["acl"], (Json{{DEFAULT_APP_ID, {{player.appUserId, 15}}}}));
}

TEST_P(ServiceTest, ASaveWhoseVersionIsNotAboveTheStoredOneIsRefused) {
    TestClient client = Server().ClientFor(Server().Register("device-9"));
    std::string id = client.Call("object.set", NewGame(Json{{"n", 0}})).Data()["id"];
    // Versions may skip numbers: 3 is accepted straight after 1, because the rule is only that the
    // new version is greater.
    ASSERT_EQ(
        client
            .Call("object.set",
                  Json{{"className", "Game"}, {"id", id}, {"version", 3}, {"data", {{"n", 3}}}})
            .Error(),
        0);
    // 3 equals the stored version and 2 is below it, so both sides of the limit are tried. The
    // data differs from what is stored, so the save at version 3 cannot pass as a retry of the
    // accepted one. The message names the stored version, which tells the caller what it has to
    // exceed.
    for (int stale : {3, 2}) {
        Reply reply = client.Call(
            "object.set",
            Json{{"className", "Game"}, {"id", id}, {"version", stale}, {"data", {{"n", -1}}}});
        EXPECT_EQ(reply.Error(), 7) << stale;
        EXPECT_NE(reply.Message().find("version conflict"), std::string::npos) << reply.Message();
        EXPECT_NE(reply.Message().find("version 3"), std::string::npos) << reply.Message();
    }
    Reply stored = client.Call("object.get", GetParams(id, "Game"));
    EXPECT_EQ(stored.Data()["data"], (Json{{"n", 3}}));
    EXPECT_EQ(stored.Data()["version"], 3);
}

// A client that never saw the answer to its save sends it again, and must get the same answer and
// not a conflict. The cases below change one thing at a time to show how narrow this exception is:
// the data, the presence of an access list and the session must all match the save that was stored
// last.
TEST_P(ServiceTest, ASaveRetriedAfterALostAnswerIsAnsweredAsTheFirstTime) {
    Player owner = Server().Register("retry-owner");
    Player partner = Server().Register("retry-partner");
    TestClient client = Server().ClientFor(owner);
    // The partner is on the access list so that its save is refused for its version. Without an
    // entry there it could be refused for lack of access, and the case would prove nothing about
    // replays.
    Json shared{{DEFAULT_APP_ID, {{owner.appUserId, 15}, {partner.appUserId, 3}}}};
    Reply created = client.Call(
        "object.set", Json{{"className", "Game"}, {"data", {{"n", 1}}}, {"acls", shared}});
    ASSERT_EQ(created.Error(), 0) << created.raw;
    std::string id = created.Data()["id"];
    Json save{{"className", "Game"}, {"id", id}, {"version", 2}, {"data", {{"n", 2}}}};
    Reply first = client.Call("object.set", save);
    ASSERT_EQ(first.Error(), 0) << first.raw;

    Reply retried = client.Call("object.set", save);
    ASSERT_EQ(retried.Error(), 0) << retried.raw;
    EXPECT_EQ(retried.Data(), first.Data());

    struct Case {
        const char* name;
        TestClient client;
        Json params;
    };
    Json otherData = save;
    otherData["data"] = {{"n", -2}};
    Json withAcl = save;
    // This list equals the one the game already has, so even an access list that would change
    // nothing makes the save a different one.
    withAcl["acls"] = shared;
    Case cases[] = {
        {"other data at the same version", Server().ClientFor(owner), otherData},
        {"the same save with an access list", Server().ClientFor(owner), withAcl},
        {"the same save from another session", Server().ClientFor(partner), save},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = c.client.Call("object.set", c.params);
        EXPECT_EQ(reply.Error(), 7) << reply.raw;
        EXPECT_NE(reply.Message().find("version conflict"), std::string::npos) << reply.Message();
    }
    // None of the refused saves may have left a trace, and the accepted retry must not have raised
    // the version a second time.
    Reply stored = client.Call("object.get", GetParams(id, "Game"));
    EXPECT_EQ(stored.Data()["data"], (Json{{"n", 2}}));
    EXPECT_EQ(stored.Data()["version"], 2);
    // Once version 3 is stored, the save at version 2 is no longer the latest. Sending it again is
    // then an ordinary conflict, although it was accepted twice before.
    Json next{{"className", "Game"}, {"id", id}, {"version", 3}, {"data", {{"n", 3}}}};
    EXPECT_EQ(client.Call("object.set", next).Error(), 0);
    EXPECT_EQ(client.Call("object.set", save).Error(), 7) << "an older save is no replay";
}

TEST_P(ServiceTest, ObjectIdsAreRandomAndNotNearEachOther) {
    TestClient client = Server().ClientFor(Server().Register("id-device"));
    std::set<uint64_t> ids;
    for (int i = 0; i < 16; ++i) {
        std::string id = client.Call("object.set", NewGame(Json{{"n", i}})).Data()["id"];
        // std::stoull would accept leading spaces or a sign and stop quietly at the first other
        // character, so the id is checked to be digits only before it is parsed.
        ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
        ids.insert(std::stoull(id));
    }
    ASSERT_EQ(ids.size(), 16u);
    // The set is sorted, so this is the distance from the smallest id to the largest. Sixteen ids
    // counted up one by one would be 15 apart. Sixteen random 64-bit values lying within 2^40 of
    // each other is too unlikely to ever disturb the test.
    EXPECT_GT(*ids.rbegin() - *ids.begin(), uint64_t{1} << 40)
        << "ids drawn from 64 bits spread far apart";
}

TEST_P(ServiceTest, ReferencesTheCallerMayReadAreExpanded) {
    Player player = Server().Register("device-10");
    Player other = Server().Register("device-11");
    TestClient mine = Server().ClientFor(player);
    TestClient theirs = Server().ClientFor(other);
    std::string ownGame = mine.Call("object.set", NewGame(Json{{"who", "mine"}})).Data()["id"];
    std::string otherGame =
        theirs.Call("object.set", NewGame(Json{{"who", "theirs"}})).Data()["id"];
    auto reference = [](const std::string& id) {
        return Json{{"id", id}, {"className", "Game"}, {"type", "Reference"}};
    };
    // The list has one game the caller may read, one that belongs to another player and one id
    // that no game here was given. Only the first may be expanded. The other two must come back as
    // they were sent, at the same places, so the answer does not tell a forbidden object from an
    // absent one.
    Json games = Json::array({reference(ownGame), reference(otherGame), reference("999999")});
    ASSERT_EQ(mine.Call("object.set", Json{{"className", "_ZUUserData"},
                                           {"id", player.userDataId},
                                           {"version", 2},
                                           {"data", {{"games", games}}}})
                  .Error(),
              0);

    // With `references` at 1 the entry's type turns from "Reference" to "Blob" and the object's
    // data appears in it. The same read with 0, further down, must give back the list exactly as
    // saved, which shows that expansion changes the answer and not the stored data.
    Reply expanded = mine.Call("object.get", GetParams(player.userDataId, "_ZUUserData", 1));
    const Json& list = expanded.Data()["data"]["games"];
    ASSERT_EQ(list.size(), 3u) << expanded.raw;
    EXPECT_EQ(list[0]["type"], "Blob");
    EXPECT_EQ(list[0]["data"], (Json{{"who", "mine"}}));
    EXPECT_EQ(SortedJson(list[1]), SortedJson(reference(otherGame)))
        << "another player's game stays a reference";
    EXPECT_EQ(SortedJson(list[2]), SortedJson(reference("999999")));

    Reply plain = mine.Call("object.get", GetParams(player.userDataId, "_ZUUserData", 0));
    EXPECT_EQ(SortedJson(plain.Data()["data"]["games"]), SortedJson(games));
}

// Three objects are asked for and two come back. The other player's profile is left out without an
// error, while that player's user object is readable by anyone with a session here. The answer
// keeps the order of the request, so the third object moves up to index 1.
TEST_P(ServiceTest, BulkFetchAnswersTheObjectsTheCallerMayRead) {
    Player player = Server().Register("device-12");
    Player other = Server().Register("device-13");
    TestClient client = Server().ClientFor(player);
    Reply reply =
        client.Call("object.multi_get",
                    Json{{"objects", Json::array({GetParams(player.userDataId, "_ZUUserData"),
                                                  GetParams(other.userDataId, "_ZUUserData"),
                                                  GetParams(other.appUserId, "_ZUAppUser")})}});
    ASSERT_EQ(reply.Error(), 0) << reply.raw;
    const Json& objects = reply.Data()["objects"];
    ASSERT_EQ(objects.size(), 2u) << reply.raw;
    EXPECT_EQ(objects[0]["id"], player.userDataId);
    EXPECT_EQ(objects[1]["id"], other.appUserId);
}

TEST_P(ServiceTest, QueryFindsReadableObjectsByAttribute) {
    Player player = Server().Register("device-14");
    Player other = Server().Register("device-15");
    TestClient mine = Server().ClientFor(player);
    TestClient theirs = Server().ClientFor(other);
    // Of these three games one matches in both respects. The second fails on the attribute and the
    // third on access, so a server that forgot either check would answer two.
    std::string paris = mine.Call("object.set", NewGame(Json{{"locale", "paris"}})).Data()["id"];
    mine.Call("object.set", NewGame(Json{{"locale", "rome"}}));
    theirs.Call("object.set", NewGame(Json{{"locale", "paris"}}));

    Reply reply = mine.Call(
        "object.query",
        Json{
            {"className", "Game"}, {"attribute", "locale"}, {"value", "paris"}, {"references", 1}});
    ASSERT_EQ(reply.Error(), 0) << reply.raw;
    ASSERT_EQ(reply.Data().size(), 1u) << reply.raw;
    EXPECT_EQ(reply.Data().begin().value()["id"], paris);
}

TEST_P(ServiceTest, RandomQueryAnswersAnotherUserOrNothing) {
    Player lonely = Server().Register("device-16");
    TestClient client = Server().ClientFor(lonely);
    Json query{{"className", "_ZUAppUser"},
               {"attribute", "_Random"},
               {"value", ""},
               {"references", 1},
               {"auth", true}};
    // Each test gets a fresh storage, so the caller is the only user at this point. It must not be
    // drawn itself, which leaves an empty object and no error.
    Reply alone = client.Call("object.query", query);
    ASSERT_EQ(alone.Error(), 0) << alone.raw;
    EXPECT_EQ(alone.Data(), Json::object()) << "no other player yet: an empty answer";

    std::set<std::string> others;
    for (int i = 0; i < 3; ++i)
        others.insert(Server().Register("other-" + std::to_string(i)).appUserId);
    // One draw could miss a fault by luck. If the caller were among four equally likely users,
    // twenty draws would all avoid it with a chance of 0.75^20, about 0.3 percent.
    for (int draw = 0; draw < 20; ++draw) {
        Reply reply = client.Call("object.query", query);
        ASSERT_EQ(reply.Error(), 0) << reply.raw;
        ASSERT_EQ(reply.Data().size(), 1u) << reply.raw;
        const Json& found = reply.Data().begin().value();
        EXPECT_EQ(found["className"], "_ZUAppUser");
        EXPECT_TRUE(others.count(found["id"])) << "drew " << found["id"];
    }
}

}  // namespace
}  // namespace Kestrix::Server::Testing
